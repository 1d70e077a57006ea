/*
 * Checks small helpers that the screens share: interface and barrel sounds, the return of the menu
 * music, forced cursor visibility and the menu backdrop. Each test starts from a Game whose loader
 * has run to its end, calls a helper, and reads the effect from the sound buffers, the platform's
 * cursor count or the device's draw list. Settings and the music switch are globals, so the
 * fixture puts them back afterwards.
 */
#include <gtest/gtest.h>

#include "engine/audio/sound.h"
#include "engine/platform/cursor.h"
#include "engine/platform/mixer.h"
#include "game/ride/barrels.h"
#include "game/ride/game_cameras.h"
#include "game/screens/loader.h"
#include "game/screens/screens.h"
#include "game/season/settings.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using screens_test::Game;

class SharedProcedures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading goes one step per call until load_step returns true. The settings are copied only
    // after that, so TearDown restores them as they stood once loading was done.
    while (!load_step()) {
    }
    saved = settings;
  }
  void TearDown() override {
    settings = saved;
    EngineConfig::music_enabled = 1;
  }
  plt::SoundBuffer* buffer(int slot) { return screens_test::context_sound()->buffer(slot); }

  Game game;
  Settings saved;
};

TEST_F(SharedProcedures, InterfaceAndBarrelSoundsPlayAtTheEffectsLevel) {
  settings.effects_volume = 0.25f;
  play_ui_sound(31);
  ASSERT_NE(buffer(31), nullptr);
  EXPECT_TRUE(buffer(31)->is_playing());
  EXPECT_EQ(buffer(31)->volume(), volume_to_level(0.25f));
  settings.effects_volume = 1.0f;
  // The barrel sound is reached through a function pointer, and calling a null one would crash the
  // whole run, hence ASSERT. The volume setting changed just before, so this sound must take the
  // new level.
  ASSERT_NE(barrel_sound_hook, nullptr);
  barrel_sound_hook(38);
  ASSERT_NE(buffer(38), nullptr);
  EXPECT_TRUE(buffer(38)->is_playing());
  EXPECT_EQ(buffer(38)->volume(), volume_to_level(1.0f));
  EXPECT_TRUE(game_context.sound->is_loaded_as(38, "barrel"));
}

TEST_F(SharedProcedures, MenuMusicKeepsPlayingAndComesBackAfterTheAmbience) {
  settings.music_volume = 0.5f;
  game_context.sound->load("PastureAmbience1", 1);
  game_context.sound->play_looped(1, 0);
  // Slot 0 starts at the level for 0.5 and the setting then falls to 0.1, so a buffer still at the
  // old level was left alone and not restarted.
  game_context.sound->play_looped(0, volume_to_level(0.5f));
  plt::SoundBuffer* music = buffer(0);
  settings.music_volume = 0.1f;
  resume_menu_music();
  EXPECT_FALSE(buffer(1)->is_playing());
  EXPECT_EQ(buffer(0), music);  // not loaded again
  EXPECT_EQ(buffer(0)->volume(), volume_to_level(0.5f));

  // Another sound in slot 0: the menu music is loaded and played looped.
  game_context.sound->load("Race", 0);
  game_context.sound->play(0, 0);
  resume_menu_music();
  EXPECT_TRUE(game_context.sound->is_loaded_as(0, "Hoofbeat2"));
  EXPECT_TRUE(buffer(0)->is_playing());
  EXPECT_TRUE(buffer(0)->is_looping());
  EXPECT_EQ(buffer(0)->volume(), volume_to_level(0.1f));

  // With music off nothing is touched.
  EngineConfig::music_enabled = 0;
  // Slot 0 holds another sound and slot 1 is playing, the two conditions that the helper acted on
  // above.
  game_context.sound->load("Race", 0);
  game_context.sound->play_looped(1, 0);
  resume_menu_music();
  EXPECT_TRUE(game_context.sound->is_loaded_as(0, "Race"));
  EXPECT_TRUE(buffer(1)->is_playing());
}

TEST_F(SharedProcedures, CursorCountIsForcedPastZeroEitherWay) {
  struct Case {
    int start;
    bool shown;
    int expected;
  };
  for (const Case& c : {Case{-3, true, 1}, Case{0, true, 1}, Case{5, true, 6}, Case{2, false, -1},
                        Case{-1, false, -2}, Case{0, false, -1}}) {
    // The count moves by one per call, so it is stepped from its reset value to the start; at most
    // one of the two loops runs.
    plt::reset_cursors();
    while (plt::cursor_count() < c.start) plt::show_cursor(true);
    while (plt::cursor_count() > c.start) plt::show_cursor(false);
    // At least one call is made in either direction: -3 climbs to 1, but 5 still goes to 6; 2
    // falls to -1, but -1 still goes to -2.
    c.shown ? force_cursor_shown() : force_cursor_hidden();
    EXPECT_EQ(plt::cursor_count(), c.expected) << c.start << (c.shown ? " shown" : " hidden");
  }
  wait_cursor();
  EXPECT_EQ(plt::current_cursor(), plt::CursorShape::wait);
  arrow_cursor();
  EXPECT_EQ(plt::current_cursor(), plt::CursorShape::arrow);
}

TEST_F(SharedProcedures, MenuBackdropDrawsTheBackdropThroughTheMenuCamera) {
  // Starting from a different camera makes both the switch and the saved previous camera visible.
  make_camera_active(chase_camera);
  const std::size_t before = game.device().draws.size();
  menu_backdrop();
  EXPECT_EQ(active_camera, menu_camera);
  EXPECT_EQ(game_context.saved_camera, chase_camera);
  EXPECT_GT(game.device().draws.size(), before);
}

}  // namespace
