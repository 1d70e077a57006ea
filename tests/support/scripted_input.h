#pragma once
// Scripted input for tests: pad bits, keys, typed text, mouse buttons and the
// cursor of each frame come from a tape instead of the devices. Each step()
// (or poll()) makes the staged frame current, so pressed and released are the
// edges between two consecutive steps, as with PltInput. A lone left button
// with the cursor inside the client area adds PAD_SELECT to pad 0, as the
// engine's keyboard mapping does.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace test_support {

// One frame of a tape. Keys are virtual-key codes held down; the cursor
// stays where the last frame that gave one put it.
struct InputFrame {
  PadBits pad0 = 0;
  PadBits pad1 = 0;
  std::vector<int> keys;
  std::string text;
  std::uint32_t mouse = 0;  // buttons held: 1 left, 2 right
  std::optional<int> cursor_x;
  std::optional<int> cursor_y;

  // Builders for tape tables: InputFrame().pad(PAD_DOWN), InputFrame().at(x, y).click().
  InputFrame& pad(PadBits bits, int which = 0) {
    (which == 0 ? pad0 : pad1) = bits;
    return *this;
  }
  InputFrame& hold(std::initializer_list<int> vks) {
    keys.insert(keys.end(), vks.begin(), vks.end());
    return *this;
  }
  InputFrame& type(std::string_view utf8) {
    text += utf8;
    return *this;
  }
  InputFrame& buttons(std::uint32_t held) {
    mouse = held;
    return *this;
  }
  InputFrame& click() { return buttons(1); }
  InputFrame& at(int x, int y) {
    cursor_x = x;
    cursor_y = y;
    return *this;
  }
};

class ScriptedInput : public Input {
 public:
  ScriptedInput() = default;
  ScriptedInput(int client_width, int client_height) { set_client_size(client_width, client_height); }

  void set_client_size(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // Stages the next frame; step() makes it current.
  void stage(const InputFrame& frame) {
    next_ = frame;
    if (!frame.cursor_x) next_.cursor_x = cursor_x_;
    if (!frame.cursor_y) next_.cursor_y = cursor_y_;
  }
  void step() {
    for (int p = 0; p < 2; ++p) previous_bits_[p] = bits_[p];
    std::memcpy(previous_keys_, keys_, sizeof keys_);
    previous_buttons_ = buttons_;
    cursor_x_ = next_.cursor_x.value_or(cursor_x_);
    cursor_y_ = next_.cursor_y.value_or(cursor_y_);
    std::memset(keys_, 0, sizeof keys_);
    for (int vk : next_.keys)
      if (vk >= 0 && vk < 256) keys_[vk] = static_cast<std::int16_t>(0x8000);
    buttons_ = next_.mouse;
    text_ = next_.text;
    bits_[0] = next_.pad0;
    bits_[1] = next_.pad1;
    if (buttons_ == 1 && inside()) bits_[0] |= PAD_SELECT;
    next_ = InputFrame{};
    next_.cursor_x = cursor_x_;
    next_.cursor_y = cursor_y_;
  }
  // stage() and step() in one.
  void frame(const InputFrame& f) {
    stage(f);
    step();
  }
  // A frame with only pad 0's bits held.
  void frame(PadBits pad0) { frame(InputFrame().pad(pad0)); }
  // Moves the cursor without a new frame.
  void move_cursor(int x, int y) {
    cursor_x_ = x;
    cursor_y_ = y;
    next_.cursor_x = x;
    next_.cursor_y = y;
  }

  // Runs frames one by one, calling after(i) after each.
  template <typename Fn>
  void play(const std::vector<InputFrame>& tape, Fn&& after) {
    for (std::size_t i = 0; i < tape.size(); ++i) {
      frame(tape[i]);
      after(i);
    }
  }

  int warps = 0;  // warp_cursor calls

  void create_devices() override {}
  void release_devices() override {}
  // The game polls once per frame; a test that steps its own frames leaves
  // poll to do nothing unless step_on_poll is set.
  void poll() override {
    if (step_on_poll) step();
  }
  bool step_on_poll = false;

  PadBits pad_bits(std::uint16_t pad) override { return pad < 2 ? bits_[pad] : 0; }
  PadBits pad_pressed(std::uint16_t pad) override { return pad < 2 ? bits_[pad] & ~previous_bits_[pad] : 0; }
  PadBits pad_released(std::uint16_t pad) override { return pad < 2 ? previous_bits_[pad] & ~bits_[pad] : 0; }
  std::int32_t pad_query(std::uint16_t, std::int32_t) override { return 0; }
  float stick1_x_delta(std::uint16_t) override { return 0; }
  float stick1_y_delta(std::uint16_t) override { return 0; }
  float stick2_x_delta(std::uint16_t) override { return 0; }
  float stick2_y_delta(std::uint16_t) override { return 0; }
  float stick1_x(std::uint16_t) override { return 0; }
  float stick1_y(std::uint16_t) override { return 0; }
  float stick2_x(std::uint16_t) override { return 0; }
  float stick2_y(std::uint16_t) override { return 0; }

  std::int16_t key_pressed(int vk) override {
    return in_range(vk) ? std::int16_t(keys_[vk] & ~previous_keys_[vk]) : 0;
  }
  std::int16_t key_state(int vk) override { return in_range(vk) ? keys_[vk] : 0; }
  std::int16_t key_released(int vk) override {
    return in_range(vk) ? std::int16_t(previous_keys_[vk] & ~keys_[vk]) : 0;
  }
  const std::int16_t* key_states() override { return keys_; }
  std::uint32_t mouse_buttons() override { return buttons_; }
  std::uint32_t mouse_pressed() override { return buttons_ & ~previous_buttons_; }
  std::uint32_t mouse_released() override { return previous_buttons_ & ~buttons_; }
  std::string_view typed_text() override { return text_; }
  bool cursor_point(int* x, int* y) override {
    if (x) *x = cursor_x_;
    if (y) *y = cursor_y_;
    return inside();
  }
  bool client_size(int* width, int* height) override {
    if (width) *width = width_;
    if (height) *height = height_;
    return width_ > 0 && height_ > 0;
  }
  void warp_cursor(int x, int y) override {
    move_cursor(x, y);
    ++warps;
  }

 private:
  static bool in_range(int vk) { return vk >= 0 && vk < 256; }
  bool inside() const {
    return cursor_x_ >= 0 && cursor_y_ >= 0 && cursor_x_ <= width_ && cursor_y_ <= height_;
  }

  int width_ = 0;
  int height_ = 0;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  PadBits bits_[2] = {};
  PadBits previous_bits_[2] = {};
  std::int16_t keys_[256] = {};
  std::int16_t previous_keys_[256] = {};
  std::uint32_t buttons_ = 0;
  std::uint32_t previous_buttons_ = 0;
  std::string text_;
  InputFrame next_;
};

}  // namespace test_support
