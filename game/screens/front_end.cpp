/*
 * Runs the title and front-end screens, from the logos and loading through the main menu to the
 * choice of rider and horse. Each handler is one frame of its screen: it draws the scene, asks its
 * menu for a choice and moves on through set_state. Screens reached from several places go back
 * through return_state, which the opener has to set, and a choice that would lose unsaved progress
 * leaves its target in confirm_next_state. The rider and horse screens change the live
 * player_rider and player_horse, so what is chosen there is already on the models when the event
 * menu opens.
 */
#include "game/screens/front_end.h"

#include <cstdio>

#include "engine/input/input.h"
#include "engine/math/math_util.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "engine/system/program.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menu_set.h"
#include "game/interface/menus.h"
#include "game/interface/name_entry.h"
#include "game/interface/scrapbook_book.h"
#include "game/interface/small_text.h"
#include "game/ride/game_cameras.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "game/screens/hub.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/scrapbook_screens.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "game/season/settings.h"

std::int32_t rider_previous_selection = -1;

const char* const LEGAL_LINES[LEGAL_LINE_COUNT] = {
    "Hoofbeat copyright (c) 2026. All rights reserved.",
    "Hoofbeat and its logo are trademarks of their owner.",
    "All other marks belong to their respective holders.",
    "Unauthorised copying, hiring or public showing is prohibited.",
};

namespace {

constexpr std::uint32_t CONFIRM_SOUND = 31;
constexpr const char* UNSAVED_TEXT = "Current Game has not been saved.";

// A choice is the menu item's index plus one, so MAIN_REPLAY is 5 while its item is 4. Zero means
// no choice and -1 is handled as going back.
enum MainChoice : int { MAIN_NEW = 1, MAIN_LOAD, MAIN_SCRAPBOOK, MAIN_OPTIONS, MAIN_REPLAY, MAIN_QUIT };
constexpr std::uint32_t MAIN_REPLAY_ITEM = 4;

enum RiderChoice : int { RIDER_NAME = 6, RIDER_STABLE, RIDER_RIDE, RIDER_BACK };
constexpr std::uint32_t RIDER_NAME_ITEM = 5;
constexpr std::int32_t RIDER_HAIR_ROW = 1;
constexpr float HAIR_TURN_DEGREES = 205.0f;

// The first four items are the variant rows, whose choices 1 to 4 the switch ignores; variant_step
// handles those rows instead.
enum HorseChoice : int { HORSE_NAME = 5, HORSE_GROOM, HORSE_RIDE, HORSE_BACK };
constexpr std::uint32_t HORSE_NAME_ITEM = 4;
constexpr std::uint32_t HORSE_VARIANT_ROWS = 4;
constexpr float GROOM_CAMERA_HEADING = 55.0f;

constexpr int CHANGE_NAME_OK = 1;
constexpr int OPTIONS_BACK = 4;

// Rows of the default 800x600 screen; at the other modes the lines keep
// their share of the screen's height and the size they have there.
constexpr float LEGAL_FIRST_Y = 522.0f;
constexpr float LEGAL_LINE_STEP = 16.0f;
constexpr float LEGAL_LAYOUT_HEIGHT = 600.0f;
constexpr std::uint32_t LEGAL_COLOUR = 0xFF000000u;
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;

// A key of the keyboard held down this frame.
bool any_key_held() {
  if (!Engine::input) return false;
  const std::int16_t* keys = Engine::input->key_states();
  if (!keys) return false;
  // Reads 256 entries, so the array from key_states must hold one for each virtual key code.
  for (int vk = 0; vk < 256; ++vk)
    if (keys[vk] != 0) return true;
  return false;
}

// Without a clock the time stays 0, and a logo then ends only on input.
float screen_time() { return game_context.clock ? game_context.clock->total : 0.0f; }
void restart_screen_time() {
  if (game_context.clock) game_context.clock->restart();
}

void load_backdrop(const SceneDescriptor& scene) {
  if (backdrop_scene) backdrop_scene->load(&scene);
}

// The portrait name doubles as a mark of a game under way: while it is set, the rider and horse
// names are locked and Back from the rider menu leads to the pause menu.
bool has_portrait() { return save_data.portrait_name[0] != 0; }

// The turn adds to the present heading, so a second call would undo the first. Both uses here come
// straight after the horse's reset.
void turn_half(AnimatedActor* actor) {
  if (actor && actor->render_object) actor->render_object->orientation.rotate_z(PI);
}

// The horse in the second stall, standing, with its sounds and camera.
void enter_second_stall() {
  load_backdrop(SCENE_STALL2);
  if (player_horse) {
    player_horse->set_gait(GAIT_STAND_IDLE_1);
    // The qualified call runs the base class's update and passes over any override in the horse.
    player_horse->AnimatedActor::update(frame_step);
  }
  load_horse_sounds();
  make_camera_active(stall2_camera);
  arrow_cursor();
}

// The rider mounts the horse in the stall and the event menu follows.
void mount_and_choose_event() {
  // The rider menu calls enter_second_stall before this; from the horse menu the second stall is
  // already loaded.
  if (player_horse) player_horse->reset(true);
  turn_half(player_horse);
  if (player_horse && player_horse->render_object)
    player_horse->render_object->set_material_visible("Rein01", 1);
  set_state(SCREEN_CHOOSE_EVENT);
  event_menu_choice = 0;
  if (player_rider) player_rider->pose_mounted_in_stall();
  if (player_rider && player_rider->render_object) {
    player_rider->render_object->set_material_visible("stirrup01", 1);
    player_rider->render_object->set_material_visible("saddle01", 1);
  }
  apply_won_season_rule();
}

// Without the -1, a rider last seen on the hair row would be turned back by 205 degrees on the
// next row although the pose had already faced him forward.
void pose_rider_standing() {
  if (player_rider) player_rider->pose_standing();
  // The pose puts the rider back facing the camera.
  rider_previous_selection = -1;
}

// A step of a variant set by the pad's Left and Right or a click on the row's
// arrows: -1 previous, 1 next, 0 none.
int variant_step(std::uint32_t row, const HitRect* left, const HitRect* right) {
  // The row must be a valid index of both arrow tables; the callers check it. Only the selected
  // row's arrows are tested, and Left wins when both directions come in one frame.
  const PadBits pressed = pressed_bits();
  const CursorPoint p = get_cursor_point();
  if ((pressed & PAD_LEFT) || clicked_inside(p.x, p.y, left[row])) return -1;
  if ((pressed & PAD_RIGHT) || clicked_inside(p.x, p.y, right[row])) return 1;
  return 0;
}

// Zero would step forward like 1, so callers act only on a step that is not zero.
void step_variant(TextureVariantSet* set, int step) {
  if (!set) return;
  if (step < 0) set->previous();
  else set->next();
}

// The coat without the extra coats wraps within its first COAT_CHOICES.
void step_coat(TextureVariantSet* set, int step) {
  if (!set) return;
  if (settings.extra_coats_unlocked) {
    step_variant(set, step);
  } else if (step < 0) {
    // Nine is the last free coat: stepping back from coat 0 selects 9, not the set's last variant,
    // 11.
    if (set->get_current() == 0) set->select(COAT_CHOICES - 1);
    else set->previous();
  } else {
    // The test is >= so that a horse already wearing coat 10 or 11 also goes to coat 0.
    if (set->get_current() >= COAT_CHOICES - 1) set->select(0);
    else set->next();
  }
}

void turn_rider_for_row(std::int32_t row) {
  // The rotations below add up, so they may run only when the row changes; otherwise the rider
  // would turn another 205 degrees each frame.
  if (row == rider_previous_selection) return;
  RenderObject* model = player_rider ? player_rider->render_object.get() : nullptr;
  if (model && row == RIDER_HAIR_ROW) {
    model->orientation.rotate_z(HAIR_TURN_DEGREES * DEG_TO_RAD);
    model->set_position(-0.25f, 0.5f, 0.0f);
  } else if (model && rider_previous_selection == RIDER_HAIR_ROW) {
    // Takes back exactly the turn made on entering the hair row: going through rows 0, 1, 2 adds
    // 205 degrees at row 1 and removes them at row 2. The position is absolute and simply returns
    // to the origin.
    model->orientation.rotate_z(-HAIR_TURN_DEGREES * DEG_TO_RAD);
    model->set_position(0.0f, 0.0f, 0.0f);
  }
  rider_previous_selection = row;
}

// The text is cut to fit confirm_text, and the wanted state waits in confirm_next_state while the
// question is shown.
void ask_to_save_first(const char* text, ScreenState pending) {
  std::snprintf(confirm_text, sizeof confirm_text, "%s", text);
  confirm_next_state = pending;
  set_state(SCREEN_CONFIRM_SAVE);
}

void open_options_from_main_menu() {
  set_state(SCREEN_OPTIONS);
  play_ui_sound(CONFIRM_SOUND);
  // The file may predate an unlock earned in this session.
  const std::uint8_t unlocked = settings.extra_coats_unlocked;
  read_settings();
  // OR keeps an unlock known to either side: 1 in memory survives a 0 read from the file, and a 1
  // in the file is kept as well.
  settings.extra_coats_unlocked |= unlocked;
  if (options_menu) {
    // The slider numbers must match those screen_options reads back, or it would store one
    // setting's value in another.
    options_menu->set_value(0, settings.music_volume);
    options_menu->set_value(1, settings.effects_volume);
    options_menu->set_value(2, settings.gamma);
  }
  return_state = SCREEN_MAIN_MENU;
}

// The small font: lines 16 pixels apart overlap in the normal one.
void draw_legal_lines() {
  BitmapFont* font = screen_small_font();
  // The scale is a divisor below, so a font without a positive one draws nothing.
  if (!font || font->text_scale <= 0.0f) return;
  // The font's line in pixels of the layout, as a scale of the viewport.
  const float line = (font->tex_coords[0][3] - font->tex_coords[0][1]) *
                     static_cast<float>(font->tex_height) / font->text_scale;
  const float scale = line / LEGAL_LAYOUT_HEIGHT;
  for (int i = 0; i < LEGAL_LINE_COUNT; ++i) {
    // Rows 0 to 600 map onto -1 to 1: the first line at 522 lands at 0.74 and the fourth, at 522 +
    // 3 x 16 = 570, at 0.9.
    const float row = LEGAL_FIRST_Y + LEGAL_LINE_STEP * static_cast<float>(i);
    draw_fitted_text(0.0f, 2.0f * row / LEGAL_LAYOUT_HEIGHT - 1.0f, scale, SCREEN_TEXT_WIDTH, LEGAL_COLOUR,
                     LEGAL_LINES[i], FONT_CENTERED_X);
  }
}

}  // namespace

void open_scrapbook(ScreenState from) {
  wait_cursor();
  play_ui_sound(CONFIRM_SOUND);
  load_backdrop(SCENE_DESK);
  return_state = from;
  set_state(SCREEN_SCRAPBOOK);
  // The menu keeps its selection between visits, so the item states and the selected index are
  // both reset, and have to agree.
  if (scrapbook_menu) {
    scrapbook_menu->set_item_state(0, ITEM_SELECTED);
    scrapbook_menu->set_item_state(1, ITEM_NORMAL);
    scrapbook_menu->set_item_state(2, ITEM_NORMAL);
    scrapbook_menu->selected = 0;
  }
  reset_scrapbook_visit();
  start_scrapbook_camera(scrapbook_book);
  arrow_cursor();
}

void draw_stall_horse() {
  // The new idle is picked before the update below, so it gets its first step in this same frame.
  if (player_horse && player_horse->get_phase() >= IDLE_END_PROGRESS) player_horse->play_random_idle();
  apply_camera_view(active_camera);
  if (backdrop_scene) backdrop_scene->update();
  if (player_horse) player_horse->AnimatedActor::update(frame_step);
  if (backdrop_scene) backdrop_scene->draw();
  if (player_horse) player_horse->draw();
}

void screen_logo(ScreenState state) {
  menu_backdrop();
  if (state == SCREEN_LOGO_1) draw_legal_lines();
  // Held bits and keys count, not just fresh presses, so a key kept down passes one logo per
  // frame.
  const bool skip = held_bits() != 0 || any_key_held() || mouse_pressed() != 0;
  if (!skip && !(screen_time() > LOGO_SECONDS)) {
    // Loading advances behind the logos. The result is dropped because screen_loading calls
    // load_step again and waits for it to report the end.
    load_step();
    return;
  }
  switch (state) {
    case SCREEN_LOGO_1:
      // Without the restart the next logo would find more than LOGO_SECONDS already gone and end
      // on its first frame.
      restart_screen_time();
      load_backdrop(SCENE_LOGO2);
      set_state(SCREEN_LOGO_2);
      break;
    case SCREEN_LOGO_2:
      restart_screen_time();
      load_backdrop(SCENE_LOGO3);
      set_state(SCREEN_LOGO_3);
      break;
    default:
      load_backdrop(SCENE_MAIN_MENU);
      set_state(SCREEN_LOADING);
      force_cursor_shown();
      arrow_cursor();
      break;
  }
}

void screen_loading() {
  menu_backdrop();
  if (blank_menu) blank_menu->draw();
  BitmapFont* font = screen_small_font();
  if (font)
    font->draw_text_shadowed(0.0f, -0.333333f, 0.0f, 0.085f, 0.085f, WHITE, "Loading...", FONT_CENTERED_X,
                             0.006f, 0.006f);
  // One step per frame, after the message is drawn, until load_step reports that all is loaded.
  if (load_step()) {
    set_state(SCREEN_MAIN_MENU);
    force_cursor_shown();
    arrow_cursor();
  }
}

void screen_main_menu() {
  menu_backdrop();
  // Checked each frame, so the item follows replay_name as soon as it is filled or cleared.
  set_item_available(main_menu, MAIN_REPLAY_ITEM, save_data.replay_name[0] != 0);
  int choice = 0;
  if (main_menu) {
    main_menu->draw();
    choice = main_menu->handle_input(pressed_bits(), mouse_pressed());
  }
  // Any choice takes the failure notice away. This stands before the switch so that a replay that
  // fails again can set the flag anew for the next frame.
  if (choice != 0) replay_failed = 0;
  else if (replay_failed) replay_notice();
  switch (choice) {
    // Going back from the main menu quits only in developer mode, and without the confirm sound.
    case -1:
      if (!developer_mode) break;
      [[fallthrough]];
    case MAIN_QUIT:
      if (choice == MAIN_QUIT) play_ui_sound(CONFIRM_SOUND);
      if (save_dirty) ask_to_save_first("", SCREEN_QUIT);
      else set_state(SCREEN_QUIT);
      break;
    case MAIN_NEW:
      play_ui_sound(CONFIRM_SOUND);
      if (save_dirty) ask_to_save_first(UNSAVED_TEXT, SCREEN_NEW_GAME);
      else set_state(SCREEN_NEW_GAME);
      break;
    case MAIN_LOAD:
      play_ui_sound(CONFIRM_SOUND);
      return_state = SCREEN_MAIN_MENU;
      if (save_dirty) {
        // The list is not filled on this path, so the state waiting behind the question is the one
        // that refreshes it, not SCREEN_LOAD_GAME itself.
        ask_to_save_first(UNSAVED_TEXT, SCREEN_REFRESH_LOAD_LIST);
      } else {
        load_failed = 0;
        find_save_files();
        if (load_game_menu) load_game_menu->fill(save_list);
        set_state(SCREEN_LOAD_GAME);
      }
      break;
    case MAIN_SCRAPBOOK: open_scrapbook(SCREEN_MAIN_MENU); break;
    case MAIN_OPTIONS: open_options_from_main_menu(); break;
    case MAIN_REPLAY:
      if (!game_context.replay_mode) replay_failed = start_replay() ? 0 : 1;
      break;
    default: break;
  }
}

void screen_new_game() {
  save_data.portrait_name[0] = 0;
  // The names on the live rider and horse are handed to the new game; a missing one gives an empty
  // name.
  new_game(player_rider ? player_rider->name : "", player_horse ? player_horse->name : "");
  // The setup runs at once in this frame and itself moves on to SCREEN_CHOOSE_RIDER, so this state
  // is replaced before the function returns.
  set_state(SCREEN_NEW_GAME_SETUP);
  screen_new_game_setup();
}

void screen_new_game_setup() {
  menu_backdrop();
  wait_cursor();
  play_ui_sound(CONFIRM_SOUND);
  load_backdrop(SCENE_STALL);
  if (player_horse) player_horse->reset(true);
  turn_half(player_horse);
  set_state(SCREEN_CHOOSE_RIDER);
  pose_rider_standing();
  set_stall_tack_visible(false);
  make_camera_active(stall_camera);
  arrow_cursor();
  // Depends on the portrait name that screen_new_game has just cleared, so a new game can rename
  // its rider.
  set_item_available(choose_rider_menu, RIDER_NAME_ITEM, !has_portrait());
}

void screen_choose_rider() {
  // Without a menu the row is one past the last part, which skips the step and keeps parts[row] in
  // range.
  const std::uint32_t row = choose_rider_menu ? choose_rider_menu->selected : RIDER_PART_COUNT;
  if (row < RIDER_PART_COUNT) {
    const int step = variant_step(row, CHOOSE_RIDER_LEFT_ARROWS, CHOOSE_RIDER_RIGHT_ARROWS);
    if (step != 0) {
      play_ui_sound(CONFIRM_SOUND);
      step_variant(player_rider ? player_rider->parts[row].get() : nullptr, step);
    }
  }

  apply_camera_view(active_camera);
  if (backdrop_scene) backdrop_scene->update();
  if (player_rider) player_rider->update(frame_step);
  if (backdrop_scene) backdrop_scene->draw();
  if (player_rider) player_rider->draw();
  int choice = 0;
  if (choose_rider_menu) {
    choose_rider_menu->draw();
    // Input is read after drawing, so a choice shows from the next frame, while a variant stepped
    // above is already on the rider drawn in this one.
    choice = choose_rider_menu->handle_input(pressed_bits(), mouse_pressed());
  }

  switch (choice) {
    case -1:
    case RIDER_BACK:
      wait_cursor();
      play_ui_sound(CONFIRM_SOUND);
      load_backdrop(SCENE_MAIN_MENU);
      set_state(has_portrait() ? SCREEN_PAUSE_MENU : SCREEN_MAIN_MENU);
      arrow_cursor();
      break;
    case RIDER_NAME:
      return_state = SCREEN_CHOOSE_RIDER;
      set_state(SCREEN_CHANGE_NAME);
      play_ui_sound(CONFIRM_SOUND);
      break;
    case RIDER_STABLE:
      wait_cursor();
      set_state(SCREEN_CHOOSE_HORSE);
      play_ui_sound(CONFIRM_SOUND);
      enter_second_stall();
      set_item_available(choose_horse_menu, HORSE_NAME_ITEM, !has_portrait());
      break;
    case RIDER_RIDE:
      play_ui_sound(CONFIRM_SOUND);
      enter_second_stall();
      mount_and_choose_event();
      break;
    default: break;
  }

  // Uses the row read at the top of the frame, so a selection moved by this frame's input turns
  // the rider in the next.
  turn_rider_for_row(static_cast<std::int32_t>(row));
}

void screen_choose_horse() {
  const std::uint32_t row = choose_horse_menu ? choose_horse_menu->selected : HORSE_VARIANT_ROWS;
  if (row < HORSE_VARIANT_ROWS) {
    const int step = variant_step(row, CHOOSE_HORSE_LEFT_ARROWS, CHOOSE_HORSE_RIGHT_ARROWS);
    TextureVariantSet* set = player_horse ? player_horse->tack[row].get() : nullptr;
    if (step != 0) {
      // Only the coat has locked variants; the other rows wrap over their whole set.
      if (row == TACK_COAT) step_coat(set, step);
      else step_variant(set, step);
      play_ui_sound(CONFIRM_SOUND);
    }
    // Comes after the step because the tail depends on both coat and mane. It runs on each frame
    // with a variant row selected, stepped or not.
    if (player_horse) player_horse->set_tail_variant();
  }
  draw_stall_horse();
  int choice = 0;
  if (choose_horse_menu) {
    choose_horse_menu->draw();
    choice = choose_horse_menu->handle_input(pressed_bits(), mouse_pressed());
  }

  switch (choice) {
    case -1:
    case HORSE_BACK:
      wait_cursor();
      play_ui_sound(CONFIRM_SOUND);
      load_backdrop(SCENE_STALL);
      make_camera_active(stall_camera);
      set_state(SCREEN_CHOOSE_RIDER);
      // Also clears the remembered row, so if the hair row is still selected the rider is turned
      // for it again.
      pose_rider_standing();
      arrow_cursor();
      break;
    case HORSE_NAME:
      return_state = SCREEN_CHOOSE_HORSE;
      set_state(SCREEN_CHANGE_NAME);
      play_ui_sound(CONFIRM_SOUND);
      break;
    case HORSE_GROOM:
      play_ui_sound(CONFIRM_SOUND);
      // The camera and the hidden tack are set before the state changes, so the groom screen
      // starts with both in place.
      if (stall2_camera) stall2_camera->set_heading(GROOM_CAMERA_HEADING);
      if (player_horse) player_horse->set_parts_visible(HORSE_TACK_PARTS, 0);
      set_state(SCREEN_GROOM);
      break;
    case HORSE_RIDE:
      play_ui_sound(CONFIRM_SOUND);
      mount_and_choose_event();
      break;
    default: break;
  }
}

void screen_change_name() {
  if (backdrop_scene) backdrop_scene->draw();
  const int choice = change_name_menu ? change_name_menu->handle_input(pressed_bits(), mouse_pressed()) : 0;
  // return_state tells whose name is edited as well as where to go back to; any state but
  // SCREEN_CHOOSE_RIDER means the horse.
  const bool rider = return_state == SCREEN_CHOOSE_RIDER;
  char* name = nullptr;
  if (rider && player_rider) {
    player_rider->update(frame_step);
    player_rider->draw();
    name = player_rider->name;
  } else if (!rider && player_horse) {
    player_horse->AnimatedActor::update(frame_step);
    player_horse->draw();
    name = player_horse->name;
  }
  if (change_name_menu) change_name_menu->draw();
  // OK passes true and leaves whatever edit_name returns. Otherwise false is passed, and the
  // screen stays open until edit_name itself returns true.
  if (choice == CHANGE_NAME_OK) {
    edit_name(name, true);
    play_ui_sound(CONFIRM_SOUND);
    set_state(return_state);
  } else if (edit_name(name, false)) {
    play_ui_sound(CONFIRM_SOUND);
    set_state(return_state);
  }
}

void screen_options() {
  // The sliders get the held bits where button menus get the mouse press, so they can respond to a
  // button kept down.
  const int choice = options_menu ? options_menu->handle_input(pressed_bits(), held_bits()) : 0;
  if (options_menu) {
    // Copied before the choice is looked at, so a change made in the closing frame is still
    // written to the file.
    settings.music_volume = options_menu->get_value(0);
    settings.effects_volume = options_menu->get_value(1);
    settings.gamma = options_menu->get_value(2);
  }
  if (choice == -1 || choice == OPTIONS_BACK) {
    play_ui_sound(CONFIRM_SOUND);
    write_settings();
    set_state(return_state);
  }
  if (backdrop_scene) backdrop_scene->draw();
  if (options_menu) options_menu->draw();
  // Applied each frame, so volume and gamma follow the sliders at once, while the file is written
  // only on leaving.
  apply_settings();
}

void screen_quit() {
  if (backdrop_scene) {
    backdrop_scene->update();
    backdrop_scene->draw();
  }
  // Asked after the scene is drawn, so the frame that quits still has a picture.
  request_quit();
}
