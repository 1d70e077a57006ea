/*
 * Builds the objects the game keeps for its whole run, one step per call of load_step, so that the
 * caller can go on drawing between steps. perform_step makes an object, checks it and hands it to
 * a holder in GameMedia, which owns it and sets the global pointer that screens use. Steps run in
 * number order, and some rely on earlier ones. A failed creation becomes either a fatal report or,
 * when asset files are missing, one printed line and the end of the program.
 */
#include "game/screens/loader.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "engine/audio/sound_player.h"
#include "engine/file/missing_assets.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_world.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
#include "engine/system/host.h"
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
#include "game/screens/game_media.h"
#include "game/screens/race.h"
#include "game/season/settings.h"

// The step to run next; it moves on only after a step has gone through.
std::uint32_t loader_step = 0;
// Counts the interface sounds loaded within the sound step, which takes one call per sound.
std::uint32_t loader_substep = 0;

// This and the pointers below only borrow: GameMedia owns the objects. Each is null until its step
// has run, and sprites and world models stay null when there is no renderer.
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

// Filled in step 20, before the HUD sprites of steps 24 and 25 take their scale from it.
ScreenViewport screen_viewport;

// Owned here and not by GameMedia, so release_game_media does not free them;
// release_summary_ribbons does.
std::unique_ptr<Sprite> summary_ribbons[SUMMARY_RIBBON_COUNT];

// Ties each holder to the global pointer of the same name, with a label. The leading :: is needed
// because the bare name would mean the member. Construction follows the order of declaration in
// the class, not of this list, and destruction runs in reverse, so the order of release is decided
// there.
GameMedia::GameMedia()
    : backdrop_scene(::backdrop_scene, "backdrop scene"),
      arena_scene(::arena_scene, "arena scene"),
      player_horse(::player_horse, "horse"),
      player_rider(::player_rider, "rider"),
      scrapbook_page_turn(::scrapbook_page_turn, "turning page"),
      scrapbook_book(::scrapbook_book, "scrapbook book"),
      course_arrows(::course_arrows, "course arrows"),
      barrel_set(::barrel_set, "barrels"),
      main_menu(::main_menu, "MainMenu"),
      pause_menu(::pause_menu, "PauseMenu"),
      new_game_menu(::new_game_menu, "NewGame"),
      choose_rider_menu(::choose_rider_menu, "ChooseRider"),
      choose_horse_menu(::choose_horse_menu, "ChooseHorse"),
      choose_event_menu(::choose_event_menu, "ChooseEvent"),
      blank_menu(::blank_menu, "Blank"),
      change_name_menu(::change_name_menu, "ChangeName"),
      options_menu(::options_menu, "OptionsMenu"),
      load_game_menu(::load_game_menu, "LoadGame"),
      save_game_menu(::save_game_menu, "SaveGame"),
      delete_game_menu(::delete_game_menu, "DeleteGame"),
      confirm_save_menu(::confirm_save_menu, "ConfirmSave"),
      confirm_menu(::confirm_menu, "Confirm"),
      overwrite_menu(::overwrite_menu, "Overwrite"),
      brush_sprite(::brush_sprite, "brush"),
      carrot_sprite(::carrot_sprite, "carrot"),
      apple_sprite(::apple_sprite, "apple"),
      hud_long_sprite(::hud_long_sprite, "HudLong"),
      hud_short_sprite(::hud_short_sprite, "HudShort"),
      season_summary_panel(::season_summary_panel, "SeasonSummary"),
      leader_large_panel(::leader_large_panel, "LeaderLarge"),
      leader_small_panel(::leader_small_panel, "LeaderSmall"),
      groom_menu(::groom_menu, "Groom"),
      next_challenge_menu(::next_challenge_menu, "next challenge button"),
      back_button_menu(::back_button_menu, "back button"),
      next_button_menu(::next_button_menu, "next button"),
      scrapbook_menu(::scrapbook_menu, "Scrapbook"),
      start_line_model(::start_line_model, "start line model"),
      glow_model(::glow_model, "glow model") {}

GameMedia::~GameMedia() = default;

namespace {
// Not a static owner: objects still held when the process exits (a fatal
// error) are left alone, the engine they were made on being gone.
GameMedia* media_owner = nullptr;
}  // namespace

// Makes the owner on first use. A call after release_game_media would make a fresh, empty one.
GameMedia& game_media() {
  if (!media_owner) media_owner = new GameMedia;
  return *media_owner;
}

// May be called twice or before anything was made, as deleting a null pointer does nothing.
void release_game_media() {
  delete media_owner;
  media_owner = nullptr;
}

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

// Has two ways out and never returns. If files or pictures are counted as missing, it throws
// AssetsMissing so that load_step can end the program with the line about them; otherwise the
// failure is fatal on the spot. It must therefore be reached only from inside load_step's try.
[[noreturn]] void report_failed(const char* what) {
  if (missing_assets().files + missing_assets().pictures > 0) throw AssetsMissing{};
  char text[160];
  std::snprintf(text, sizeof text, "Unable to create the %s\n", what);
  fatal_error("game/loader", __LINE__, text);
}

// A start-up object that could not be made ends the program with a report:
// every later screen relies on it.
template <typename T>
std::unique_ptr<T> required(std::unique_ptr<T> object, const char* what) {
  if (!object) report_failed(what);
  return object;
}

template <typename T>
std::unique_ptr<T> made_plainly(const char* what) {
  // The nothrow form gives null when the object's own memory cannot be had, and required then
  // names it. Allocations made inside the constructor can still throw; load_step catches those.
  return required(std::unique_ptr<T>(new (std::nothrow) T), what);
}

// The id is the row in MENU_SET, and the row's own name goes into the report if the build fails.
std::unique_ptr<ButtonMenu> button_menu(MenuId id) {
  return required(build_button_menu(MENU_SET[id]), MENU_SET[id].name);
}
std::unique_ptr<SlotMenu> slot_menu(MenuId id) {
  return required(build_slot_menu(MENU_SET[id]), MENU_SET[id].name);
}
std::unique_ptr<ImagePanel> image_panel(MenuId id) {
  return required(build_image_panel(MENU_SET[id]), MENU_SET[id].name);
}

// A sprite of the interface folder; none without a renderer.
std::unique_ptr<Sprite> interface_sprite(const char* folder, const char* name, float x, float y, float sx,
                                         float sy) {
  // Running without a renderer is not a failure: the null is kept, and required is not asked.
  if (!Engine::renderer) return nullptr;
  // Holds until the function returns, so the folder applies to the creation below and no longer.
  SearchFolder scope(folder);
  std::unique_ptr<Sprite> s = required(Engine::renderer->create_sprite(name, x, y), name);
  s->scale[0] = sx;
  s->scale[1] = sy;
  return s;
}

// A world model loaded from the file; none without a renderer.
std::unique_ptr<RenderObject> world_model(const char* file_name) {
  if (!Engine::renderer) return nullptr;
  std::unique_ptr<RenderObject> object =
      required(Engine::renderer->create_render_object(RENDER_OBJECT_WORLD), file_name);
  // The cast relies on the object having been asked for as RENDER_OBJECT_WORLD just above; change
  // the two together.
  static_cast<RenderObjectWorld*>(object.get())->load(file_name);
  return object;
}

// The artwork is sized for 1280 by 1024 and stretched separately each way: a 640 by 512 viewport
// gives 0.5 and 0.5, and 1920 by 1080 gives 1.5 and about 1.05.
std::unique_ptr<Sprite> hud_sprite(const char* name, float x, float y) {
  const float sx = static_cast<float>(screen_viewport.width) / 1280.0f;
  const float sy = static_cast<float>(screen_viewport.height) / 1024.0f;
  return interface_sprite("interface\\Hud\\", name, x, y, sx, sy);
}

// The case numbers are also the indices into STEP_NAMES, so a step added or moved must be changed
// in both. Step 32, the interface sounds, has no case: load_step does its work, and the default
// lets it pass.
void perform_step(std::uint32_t step) {
  const char* what = STEP_NAMES[step];
  GameMedia& media = game_media();
  switch (step) {
    case 0: media.scrapbook_book.keep(made_plainly<ScrapbookBook>(what)); break;
    case 1: media.scrapbook_page_turn.keep(made_plainly<ScrapbookPageTurn>(what)); break;
    case 2: media.barrel_set.keep(made_plainly<BarrelSet>(what)); break;
    case 3: media.course_arrows.keep(made_plainly<CourseArrows>(what)); break;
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
      media.options_menu.keep(required(build_slider_menu(MENU_SET[MENU_OPTIONS]), what));
      // Goes through the global pointer, which keep has set on the line before. Sliders 0, 1 and 2
      // are music, effects and gamma, the same order the pause menu uses.
      options_menu->set_value(0, settings.music_volume);
      options_menu->set_value(1, settings.effects_volume);
      options_menu->set_value(2, settings.gamma);
      break;
    case 7: media.main_menu.keep(button_menu(MENU_MAIN)); break;
    case 8: media.pause_menu.keep(button_menu(MENU_PAUSE)); break;
    case 9: media.new_game_menu.keep(button_menu(MENU_NEW_GAME)); break;
    case 10: media.choose_rider_menu.keep(button_menu(MENU_CHOOSE_RIDER)); break;
    case 11: media.choose_horse_menu.keep(button_menu(MENU_CHOOSE_HORSE)); break;
    case 12: media.choose_event_menu.keep(button_menu(MENU_CHOOSE_EVENT)); break;
    case 13: media.change_name_menu.keep(button_menu(MENU_CHANGE_NAME)); break;
    case 14: media.save_game_menu.keep(slot_menu(MENU_SAVE_GAME)); break;
    case 15: media.delete_game_menu.keep(slot_menu(MENU_DELETE_GAME)); break;
    case 16: media.confirm_menu.keep(button_menu(MENU_CONFIRM)); break;
    case 17: media.confirm_save_menu.keep(button_menu(MENU_CONFIRM_SAVE)); break;
    case 18: media.overwrite_menu.keep(button_menu(MENU_OVERWRITE)); break;
    case 19: media.scrapbook_menu.keep(button_menu(MENU_SCRAPBOOK)); break;
    case 20:
      // Has to stay ahead of steps 24 and 25, which divide these sizes to scale the HUD.
      screen_read_viewport(screen_viewport);
      media.load_game_menu.keep(slot_menu(MENU_LOAD_GAME));
      break;
    case 21:
      media.apple_sprite.keep(interface_sprite("interface\\Groom\\", "apple", 0.2f, 0.5f, 0.225f, 0.225f));
      break;
    case 22:
      media.brush_sprite.keep(interface_sprite("interface\\Groom\\", "brush", 0.8f, 0.5f, 0.25f, 0.25f));
      break;
    case 23:
      media.carrot_sprite.keep(interface_sprite("interface\\Groom\\", "carrot", 0.5f, 0.5f, 0.4f, 0.4f));
      break;
    case 24: media.hud_long_sprite.keep(hud_sprite("HudLong", 0.379f, 0.91f)); break;
    case 25: media.hud_short_sprite.keep(hud_sprite("HudShort", 0.8f, 0.9f)); break;
    case 26: media.leader_small_panel.keep(image_panel(PANEL_LEADER_SMALL)); break;
    case 27: media.leader_large_panel.keep(image_panel(PANEL_LEADER_LARGE)); break;
    case 28: media.season_summary_panel.keep(image_panel(PANEL_SEASON_SUMMARY)); break;
    case 29: media.groom_menu.keep(button_menu(MENU_GROOM_PROPS)); break;
    case 30:
      media.back_button_menu.keep(button_menu(MENU_GROOM_BACK));
      media.next_button_menu.keep(button_menu(MENU_HUD_NEXT));
      media.next_challenge_menu.keep(button_menu(MENU_HUD_NEXT_EVENT));
      break;
    case 31:
      media.glow_model.keep(world_model("nightcorral\\lightglow.world"));
      media.start_line_model.keep(world_model("arrow\\startLine.world"));
      // A quarter turn: 1.5708 is half of pi in radians. The check is for running without a
      // renderer, where no model is made.
      if (start_line_model) start_line_model->set_orientation_euler(0.0f, 0.0f, 1.5708f);
      break;
    case 33: media.player_rider.keep(made_plainly<Rider>(what)); break;
    case 34:
      media.player_horse.keep(made_plainly<Horse>(what));
      // made_plainly never hands back null, so the pointer can be used unchecked. Starting from
      // the horse's real position means the first comparison with it sees no movement.
      previous_horse_position = player_horse->get_position();
      current_gate = 0;
      break;
    default: break;
  }
}

}  // namespace

// To be called until it returns true, which it then goes on doing. False means either that work is
// left or that the program is ending over missing files, so a caller cannot take it as a promise
// of more progress.
bool load_step() {
  if (loader_step >= LOADER_STEP_COUNT) return true;
  // The program is ending for want of its files: nothing more is made.
  if (missing_assets().reported) return false;
  // Returns after each sound without advancing the step. Once loader_substep reaches
  // INTERFACE_SOUND_COUNT, the next call falls through, runs the empty step and moves on, so this
  // step takes INTERFACE_SOUND_COUNT + 1 calls.
  if (loader_step == LOADER_SOUND_STEP && loader_substep < INTERFACE_SOUND_COUNT) {
    const InterfaceSound& s = INTERFACE_SOUNDS[loader_substep];
    if (game_context.sound) game_context.sound->load_if_changed(s.name, static_cast<int>(s.slot), 1);
    ++loader_substep;
    return false;
  }
  // Two nested tries, because report_failed may itself throw AssetsMissing from within the
  // bad_alloc handler. A handler on the same try would not catch that; the outer one does.
  try {
    AssetScope scope;
    try {
      perform_step(loader_step);
    } catch (const std::bad_alloc&) {
      report_failed(STEP_NAMES[loader_step]);
    }
  } catch (const AssetsMissing&) {
    // Remembered beyond this step, because it turns a missing picture, otherwise tolerated, into a
    // reason to end.
    object_unmade = true;
  }
  // Asked after each step, so the program ends at the first one that misses a file, and the step
  // counter stays where it was.
  if (end_if_assets_missing()) return false;
  ++loader_step;
  return loader_step >= LOADER_STEP_COUNT;
}

std::string missing_assets_line() {
  const MissingAssets& m = missing_assets();
  std::error_code ec;
  // With the error code passed in, a folder that cannot be read gives an empty name instead of an
  // exception.
  const std::string folder = std::filesystem::current_path(ec).string();
  auto count = [](std::uint32_t n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
  };
  // A count of zero is left out and the plural follows the number: 2 files and 1 picture read "2
  // files and 1 picture", 1 picture alone reads "1 picture".
  std::string missing = m.files ? count(m.files, "file") : "";
  if (m.pictures) missing += (missing.empty() ? "" : " and ") + count(m.pictures, "picture");
  return "Hoofbeat cannot load " + m.first + " from the folder " + folder + " (" + missing +
         " missing): ./play makes the default asset tree and starts the game on it; assetgen DIR makes one "
         "in DIR to start the game in.";
}

// True means that the program is ending, now or since an earlier call, and that the caller must
// make nothing more.
bool end_if_assets_missing() {
  const MissingAssets& m = missing_assets();
  if (m.reported) return true;
  // A missing picture alone leaves play going; a missing file does not, nor
  // a picture an object could not be made without (then reported above).
  if (m.files == 0 && !(object_unmade && m.pictures > 0)) return false;
  // Marked before printing, so the line appears once however often this is asked; load_step also
  // stops on the mark.
  mark_missing_assets_reported();
  // On a line of its own, whatever was printed before it.
  console_write(("\n" + missing_assets_line() + "\n").c_str());
  end_program(1);
  return true;
}

// Leaves every entry null, so calling it again does nothing.
void release_summary_ribbons() {
  for (std::unique_ptr<Sprite>& ribbon : summary_ribbons) ribbon.reset();
}

ShutdownTrace shutdown_trace = nullptr;
