/*
 * Edits a working copy of a name and writes it back only when the edit is accepted. The first call
 * of edit_name fills the copy; later calls, one a frame with the same buffer, change and draw it
 * until one returns true. The copy and its flag are shared by all callers, so one edit can run at
 * a time.
 */
#include "game/interface/name_entry.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"

char name_edit_text[NAME_BUFFER_SIZE] = {};
std::uint32_t name_edit_length = 0;
bool name_edit_active = false;

namespace {

constexpr float EDIT_TEXT_SCALE = 0.085f;
// The name panel's field, from the text's x (0.325 of the width) to its right
// edge at 0.711.
constexpr float EDIT_FIELD_WIDTH = 0.375f;

bool pressed(int vk) { return Engine::input && Engine::input->key_pressed(vk) != 0; }

void draw_edit_text() {
  BitmapFont* font = screen_font();
  if (!font) return;
  float now = game_context.clock ? game_context.clock->last : 0.0f;
  std::string text(name_edit_text, name_edit_length);
  // Fitted to the name field with the cursor on, so the size holds while it blinks.
  const float scale = fitted_scale(*font, (text + "_").c_str(), EDIT_TEXT_SCALE, EDIT_FIELD_WIDTH);
  // The cursor shows in alternate half seconds: at 0.7 s floor(1.4) is 1, odd, so it is drawn; at
  // 1.2 s floor(2.4) is 2 and it is not. Without a clock the time stays 0 and no cursor shows.
  if (static_cast<long long>(std::floor(2.0f * now)) % 2 != 0) text += "_";
  font->draw_text_scaled(-0.35f, -0.3333333f + (EDIT_TEXT_SCALE - scale), 0.0f, scale, scale, 0xFF0000FFu,
                         text.c_str(), 0);
}

}  // namespace

bool name_character_allowed(char c) { return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool edit_name(char* name, bool accept) {
  if (!name) return true;
  if (!name_edit_active) {
    // The bound leaves room for the NUL. A name of 14 or 15 characters is kept whole, but takes no
    // more letters until it is cut below MAX_NAME_LENGTH.
    std::size_t n = strnlen(name, NAME_BUFFER_SIZE - 1);
    std::memcpy(name_edit_text, name, n);
    name_edit_text[n] = 0;
    name_edit_length = static_cast<std::uint32_t>(n);
    name_edit_active = true;
  }
  // Tested before Escape, so the name is saved when both come in one frame.
  if (pressed(KEY_RETURN) || accept) {
    std::memcpy(name, name_edit_text, name_edit_length);
    name[name_edit_length] = 0;
    name_edit_active = false;
    return true;
  }
  if (pressed(KEY_ESCAPE)) {
    name_edit_active = false;
    return true;
  }
  // Backspace goes before typing: letters typed in the same frame are not taken.
  if (pressed(KEY_BACK)) {
    if (name_edit_length > 0) name_edit_text[--name_edit_length] = 0;
  } else if (Engine::input) {
    for (char c : Engine::input->typed_text()) {
      if (name_edit_length >= MAX_NAME_LENGTH) break;
      if (!name_character_allowed(c)) continue;
      name_edit_text[name_edit_length++] = c;
      name_edit_text[name_edit_length] = 0;
    }
  }
  draw_edit_text();
  return false;
}
