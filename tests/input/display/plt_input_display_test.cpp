// PltInput over SDL's real keyboard, mouse and joystick service.
#include <gtest/gtest.h>

#include "engine/input/pcgl/plt_input.h"
#include "engine/platform/window.h"
#include "engine/system/base/engine.h"

namespace {

void ignore(plt::Window*, const plt::Message&) {}

TEST(PltInputDisplay, PollsTheSystemDevicesWithoutPads) {
  ASSERT_TRUE(plt::init_video());
  plt::Window* window = plt::create_window("Hoofbeat!", 640, 480, &ignore);
  ASSERT_NE(window, nullptr);
  plt::show_window(window);
  EngineConfig::has_focus = 1;
  {
    PltInput input(nullptr, window);
    for (int i = 0; i < 5; ++i) {
      plt::Message m;
      while (plt::peek_message(&m) && m.kind != plt::MessageKind::quit) plt::dispatch_message(m);
      input.poll();
    }
    // Nothing is pressed on a fresh display, and no pad of a known model is there.
    EXPECT_EQ(input.pad_bits(0), 0u);
    EXPECT_EQ(input.pad_bits(1), 0u);
    EXPECT_EQ(input.key_state(plt::VK_ESCAPE), 0);
  }
  plt::destroy_window(window);
  plt::shutdown_video();
}

}  // namespace
