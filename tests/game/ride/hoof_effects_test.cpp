// Hoof strikes from the animation phase, the dust, sound and print of each,
// and the idle sounds, on a fixed step.

#include "tests/game/ride/horse_fixture.h"

namespace ride_horse_test {
namespace {

// Checks how the animation phase becomes hoof strikes and what each strike sets off. The plain
// tests call the lookup functions directly with a gait and phases. The fixture tests drive a horse
// at fixed steps and watch three results: live dust emitters, live prints and playing sound slots.
// Emitters and prints are running totals, so those tests take a count first, let time pass and
// compare, and they stop the sounds beforehand so that what is heard began later.
TEST(HoofPhases, StrikesInTheWindowSinceTheLastPhase) {
  // Here q is the previous phase and p the present one; a hoof fires when its mark lies between
  // them, and bit n stands for hoof n. When p is below q the loop has restarted and the search
  // runs from 0 to p.
  struct Case {
    std::uint32_t gait;
    float q, p;
    std::uint32_t hooves;
  } cases[] = {
      {GAIT_WALK, 0.25f, 0.27f, 0b0010},    // hoof 1 at 0.26
      {GAIT_GALLOP, 0.95f, 0.05f, 0b0001},  // looped: hoof 0 at 0.0, nothing at or above 0.95
      {GAIT_GALLOP, 0.85f, 0.95f, 0b1000},  // hoof 3 at 0.91
      {GAIT_TROT, 0.2f, 0.3f, 0b0110},      // hooves 1 and 2 share 0.27
      {GAIT_TURN_RIGHT, 0.86f, 0.2f, 0},    // 0.87 lies after the loop's start: not fired
      {GAIT_BACKUP, 0.0f, 1.0f, 0b1111},   {GAIT_WALK, 0.26f, 0.26f, 0b0010},  // closed at both ends
      {GAIT_STAND_IDLE_1, 0.0f, 1.0f, 0},                                      // no strikes
  };
  for (const Case& c : cases)
    EXPECT_EQ(fired_hooves(c.gait, c.q, c.p), c.hooves) << c.gait << " " << c.q << " " << c.p;
}

TEST(HoofPhases, SoundSlotsDustPresetsAndStancesByGait) {
  struct Case {
    std::uint32_t gait;
    int slot0;
    std::uint32_t dirt, grass, stance;
  } cases[] = {{GAIT_IDLE, 10, 0, 3, 0},     {GAIT_WALK, 10, 0, 3, 0},      {GAIT_TROT, 6, 1, 4, 3},
               {GAIT_TURN_LEFT, 6, 1, 4, 4}, {GAIT_TURN_RIGHT, 6, 1, 4, 3}, {GAIT_GALLOP, 2, 2, 5, 1},
               {GAIT_BACKUP, 10, 0, 3, 2}};
  for (const Case& c : cases) {
    // A gait owns four slots in a row, one for each hoof: the gallop uses 2 to 5, the trot 6 to 9
    // and the walk 10 to 13.
    EXPECT_EQ(hoof_sound_slot(c.gait, 0), c.slot0) << c.gait;
    EXPECT_EQ(hoof_sound_slot(c.gait, 3), c.slot0 + 3) << c.gait;
    EXPECT_EQ(hoof_dust_preset(c.gait, false), c.dirt) << c.gait;
    EXPECT_EQ(hoof_dust_preset(c.gait, true), c.grass) << c.gait;
    EXPECT_EQ(hoof_stance(c.gait), c.stance) << c.gait;
  }
}

TEST(HoofPhases, EffectsLevelFollowsTheEffectsVolume) {
  settings.effects_volume = 1.0f;
  EXPECT_EQ(horse_effects_level(), 0);
  settings.effects_volume = 0.5f;
  EXPECT_EQ(horse_effects_level(), -414);
}

class HoofTest : public HorseTest {
 protected:
  bool any_playing(int first, int last) {
    for (int s = first; s <= last; ++s)
      if (sound->is_playing(s)) return true;
    return false;
  }
  void stop_sounds() {
    // Slots 2 to 13 hold the hoof sounds and 14 to 27 the idle ones.
    for (int s = 2; s <= 27; ++s) sound->stop(s);
  }
  int dust() const {
    int n = 0;
    // Presets 0 to 2 are the dirt dust and 3 to 5 the grass, so this adds up both grounds.
    for (std::uint32_t p = 0; p < 6; ++p) n += live_emitters(p);
    return n;
  }
};

TEST_F(HoofTest, TheBankLoadsOnlyOnTheRidingScreens) {
  for (const HorseSound& s : HORSE_SOUND_BANK) EXPECT_TRUE(sound->is_loaded_as(s.slot, s.name)) << s.name;
  auto own_other = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
  PltSoundManager* other = own_other.get();
  // The swap returns the former player, and holding it here keeps the fixture's sound pointer
  // valid until it is put back.
  std::unique_ptr<SoundPlayer> ours = game_context.swap_sound(std::move(own_other));
  game_context.screen_state = SCREEN_OPTIONS;
  load_horse_sounds();
  EXPECT_EQ(other->buffer(2), nullptr);
  game_context.screen_state = SCREEN_PASTURE_CHALLENGE;
  load_horse_sounds();
  EXPECT_TRUE(other->is_loaded_as(27, "Whinney7"));
  // This drops the second player, so the raw pointer to it must not be used after this line.
  game_context.swap_sound(std::move(ours));
}

TEST_F(HoofTest, StandingStillBreathesButRaisesNoDustSoundOrPrints) {
  step(0, 0);  // the reset's right turn runs the idle hooves once
  stop_sounds();
  // Counted after the first step, whose strikes would otherwise look like dust raised while
  // standing.
  const int dust_before = dust();
  const int prints_before = live_prints();
  hold(0, 2.9f);
  EXPECT_FALSE(any_playing(14, 27)) << "no idle sound within 3 s of the last";
  hold(0, 60.0f);
  EXPECT_EQ(dust(), dust_before);
  EXPECT_EQ(live_prints(), prints_before);
  EXPECT_FALSE(any_playing(2, 13));
  EXPECT_TRUE(any_playing(14, 26));
  EXPECT_FALSE(sound->is_playing(27)) << "Whinney7 is never chosen";
}

TEST_F(HoofTest, EachGaitStrikesWithItsDustSoundsAndPrints) {
  struct Case {
    EventMode mode;
    int presses;
    std::uint32_t preset;
    int first_slot;
  } cases[] = {{MODE_PRACTICE, 1, PRESET_WALK_DUST, 10},
               {MODE_PASTURE, 1, PRESET_WALK_GRASS, 10},
               {MODE_COMPETITION, 2, PRESET_TROT_DUST, 6},
               {MODE_PASTURE, 3, PRESET_GALLOP_GRASS, 2}};
  for (const Case& c : cases) {
    horse->reset(true);
    decals->init();  // the last case's prints lie on the same track
    mode = c.mode;
    // Each press raises the gait by one: one walks, two trot, three gallop.
    for (int i = 0; i < c.presses; ++i) step(0, PAD_UP);
    // One second lets the gait settle, so strikes made on the way up fall before the counts are
    // taken.
    hold(0, 1.0f);
    stop_sounds();
    int before[6];
    for (std::uint32_t p = 0; p < 6; ++p) before[p] = live_emitters(p);
    const int prints = live_prints();
    hold(0, 3.0f);
    for (std::uint32_t p = 0; p < 6; ++p) {
      // Any growth in another preset means the wrong gait or the wrong ground was chosen.
      if (p == c.preset) EXPECT_GT(live_emitters(p), before[p]) << c.preset;
      else EXPECT_EQ(live_emitters(p), before[p]) << c.preset << " raised " << p;
    }
    EXPECT_GT(live_prints(), prints) << c.preset;
    EXPECT_TRUE(any_playing(c.first_slot, c.first_slot + 3)) << c.preset;
  }
}

TEST_F(HoofTest, PrintsLieAheadOfTheHoofOnTheGround) {
  place(0.0f, 0.0f, 0.0f);
  horse->gait = GAIT_WALK;
  horse->turn = TURN_NONE;
  // The strike is called directly, with no stepping, so hoof 2 leaves exactly one print.
  horse->emit_hoof_effects(2, MODE_PRACTICE);
  ASSERT_EQ(live_prints(), 1);
  Vector4 p(0.0f, 0.0f, 0.0f, 0.0f);
  // The point is moved in place. With the horse placed at zeros, the result shows the hoof's
  // offset itself: 0.275 in x and 0.121 in y.
  horse->hoof_position(p, HOOF_OFFSETS[0][2]);
  EXPECT_FLOAT_EQ(p.x, 0.275f);
  EXPECT_FLOAT_EQ(p.y, 0.121f);
  horse->gait = GAIT_IDLE;
  horse->emit_hoof_effects(0, MODE_PRACTICE);  // idle without turning: nothing
  EXPECT_EQ(live_prints(), 1);
}

}  // namespace
}  // namespace ride_horse_test
