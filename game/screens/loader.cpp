#include "game/screens/loader.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/file/missing_assets.h"
#include "engine/platform/console.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/renderobject_world.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
#include "engine/system/program.h"
#include "game/game_context.h"
#include "game/interface/interface_files.h"
#include "game/interface/menu_set.h"
#include "game/interface/scrapbook_book.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/race.h"
#include "game/season/settings.h"

std::uint32_t loader_step = 0;
std::uint32_t loader_substep = 0;

ScrapbookBook* scrapbook_book = nullptr;
ScrapbookPageTurn* scrapbook_page_turn = nullptr;
RenderObject* glow_model = nullptr;
RenderObject* start_line_model = nullptr;

ButtonMenu* blank_menu = nullptr;
SliderMenu* options_menu = nullptr;
ButtonMenu* main_menu = nullptr;
ButtonMenu* pause_menu = nullptr;
ButtonMenu* new_game_menu = nullptr;
ButtonMenu* choose_rider_menu = nullptr;
ButtonMenu* choose_horse_menu = nullptr;
ButtonMenu* choose_event_menu = nullptr;
ButtonMenu* change_name_menu = nullptr;
SlotMenu* save_game_menu = nullptr;
SlotMenu* delete_game_menu = nullptr;
ButtonMenu* confirm_menu = nullptr;
ButtonMenu* confirm_save_menu = nullptr;
ButtonMenu* overwrite_menu = nullptr;
ButtonMenu* scrapbook_menu = nullptr;
SlotMenu* load_game_menu = nullptr;
ImagePanel* leader_small_panel = nullptr;
ImagePanel* leader_large_panel = nullptr;
ImagePanel* season_summary_panel = nullptr;
ButtonMenu* groom_menu = nullptr;
ButtonMenu* back_button_menu = nullptr;
ButtonMenu* next_button_menu = nullptr;
ButtonMenu* next_challenge_menu = nullptr;

Sprite* hud_long_sprite = nullptr;
Sprite* hud_short_sprite = nullptr;
Sprite* apple_sprite = nullptr;
Sprite* carrot_sprite = nullptr;
Sprite* brush_sprite = nullptr;

plt::Viewport screen_viewport;

Sprite* summary_ribbons[SUMMARY_RIBBON_COUNT] = {};

const InterfaceSound INTERFACE_SOUNDS[INTERFACE_SOUND_COUNT] = {
    {"NegResp2", 30},  {"Select4", 31},     {"Posresp2c", 32},    {"Select1", 33},
    {"Posresp5c", 34}, {"Crowd-Appl3", 36}, {"Crowd-Cheer1", 35}, {"1stPlace", 39},
    {"2ndPlace", 40},  {"3rdPlace", 41},    {"NotinTop3", 42},    {"bell", 37},
    {"ticktock", 53},  {"alarm1", 52},      {"posresp3c", 54},    {"barrel", 38},
};

namespace {

// What each step makes, for the report of a failed allocation.
constexpr const char* STEP_NAMES[LOADER_STEP_COUNT] = {
    "scrapbook book",
    "turning page",
    "barrels",
    "course arrows",
    "particle manager",
    "decal manager",
    "OptionsMenu",
    "MainMenu",
    "PauseMenu",
    "NewGame",
    "ChooseRider",
    "ChooseHorse",
    "ChooseEvent",
    "ChangeName",
    "SaveGame",
    "DeleteGame",
    "Confirm",
    "ConfirmSave",
    "Overwrite",
    "Scrapbook",
    "LoadGame",
    "apple sprite",
    "brush sprite",
    "carrot sprite",
    "HudLong sprite",
    "HudShort sprite",
    "LeaderSmall",
    "LeaderLarge",
    "SeasonSummary",
    "Groom",
    "Back and Next buttons",
    "glow and start line models",
    "interface sounds",
    "rider",
    "horse",
};

// Thrown when a start-up object is not made because its files are missing.
struct AssetsMissing {};
// Set when one was not: then a missing picture ends the program too.
bool object_unmade = false;

[[noreturn]] void report_failed(const char* what) {
  if (missing_assets().files + missing_assets().pictures > 0) throw AssetsMissing{};
  char text[160];
  std::snprintf(text, sizeof text, "Unable to create the %s\n", what);
  fatal_error("game/loader", __LINE__, text);
}

// A start-up object that could not be made ends the program with a report:
// every later screen relies on it.
template <typename T>
T* required(T* object, const char* what) {
  if (!object) report_failed(what);
  return object;
}

template <typename T>
T* made(std::unique_ptr<T> object, const char* what) {
  return required(object.release(), what);
}

ButtonMenu* button_menu(MenuId id) { return made(build_button_menu(MENU_SET[id]), MENU_SET[id].name); }
SlotMenu* slot_menu(MenuId id) { return made(build_slot_menu(MENU_SET[id]), MENU_SET[id].name); }
ImagePanel* image_panel(MenuId id) { return made(build_image_panel(MENU_SET[id]), MENU_SET[id].name); }

// A sprite of the interface folder; none without a renderer.
Sprite* interface_sprite(const char* folder, const char* name, float x, float y, float sx, float sy) {
  if (!Engine::renderer) return nullptr;
  SearchFolder scope(folder);
  Sprite* s = required(Engine::renderer->create_sprite(name, x, y), name);
  s->scale[0] = sx;
  s->scale[1] = sy;
  return s;
}

// A world model loaded from the file; none without a renderer.
RenderObject* world_model(const char* file_name) {
  if (!Engine::renderer) return nullptr;
  RenderObject* object = required(Engine::renderer->create_render_object(RENDER_OBJECT_WORLD), file_name);
  static_cast<RenderObjectWorld*>(object)->load(file_name);
  return object;
}

void hud_sprites(Sprite*& sprite, const char* name, float x, float y) {
  const float sx = static_cast<float>(screen_viewport.width) / 1280.0f;
  const float sy = static_cast<float>(screen_viewport.height) / 1024.0f;
  sprite = interface_sprite("interface\\Hud\\", name, x, y, sx, sy);
}

void perform_step(std::uint32_t step) {
  const char* what = STEP_NAMES[step];
  switch (step) {
    case 0: scrapbook_book = required(new (std::nothrow) ScrapbookBook, what); break;
    case 1: scrapbook_page_turn = required(new (std::nothrow) ScrapbookPageTurn, what); break;
    case 2: barrel_set = required(new (std::nothrow) BarrelSet, what); break;
    case 3: course_arrows = required(new (std::nothrow) CourseArrows, what); break;
    case 4:
      if (Engine::particles) Engine::particles->init();
      create_effect_presets();
      break;
    case 5:
      if (Engine::decals) {
        Engine::decals->init();
        Engine::decals->ground_test = nullptr;
      }
      break;
    case 6:
      options_menu = made(build_slider_menu(MENU_SET[MENU_OPTIONS]), what);
      options_menu->set_value(0, settings.music_volume);
      options_menu->set_value(1, settings.effects_volume);
      options_menu->set_value(2, settings.gamma);
      break;
    case 7: main_menu = button_menu(MENU_MAIN); break;
    case 8: pause_menu = button_menu(MENU_PAUSE); break;
    case 9: new_game_menu = button_menu(MENU_NEW_GAME); break;
    case 10: choose_rider_menu = button_menu(MENU_CHOOSE_RIDER); break;
    case 11: choose_horse_menu = button_menu(MENU_CHOOSE_HORSE); break;
    case 12: choose_event_menu = button_menu(MENU_CHOOSE_EVENT); break;
    case 13: change_name_menu = button_menu(MENU_CHANGE_NAME); break;
    case 14: save_game_menu = slot_menu(MENU_SAVE_GAME); break;
    case 15: delete_game_menu = slot_menu(MENU_DELETE_GAME); break;
    case 16: confirm_menu = button_menu(MENU_CONFIRM); break;
    case 17: confirm_save_menu = button_menu(MENU_CONFIRM_SAVE); break;
    case 18: overwrite_menu = button_menu(MENU_OVERWRITE); break;
    case 19: scrapbook_menu = button_menu(MENU_SCRAPBOOK); break;
    case 20:
      if (Engine::renderer && Engine::renderer->device)
        screen_viewport = Engine::renderer->device->get_viewport();
      load_game_menu = slot_menu(MENU_LOAD_GAME);
      break;
    case 21:
      apple_sprite = interface_sprite("interface\\Groom\\", "apple", 0.2f, 0.5f, 0.225f, 0.225f);
      break;
    case 22: brush_sprite = interface_sprite("interface\\Groom\\", "brush", 0.8f, 0.5f, 0.25f, 0.25f); break;
    case 23: carrot_sprite = interface_sprite("interface\\Groom\\", "carrot", 0.5f, 0.5f, 0.4f, 0.4f); break;
    case 24: hud_sprites(hud_long_sprite, "HudLong", 0.379f, 0.91f); break;
    case 25: hud_sprites(hud_short_sprite, "HudShort", 0.8f, 0.9f); break;
    case 26: leader_small_panel = image_panel(PANEL_LEADER_SMALL); break;
    case 27: leader_large_panel = image_panel(PANEL_LEADER_LARGE); break;
    case 28: season_summary_panel = image_panel(PANEL_SEASON_SUMMARY); break;
    case 29: groom_menu = button_menu(MENU_GROOM_PROPS); break;
    case 30:
      back_button_menu = button_menu(MENU_GROOM_BACK);
      next_button_menu = button_menu(MENU_HUD_NEXT);
      next_challenge_menu = button_menu(MENU_HUD_NEXT_EVENT);
      break;
    case 31:
      glow_model = world_model("nightcorral\\lightglow.world");
      start_line_model = world_model("arrow\\startLine.world");
      if (start_line_model) start_line_model->set_orientation_euler(0.0f, 0.0f, 1.5708f);
      break;
    case 33: player_rider = required(new (std::nothrow) Rider, what); break;
    case 34:
      player_horse = required(new (std::nothrow) Horse, what);
      previous_horse_position = player_horse->get_position();
      current_gate = 0;
      break;
    default: break;
  }
}

}  // namespace

bool load_step() {
  if (loader_step >= LOADER_STEP_COUNT) return true;
  // The program is ending for want of its files: nothing more is made.
  if (missing_assets().reported) return false;
  if (loader_step == LOADER_SOUND_STEP && loader_substep < INTERFACE_SOUND_COUNT) {
    const InterfaceSound& s = INTERFACE_SOUNDS[loader_substep];
    if (game_context.sound) game_context.sound->load_if_changed(s.name, static_cast<int>(s.slot), 1);
    ++loader_substep;
    return false;
  }
  try {
    AssetScope scope;
    try {
      perform_step(loader_step);
    } catch (const std::bad_alloc&) {
      report_failed(STEP_NAMES[loader_step]);
    }
  } catch (const AssetsMissing&) {
    object_unmade = true;
  }
  if (end_if_assets_missing()) return false;
  ++loader_step;
  return loader_step >= LOADER_STEP_COUNT;
}

std::string missing_assets_line() {
  const MissingAssets& m = missing_assets();
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  auto count = [](std::uint32_t n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  std::string missing = m.files ? count(m.files, "file") : "";
  if (m.pictures) missing += (missing.empty() ? "" : " and ") + count(m.pictures, "picture");
  return "Hoofbeat cannot load " + m.first + " from the folder " + folder + " (" + missing +
         " missing): ./play makes the default asset tree and starts the game on it; assetgen DIR makes one "
         "in DIR to start the game in.";
}

bool end_if_assets_missing() {
  const MissingAssets& m = missing_assets();
  if (m.reported) return true;
  // A missing picture alone leaves play going; a missing file does not, nor
  // a picture an object could not be made without (then reported above).
  if (m.files == 0 && !(object_unmade && m.pictures > 0)) return false;
  mark_missing_assets_reported();
  // On a line of its own, whatever was printed before it.
  plt::console_write(("\n" + missing_assets_line() + "\n").c_str());
  end_program(1);
  return true;
}

void release_summary_ribbons() {
  for (Sprite*& ribbon : summary_ribbons) {
    delete ribbon;
    ribbon = nullptr;
  }
}

ShutdownTrace shutdown_trace = nullptr;
