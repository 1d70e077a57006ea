#pragma once
// The engine's input interface: pad button sets and stick axes.

#include <cstdint>

using PadBits = std::uint32_t;

inline constexpr PadBits PAD_AUX1 = 0x1;
inline constexpr PadBits PAD_AUX2 = 0x2;
inline constexpr PadBits PAD_AUX3 = 0x4;
inline constexpr PadBits PAD_AUX4 = 0x8;
inline constexpr PadBits PAD_F3 = 0x10;
inline constexpr PadBits PAD_BACK = 0x20;
inline constexpr PadBits PAD_SELECT = 0x40;
inline constexpr PadBits PAD_AUX5 = 0x80;
inline constexpr PadBits PAD_AUX6 = 0x100;
inline constexpr PadBits PAD_F1 = 0x200;
inline constexpr PadBits PAD_F2 = 0x400;
inline constexpr PadBits PAD_AUX7 = 0x800;
inline constexpr PadBits PAD_UP = 0x1000;
inline constexpr PadBits PAD_RIGHT = 0x2000;
inline constexpr PadBits PAD_DOWN = 0x4000;
inline constexpr PadBits PAD_LEFT = 0x8000;

class Input {
 public:
  virtual ~Input() = default;
  virtual void create_devices() = 0;
  virtual void release_devices() = 0;
  virtual void poll() = 0;
  virtual PadBits pad_bits(std::uint16_t pad) = 0;
  virtual PadBits pad_pressed(std::uint16_t pad) = 0;
  virtual PadBits pad_released(std::uint16_t pad) = 0;
  virtual std::int32_t pad_query(std::uint16_t pad, std::int32_t value) = 0;
  virtual float stick1_x_delta(std::uint16_t pad) = 0;
  virtual float stick1_y_delta(std::uint16_t pad) = 0;
  virtual float stick2_x_delta(std::uint16_t pad) = 0;
  virtual float stick2_y_delta(std::uint16_t pad) = 0;
  virtual float stick1_x(std::uint16_t pad) = 0;
  virtual float stick1_y(std::uint16_t pad) = 0;
  virtual float stick2_x(std::uint16_t pad) = 0;
  virtual float stick2_y(std::uint16_t pad) = 0;
  virtual void pad_command() {}
};
