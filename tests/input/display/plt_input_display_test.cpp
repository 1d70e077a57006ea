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

#include <SDL.h>

#include <cstring>

namespace {

// Text events from SDL's queue reach the game as typed text, whatever key
// produced them; the key states stay separate.
TEST(PltInputDisplay, TextEventsBecomeTypedText) {
  ASSERT_TRUE(plt::init_video());
  plt::Window* window = plt::create_window("Hoofbeat!", 640, 480, &ignore);
  ASSERT_NE(window, nullptr);
  plt::show_window(window);
  EngineConfig::has_focus = 1;
  {
    PltInput input(nullptr, window);
    auto pump = [] {
      plt::Message m;
      while (plt::peek_message(&m) && m.kind != plt::MessageKind::quit) plt::dispatch_message(m);
    };
    pump();
    input.poll();
    for (const char* text : {"E", "m\xC3\xA9"}) {
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      std::strncpy(e.text.text, text, sizeof e.text.text - 1);
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    pump();
    input.poll();
    Input& in = input;
    EXPECT_EQ(in.typed_text(), "Em\xC3\xA9");
    pump();
    input.poll();
    EXPECT_EQ(in.typed_text(), "");
    int w = 0, h = 0;
    EXPECT_TRUE(in.client_size(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
  plt::destroy_window(window);
  plt::shutdown_video();
}

}  // namespace

namespace {

// A key or button that goes down and up between two polls still reads as
// pressed in the next poll, once.
TEST(PltInputDisplay, PressesShorterThanAFrameCountOnce) {
  ASSERT_TRUE(plt::init_video());
  plt::Window* window = plt::create_window("Hoofbeat!", 640, 480, &ignore);
  ASSERT_NE(window, nullptr);
  plt::show_window(window);
  EngineConfig::has_focus = 1;
  {
    PltInput input(nullptr, window);
    auto pump = [] {
      plt::Message m;
      while (plt::peek_message(&m) && m.kind != plt::MessageKind::quit) plt::dispatch_message(m);
    };
    pump();
    input.poll();
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      e.key.keysym.sym = SDLK_ESCAPE;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    pump();
    input.poll();
    EXPECT_NE(input.key_pressed(plt::VK_ESCAPE), 0);
    EXPECT_NE(input.pad_pressed(0) & PAD_BACK, 0u);
    EXPECT_EQ(input.mouse_pressed(), 1u);
    pump();
    input.poll();
    EXPECT_EQ(input.key_state(plt::VK_ESCAPE), 0);
    EXPECT_EQ(input.mouse_buttons(), 0u);
  }
  plt::destroy_window(window);
  plt::shutdown_video();
}

}  // namespace
