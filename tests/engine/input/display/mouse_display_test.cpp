// The cursor position is read in the display mode's pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/platform/mouse.h"
#include "engine/platform/window.h"

namespace {

void ignore(plt::Window*, const plt::Message&) {}

TEST(MouseDisplay, CursorIsMappedIntoTheDisplayMode) {
  ASSERT_TRUE(plt::init_video());
  plt::Window* window = plt::create_window("Hoofbeat!", 800, 600, &ignore);
  ASSERT_NE(window, nullptr);
  plt::show_window(window);
  int left = 0, top = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdl, &left, &top);
  SDL_GetWindowSize(window->sdl, &w, &h);
  ASSERT_GT(w, 0);
  SDL_WarpMouseGlobal(left + w / 2, top + h / 4);
  SDL_PumpEvents();
  int x = -1, y = -1;
  EXPECT_TRUE(plt::system_mouse().cursor_in_client(window, &x, &y));
  EXPECT_NEAR(x, 400, 1);
  EXPECT_NEAR(y, 150, 1);
  plt::destroy_window(window);
  plt::shutdown_video();
}

}  // namespace
