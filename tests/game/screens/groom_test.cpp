// The grooming screen: one table of the tool in hand, where the player
// clicks or presses back, and what follows (the tool, the sounds, the
// cursor, the screen); the held picture under the cursor; leaving.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/platform/cursor.h"
#include "engine/render/sprite.h"
#include "game/game_context.h"
#include "game/ride/game_cameras.h"
#include "game/ride/hoof_effects.h"
#include "game/ride/horse.h"
#include "game/screens/groom.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "tests/game/screens/screens_fixture.h"

using test_support::InputFrame;

namespace {

using Sounds = std::vector<int>;

// Plays clicks and back presses on the grooming screen and checks the tool in hand, the sounds
// started, the cursor and the screen. The fixture finishes loading and then sets up the screen by
// hand, as the menus would have left it. For the table, hold() puts the hand, cursor and state in
// place before each single-frame action, and heard() reports and silences the watched sounds. The
// tool, the cursor count and the camera are shared between cases, so each has to be put back.
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// A point given in fractions of the client area.
struct Spot {
  float x, y;
};
// Stays in fractions of the window; at() turns them into pixels when a frame is built.
constexpr Spot centre(const HitRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

const Spot BRUSH_PLACE = centre(BRUSH_PLACE_RECT);
const Spot APPLE_PLACE{0.75f, 0.5f};
const Spot CARROT_PLACE{0.9f, 0.46f};
const Spot APPLE_AND_CARROT{0.8125f, 0.485f};  // both places
const Spot MOUTH_AND_BODY = centre(MOUTH_RECT);
const Spot MOUTH_ONLY{0.277f, 0.5f};
const Spot BODY_ONLY{0.5f, 0.35f};
const Spot BACK_BUTTON = centre(GROOM_BACK_RECT);
const Spot NOWHERE{0.05f, 0.05f};

class GroomScreen : public testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<screens_test::Game>(WIDTH, HEIGHT);
    // load_step does one piece of loading and returns true once all is done; the limit keeps a
    // stuck loader from looping for ever.
    for (int i = 0; i < 200 && !load_step(); ++i) {
    }
    // Asks once more after the loop, which works because a finished loader goes on returning true.
    ASSERT_TRUE(load_step());
    ASSERT_NE(player_horse, nullptr);
    game_context.screen_state = SCREEN_CHOOSE_HORSE;  // where the horse sounds are loaded
    load_horse_sounds();
    make_camera_active(stall2_camera);
    // The screen is entered by writing its state, so the heading it would get from the horse menu
    // is set here.
    stall2_camera->set_heading(55.0f);
    game_context.screen_state = SCREEN_GROOM;
    groom_tool = TOOL_NONE;
    plt::reset_cursors();
  }
  void TearDown() override {
    groom_tool = TOOL_NONE;
    game.reset();
  }

  // The tool in hand, the cursor as it is then, and the screen.
  void hold(GroomTool tool) {
    game_context.screen_state = SCREEN_GROOM;
    groom_tool = tool;
    // Keeps the cursor in step with the hand: shown when it is empty, hidden when a picture takes
    // its place.
    tool == TOOL_NONE ? force_cursor_shown() : force_cursor_hidden();
    // A frame away from all the places, with nothing pressed, ends the last case's click so that
    // the next counts as new. The sounds up to here are then thrown away.
    game->frame(at(NOWHERE));
    heard();
  }
  static InputFrame at(Spot s) {
    return InputFrame().at(static_cast<int>(s.x * WIDTH), static_cast<int>(s.y * HEIGHT));
  }
  Sounds heard() {
    Sounds out;
    // Slots are asked in rising order, so expected lists must be sorted the same way. Sounds in
    // other slots go unnoticed.
    for (int slot : {21, 22, 27, 31}) {
      plt::SoundBuffer* b = screens_test::context_sound()->buffer(slot);
      if (b && b->is_playing()) {
        out.push_back(slot);
        // Stopping it makes the next call report only what started since.
        game_context.sound->stop(slot);
      }
    }
    return out;
  }

  std::unique_ptr<screens_test::Game> game;
};

TEST_F(GroomScreen, ToolTable) {
  enum Act { CLICK, BACK };
  struct Case {
    const char* what;
    GroomTool before;
    Act act;
    Spot spot;
    GroomTool after;
    Sounds sounds;
    bool cursor_shown;
    ScreenState state;
  };
  // Where the two treats overlap, the click takes the apple, unless the apple is in hand; then it
  // takes the carrot. A treat works at the mouth and the brush on the body, and a click elsewhere
  // on the horse changes nothing. Back with a tool just drops it, without a sound.
  const Case cases[] = {
      {"brush picked up", TOOL_NONE, CLICK, BRUSH_PLACE, TOOL_BRUSH, {31}, false, SCREEN_GROOM},
      {"apple picked up", TOOL_NONE, CLICK, APPLE_PLACE, TOOL_APPLE, {31}, false, SCREEN_GROOM},
      {"carrot picked up", TOOL_NONE, CLICK, CARROT_PLACE, TOOL_CARROT, {31}, false, SCREEN_GROOM},
      {"the apple's place comes before the carrot's",
       TOOL_NONE,
       CLICK,
       APPLE_AND_CARROT,
       TOOL_APPLE,
       {31},
       false,
       SCREEN_GROOM},
      {"the horse with an empty hand", TOOL_NONE, CLICK, MOUTH_AND_BODY, TOOL_NONE, {}, true, SCREEN_GROOM},
      {"apple eaten", TOOL_APPLE, CLICK, MOUTH_AND_BODY, TOOL_NONE, {21}, true, SCREEN_GROOM},
      {"apple on the body", TOOL_APPLE, CLICK, BODY_ONLY, TOOL_APPLE, {}, false, SCREEN_GROOM},
      {"apple for the brush", TOOL_APPLE, CLICK, BRUSH_PLACE, TOOL_BRUSH, {31}, false, SCREEN_GROOM},
      {"apple for the carrot where both lie",
       TOOL_APPLE,
       CLICK,
       APPLE_AND_CARROT,
       TOOL_CARROT,
       {31},
       false,
       SCREEN_GROOM},
      {"apple put back", TOOL_APPLE, CLICK, APPLE_PLACE, TOOL_NONE, {31}, true, SCREEN_GROOM},
      {"carrot eaten", TOOL_CARROT, CLICK, MOUTH_ONLY, TOOL_NONE, {22}, true, SCREEN_GROOM},
      {"carrot for the apple where both lie",
       TOOL_CARROT,
       CLICK,
       APPLE_AND_CARROT,
       TOOL_APPLE,
       {31},
       false,
       SCREEN_GROOM},
      {"carrot put back", TOOL_CARROT, CLICK, CARROT_PLACE, TOOL_NONE, {31}, true, SCREEN_GROOM},
      {"brush stroke keeps the brush",
       TOOL_BRUSH,
       CLICK,
       MOUTH_AND_BODY,
       TOOL_BRUSH,
       {27},
       false,
       SCREEN_GROOM},
      {"brush at the mouth", TOOL_BRUSH, CLICK, MOUTH_ONLY, TOOL_BRUSH, {}, false, SCREEN_GROOM},
      {"brush for the apple where both lie",
       TOOL_BRUSH,
       CLICK,
       APPLE_AND_CARROT,
       TOOL_APPLE,
       {31},
       false,
       SCREEN_GROOM},
      {"brush put back", TOOL_BRUSH, CLICK, BRUSH_PLACE, TOOL_NONE, {31}, true, SCREEN_GROOM},
      {"back with a tool drops it", TOOL_BRUSH, BACK, NOWHERE, TOOL_NONE, {}, true, SCREEN_GROOM},
      {"back with an empty hand leaves",
       TOOL_NONE,
       BACK,
       NOWHERE,
       TOOL_NONE,
       {31},
       true,
       SCREEN_CHOOSE_HORSE},
      {"the back button leaves with a tool",
       TOOL_CARROT,
       CLICK,
       BACK_BUTTON,
       TOOL_NONE,
       {31},
       true,
       SCREEN_CHOOSE_HORSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hold(c.before);
    InputFrame f = at(c.spot);
    if (c.act == CLICK) f.click();
    else f.pad(PAD_BACK);
    game->frame(f);
    EXPECT_EQ(groom_tool, c.after);
    EXPECT_EQ(heard(), c.sounds);
    // A count of zero or more means the cursor is shown.
    EXPECT_EQ(plt::cursor_count() >= 0, c.cursor_shown);
    EXPECT_EQ(game->state(), c.state);
    // Leaving turns the camera back to the horse screen's heading; staying must not touch it.
    if (c.state == SCREEN_CHOOSE_HORSE) EXPECT_EQ(stall2_camera->heading, 40.0f);
    else EXPECT_EQ(stall2_camera->heading, 55.0f);
    // Undoes the turn made by leaving, since hold() does not set the heading.
    stall2_camera->set_heading(55.0f);
  }
}

TEST_F(GroomScreen, HeldPictureFollowsTheCursorAndTreatsNeverRunOut) {
  hold(TOOL_NONE);
  // The second round takes the same apple again after it was eaten.
  for (int round = 0; round < 2; ++round) {
    game->frame(at(APPLE_PLACE).click());
    game->frame(at(Spot{0.5f, 0.25f}));
    // The point is pixel (512, 192) exactly, so no fraction is lost on the way to the sprite.
    EXPECT_FLOAT_EQ(apple_sprite->x, 0.5f);
    EXPECT_FLOAT_EQ(apple_sprite->y, 0.25f);
    // Drawn last, over the horse and the menu.
    const std::vector<std::uint8_t> last = game->device().draws.back().vertices;
    apple_sprite->draw();
    EXPECT_EQ(game->device().draws.back().vertices, last);
    game->frame(at(MOUTH_AND_BODY).click());
    EXPECT_EQ(groom_tool, TOOL_NONE);
    // The pick-up sound 31 is still playing, as nothing has collected it since the apple was
    // taken, so it is heard together with the eating sound 21.
    EXPECT_EQ(heard(), (Sounds{21, 31}));
    game->frame(at(NOWHERE));
  }
  // Two backs: the first drops the brush, the second leaves.
  game->frame(at(BRUSH_PLACE).click());
  game->frame(at(NOWHERE).pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_GROOM);
  // Lets Back go, so that the second press is a new one and leaves the screen.
  game->frame(at(NOWHERE));
  game->frame(at(NOWHERE).pad(PAD_BACK));
  EXPECT_EQ(game->state(), SCREEN_CHOOSE_HORSE);
  EXPECT_GT(plt::cursor_count(), 0);
}

}  // namespace
