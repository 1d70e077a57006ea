// The replay a new best run writes, and the name the season keeps of it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/ride/texture_variants.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "tests/engine/file/failing_file_system.h"
#include "tests/game/season/season_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Each test starts with a horse that already holds a finished recording, so a recorded result has
// a replay to write.
class SeasonReplayTest : public SeasonTest {
 protected:
  void SetUp() override {
    SeasonTest::SetUp();
    horse = std::make_unique<Horse>(false);
    player_horse = horse.get();
    new_game("Emily", "Rainbow");
    horse->start_recording(1.0f, 0, save_data.current_event);
    // Five frames at 1.1 to 1.5, between the start at 1.0 and the stop at 1.6.
    for (int i = 1; i <= 5; ++i) horse->record_frame(1.0f + 0.1f * i, 0.1f, 0, 0);
    horse->stop_recording(1.6f, game_context.clock);
  }
  void TearDown() override {
    // The global pointer is cleared before the horse it points to is destroyed, so the base
    // TearDown cannot meet a dangling one.
    player_horse = nullptr;
    horse.reset();
    SeasonTest::TearDown();
  }
  std::unique_ptr<Horse> horse;
};

TEST_F(SeasonReplayTest, ANewBestWritesTheWholeReplayBeforeItsNameIsKept) {
  record_event_result(2, 19.0f, 3, false);
  ASSERT_STREQ(save_data.replay_name, "Emily_Rainbow_03142004153005.rpl");
  EXPECT_EQ(read_bytes(save_data.replay_name).size(), replay_file_size(horse->replay_last));

  // A later best whose file cannot be written whole keeps the old name.
  plt::set_local_time_source([] { return plt::LocalTime{2004, 3, 14, 15, 31, 0}; });
  FailingFileSystem failing;
  failing.budget = 100;
  Engine::file_system = &failing;
  CaptureStdout();
  // The clock now reads 15:31:00, so a replay written here would be named ..._03142004153100.
  // Without that step the old and new names would be equal and the check for the kept name would
  // prove nothing.
  record_event_result(2, 18.0f, 1, false);
  EXPECT_NE(GetCapturedStdout().find("Unable to open Replay File\n"), std::string::npos);
  // The checks before this line are EXPECTs, which do not leave the test, so the global is put
  // back before the local `failing` goes away.
  Engine::file_system = &fs;
  EXPECT_STREQ(save_data.replay_name, "Emily_Rainbow_03142004153005.rpl");
  // The placing is still updated: a lost replay does not cost the player the result.
  EXPECT_EQ(save_data.events[2].placing, 1u);
  EXPECT_FALSE(exists("Emily_Rainbow_03142004153100.rpl"));
  EXPECT_FALSE(exists("Emily_Rainbow_03142004153100.rpl.tmp"));
}

TEST_F(SeasonReplayTest, LoadingDropsTheReplayInMemory) {
  const SaveGameData d = sample_season();
  write_bytes(d.save_name, season_bytes(d));
  // Checked first, so that the 0 after loading shows a change.
  ASSERT_EQ(horse->replay_loaded, 1);
  ASSERT_TRUE(load_game(d.save_name));
  EXPECT_EQ(horse->replay_loaded, 0);
  EXPECT_EQ(horse->replay_last, 0u);
  EXPECT_STREQ(horse->name, "Rainbow");
}

}  // namespace

namespace {

// Counts names up to the closing null pointer, which each table must have. Two names and a null
// give 3.
std::uint32_t listed(const char* const* names) {
  std::uint32_t n = 0;
  while (names[n]) ++n;
  return n + 1;  // slot 0, the material's own texture
}

TEST(SeasonVariants, CountsAreTheFiguresSets) {
  // Same order as the part index of HORSE_VARIANT_COUNTS; the loop below reads one table here for
  // each of VARIANT_PARTS.
  const char* const* horse[] = {HORSE_COAT_VARIANTS, HORSE_MANE_VARIANTS, HORSE_SADDLE_VARIANTS,
                                HORSE_PAD_VARIANTS, HORSE_TAIL_VARIANTS};
  for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i) {
    EXPECT_EQ(listed(horse[i]), HORSE_VARIANT_COUNTS[i]) << i;
    EXPECT_EQ(listed(RIDER_PART_VARIANTS[i]), RIDER_VARIANT_COUNTS[i]) << i;
  }
}

}  // namespace
