/*
 * Runs the menus around the rides: the season hub, the event menu, and the save, load and delete
 * lists with their yes/no questions. A screen function draws its picture, takes at most one menu
 * choice and moves on through set_state, so what must outlive the frame sits in globals.
 * confirm_next_state carries the pending destination through the save question, the slot list, the
 * overwrite question and the closing notice, and save_failed decides at the end whether it is
 * followed. The lists work on slot indices into save_list, which fill_list must refresh after
 * files change.
 */
#include "game/screens/hub.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/file/file_system.h"
#include "engine/input/input.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface/small_text.h"
#include "game/ride/game_cameras.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/front_end.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/scrapbook_screens.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

std::int32_t event_menu_choice = 0;
std::uint32_t save_slot = 0;
std::uint32_t delete_slot = 0;
ScreenState delete_return_state = SCREEN_LOADING;
std::uint8_t new_season_pending = 0;
std::uint8_t save_failed = 0;
std::uint8_t load_failed = 0;
std::uint8_t replay_failed = 0;

namespace {

constexpr std::uint32_t CONFIRM_SOUND = 31;
// Slot lists number their choices from 1, so the slots take 1 to MAX_SAVE_SLOTS and the back entry
// is the number after them.
constexpr int SLOT_BACK_CHOICE = static_cast<int>(MAX_SAVE_SLOTS) + 1;

// The pause menu's choices (item index + 1).
enum PauseChoice : int {
  PAUSE_RIDE = 1,
  PAUSE_STABLES,
  PAUSE_REPLAY,
  PAUSE_OPTIONS,
  PAUSE_SAVE,
  PAUSE_LOAD,
  PAUSE_DELETE,
  PAUSE_SCRAPBOOK,
  PAUSE_MAIN,
};
// Items count from 0 and choices from 1: the replay is item 2 here and choice 3 in PauseChoice.
// Reordering the menu means changing both.
constexpr std::uint32_t PAUSE_REPLAY_ITEM = 2;

// The event menu's choices.
enum EventChoice : int { EVENT_PRACTICE = 1, EVENT_COMPETITION, EVENT_PASTURE, EVENT_BACK };
// Item 1 of the event menu, the same entry as choice EVENT_COMPETITION, which is 2.
constexpr std::uint32_t COMPETITION_ITEM = 1;
// An item of choose_horse_menu, not of the event menu.
constexpr std::uint32_t HORSE_NAME_ITEM = 4;

// The yes / no (/ back) questions.
enum ConfirmChoice : int { CHOICE_YES = 1, CHOICE_NO, CHOICE_BACK };

constexpr std::uint32_t HELP_COLOUR = 0xFFB4B4FFu;
constexpr std::uint32_t YELLOW = 0xFFFFFF00u;

// Indexed by the event menu's selected item, 0 to 2, so the rows must stay in the order of the
// menu's first three items. Each row holds the two lines drawn under one another.
constexpr const char* EVENT_HELP[3][2] = {
    {"Improve your race times by running barrels in the",
     "practice corral.  Learn how to make those tight turns!!"},
    {"Compete for Blue Ribbons in a series of events", "on your way to becoming the National Champion!!!"},
    {"Try to complete all of the Pasture Challenges", "by beating the challenge times for each course."},
};

// Draws first and then takes input, so the picture shows the selection as it stood before this
// frame's input. Gives 0 for no choice, also when the menu does not exist, -1 for backing out, and
// otherwise the item index + 1.
int menu_choice(ButtonMenu* menu) {
  if (!menu) return 0;
  menu->draw();
  return menu->handle_input(pressed_bits(), mouse_pressed());
}

// Unlike menu_choice this does not draw; the list screens draw their list themselves. A missing
// menu gives 0, so a nonzero result also proves to the caller that the menu exists.
int slot_choice(SlotMenu* menu) { return menu ? menu->handle_input(pressed_bits(), mouse_pressed()) : 0; }

// Reads 0 without a clock. The timed notices then never run out by themselves.
float screen_time() { return game_context.clock ? game_context.clock->total : 0.0f; }
void restart_screen_time() {
  if (game_context.clock) game_context.clock->restart();
}

// The questions and help lines: small font, centred, shadow 0.004, fitted
// to the width they have (the question panel's, or the screen's).
void text(float x, float y, float scale, std::uint32_t colour, const char* line, float width) {
  draw_fitted_text(x, y, scale, width, colour, line, FONT_CENTERED_X, 0.004f);
}

// A notice line as the save notices draw it: centred, scale 0.085, fitted to
// the notice panel (or to the screen where no panel is drawn).
void notice(float y, const char* line, float width = PANEL_TEXT_WIDTH) {
  draw_fitted_text(0.0f, y, 0.085f, width, TEXT_WHITE, line, FONT_CENTERED_X, 0.006f);
}

// The refused slot's second line says so, in the list's own place for it.
constexpr const char* LOAD_FAILED_TEXT = "This Season could not be loaded.";
// Below the menus' panels, in the strip the hub's panel leaves: the line's
// top at 0.93 of the screen's height, smaller than the save notices.
constexpr float REPLAY_NOTICE_Y = 0.86f;
constexpr float REPLAY_NOTICE_SCALE = 0.06f;

// Reads the files into save_list first, even without a menu, because listed_file looks slots up
// there. Menu rows and file names match only as long as both come from the same reading.
void fill_list(SlotMenu* menu) {
  find_save_files();
  if (menu) menu->fill(save_list);
}

// The file of a listed slot, or null for a slot outside the list or empty.
const char* listed_file(std::uint32_t slot) {
  if (slot >= MAX_SAVE_SLOTS) return nullptr;
  const SaveListEntry& entry = save_list[slot];
  // A name without a terminator inside its array is refused, as reading it as a string would run
  // past the end. The pointer returned leads into save_list, so it must be used before the list is
  // filled again.
  if (!std::memchr(entry.file_name, 0, sizeof entry.file_name) || !entry.file_name[0]) return nullptr;
  return entry.file_name;
}

// Ends the save chain's save: the notice from the start of its time.
void finish_save(bool saved, const std::string& why) {
  save_failed = saved ? 0 : 1;
  if (!saved) console_printf("Season not saved: %s\n", why.c_str());
  // The notice ends once screen_time passes 3 seconds. Without the restart, time already spent on
  // the slot list would count and the notice could vanish at once.
  restart_screen_time();
  set_state(SCREEN_SAVE_DONE);
}

// The next season begins in the saved record's place.
void begin_next_season() {
  // Wipes the results, pictures and replay but leaves the rider, horse, portrait and save names
  // alone, so the same pair rides on. Call it only after a successful save, since the old results
  // are then gone from memory.
  for (EventRecord& e : save_data.events) {
    e.tries = 0;
    e.placing = 0;
    e.best_time = 0.0f;
    e.picture_name[0] = 0;
  }
  save_data.replay_name[0] = 0;
  save_data.current_event = 1;
  running_event = 1;
  set_event_mode(1, current_mode);
}

// Compares before copying so that save_dirty is raised only by a real change; an unconditional
// copy would make the hub ask about saving after every event chosen.
void copy_name(char* season_name, std::size_t size, const char* figure_name) {
  if (std::strncmp(season_name, figure_name, size) == 0) return;
  std::snprintf(season_name, size, "%s", figure_name);
  save_dirty = 1;
}

std::int32_t music_level() { return volume_to_level(settings.music_volume); }

// Sets up the chosen event: names, portrait, mode, music and ambience.
void choose_event(int choice) {
  play_ui_sound(CONFIRM_SOUND);
  // The names are copied before the portrait is taken because its file name is built from both of
  // them.
  if (player_rider) copy_name(save_data.rider_name, sizeof save_data.rider_name, player_rider->name);
  if (player_horse) copy_name(save_data.horse_name, sizeof save_data.horse_name, player_horse->name);
  wait_cursor();
  set_state(SCREEN_EVENT_START);
  load_horse_sounds();

  // Taken only while the season has no portrait. When called from screen_choose_event the backdrop
  // of this frame is drawn but the menu is not yet.
  if (!save_data.portrait_name[0]) {
    char stamped[STAMPED_NAME_SIZE];
    build_stamped_name(save_data.rider_name, save_data.horse_name, stamped, "");
    const std::string portrait = std::string(CAPTURES_PREFIX) + stamped;
    // The size must be strictly smaller than the array, leaving room for the terminator that the
    // copy of size + 1 bytes includes. If the path is too long or the capture fails, the name
    // stays empty and the next chosen event tries again.
    if (portrait.size() < sizeof save_data.portrait_name && capture_screen_square(portrait.c_str(), false))
      std::memcpy(save_data.portrait_name, portrait.c_str(), portrait.size() + 1);
  }

  SoundPlayer* sound = game_context.sound.get();
  switch (choice) {
    case EVENT_PRACTICE:
      save_data.current_event = 0;
      set_event_mode(0, MODE_PRACTICE);
      if (sound) sound->load("PastureAmbience1", 1);
      break;
    case EVENT_COMPETITION: {
      std::uint32_t e = next_competition_event();
      save_data.current_event = e;
      set_event_mode(e, MODE_COMPETITION);
      if (sound) {
        sound->load("PastureAmbience1", 1);
        // Race music already running in slot 0 is left to play on; loading it again would start
        // the tune over between two competition events.
        bool race_playing = sound->is_playing(0) && sound->is_loaded_as(0, "Race");
        if (EngineConfig::music_enabled && !race_playing) {
          sound->load("Race", 0);
          sound->play_looped(0, music_level());
        }
      }
      break;
    }
    // Stands for EVENT_PASTURE: the caller passes only the three event choices, and the other two
    // have cases of their own.
    default:
      save_data.current_event = 0;
      set_event_mode(0, MODE_PASTURE);
      if (sound) {
        sound->load("PastureAmbience3", 1);
        sound->load("ThePasture", 0);
        sound->play_looped(0, music_level());
      }
      break;
  }
  // Each case above has loaded an ambience into slot 1, so one call here starts the loop for all
  // of them.
  if (sound) sound->play_looped_sfx(1, volume_to_level(settings.effects_volume));
}

// Leaves the event menu without an event.
void leave_event_menu(ScreenState state) {
  play_ui_sound(CONFIRM_SOUND);
  set_stall_tack_visible(false);
  if (state == SCREEN_CHOOSE_EVENT) {
    set_state(SCREEN_CHOOSE_HORSE);
    // The portrait's file name is made from the rider's and horse's names, so the name item is
    // open only until a portrait exists.
    set_item_available(choose_horse_menu, HORSE_NAME_ITEM, !save_data.portrait_name[0]);
  } else {
    set_state(SCREEN_PAUSE_MENU);
  }
}

// Moves everything before drawing anything, so scene, horse and rider appear at the same moment of
// time.
void draw_stall() {
  apply_camera_view(active_camera);
  if (backdrop_scene) backdrop_scene->update();
  // The qualified call runs the AnimatedActor version directly, bypassing any update of the
  // horse's own.
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (player_rider) player_rider->update(frame_step);
  if (backdrop_scene) backdrop_scene->draw();
  if (player_horse) player_horse->draw();
  if (player_rider) player_rider->draw();
}

}  // namespace

void replay_notice() {
  // Heights run from -1 at the top to 1 at the bottom, so 0.86 lies at (0.86 + 1) / 2 = 0.93 of
  // the screen.
  draw_small_text_shadowed(0.0f, REPLAY_NOTICE_Y, REPLAY_NOTICE_SCALE, TEXT_WHITE,
                           "The Replay could not be loaded.", FONT_CENTERED_X, 0.006f);
}

// Looks only at the last event's record. begin_next_season clears its tries and placing, which
// makes the season open again.
bool season_won() {
  const EventRecord& national = save_data.events[NUM_EVENTS - 1];
  return national.tries != 0 && national.placing == 1;
}

void set_item_available(ButtonMenu* menu, std::uint32_t item, bool available) {
  if (!menu) return;
  if (!available) {
    // The selection is moved by feeding the menu an up press, while the item is still enabled. The
    // result is dropped, so the move cannot count as a choice.
    if (menu->selected == item) menu->handle_input(PAD_UP, 0);
    menu->set_item_state(item, ITEM_DISABLED);
  } else if (menu->get_item_state(item) == ITEM_DISABLED) {
    // Only a disabled item is reset. The pause menu applies this rule every frame, and writing the
    // normal state regardless would wipe whatever other state the item has.
    menu->set_item_state(item, ITEM_NORMAL);
  }
}

void apply_won_season_rule() { set_item_available(choose_event_menu, COMPETITION_ITEM, !season_won()); }

void set_stall_tack_visible(bool visible) {
  const std::uint8_t shown = visible ? 1 : 0;
  if (player_horse && player_horse->render_object)
    player_horse->render_object->set_material_visible("Rein01", shown);
  if (player_rider && player_rider->render_object) {
    player_rider->render_object->set_material_visible("stirrup01", shown);
    player_rider->render_object->set_material_visible("saddle01", shown);
  }
}

// Example: loading with unsaved changes sets SCREEN_REFRESH_LOAD_LIST as the pending state;
// backing out of the question then leads to the hub, not on to the load list. A plain save from
// the hub has SCREEN_PAUSE_MENU pending, which the default returns as it is.
ScreenState save_chain_way_back() {
  switch (confirm_next_state) {
    case SCREEN_QUIT:
    case SCREEN_NEW_GAME: return SCREEN_MAIN_MENU;
    case SCREEN_REFRESH_LOAD_LIST: return SCREEN_PAUSE_MENU;
    default: return confirm_next_state;
  }
}

void screen_pause_menu() {
  menu_backdrop();
  // Done before the input is taken, so a season without a replay cannot have the item chosen in
  // this frame.
  set_item_available(pause_menu, PAUSE_REPLAY_ITEM, save_data.replay_name[0] != 0);
  int choice = menu_choice(pause_menu);
  // Clearing comes before the switch: choosing the replay again drops the old notice, and the case
  // below raises it anew if the start fails.
  if (choice != 0) replay_failed = 0;
  else if (replay_failed) replay_notice();
  switch (choice) {
    case -1:
      if (developer_mode) {
        play_ui_sound(CONFIRM_SOUND);
        set_state(SCREEN_MAIN_MENU);
      }
      break;
    case PAUSE_RIDE:
      play_ui_sound(CONFIRM_SOUND);
      // The event menu acts on the stored choice before it reads a new one, so a leftover value
      // would start or leave an event on the first frame.
      event_menu_choice = 0;
      set_state(SCREEN_CHOOSE_NEXT_EVENT);
      apply_won_season_rule();
      break;
    case PAUSE_STABLES: set_state(SCREEN_NEW_GAME_SETUP); break;
    case PAUSE_REPLAY:
      if (!game_context.replay_mode) replay_failed = start_replay() ? 0 : 1;
      break;
    case PAUSE_OPTIONS:
      set_state(SCREEN_OPTIONS);
      return_state = SCREEN_PAUSE_MENU;
      play_ui_sound(CONFIRM_SOUND);
      if (options_menu) {
        options_menu->set_value(0, settings.music_volume);
        options_menu->set_value(1, settings.effects_volume);
        options_menu->set_value(2, settings.gamma);
      }
      break;
    case PAUSE_SAVE:
      // Sends the chain back to the hub after the save, and also when it is given up.
      confirm_next_state = SCREEN_PAUSE_MENU;
      set_state(SCREEN_SAVE_GAME);
      play_ui_sound(CONFIRM_SOUND);
      fill_list(save_game_menu);
      break;
    case PAUSE_LOAD:
      return_state = SCREEN_PAUSE_MENU;
      play_ui_sound(CONFIRM_SOUND);
      // A load replaces the season in memory, so unsaved changes lead through the question first.
      // The list is then filled by SCREEN_REFRESH_LOAD_LIST, after any save, so a season just
      // saved shows up in it. With nothing unsaved, the same filling is done here directly.
      if (save_dirty) {
        std::snprintf(confirm_text, sizeof confirm_text, "%s", "Current Game has not been saved.");
        confirm_next_state = SCREEN_REFRESH_LOAD_LIST;
        set_state(SCREEN_CONFIRM_SAVE);
      } else {
        load_failed = 0;
        fill_list(load_game_menu);
        set_state(SCREEN_LOAD_GAME);
      }
      break;
    case PAUSE_DELETE:
      play_ui_sound(CONFIRM_SOUND);
      fill_list(delete_game_menu);
      set_state(SCREEN_DELETE_GAME);
      break;
    case PAUSE_SCRAPBOOK: open_scrapbook(SCREEN_PAUSE_MENU); break;
    case PAUSE_MAIN:
      set_state(SCREEN_MAIN_MENU);
      play_ui_sound(CONFIRM_SOUND);
      break;
    default: break;
  }
}

void screen_choose_event(ScreenState state) {
  if (state == SCREEN_CHOOSE_EVENT) draw_stall();
  else menu_backdrop();

  // Acts on the choice stored by the previous frame, ahead of this frame's menu. A click therefore
  // takes effect one frame later.
  switch (event_menu_choice) {
    case -1:
    case EVENT_BACK: leave_event_menu(state); break;
    case EVENT_PRACTICE:
    case EVENT_COMPETITION:
    case EVENT_PASTURE: choose_event(event_menu_choice); break;
    default: break;
  }

  event_menu_choice = menu_choice(choose_event_menu);
  // A choice made on the frame that leaves is not kept for the next visit.
  if (game_context.screen_state != state) event_menu_choice = 0;

  // Without a menu the value 3 is used, which like the back item has no help lines.
  std::uint32_t item = choose_event_menu ? choose_event_menu->selected : 3;
  if (item < 3) {
    text(-0.2f, 0.73f, 0.07f, HELP_COLOUR, EVENT_HELP[item][0], SCREEN_TEXT_WIDTH);
    text(-0.2f, 0.85f, 0.07f, HELP_COLOUR, EVENT_HELP[item][1], SCREEN_TEXT_WIDTH);
  }
  if (season_won()) {
    text(-0.2f, -0.95f, 0.06f, YELLOW, "This Season is over, but you can start a new Season with the",
         SCREEN_TEXT_WIDTH);
    text(-0.2f, -0.85f, 0.06f, YELLOW, "same horse & rider by selecting New Game from the Main Menu.",
         SCREEN_TEXT_WIDTH);
  }
}

void screen_confirm_save() {
  menu_backdrop();
  if (confirm_save_menu) confirm_save_menu->draw();
  if (confirm_text[0]) {
    text(-0.2f, -0.25f, 0.07f, TEXT_WHITE, confirm_text, PANEL_TEXT_WIDTH);
    text(-0.2f, -0.15f, 0.07f, TEXT_WHITE, "Do you want to save your game?", PANEL_TEXT_WIDTH);
  } else {
    text(-0.2f, -0.2f, 0.07f, TEXT_WHITE, "Do you want to save your game?", PANEL_TEXT_WIDTH);
  }
  // Input is read only after the question has been drawn over the panel, so the frame that answers
  // it still shows it whole.
  int choice = confirm_save_menu ? confirm_save_menu->handle_input(pressed_bits(), mouse_pressed()) : 0;
  switch (choice) {
    case -1:
    case CHOICE_BACK:
      play_ui_sound(CONFIRM_SOUND);
      set_state(save_chain_way_back());
      break;
    case CHOICE_YES:
      play_ui_sound(CONFIRM_SOUND);
      fill_list(save_game_menu);
      set_state(SCREEN_SAVE_GAME);
      break;
    case CHOICE_NO:
      play_ui_sound(CONFIRM_SOUND);
      // Goes on to the pending state without saving; only backing out takes the detour through
      // save_chain_way_back.
      set_state(confirm_next_state);
      break;
    default: break;
  }
}

void screen_save_game() {
  // A season that already has a save name is saved at once, without showing the list. Only an
  // unnamed one has to pick a slot.
  if (save_data.save_name[0]) {
    std::string why;
    bool saved = save_game(&why);
    finish_save(saved, why);
  } else {
    int choice = slot_choice(save_game_menu);
    if (choice == -1 || choice == SLOT_BACK_CHOICE) {
      play_ui_sound(CONFIRM_SOUND);
      // Nothing was saved: a pending quit, new game or load does not go on.
      set_state(save_chain_way_back());
    } else if (choice >= 1 && choice <= static_cast<int>(MAX_SAVE_SLOTS)) {
      // Choices count from 1 and slots from 0: choice 3 is slot 2.
      auto slot = static_cast<std::uint32_t>(choice - 1);
      if (!save_game_menu->is_empty(slot)) {
        save_slot = slot;
        play_ui_sound(CONFIRM_SOUND);
        set_state(SCREEN_CONFIRM_OVERWRITE);
        // Dropped here, so a save over an old slot does not start the next season.
        new_season_pending = 0;
      } else {
        std::string why;
        bool saved = save_game(&why);
        fill_list(save_game_menu);
        play_ui_sound(CONFIRM_SOUND);
        finish_save(saved, why);
        // The results are cleared only when the save succeeded; otherwise the finished season
        // would exist neither on disk nor in memory.
        if (new_season_pending && saved) begin_next_season();
        new_season_pending = 0;
      }
    }
  }
  menu_backdrop();
  if (game_context.screen_state != SCREEN_SAVE_DONE && save_game_menu) save_game_menu->draw();
}

void screen_confirm_overwrite() {
  menu_backdrop();
  int choice = menu_choice(overwrite_menu);
  switch (choice) {
    case -1: set_state(SCREEN_SAVE_GAME); break;
    case CHOICE_YES: {
      play_ui_sound(CONFIRM_SOUND);
      std::string why;
      // The new file is written first; the slot's file goes only after that.
      bool saved = save_game_over_slot(listed_file(save_slot), &why);
      finish_save(saved, why);
      // Comes after the save because the file name handed to it points into save_list, which this
      // call rewrites.
      fill_list(save_game_menu);
      break;
    }
    case CHOICE_NO:
      play_ui_sound(CONFIRM_SOUND);
      set_state(SCREEN_SAVE_GAME);
      fill_list(save_game_menu);
      break;
    default: break;
  }
}

void screen_save_done() {
  menu_backdrop();
  if (screen_time() > 3.0f || pressed_bits() != 0) {
    // A failed save does not go on to quit, a new season or another load.
    set_state(save_failed ? save_chain_way_back() : confirm_next_state);
    return;
  }
  if (blank_menu) blank_menu->draw();
  if (save_failed) {
    notice(-0.333333f, "Game Save Failed");
    notice(-0.2f, "This Season has not been saved.");
  } else {
    notice(-0.333333f, "Game Save Successful");
  }
}

void screen_no_free_slot() {
  menu_backdrop();
  notice(-0.966667f, "There are no Slots available", SCREEN_TEXT_WIDTH);
  notice(-0.833333f, "to save this Season.", SCREEN_TEXT_WIDTH);
  notice(-0.7f, "Please Select a Save Slot.", SCREEN_TEXT_WIDTH);
  float t = screen_time();
  // A press counts only after 4 seconds, so the lines can be read; after 8 the screen leaves by
  // itself. A press at 2 seconds is ignored.
  if (t > 4.0f && pressed_bits() != 0) {
    play_ui_sound(CONFIRM_SOUND);
    set_state(SCREEN_SAVE_GAME);
  } else if (t > 8.0f) {
    set_state(SCREEN_SAVE_GAME);
  }
  new_season_pending = 1;
}

// A state that lasts one frame: it fills the list once, then runs the load screen itself so that
// this frame also has a picture.
void screen_refresh_load_list() {
  load_failed = 0;
  fill_list(load_game_menu);
  set_state(SCREEN_LOAD_GAME);
  screen_load_game();
}

void screen_load_game() {
  menu_backdrop();
  if (load_game_menu) load_game_menu->draw();
  int choice = slot_choice(load_game_menu);
  if (choice == -1 || choice == SLOT_BACK_CHOICE) {
    play_ui_sound(CONFIRM_SOUND);
    load_failed = 0;
    set_state(return_state);
    return;
  }
  if (choice < 1 || choice > static_cast<int>(MAX_SAVE_SLOTS)) return;
  auto slot = static_cast<std::uint32_t>(choice - 1);
  const char* file = listed_file(slot);
  // Both must agree: the row has to be occupied and the entry has to name a file. Otherwise the
  // click does nothing.
  if (load_game_menu->is_empty(slot) || !file) return;
  wait_cursor();
  play_ui_sound(CONFIRM_SOUND);
  std::string why;
  if (load_game(file, &why)) {
    load_failed = 0;
    // Whether the competition is open depends on the event records, which the load has just
    // replaced.
    apply_won_season_rule();
    event_menu_choice = 0;
    set_state(SCREEN_CHOOSE_NEXT_EVENT);
    play_ui_sound(CONFIRM_SOUND);
  } else {
    // The live season stays as it was; the list stays, the slot saying so
    // until the list is filled again.
    load_failed = 1;
    MenuSlot& row = *load_game_menu->items[slot];
    std::snprintf(row.text2, sizeof row.text2, "%s", LOAD_FAILED_TEXT);
  }
  arrow_cursor();
}

void screen_delete_game() {
  menu_backdrop();
  if (delete_game_menu) delete_game_menu->draw();
  int choice = slot_choice(delete_game_menu);
  if (choice == -1 || choice == SLOT_BACK_CHOICE) {
    set_state(SCREEN_PAUSE_MENU);
    return;
  }
  if (choice < 1 || choice > static_cast<int>(MAX_SAVE_SLOTS)) return;
  auto slot = static_cast<std::uint32_t>(choice - 1);
  if (delete_game_menu->is_empty(slot) || !listed_file(slot)) return;
  // The question works from this index, and the list is not filled again until it is answered, so
  // the index still means the same file there.
  delete_slot = slot;
  play_ui_sound(CONFIRM_SOUND);
  set_state(SCREEN_CONFIRM_DELETE);
  delete_return_state = SCREEN_DELETE_GAME;
}

void screen_confirm_delete() {
  menu_backdrop();
  int choice = menu_choice(confirm_menu);
  if (choice == -1) {
    set_state(delete_return_state);
    return;
  }
  // No answer yet, so the question stays for another frame.
  if (choice != CHOICE_YES && choice != CHOICE_NO) return;
  if (choice == CHOICE_YES) {
    play_ui_sound(CONFIRM_SOUND);
    const char* file = listed_file(delete_slot);
    std::string why;
    if (file && Engine::file_system && !Engine::file_system->remove_file(file, &why))
      console_printf("Season not deleted: %s\n", why.c_str());
  }
  set_state(delete_return_state);
  // Filled after the removal so that the freed slot shows as empty; if the removal failed, the
  // file is listed again.
  fill_list(delete_game_menu);
}
