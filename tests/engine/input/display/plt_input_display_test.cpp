// PltInput over SDL's real keyboard, mouse and joystick service.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>

#include "engine/input/pcgl/plt_input.h"
#include "engine/platform/window.h"
#include "engine/system/base/engine.h"

namespace {

void ignore(plt::Window*, const plt::Message&) {}

// A shown window with the input devices on it; pump() runs the event pump
// as the main loop does.
class PltInputDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plt::init_video());
    window = plt::create_window("Hoofbeat!", 640, 480, &ignore);
    ASSERT_NE(window, nullptr);
    plt::show_window(window);
    EngineConfig::has_focus = 1;
    input = std::make_unique<PltInput>(nullptr, window);
    pump();
    input->poll();
  }
  void TearDown() override {
    input.reset();
    if (window) plt::destroy_window(window);
    plt::shutdown_video();
  }
  static void pump() {
    plt::Message m;
    while (plt::peek_message(&m) && m.kind != plt::MessageKind::quit) plt::dispatch_message(m);
  }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

  plt::Window* window = nullptr;
  std::unique_ptr<PltInput> input;
};

TEST_F(PltInputDisplay, PollsTheSystemDevicesWithoutPads) {
  for (int i = 0; i < 5; ++i) {
    pump();
    input->poll();
  }
  // Nothing is pressed on a fresh display, and no pad of a known model is there.
  EXPECT_EQ(input->pad_bits(0), 0u);
  EXPECT_EQ(input->pad_bits(1), 0u);
  EXPECT_EQ(input->key_state(plt::VK_ESCAPE), 0);
}

// Text events from SDL's queue reach the game as typed text, whatever key
// produced them; the key states stay separate.
TEST_F(PltInputDisplay, TextEventsBecomeTypedText) {
  for (const char* text : {"E", "m\xC3\xA9"}) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    push(e);
  }
  pump();
  input->poll();
  Input& in = *input;
  EXPECT_EQ(in.typed_text(), "Em\xC3\xA9");
  pump();
  input->poll();
  EXPECT_EQ(in.typed_text(), "");
  int w = 0, h = 0;
  EXPECT_TRUE(in.client_size(&w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// A key or button that goes down and up between two polls still reads as
// pressed in the next poll, once.
TEST_F(PltInputDisplay, PressesShorterThanAFrameCountOnce) {
  for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    push(e);
  }
  for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(e);
  }
  pump();
  input->poll();
  EXPECT_NE(input->key_pressed(plt::VK_ESCAPE), 0);
  EXPECT_NE(input->pad_pressed(0) & PAD_BACK, 0u);
  EXPECT_EQ(input->mouse_pressed(), 1u);
  pump();
  input->poll();
  EXPECT_EQ(input->key_state(plt::VK_ESCAPE), 0);
  EXPECT_EQ(input->mouse_buttons(), 0u);
}

}  // namespace
