/*
 * Runs the program's main loop with a scripted game in place of the real one. The loop calls the
 * game functions defined here, and a hook inside each frame posts messages, asks to quit or raises
 * signals at a chosen frame number. Messages go through the program's window procedure on a
 * headless window, and the tests then compare frame counts and engine flags.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/signals.h"
#include "engine/platform/window.h"
#include "engine/system/base/engine.h"
#include "engine/system/game_entry.h"
#include "engine/system/program.h"

// A scripted game in place of the real one.
namespace {
std::vector<std::string> calls;
int frames = 0;
// Called with the number of the current frame, while in_game_frame is still set.
std::function<void(int)> on_frame;
}  // namespace

// These stand outside the unnamed namespace because the loop links against them by name.
void game_init() { calls.push_back("init"); }
void game_shutdown() { calls.push_back("shutdown"); }
void update_game_frame() {
  in_game_frame = 1;
  ++frames;
  calls.push_back("frame");
  if (on_frame) on_frame(frames);
  in_game_frame = 0;
}

namespace {

plt::Message message(plt::MessageKind kind, int w = 0, int h = 0) {
  plt::Message m;
  m.kind = kind;
  m.width = w;
  m.height = h;
  return m;
}

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    plt::clear_messages();
    main_window = plt::create_headless_window(800, 600, wnd_proc);
    // The loop leaves these globals changed. A quit flag still set from an earlier test would stop
    // the next loop before its first frame.
    Engine::quit = 0;
    quit_requested = 0;
    in_game_frame = 0;
    frame_counter = 0;
    EngineConfig::has_focus = 1;
    calls.clear();
    frames = 0;
    on_frame = nullptr;
  }
  void TearDown() override {
    plt::destroy_window(main_window);
    main_window = nullptr;
    plt::clear_messages();
    quit_requested = 0;
    on_frame = nullptr;
  }
};

TEST_F(MainLoop, QuitRequestStopsGameFramesEvenWithMessagesWaiting) {
  on_frame = [](int n) {
    if (n == 3) {
      request_quit();
      EXPECT_EQ(quit_requested, 1);
      plt::post_message(message(plt::MessageKind::focus_lost));
      plt::post_message(message(plt::MessageKind::paint));
    }
  };
  run_main_loop();
  // The request comes in frame 3, and no fourth frame starts although two messages are still
  // queued.
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(Engine::quit, 1);
  EXPECT_EQ(frame_counter, 3u);           // the pass that takes the quit message counts nothing
  EXPECT_EQ(EngineConfig::has_focus, 0);  // the waiting messages were still handled
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopAfterTheCurrentPass) {
  on_frame = [](int n) {
    if (n == 2) plt::post_message(message(plt::MessageKind::close));
  };
  run_main_loop();
  // The close message is posted during frame 2 and taken after it, so that frame still completes.
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(main_window->visible);
}

TEST_F(MainLoop, NoPassRunsOnceTheQuitFlagIsSet) {
  Engine::quit = 1;
  run_main_loop();
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(frame_counter, 0u);
}

TEST_F(MainLoop, MessagesTakenInsideAGameFrameAreHandledWithoutANestedFrame) {
  on_frame = [](int n) {
    if (n == 1) {
      plt::post_message(message(plt::MessageKind::focus_lost));
      plt::post_message(message(plt::MessageKind::size, 1600, 1200));
      // A message box or a loader pumps while the frame runs.
      EXPECT_FALSE(pump_messages());
      EXPECT_EQ(frames, 1);
      EXPECT_EQ(EngineConfig::has_focus, 0);
      EXPECT_EQ(EngineConfig::client_width, 1600);
      EXPECT_EQ(EngineConfig::client_height, 1200);
      plt::post_message(message(plt::MessageKind::focus_gained));
    }
    if (n == 2) plt::post_message(message(plt::MessageKind::close));
  };
  run_main_loop();
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(EngineConfig::has_focus, 1);
}

TEST_F(MainLoop, EveryMessageAfterTheQuitRequestPostsTheQuitMessage) {
  quit_requested = 1;
  EXPECT_FALSE(pump_messages());  // nothing handled, nothing posted
  plt::post_message(message(plt::MessageKind::paint));
  // One pump both handles the paint message and meets the quit message that this handling posted.
  EXPECT_TRUE(pump_messages());
}

TEST_F(MainLoop, TerminationSignalsCloseTheWindow) {
  plt::install_termination_signals();
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // The previous signal left the quit flag set and the window hidden, so each round restores
    // them first.
    Engine::quit = 0;
    frames = 0;
    plt::show_window(main_window);
    on_frame = [sig](int n) {
      if (n == 2) std::raise(sig);
    };
    run_main_loop();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(Engine::quit, 1);
    EXPECT_FALSE(main_window->visible);
  }
  // Puts the default handling back, so signals act normally for the tests that follow.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
