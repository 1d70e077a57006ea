/*
 * Takes the photograph of a run, shows the scrapbook and prints its pages. The photo comes from
 * playing the recorded run again up to a random moment, drawing that one frame and saving a square
 * of the back buffer; the picture's name goes into the event's record, where the book and the
 * printing find it. The scrapbook screen waits for the camera and the opening book before its menu
 * works, and a page turn runs over several frames through the shared page variables. Printing is
 * done at once, and its own screen only reports the result.
 */
#include "game/screens/scrapbook_screens.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/animation/animation_player.h"
#include "engine/audio/sound_player.h"
#include "engine/file/file_system.h"
#include "engine/input/input.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/decal.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "engine/system/print_picture.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface/scrapbook_book.h"
#include "game/interface/small_text.h"
#include "game/interface_sounds.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/screens/screen_input.h"
#include "game/screens/screens.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"

// Page 0 is the portrait's page; a page from 1 on shows the event of the same number.
std::uint32_t scrapbook_page = 0;
// Follows the camera's arrival, not the end of the opening animation, which screen_scrapbook tests
// separately.
std::uint8_t book_opened = 0;
// While set, the menu's choices other than back are ignored, so a second turn can't start over a
// running one.
std::uint8_t page_turning = 0;
// Tells update_page_turn that the book itself still shows the old page and must be given the new
// one when the turn ends.
std::uint8_t page_turn_back = 0;
// Only 0 is shown as success. -1 stands until a job has run, and 1 is kept once a job has returned
// it.
std::int32_t print_result = -1;

namespace {

constexpr float OPENED_PROGRESS = 0.999f;
constexpr float PROGRESS_MIN_DURATION = 0.01f;

// The "Scrapbook" menu's items.
constexpr std::uint32_t ITEM_NEXT = 0;
constexpr std::uint32_t ITEM_PREVIOUS = 1;
constexpr std::uint32_t ITEM_PRINT = 2;
// The menu answers with the item's index plus one, which leaves 0 for no choice and -1 for back.
// The back item, at index 3, therefore arrives as 4.
constexpr int CHOICE_BACK = -1;
constexpr int CHOICE_NEXT = ITEM_NEXT + 1;
constexpr int CHOICE_PREVIOUS = ITEM_PREVIOUS + 1;
constexpr int CHOICE_PRINT = ITEM_PRINT + 1;
constexpr int CHOICE_BACK_ITEM = 4;

constexpr std::uint32_t TITLE_COLOUR = 0xFF6464FFu;
constexpr float TEXT_SCALE = 0.07f;
constexpr float TEXT_SHADOW = 0.006f;

constexpr const char* CAPTION_FACE = "Monotype Corsiva";
constexpr const char* CERTIFICATE_FILE = "textures\\Certificate.bmp";
// Indexed by placing; entry 0 is null and must not be used as a file name.
constexpr const char* const RIBBON_FILES[4] = {nullptr, "textures\\ribbonBlue.bmp", "textures\\ribbonRed.bmp",
                                               "textures\\ribbonWhite.bmp"};

// Both squares of each display mode: (left, top, right, bottom).
struct ModeSquares {
  CaptureRect centred, left_aligned;
};
// Indexed by display mode. The squares measure 512 in the first three modes and 1024 in the last
// two; the left-aligned one keeps the rows of the centred one and starts at x 0. In the first mode
// the top is -16, so the square begins above the screen: 496 + 16 = 512 rows.
constexpr ModeSquares CAPTURE_SQUARES[DISPLAY_MODE_COUNT] = {
    {{64, -16, 576, 496}, {0, -16, 512, 496}},    {{144, 44, 656, 556}, {0, 44, 512, 556}},
    {{256, 128, 768, 640}, {0, 128, 512, 640}},   {{88, 0, 1112, 1024}, {0, 0, 1024, 1024}},
    {{288, 88, 1312, 1112}, {0, 88, 1024, 1112}},
};

PadBits pad_pressed() { return Engine::input ? Engine::input->pad_pressed(0) : 0; }
std::uint32_t buttons_pressed() { return Engine::input ? Engine::input->mouse_pressed() : 0; }

void update_and_draw_backdrop() {
  if (!backdrop_scene) return;
  backdrop_scene->update();
  backdrop_scene->draw();
}

// The square of the display mode, read from the back buffer and written as a
// BMP in the current folder, whatever search folder is in force.
bool save_back_buffer_square(const std::string& path, bool centred) {
  CaptureRect rect;
  if (!capture_rectangle(EngineConfig::actual_resolution_index, centred, rect)) return false;
  FileSystem* files = Engine::file_system;
  if (!files) return false;
  std::vector<std::uint8_t> bmp;
  if (!screen_capture_bmp(rect.left, rect.top, rect.width(), rect.height(), bmp)) return false;
  std::string why;
  // push_path and pop_path have to stay paired around the write. The pop comes before the result
  // is looked at, so a failed write leaves the search folder as it was too.
  files->push_path();
  const bool saved = files->replace_file(path.c_str(), std::span<const std::uint8_t>(bmp), &why);
  files->pop_path();
  if (!saved) console_printf("Picture not saved: %s\n", why.c_str());
  return saved;
}

// The replay's camera at the gates the ride screen's replay switches at.
void photo_gate_camera(std::uint32_t gate) {
  Camera* const cameras[] = {gate6_camera, gate9_camera, gate10_camera, gate13_camera};
  // Runs parallel to the cameras above. A gate not listed leaves the active camera as it is.
  constexpr std::uint32_t gates[] = {6, 9, 10, 13};
  for (std::size_t i = 0; i < std::size(gates); ++i)
    if (gate == gates[i]) make_camera_active(cameras[i]);
}

// --- SCREEN_SCRAPBOOK ---

void set_item_disabled(std::uint32_t item, bool disabled) {
  const std::uint32_t state = scrapbook_menu->get_item_state(item);
  // Written only when the item crosses between disabled and enabled, so any other state the menu
  // has given an enabled item survives the call made on each frame.
  if (disabled && state != ITEM_DISABLED) scrapbook_menu->set_item_state(item, ITEM_DISABLED);
  if (!disabled && state == ITEM_DISABLED) scrapbook_menu->set_item_state(item, ITEM_NORMAL);
}

void update_item_states() {
  if (!scrapbook_menu) return;
  set_item_disabled(ITEM_PREVIOUS, scrapbook_page == 0);
  // The page test comes first and keeps scrapbook_page + 1 inside the events. An event without a
  // picture stops the paging there: with pictures for events 1 and 2 only, Next is disabled on
  // page 2.
  const bool next =
      scrapbook_page < LAST_SCRAPBOOK_PAGE && save_data.events[scrapbook_page + 1].picture_name[0];
  set_item_disabled(ITEM_NEXT, !next);
  set_item_disabled(ITEM_PRINT, save_data.portrait_name[0] == 0);
}

std::string place_word(std::uint32_t placing) {
  // PLACE_NAMES covers 0 to 3; a placing of 5 is written as "5th".
  if (placing < 4) return PLACE_NAMES[placing];
  char text[16];
  std::snprintf(text, sizeof text, "%uth", placing);
  return text;
}

void draw_page_texts() {
  char line1[128] = "";
  char line2[128] = "";
  if (scrapbook_page == 0) {
    if (save_data.rider_name[0])
      std::snprintf(line1, sizeof line1, "%s and %s", save_data.rider_name, save_data.horse_name);
    else std::snprintf(line1, sizeof line1, "Your scrapbook is empty");
  } else if (scrapbook_page <= LAST_SCRAPBOOK_PAGE) {
    const EventRecord& event = save_data.events[scrapbook_page];
    std::snprintf(line1, sizeof line1, "%s", EVENT_NAMES[scrapbook_page]);
    std::snprintf(line2, sizeof line2, "%s place        Time: %.2f", place_word(event.placing).c_str(),
                  static_cast<double>(event.best_time));
  }
  // An empty second line means the single-line layout, with the text between the two rows used
  // otherwise. Page 0 always takes this way.
  if (!line2[0]) {
    draw_fitted_text(0.0f, 0.433333f, TEXT_SCALE, SCREEN_TEXT_WIDTH, TITLE_COLOUR, line1, FONT_CENTERED_X,
                     TEXT_SHADOW);
    return;
  }
  draw_fitted_text(0.0f, 0.35f, TEXT_SCALE, SCREEN_TEXT_WIDTH, TITLE_COLOUR, line1, FONT_CENTERED_X,
                   TEXT_SHADOW);
  draw_fitted_text(0.0f, 0.483333f, TEXT_SCALE, SCREEN_TEXT_WIDTH, TEXT_WHITE, line2, FONT_CENTERED_X,
                   TEXT_SHADOW);
}

// The wait cursor is set before the backdrop is loaded and the arrow comes back last. Resetting
// the visit makes the next one start with a closed book at page 0, and also ends a running page
// turn.
void leave_scrapbook() {
  wait_cursor();
  play_ui_sound(SOUND_CLICK);
  if (scrapbook_book) scrapbook_book->clear_pages();
  if (scrapbook_page_turn) scrapbook_page_turn->clear_pages();
  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
  reset_scrapbook_visit();
  set_state(return_state);
  arrow_cursor();
}

// The book gets the new page at once, and the turning leaf, carrying the old page, lies over it
// and uncovers it. From page 2, the book is set to 3 and the leaf to 2. If the book can't take its
// page, nothing has changed yet and the turn is dropped.
void turn_to_next_page() {
  if (scrapbook_page >= LAST_SCRAPBOOK_PAGE || !scrapbook_book) return;
  if (!scrapbook_book->set_pages(scrapbook_page + 1)) return;
  play_ui_sound(SOUND_CLICK);
  if (scrapbook_page_turn) scrapbook_page_turn->set_pages(scrapbook_page);
  scrapbook_page += 1;
  if (scrapbook_page_turn) {
    scrapbook_page_turn->play("page_turn", false);
    // Starts the clip from its beginning, even if an earlier turn left the channel at its end.
    if (scrapbook_page_turn->player) scrapbook_page_turn->player->channels[0].set_fraction(0.0f);
    scrapbook_page_turn->update(0.01f);
  }
  page_turning = 1;
  page_turn_back = 0;
}

// The reverse of the forward turn: the leaf carries the earlier page and comes down over the book,
// which keeps the old page until the end. From page 3, the leaf is set to 2 and scrapbook_page
// becomes 2, but the book follows only in update_page_turn. This is why the leaf is required here,
// while a forward turn works without it.
void turn_to_previous_page() {
  if (scrapbook_page == 0 || !scrapbook_page_turn) return;
  if (!scrapbook_page_turn->set_pages(scrapbook_page - 1)) return;
  play_ui_sound(SOUND_CLICK);
  scrapbook_page_turn->play("page_reverse", false);
  if (scrapbook_page_turn->player) scrapbook_page_turn->player->channels[0].set_fraction(0.0f);
  page_turning = 1;
  scrapbook_page -= 1;
  page_turn_back = 1;
}

// Moves and draws the leaf until its clip has practically ended. The leaf is drawn only here, so
// it vanishes when the turn is over; after a backward turn the book must then show the page the
// leaf was covering it with.
void update_page_turn() {
  if (!page_turning) return;
  // Without a leaf there is nothing to wait for, and the flag has to be cleared or the menu would
  // stay blocked.
  if (!scrapbook_page_turn) {
    page_turning = 0;
    page_turn_back = 0;
    return;
  }
  scrapbook_page_turn->update(frame_step);
  scrapbook_page_turn->draw(false);
  if (scrapbook_page_turn->channel_progress(PROGRESS_MIN_DURATION) < OPENED_PROGRESS) return;
  page_turning = 0;
  if (page_turn_back) {
    page_turn_back = 0;
    if (scrapbook_book) scrapbook_book->set_pages(scrapbook_page);
  }
}

// Builds the path the same way as capture_screen_square, so a name kept in the season record leads
// to the file written for it.
void append_picture(std::vector<PrintJob>& jobs, const char* name) {
  PrintJob job;
  job.file = std::string("textures\\") + name + "_0.bmp";
  jobs.push_back(std::move(job));
}

}  // namespace

// For a mode outside the table, out is left untouched and the caller must not use it.
bool capture_rectangle(std::int32_t mode, bool centred, CaptureRect& out) {
  if (mode < 0 || mode >= DISPLAY_MODE_COUNT) return false;
  out = centred ? CAPTURE_SQUARES[mode].centred : CAPTURE_SQUARES[mode].left_aligned;
  return true;
}

bool capture_screen_square(const char* name, bool centred) {
  if (!name || !name[0]) return false;
  return save_back_buffer_square(std::string("textures\\") + name + "_0.bmp", centred);
}

// Plays the recording from its start to the given time in fixed steps, without drawing, then draws
// a single frame and saves its square. It takes over the camera, the gate count and the replay
// mode, and puts them back to the remembered camera, 0 and off before it returns. The run's times
// end at 0 as well.
bool capture_replay_photo(float time, const char* name) {
  if (!name || !name[0] || !player_horse) return false;
  Camera* const remembered = active_camera;
  game_context.replay_mode = player_horse->start_playback() ? 1 : 0;
  // Nothing but replay_mode, now 0, has been changed up to here, so there is nothing to put back.
  if (!game_context.replay_mode) return false;

  const std::uint32_t event = photo_event();
  const std::uint32_t mode = get_event_mode(event);
  current_mode = mode < EVENT_MODE_COUNT ? static_cast<EventMode>(mode) : MODE_PRACTICE;
  if (barrel_set) barrel_set->set_layout(COURSE_TRIANGLE, event);
  if (course_arrows) course_arrows->set_course(COURSE_TRIANGLE);
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  current_gate = 0;
  make_camera_active(replay_start_camera);

  SoundPlayer* sound = game_context.sound.get();
  // The replayed steps run through in one go, and their sounds would all come at once. The earlier
  // value is kept, so a player who was already muted stays so.
  const std::uint8_t was_muted = sound ? sound->muted : 0;
  if (sound) sound->muted = 1;
  previous_horse_position = horse_position();
  // The recording starts just past the start line, as in the ride's replay.
  current_gate = 1;
  // Steps while s is below time, so playback stops at the first whole step at or past the moment;
  // a time of 0 takes no step and photographs the start.
  for (float s = 0.0f; s < time; s += PHOTO_STEP) {
    if (arena_scene) {
      player_horse->play_replay(*arena_scene, PHOTO_STEP, current_mode);
      arena_scene->update();
    }
    player_horse->AnimatedActor::update(PHOTO_STEP);
    if (player_rider) player_rider->update(PHOTO_STEP);
    if (barrel_set) barrel_set->update(PHOTO_STEP);
    update_race_camera(PHOTO_STEP);
    if (barrel_set) barrel_set->collide_horse(*player_horse);
    if (Engine::particles) Engine::particles->update(PHOTO_STEP);
    const Vector4 position = horse_position();
    // A horse that has not moved can't have crossed a gate. Otherwise the stretch from the last
    // position to the new one is tested against the current gate alone, so the gates count in
    // order and bring their cameras in as they do.
    if (arena_scene && !(position == previous_horse_position)) {
      if (arena_scene->crossed_gate(previous_horse_position, position, current_gate, COURSE_TRIANGLE)) {
        current_gate += 1;
        photo_gate_camera(current_gate);
      }
      previous_horse_position = position;
    }
  }
  // The guide arrows are kept out of the picture; the returned setting is put back after drawing.
  const std::uint8_t arrows = arena_scene ? arena_scene->set_show_arrows(0) : 0;
  if (sound) sound->muted = was_muted;

  // The caller has already drawn the arena in this frame, and its depths would hide parts of the
  // photo's scene.
  clear_depth_buffer();
  if (active_camera) {
    // The high speed and the long step bring the camera to the horse in one update, so the photo
    // doesn't catch it still on its way.
    active_camera->set_speed(20000.0f);
    active_camera->update(2000.0f, horse_model());
  }
  apply_camera_view(active_camera);
  if (arena_scene) arena_scene->draw();
  player_horse->draw();
  if (player_rider) player_rider->draw();
  if (barrel_set) barrel_set->draw();
  if (Engine::particles) Engine::particles->render();
  if (arena_scene) arena_scene->set_show_arrows(arrows);

  // The centred square is read before the backdrop is loaded. The name comes without a folder; the
  // captures folder is added here, unlike in capture_screen_square, where the caller's name
  // includes it.
  const bool saved = save_back_buffer_square(std::string("textures\\captures\\") + name + "_0.bmp", true);

  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
  game_context.replay_mode = 0;
  // Ages away the hoof prints and particles the replayed steps left behind.
  if (Engine::decals) Engine::decals->update(15.0f);
  if (Engine::particles) Engine::particles->update(5.0f);
  run_start_time = 0.0f;
  run_end_time = 0.0f;
  current_gate = 0;
  make_camera_active(remembered);
  return saved;
}

std::uint32_t photo_event() { return running_event < NUM_EVENTS ? running_event : 0; }

void reset_scrapbook_visit() {
  scrapbook_page = 0;
  book_opened = 0;
  page_turning = 0;
  page_turn_back = 0;
}

// The jobs are listed in the order they print: portrait, certificate, ribbon, photo. Page 2 with a
// second place and a picture gives three: the certificate, the red ribbon and the photo; with a
// fourth place, only the photo. A page out of range, or one with nothing to show, gives an empty
// list.
std::vector<PrintJob> scrapbook_print_jobs(std::uint32_t page) {
  std::vector<PrintJob> jobs;
  if (page > LAST_SCRAPBOOK_PAGE) return jobs;
  if (page == 0 && save_data.portrait_name[0]) append_picture(jobs, save_data.portrait_name);
  const EventRecord& event = save_data.events[page];
  if (page > 0 && event.placing >= 1 && event.placing <= 3) {
    PrintJob certificate;
    certificate.file = CERTIFICATE_FILE;
    certificate.line1 = std::string(save_data.rider_name) + " and " + save_data.horse_name;
    certificate.line1_x = 700;
    certificate.line1_y = 472;
    certificate.line1_height = 72;
    certificate.line2 = std::string(PLACE_TITLES[event.placing]) + " - " + EVENT_NAMES[page];
    certificate.line2_x = 700;
    certificate.line2_y = 600;
    certificate.line2_height = 60;
    certificate.face = CAPTION_FACE;
    jobs.push_back(std::move(certificate));
    PrintJob ribbon;
    ribbon.file = RIBBON_FILES[event.placing];
    ribbon.landscape = false;
    jobs.push_back(std::move(ribbon));
  }
  if (event.picture_name[0]) append_picture(jobs, event.picture_name);
  return jobs;
}

// A page without jobs leaves the result at -1, which the printing screen reports as an error.
// Empty captions and faces are passed on as null.
std::int32_t print_scrapbook_page(std::uint32_t page) {
  print_result = -1;
  for (const PrintJob& job : scrapbook_print_jobs(page)) {
    const int result = print_picture(
        main_window, job.file.c_str(), job.landscape, job.line1.empty() ? nullptr : job.line1.c_str(),
        job.line1_x, job.line1_y, job.line1_height, job.line2.empty() ? nullptr : job.line2.c_str(),
        job.line2_x, job.line2_y, job.line2_height, job.face.empty() ? nullptr : job.face.c_str());
    // One failed picture fails the print, whatever prints after it.
    if (print_result != 1) print_result = result;
  }
  return print_result;
}

void screen_scrapbook() {
  if (backdrop_scene) backdrop_scene->update();
  if (scrapbook_book) scrapbook_book->update(frame_step);
  const bool arrived =
      update_scrapbook_camera(frame_step, scrapbook_book ? scrapbook_book->render_object.get() : nullptr);
  apply_camera_view(active_camera);
  if (backdrop_scene) backdrop_scene->draw();
  if (scrapbook_book) scrapbook_book->draw(false);

  // Runs once each time the arrival changes. On arrival it starts the opening clip with the book
  // at page 0; a turn still marked as running is dropped.
  if ((arrived ? 1 : 0) != book_opened) {
    book_opened = arrived ? 1 : 0;
    if (scrapbook_book) {
      scrapbook_book->play("scrap_open", true);
      scrapbook_book->set_pages(0);
    }
    page_turning = 0;
  }

  // Without a book there is no clip to wait for, and the camera's arrival is enough.
  const bool opened =
      book_opened &&
      (!scrapbook_book || scrapbook_book->channel_progress(PROGRESS_MIN_DURATION) >= OPENED_PROGRESS);
  if (!opened) {
    // The book may be slow to open (or never open): back still leaves.
    if (pad_pressed() & PAD_BACK) leave_scrapbook();
    return;
  }

  // Comes before the menu is drawn and read, so both go by the page now open.
  update_item_states();
  int choice = 0;
  if (scrapbook_menu) {
    scrapbook_menu->draw();
    choice = scrapbook_menu->handle_input(pad_pressed(), buttons_pressed());
  }
  draw_page_texts();

  if (choice == CHOICE_BACK || choice == CHOICE_BACK_ITEM) {
    leave_scrapbook();
  } else if (choice != 0 && !page_turning) {
    switch (choice) {
      case CHOICE_NEXT: turn_to_next_page(); break;
      case CHOICE_PREVIOUS: turn_to_previous_page(); break;
      case CHOICE_PRINT:
        play_ui_sound(SOUND_CLICK);
        print_scrapbook_page(scrapbook_page);
        // Restarted after the printing, so the notice gets its full time however long the jobs
        // took.
        if (game_context.clock) game_context.clock->restart();
        set_state(SCREEN_PRINTING);
        break;
      default: break;
    }
  }
  // Comes last so that a turn chosen above is drawn in the same frame. After leave_scrapbook the
  // flag is already cleared and this does nothing.
  update_page_turn();
}

// Shows the outcome for PRINTING_NOTICE_SECONDS and returns to the scrapbook; the page and the
// opened state are kept, so the book is still at the page printed.
void screen_printing() {
  update_and_draw_backdrop();
  if (game_context.clock && game_context.clock->total > PRINTING_NOTICE_SECONDS) {
    set_state(SCREEN_SCRAPBOOK);
    return;
  }
  if (scrapbook_book) scrapbook_book->draw(false);
  if (blank_menu) blank_menu->draw();
  draw_fitted_text(0.0f, -0.333333f, 0.085f, PANEL_TEXT_WIDTH, TEXT_WHITE,
                   print_result == 0 ? "Printing Scrapbook Page..." : "Error Printing Scrapbook!",
                   FONT_CENTERED_X, TEXT_SHADOW);
}

// Does all its work in a single frame and always goes on to the pause menu, with or without a
// photo.
void screen_save_scrapbook_image() {
  use_menu_view(game_context);
  if (arena_scene) {
    arena_scene->update();
    arena_scene->draw();
  }
  const std::uint32_t event = photo_event();
  // Needs a recording and a run that was started. capture_replay_photo sets run_start_time back to
  // 0, so the same run isn't photographed twice.
  if (player_horse && player_horse->replay_last != 0 && run_start_time != 0.0f) {
    const float latest = hud_time < LATEST_PHOTO_MOMENT ? hud_time : LATEST_PHOTO_MOMENT;
    // A random share of the ride, cut off at LATEST_PHOTO_MOMENT. With 12 seconds below that limit
    // and 0.5 drawn, the photo is taken at 6 seconds.
    const float moment = random_unit() * latest;
    char stamped[STAMPED_NAME_SIZE];
    build_stamped_name(save_data.rider_name, save_data.horse_name, stamped, "");
    const std::string picture = std::string(CAPTURES_PREFIX) + stamped;
    EventRecord& record = save_data.events[event];
    // The length is tested before the capture, so no file is written under a name the record can't
    // hold. The bare stamp is passed because capture_replay_photo adds the folder itself, while
    // the record keeps the prefixed name.
    if (picture.size() < sizeof record.picture_name && capture_replay_photo(moment, stamped)) {
      std::memcpy(record.picture_name, picture.c_str(), picture.size() + 1);
      save_dirty = 1;
    }
  }
  // Set again because the photo has applied the race camera's view.
  use_menu_view(game_context);
  if (backdrop_scene) backdrop_scene->load(&SCENE_MAIN_MENU);
  set_state(SCREEN_PAUSE_MENU);
  arrow_cursor();
}
