/*
 * Runs the program from start to exit status: it opens the display and window, starts the engine
 * and the game, loops over frames and takes everything down again. Each pass of the loop drains
 * the window messages, then runs at most one game frame between clearing and presenting. A quit
 * travels as a message: request_quit sets quit_requested, wnd_proc turns that into the quit
 * message, and pump_messages reports it to run_main_loop.
 */
#include "engine/system/program.h"

#include "engine/file/missing_assets.h"
#include "engine/platform/console.h"
#include "engine/platform/desktop_icons.h"
#include "engine/platform/window.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"
#include "engine/system/config.h"
#include "engine/system/game_entry.h"
#include "engine/system/icon_keeper.h"

namespace {

bool in_blank = false;
int exit_status = 0;
std::uint32_t blank_count = 0;

void clear_depth() {
  clear_depth_buffer();  // depth 1.0, colour kept
}

void present(PltRenderer* r) {
  if (r && r->device) r->device->present();  // its result is ignored
}

void window_resized(int width, int height) {
  if (PltRenderer* r = plt_renderer()) r->handle_window_resize(width, height);
}

}  // namespace

bool pump_messages() {
  plt::Message m;
  while (plt::peek_message(&m)) {
    // Messages still queued behind the quit message are not dispatched.
    if (m.kind == plt::MessageKind::quit) return true;
    plt::dispatch_message(m);
  }
  return false;
}

void wnd_proc(plt::Window* window, const plt::Message& message) {
  // Checked before the switch, so a message of any kind, even the null one request_quit sends,
  // passes the request on.
  if (quit_requested) plt::post_quit_message();
  switch (message.kind) {
    case plt::MessageKind::destroy: plt::post_quit_message(); break;
    case plt::MessageKind::size:
      window_resized(message.width, message.height);
      EngineConfig::client_width = message.width;
      EngineConfig::client_height = message.height;
      break;
    case plt::MessageKind::focus_gained: EngineConfig::has_focus = 1; break;
    case plt::MessageKind::focus_lost: EngineConfig::has_focus = 0; break;
    case plt::MessageKind::close: plt::close_window(window); break;
    default: break;
  }
}

void run_main_loop() {
  PltRenderer* renderer = plt_renderer();
  while (Engine::quit != 1) {
    if (pump_messages()) {
      Engine::quit = 1;
      break;
    }
    if (renderer) clear_depth();
    // While in_game_frame or quit_requested is set the game frame is skipped, but the pass is
    // still counted.
    if (!in_game_frame && !quit_requested) update_game_frame();
    if (renderer) present(renderer);
    ++frame_counter;
  }
}

void request_quit() {
  // Set before the message is sent, because wnd_proc reads it while handling that message.
  quit_requested = 1;
  // The window procedure posts the quit message for the first message after
  // the request; without a window the quit message is posted here.
  if (main_window) {
    plt::Message m;
    m.kind = plt::MessageKind::null_message;
    plt::send_message(main_window, m);
  } else {
    plt::post_quit_message();
  }
}

void end_program(int status) {
  exit_status = status;
  request_quit();
}

void count_vertical_blanks() {
  if (!Engine::renderer) return;
  // Only a change from outside to inside the blank counts: samples 0, 1, 1, 0, 1 add 2.
  bool blank = plt::in_vertical_blank(main_window);
  if (blank && !in_blank) {
    in_blank = true;
    ++blank_count;
  } else if (!blank && in_blank) {
    in_blank = false;
  }
}

std::uint32_t vertical_blank_count() { return blank_count; }

int program_main(int, char**) {
  // Only a Windows of major version 4 rearranges the desktop's icons.
  const unsigned version = plt::windows_major_version();
  if (version == 4) save_desktop_icon_positions();
  if (!plt::init_video()) {
    plt::console_write("Unable to open the display\n");
    return 0;
  }
  // The window size comes from the configuration, so this must run before create_window.
  read_config();
  main_window =
      plt::create_window("Hoofbeat!", EngineConfig::window_width, EngineConfig::window_height, wnd_proc);
  if (!main_window) {
    plt::shutdown_video();
    return 0;
  }
  Engine::init();
  plt::show_window(main_window);
  note_missing_assets(true);
  game_init();
  run_main_loop();
  game_shutdown();
  Engine::deinit();
  plt::destroy_window(main_window);
  main_window = nullptr;
  plt::shutdown_video();
  if (version == 4) restore_desktop_icon_positions();
  return exit_status;
}
