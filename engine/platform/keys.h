#pragma once
// The key-state query: Windows virtual-key codes read from SDL's keyboard.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace plt {

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD1 = 0x61;
inline constexpr int VK_NUMPAD2 = 0x62;
inline constexpr int VK_NUMPAD3 = 0x63;
inline constexpr int VK_NUMPAD4 = 0x64;
inline constexpr int VK_NUMPAD5 = 0x65;
inline constexpr int VK_NUMPAD6 = 0x66;
inline constexpr int VK_NUMPAD7 = 0x67;
inline constexpr int VK_NUMPAD8 = 0x68;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

// The value a down key reads as (the high bit of the 16-bit key state).
inline constexpr std::int16_t KEY_DOWN_STATE = static_cast<std::int16_t>(0x8000);

// The SDL scancodes that make a virtual key read as down (empty for a code
// the table does not cover). The keypad keys are the VK_NUMPAD codes whether
// or not Num Lock is on; the arrow codes come from the arrow keys only.
std::span<const int> vk_scancodes(int vk);

// Where key states come from: SDL's keyboard, or a scripted twin in tests.
class KeyboardSource {
 public:
  virtual ~KeyboardSource() = default;
  virtual bool is_down(int vk) const = 0;

  // The 16-bit key state of a virtual key: KEY_DOWN_STATE while down, else 0.
  std::int16_t key_state(int vk) const { return is_down(vk) ? KEY_DOWN_STATE : 0; }

  // The text typed since the last call (UTF-8, as the keyboard layout and
  // Shift or Caps Lock produced it), handed over once.
  virtual std::string take_text() { return {}; }

  // Ends one reading of every key. Each press since the last reading is
  // reported down in a reading of its own, even when the key went up again
  // in between; a key already down in the last reading reads up once first.
  virtual void end_reading() {}
};

// SDL's keyboard state (as of the last event pump) and mouse buttons. Letter
// and digit codes follow the keyboard layout: 'A' is the key that types "a".
KeyboardSource& system_keyboard();

// Keeps the text of one text-input event for system_keyboard's take_text;
// text beyond MAX_TYPED_TEXT bytes waiting at once is dropped.
inline constexpr std::size_t MAX_TYPED_TEXT = 256;
void note_typed_text(std::string_view utf8);

// Presses seen by the event pump, kept for the readings: every key press
// counts (two between two readings make two), a button press at least once.
// Auto-repeated key downs are not presses.
void note_key_down(int scancode);
void note_button_down(int button);  // 0 left, 1 right, 2 middle
// The button's latched press, cleared by the call.
bool take_button_press(int button);

class FakeKeyboard final : public KeyboardSource {
 public:
  bool is_down(int vk) const override { return vk >= 0 && vk < 256 && down_[vk]; }
  void set(int vk, bool down) {
    if (vk >= 0 && vk < 256) down_[vk] = down;
  }
  void clear() {
    for (bool& d : down_) d = false;
  }
  // Text the next take_text hands over.
  void type(std::string_view utf8) { text_ += utf8; }
  std::string take_text() override { return std::exchange(text_, {}); }

 private:
  bool down_[256] = {};
  std::string text_;
};

}  // namespace plt
