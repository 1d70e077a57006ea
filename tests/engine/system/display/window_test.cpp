// The main window over a real display.
#include "engine/platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

std::vector<plt::Message> received;

void record(plt::Window*, const plt::Message& m) { received.push_back(m); }

bool drain() {
  plt::Message m;
  while (plt::peek_message(&m)) {
    if (m.kind == plt::MessageKind::quit) return true;
    plt::dispatch_message(m);
  }
  return false;
}

// The display may add focus events of its own; the pushed ones must come
// through in their order.
bool in_order(std::initializer_list<plt::MessageKind> kinds) {
  auto it = received.begin();
  for (plt::MessageKind k : kinds) {
    while (it != received.end() && it->kind != k) ++it;
    if (it == received.end()) return false;
    ++it;
  }
  return true;
}

TEST(Window, CoversTheDesktopAndPassesItsEventsOn) {
  ASSERT_TRUE(plt::init_video());
  SDL_DisplayMode desktop{};
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  plt::Window* w = plt::create_window("Hoofbeat!", 1024, 768, record);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_OPENGL);
  EXPECT_EQ(w->draw_width, 1024);
  EXPECT_EQ(w->draw_height, 768);
  EXPECT_GT(plt::refresh_rate(w), 0);

  received.clear();
  plt::show_window(w);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].kind, plt::MessageKind::size);
  // The window covers the desktop; the client size the program sees is the mode.
  EXPECT_EQ(w->width, desktop.w);
  EXPECT_EQ(w->height, desktop.h);
  EXPECT_EQ(received[0].width, 1024);
  EXPECT_EQ(received[0].height, 768);

  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(w->sdl);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&e);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  received.clear();
  EXPECT_FALSE(drain());
  EXPECT_TRUE(
      in_order({plt::MessageKind::focus_lost, plt::MessageKind::focus_gained, plt::MessageKind::close}));

  plt::post_quit_message();
  EXPECT_TRUE(drain());
  plt::destroy_window(w);
  plt::shutdown_video();
}

}  // namespace
