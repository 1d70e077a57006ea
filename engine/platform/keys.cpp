/*
 * Answers whether a virtual key is down by combining SDL's live state with presses latched by the
 * event pump, so a tap shorter than one reading still shows. The note functions fill shared
 * latches and a text buffer; is_down looks at them without changing them. Once all keys of a
 * reading have been asked, end_reading must be called to use up presses and remember what was
 * reported. Mouse latches work apart from this and last until take_button_press.
 */
#include "engine/platform/keys.h"

#include <SDL.h>

#include <array>
#include <string>
#include <utility>

namespace plt {
namespace {

// For each virtual key, the scancodes that count as it, filled from the front, and how many there
// are.
struct KeyTable {
  std::array<std::array<int, 2>, 256> codes{};
  std::array<std::uint8_t, 256> count{};

  // Two scancodes per key is the limit, as for the left and right Shift under VK_SHIFT; a third
  // would be written past the row.
  void add(int vk, int sc) { codes[vk][count[vk]++] = sc; }

  KeyTable() {
    add(VK_BACK, SDL_SCANCODE_BACKSPACE);
    add(VK_TAB, SDL_SCANCODE_TAB);
    add(VK_RETURN, SDL_SCANCODE_RETURN);
    add(VK_RETURN, SDL_SCANCODE_KP_ENTER);
    add(VK_SHIFT, SDL_SCANCODE_LSHIFT);
    add(VK_SHIFT, SDL_SCANCODE_RSHIFT);
    add(VK_CONTROL, SDL_SCANCODE_LCTRL);
    add(VK_CONTROL, SDL_SCANCODE_RCTRL);
    add(VK_MENU, SDL_SCANCODE_LALT);
    add(VK_MENU, SDL_SCANCODE_RALT);
    add(VK_PAUSE, SDL_SCANCODE_PAUSE);
    add(VK_CAPITAL, SDL_SCANCODE_CAPSLOCK);
    add(VK_ESCAPE, SDL_SCANCODE_ESCAPE);
    add(VK_SPACE, SDL_SCANCODE_SPACE);
    add(VK_PRIOR, SDL_SCANCODE_PAGEUP);
    add(VK_NEXT, SDL_SCANCODE_PAGEDOWN);
    add(VK_END, SDL_SCANCODE_END);
    add(VK_HOME, SDL_SCANCODE_HOME);
    add(VK_LEFT, SDL_SCANCODE_LEFT);
    add(VK_UP, SDL_SCANCODE_UP);
    add(VK_RIGHT, SDL_SCANCODE_RIGHT);
    add(VK_DOWN, SDL_SCANCODE_DOWN);
    add(VK_INSERT, SDL_SCANCODE_INSERT);
    add(VK_DELETE, SDL_SCANCODE_DELETE);
    add('0', SDL_SCANCODE_0);
    // SDL numbers its digit scancodes 1 to 9 and then 0, so 0 is added on its own.
    for (int i = 1; i <= 9; ++i) add('0' + i, SDL_SCANCODE_1 + i - 1);
    for (int i = 0; i < 26; ++i) add('A' + i, SDL_SCANCODE_A + i);
    add(VK_NUMPAD0, SDL_SCANCODE_KP_0);
    for (int i = 1; i <= 9; ++i) add(VK_NUMPAD0 + i, SDL_SCANCODE_KP_1 + i - 1);
    add(VK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY);
    add(VK_ADD, SDL_SCANCODE_KP_PLUS);
    add(VK_SUBTRACT, SDL_SCANCODE_KP_MINUS);
    add(VK_DECIMAL, SDL_SCANCODE_KP_PERIOD);
    add(VK_DIVIDE, SDL_SCANCODE_KP_DIVIDE);
    for (int i = 0; i < 12; ++i) add(VK_F1 + i, SDL_SCANCODE_F1 + i);
    add(VK_LSHIFT, SDL_SCANCODE_LSHIFT);
    add(VK_RSHIFT, SDL_SCANCODE_RSHIFT);
    add(VK_LCONTROL, SDL_SCANCODE_LCTRL);
    add(VK_RCONTROL, SDL_SCANCODE_RCTRL);
    add(VK_LMENU, SDL_SCANCODE_LALT);
    add(VK_RMENU, SDL_SCANCODE_RALT);
  }
};

const KeyTable& table() {
  static const KeyTable t;
  return t;
}

std::string& typed() {
  static std::string text;
  return text;
}

// The key that types a letter or digit in the current layout; the table's
// scancode when SDL knows no such key.
int layout_scancode(int vk, int fallback) {
  SDL_Keycode key = SDLK_UNKNOWN;
  if (vk >= 'A' && vk <= 'Z') key = SDLK_a + (vk - 'A');
  // Other keys leave key unknown and keep the table's scancode. On a French AZERTY layout 'A'
  // gives the scancode of the key that is Q on a US keyboard.
  if (vk >= '0' && vk <= '9') key = SDLK_0 + (vk - '0');
  if (key == SDLK_UNKNOWN) return fallback;
  SDL_Scancode sc = SDL_GetScancodeFromKey(key);
  return sc == SDL_SCANCODE_UNKNOWN ? fallback : int(sc);
}

// The presses of one key the event pump saw and the readings have not yet
// reported, and whether the last reading reported it down.
struct KeyLatch {
  std::uint8_t pending = 0;
  bool reported = false;
};
// Presses waiting beyond this many are dropped.
constexpr std::uint8_t MAX_PENDING_PRESSES = 4;

std::array<KeyLatch, SDL_NUM_SCANCODES>& latched_keys() {
  static std::array<KeyLatch, SDL_NUM_SCANCODES> keys{};
  return keys;
}

// A waiting press reads down, one press a reading; a key the last reading
// saw down reads up once first, so that each press is an edge of its own.
bool reads_down(const KeyLatch& latch, bool held) {
  if (latch.pending == 0) return held;
  return !latch.reported;
}

bool held_now(int scancode) {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  // SDL reports the length of its array in n, and a scancode beyond it reads up.
  return scancode >= 0 && scancode < n && state[scancode] != 0;
}

std::array<bool, 3>& latched_buttons() {
  static std::array<bool, 3> buttons{};
  return buttons;
}

class SdlKeyboard final : public KeyboardSource {
 public:
  std::string take_text() override { return std::exchange(typed(), {}); }
  void end_reading() override {
    auto& keys = latched_keys();
    // Walks every scancode, asked for or not. Presses are used up here and not in is_down because
    // several codes share a key: VK_SHIFT and VK_LSHIFT must both see the same press.
    for (std::size_t sc = 0; sc < keys.size(); ++sc) {
      KeyLatch& latch = keys[sc];
      const bool down = reads_down(latch, held_now(static_cast<int>(sc)));
      // Two quick taps, key already released: the first reading is down and leaves 1 pending, the
      // next is up, the third is down and leaves 0, and the fourth follows the live state.
      if (down && latch.pending > 0 && !latch.reported) --latch.pending;
      latch.reported = down;
    }
  }

  bool is_down(int vk) const override {
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
      Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      int b = vk == VK_LBUTTON ? SDL_BUTTON_LEFT : vk == VK_RBUTTON ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
      // The latch index follows note_button_down: 0 left, 1 right, 2 middle. A latched click keeps
      // reading down over further readings until it is taken.
      return (buttons & SDL_BUTTON(b)) != 0 || latched_buttons()[vk == VK_LBUTTON   ? 0
                                                                 : vk == VK_RBUTTON ? 1
                                                                                    : 2];
    }
    // One key down is enough, and a code outside the table has an empty list and reads up.
    for (int code : vk_scancodes(vk)) {
      int sc = layout_scancode(vk, code);
      if (sc >= 0 && sc < SDL_NUM_SCANCODES &&
          reads_down(latched_keys()[static_cast<std::size_t>(sc)], held_now(sc)))
        return true;
    }
    return false;
  }
};

}  // namespace

void note_key_down(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
  KeyLatch& latch = latched_keys()[static_cast<std::size_t>(scancode)];
  // The cap bounds how long old taps go on replaying after the key was released.
  if (latch.pending < MAX_PENDING_PRESSES) ++latch.pending;
}

void note_button_down(int button) {
  if (button >= 0 && button < 3) latched_buttons()[static_cast<std::size_t>(button)] = true;
}

bool take_button_press(int button) {
  if (button < 0 || button >= 3) return false;
  // Reads and clears in one step, so several clicks before the call count as one.
  return std::exchange(latched_buttons()[static_cast<std::size_t>(button)], false);
}

std::span<const int> vk_scancodes(int vk) {
  if (vk < 0 || vk >= 256) return {};
  const KeyTable& t = table();
  // The span points into the static table, so it stays valid after the call.
  return std::span<const int>(t.codes[vk].data(), t.count[vk]);
}

void note_typed_text(std::string_view utf8) {
  std::string& text = typed();
  // An event that doesn't fit is dropped whole, never cut inside a UTF-8 character: with 250 bytes
  // waiting, 6 more fit and 7 do not.
  if (text.size() + utf8.size() <= MAX_TYPED_TEXT) text += utf8;
}

KeyboardSource& system_keyboard() {
  static SdlKeyboard keyboard;
  return keyboard;
}

}  // namespace plt
