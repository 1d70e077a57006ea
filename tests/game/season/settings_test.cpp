/*
 * Checks how settings travel between memory, their byte form, the file and the display's gamma
 * ramp, and which event the season offers next. The byte tests encode a known Settings and decode
 * it whole, cut short or damaged, while the file tests go through write_settings and
 * read_settings. These last work on the global `settings`, and the competition table works on the
 * global `save_data`, so the tests put both back to defaults when done.
 */
#include "game/season/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"
#include "engine/util/byte_order.h"
#include "tests/game/season/season_fixture.h"
#include "tests/support/fake_engine.h"

namespace {

TEST(Gamma, RampAsTheDisplayTakesIt) {
  std::uint16_t ramp[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(1.0f, ramp);
  // The expected figures scale with gamma: 65024 at 1.0, 32512 at 0.5 and 16256 at 0.25. An even
  // step at full scale is 65024 / 255 = 254.996, and entry 1 is expected as 254, so fractions are
  // cut off and not rounded.
  EXPECT_EQ(ramp[0][255], 65024);
  EXPECT_EQ(ramp[1][1], 254);
  EXPECT_EQ(ramp[2][0], 0);
  compute_gamma_ramp(0.5f, ramp);
  EXPECT_EQ(ramp[0][255], 32512);
  std::uint16_t floor[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(0.0f, floor);
  compute_gamma_ramp(0.25f, ramp);
  // A gamma of 0 gives the same ramp as 0.25, so a low setting cannot turn the screen black.
  EXPECT_EQ(std::memcmp(ramp, floor, sizeof ramp), 0);
  EXPECT_EQ(ramp[0][255], 16256);
  std::uint16_t bright[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(1.0f, bright);
  // NaN needs its own case because every ordered comparison with it is false, so a plain range
  // check can let it through.
  for (float g : {std::nanf(""), INFINITY, 7.0f}) {  // never above full scale
    compute_gamma_ramp(g, ramp);
    EXPECT_EQ(std::memcmp(ramp, bright, sizeof ramp), 0) << g;
  }
}

TEST(SettingsBytes, LayoutAndSanitising) {
  const Settings s{0.25f, 0.75f, 0.5f, 1};
  std::uint8_t b[SETTINGS_SIZE];
  encode_settings(s, b);
  EXPECT_EQ(read_le_f32(b), 0.25f);
  EXPECT_EQ(read_le_f32(b + 4), 0.75f);
  EXPECT_EQ(read_le_f32(b + 8), 0.5f);
  EXPECT_EQ(b[12], 1);

  // The starting values differ from the encoded ones, which tells a field that was read from one
  // that was left alone.
  Settings t{0.1f, 0.1f, 0.1f, 0};
  decode_settings(b, 12, t);  // 12 bytes: the unlock stays
  EXPECT_EQ(t.gamma, 0.5f);
  EXPECT_EQ(t.extra_coats_unlocked, 0);

  std::uint8_t bad[SETTINGS_SIZE];
  // Values that are not finite fall back to the defaults, so a gamma of minus infinity becomes 1.0
  // and not the lowest setting. The finite volume of 7.0 comes out as 1.0, and any unlock byte
  // such as 200 must read as 1.
  const Settings damaged{std::nanf(""), 7.0f, -INFINITY, 200};
  encode_settings(damaged, bad);
  Settings u;
  decode_settings(bad, SETTINGS_SIZE, u);
  EXPECT_EQ(u.music_volume, 0.5f);
  EXPECT_EQ(u.effects_volume, 1.0f);
  EXPECT_EQ(u.gamma, 1.0f);
  EXPECT_EQ(u.extra_coats_unlocked, 1);
}

TEST(SettingsBytes, AFileCutAtAnyLengthKeepsTheFieldsItLacks) {
  std::uint8_t b[SETTINGS_SIZE];
  encode_settings(Settings{0.25f, 0.75f, 0.5f, 1}, b);
  // A field counts only when all its bytes are there: with n = 6 the music volume is taken, and
  // the effects volume, cut in half, keeps 0.2.
  for (std::uint32_t n = 0; n <= SETTINGS_SIZE; ++n) {
    Settings s{0.1f, 0.2f, 0.3f, 0};
    decode_settings(b, n, s);
    EXPECT_EQ(s.music_volume, n >= 4 ? 0.25f : 0.1f) << n;
    EXPECT_EQ(s.effects_volume, n >= 8 ? 0.75f : 0.2f) << n;
    EXPECT_EQ(s.gamma, n >= 12 ? 0.5f : 0.3f) << n;
    EXPECT_EQ(s.extra_coats_unlocked, n >= 13 ? 1 : 0) << n;
  }
}

TEST_F(SeasonTest, SettingsFileRoundTripAndMissingFile) {
  settings = DEFAULT_SETTINGS;
  read_settings();  // no file: defaults stay
  EXPECT_EQ(settings.music_volume, 0.5f);
  EXPECT_EQ(settings.gamma, 1.0f);
  settings = {0.2f, 0.3f, 0.4f, 1};
  ASSERT_TRUE(write_settings());
  EXPECT_EQ(read_bytes("config.prf").size(), SETTINGS_SIZE);
  settings = DEFAULT_SETTINGS;
  read_settings();
  EXPECT_EQ(settings.music_volume, 0.2f);
  EXPECT_EQ(settings.effects_volume, 0.3f);
  EXPECT_EQ(settings.gamma, 0.4f);
  EXPECT_EQ(settings.extra_coats_unlocked, 1);
  // The explicit length is needed because the text starts with zero bytes, where a plain C string
  // would end.
  make("config.prf", std::string("\x00\x00\xc0\x7f", 4));  // a NaN music volume, nothing else
  read_settings();
  // The damaged volume goes to the default 0.5, not back to the 0.2 in memory, while the absent
  // effects volume keeps its 0.3.
  EXPECT_EQ(settings.music_volume, 0.5f);
  EXPECT_EQ(settings.effects_volume, 0.3f);
  settings = DEFAULT_SETTINGS;
}

TEST_F(SeasonTest, ReadingSettingsHandsTheRampToTheDevice) {
  PltRenderer renderer(std::make_unique<plt::RecordingDevice>(64, 64));
  // Declared after the renderer it points to, so it is destroyed first.
  test_support::UseRenderer use(&renderer);
  settings = {0.2f, 0.3f, 0.5f, 0};
  ASSERT_TRUE(write_settings());
  read_settings();
  EXPECT_EQ(renderer.device->gamma_ramp()[0][255], 32512);
  // Half of the full-scale step: 254.996 * 0.5 = 127.498, cut to 127.
  EXPECT_EQ(renderer.device->gamma_ramp()[2][1], 127);
  apply_gamma(1.0f);
  EXPECT_EQ(renderer.device->gamma_ramp()[1][255], 65024);
  settings = DEFAULT_SETTINGS;
}

// A last placing of 2, or of 0 with a try made, moves on to the next event; 4 or worse repeats the
// same one. With no tries at all the season starts at event 1.
TEST(NextCompetition, Table) {
  struct Case {
    std::uint32_t tried_through;  // events 1..n have tries
    std::uint32_t last_placing;   // placing of event n
    std::uint32_t expected;
  } cases[] = {{0, 0, 1}, {3, 5, 3}, {3, 2, 4}, {3, 4, 3}, {3, 0, 4}, {9, 7, 9}, {1, 12, 1}};
  for (const Case& c : cases) {
    // The cases share one global save, and tries left by a longer case would otherwise count in a
    // shorter one.
    reset_save_data();
    for (std::uint32_t e = 1; e <= c.tried_through; ++e) save_data.events[e].tries = 1;
    if (c.tried_through) save_data.events[c.tried_through].placing = c.last_placing;
    EXPECT_EQ(next_competition_event(), c.expected) << c.tried_through << " " << c.last_placing;
  }
  reset_save_data();
}

}  // namespace
