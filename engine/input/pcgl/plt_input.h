#pragma once
// Keyboard, mouse and up to two game pads of the known models.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/platform/keys.h"
#include "engine/platform/mouse.h"
#include "engine/platform/pads.h"

namespace plt {
struct Window;
}

struct KnownPad {
  std::uint8_t product_guid[16];
  PadBits button_masks[18];
  float dead_zone;  // in raw axis units
  std::uint32_t centre;
  std::uint32_t axis_index[4];  // which axis long each axis is read from
};

inline constexpr int NUM_KNOWN_PADS = 2;
extern const KnownPad KNOWN_PADS[NUM_KNOWN_PADS];

struct AxisCalibration {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::uint32_t half_range = 0;
  float dead_zone = 0.0f;
};

struct PadDevice {
  std::unique_ptr<plt::Joystick> device;  // null without a pad of a known model
  PadBits previous_bits = 0;
  PadBits current_bits = 0;
  float previous_axes[4] = {};
  float current_axes[4] = {};
  const KnownPad* known = nullptr;
  AxisCalibration calibration[4];
};

// Normalises a raw axis reading to [-1, 1], widening the calibration.
float normalise_axis(std::uint32_t raw, std::uint32_t centre, AxisCalibration& cal);

// The pad bits of one hat reading (hundredths of a degree).
PadBits pov_bits(std::uint32_t pov);

// Where the readings come from; the system sources unless a test gives others.
struct InputSources {
  plt::KeyboardSource* keys = nullptr;
  plt::MouseSource* mouse = nullptr;
  plt::PadSource* pads = nullptr;  // null: no joystick service
};

class PltInput : public Input {
 public:
  PltInput(void* app_instance, plt::Window* window);
  PltInput(void* app_instance, plt::Window* window, const InputSources& sources);
  ~PltInput() override;

  void create_devices() override;
  void release_devices() override;
  void poll() override;
  PadBits pad_bits(std::uint16_t pad) override;
  PadBits pad_pressed(std::uint16_t pad) override;
  PadBits pad_released(std::uint16_t pad) override;
  std::int32_t pad_query(std::uint16_t pad, std::int32_t value) override;
  float stick1_x_delta(std::uint16_t pad) override;
  float stick1_y_delta(std::uint16_t pad) override;
  float stick2_x_delta(std::uint16_t pad) override;
  float stick2_y_delta(std::uint16_t pad) override;
  float stick1_x(std::uint16_t pad) override;
  float stick1_y(std::uint16_t pad) override;
  float stick2_x(std::uint16_t pad) override;
  float stick2_y(std::uint16_t pad) override;

  std::int16_t key_pressed(int vk) override;
  std::int16_t key_state(int vk) override;
  std::int16_t key_released(int vk) override;
  const std::int16_t* key_states() override;
  std::uint32_t mouse_buttons() override;
  std::uint32_t mouse_pressed() override;
  std::uint32_t mouse_released() override;
  float mouse_x() override;
  float mouse_y() override;
  float mouse_x_delta() override;
  float mouse_y_delta() override;
  std::string_view typed_text() override;
  bool cursor_point(int* x, int* y) override;
  bool client_size(int* width, int* height) override;
  void warp_cursor(int x, int y) override;

  // The matched pad of a slot (for tests): null when the slot is empty.
  const PadDevice& pad_device(int slot) const { return pads_[slot]; }

 private:
  float axis(std::uint16_t pad, int a) const;
  float axis_delta(std::uint16_t pad, int a) const;
  void read_pad(PadDevice& pad);
  void map_keyboard(int pad_number, PadDevice& pad);
  bool left_click_inside();

  PadDevice pads_[2];
  bool keyboard_device_ = false;
  std::int16_t current_keys_[256] = {};
  std::int16_t previous_keys_[256] = {};
  bool mouse_device_ = false;
  std::uint32_t previous_buttons_ = 0;
  std::uint32_t current_buttons_ = 0;
  float previous_motion_x_ = 0.0f;
  float previous_motion_y_ = 0.0f;
  float current_motion_x_ = 0.0f;
  float current_motion_y_ = 0.0f;
  std::string typed_;  // the text of the last poll
  [[maybe_unused]] void* app_instance_ = nullptr;
  plt::Window* window_ = nullptr;
  InputSources sources_;
  bool direct_input_ = false;  // the joystick service was started
};
