#include "game/screens/groom.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface_sounds.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "game/screens/front_end.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"

GroomTool groom_tool = TOOL_NONE;

namespace {


constexpr float STALL_CAMERA_HEADING = 40.0f;

// What a tool does: the place it is picked up from and put back to, the
// sprite held, the spot it is used on and the sound it makes there, and
// whether it is used up.
struct ToolUse {
  const HitRect* place;
  Sprite* const* sprite;
  const HitRect* target;
  std::uint32_t sound;
  bool eaten;
};

const ToolUse* tool_use(GroomTool tool) {
  static const ToolUse APPLE{&APPLE_PLACE_RECT, &apple_sprite, &MOUTH_RECT, SOUND_APPLE_EATEN, true};
  static const ToolUse CARROT{&CARROT_PLACE_RECT, &carrot_sprite, &MOUTH_RECT, SOUND_CARROT_EATEN, true};
  static const ToolUse BRUSH{&BRUSH_PLACE_RECT, &brush_sprite, &BODY_RECT, SOUND_BRUSHED, false};
  switch (tool) {
    case TOOL_APPLE: return &APPLE;
    case TOOL_CARROT: return &CARROT;
    case TOOL_BRUSH: return &BRUSH;
    default: return nullptr;
  }
}

// The places, in the order a click on them is tested.
constexpr GroomTool PLACE_ORDER[] = {TOOL_BRUSH, TOOL_APPLE, TOOL_CARROT};

void put_down() {
  groom_tool = TOOL_NONE;
  force_cursor_shown();
}

void leave_groom() {
  if (stall2_camera) stall2_camera->set_heading(STALL_CAMERA_HEADING);
  groom_tool = TOOL_NONE;
  game_context.screen_state = SCREEN_CHOOSE_HORSE;
  force_cursor_shown();
  play_ui_sound(SOUND_CLICK);
  if (player_horse) player_horse->set_parts_visible(HORSE_TACK_PARTS, 1);
}

// A click at (x, y) in client pixels: the spot the tool in hand is used on,
// then the other tools' places, then the tool's own place.
void click(int x, int y) {
  const ToolUse* held = tool_use(groom_tool);
  if (held && rect_on_screen(x, y, *held->target)) {
    play_ui_sound(held->sound);
    if (held->eaten) put_down();
    return;
  }
  for (GroomTool tool : PLACE_ORDER) {
    if (tool == groom_tool || !rect_on_screen(x, y, *tool_use(tool)->place)) continue;
    groom_tool = tool;
    force_cursor_hidden();
    play_ui_sound(SOUND_CLICK);
    return;
  }
  if (held && rect_on_screen(x, y, *held->place)) {
    put_down();
    play_ui_sound(SOUND_CLICK);
  }
}

}  // namespace

void screen_groom() {
  const CursorPoint cursor = get_cursor_point();
  const PadBits pressed = Engine::input ? Engine::input->pad_pressed(0) : 0;
  const std::uint32_t mouse = Engine::input ? Engine::input->mouse_pressed() : 0;
  if (groom_menu) groom_menu->handle_input(pressed, mouse);
  if (((pressed & PAD_BACK) && groom_tool == TOOL_NONE) ||
      ((pressed & PAD_SELECT) && rect_on_screen(cursor.x, cursor.y, GROOM_BACK_RECT)))
    leave_groom();
  draw_stall_horse();
  if (groom_menu) groom_menu->draw();
  use_groom_view(game_context);

  int w = 0;
  int h = 0;
  if (Engine::input) Engine::input->client_size(&w, &h);
  const float fx = w > 0 ? static_cast<float>(cursor.x) / static_cast<float>(w) : 0.0f;
  const float fy = h > 0 ? static_cast<float>(cursor.y) / static_cast<float>(h) : 0.0f;

  if ((pressed & PAD_BACK) && groom_tool != TOOL_NONE) put_down();
  if (const ToolUse* held = tool_use(groom_tool); held && *held->sprite) {
    Sprite* sprite = *held->sprite;
    sprite->x = fx;
    sprite->y = fy;
    sprite->draw();
  }
  if (pressed & PAD_SELECT) click(cursor.x, cursor.y);
}
