#pragma once
// The engine's input interface: pad button sets and stick axes, and the
// keyboard, the mouse, the cursor and the text typed, as the game reads them.

#include <cstdint>
#include <string_view>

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

// The key numbers key_pressed and key_down take for the keys the game names.
inline constexpr int KEY_BACK = 0x08;
inline constexpr int KEY_RETURN = 0x0D;
inline constexpr int KEY_ESCAPE = 0x1B;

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

  // Keyboard, by virtual-key code (engine/platform/keys.h): the 16-bit key
  // state, non-zero while down; pressed and released are the edges between
  // the last two polls. An input without a keyboard reads 0.
  virtual std::int16_t key_pressed(int vk);
  virtual std::int16_t key_state(int vk);
  virtual std::int16_t key_released(int vk);
  // The 256 current key states.
  virtual const std::int16_t* key_states();

  // Mouse buttons (1 left, 2 right) and the relative motion of one poll.
  virtual std::uint32_t mouse_buttons();
  virtual std::uint32_t mouse_pressed();
  virtual std::uint32_t mouse_released();
  virtual float mouse_x();
  virtual float mouse_y();
  virtual float mouse_x_delta();
  virtual float mouse_y_delta();

  // The text typed between the last two polls (UTF-8, as the keyboard layout
  // produced it); valid until the next poll.
  virtual std::string_view typed_text();

  // The cursor in client-area pixels (the display mode the game draws at);
  // true while it lies inside the client area, edges included.
  virtual bool cursor_point(int* x, int* y);
  // The client area's size in the same pixels; false (and 0 x 0) without one.
  virtual bool client_size(int* width, int* height);
  // Moves the cursor to a point of the client area.
  virtual void warp_cursor(int x, int y);
};
