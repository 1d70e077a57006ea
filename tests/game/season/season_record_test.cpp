/*
 * Tests the season record: the byte layout of its file, the rules for results and best times, and
 * saving and loading. Bad input comes from single changed fields, shortened files and a file
 * system that stops after a set number of bytes. After a refused load or failed save the tests
 * compare the encoded live season or the old file byte for byte, to show that nothing changed on
 * the way.
 */
#include "game/season/season_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/util/byte_order.h"
#include "game/season/save_files.h"
#include "tests/engine/file/failing_file_system.h"
#include "tests/game/season/season_fixture.h"
#include "tests/support/cuts.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(SeasonBytes, FieldsSitAtTheirOffsets) {
  SaveGameData d;
  d.magic = SAVE_MAGIC;
  std::strcpy(d.rider_name, "Emily");
  std::strcpy(d.horse_name, "Rainbow");
  for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i) {
    // The four variant groups get separate number ranges, so a group written at another's place
    // shows up as a wrong value.
    d.rider_variants[i] = 0x10 + i;
    d.horse_variants[i] = 0x20 + i;
    d.replay_rider_variants[i] = 0x30 + i;
    d.replay_horse_variants[i] = 0x40 + i;
  }
  d.current_event = 7;
  d.events[0] = {3, 2, 19.5f, MODE_PASTURE, "captures\\a"};
  // The first number has four different bytes, so the checks on e9 below show that it is stored
  // low byte first: 0x0D, then up to 0x0A.
  d.events[9] = {0x0A0B0C0D, 12, 1.0f, MODE_COMPETITION, "captures\\z"};
  std::strcpy(d.replay_name, "r.rpl");
  std::strcpy(d.save_name, "s.dat");
  std::strcpy(d.portrait_name, "captures\\p");
  d.challenge_course = 5;
  for (std::uint32_t i = 0; i < NUM_CHALLENGE_COURSES; ++i) d.challenge_best_times[i] = 100.0f + i;
  for (std::uint32_t i = 0; i < SAVE_RESERVED_SIZE; ++i) d.reserved[i] = static_cast<std::uint8_t>(0xA0 + i);

  const std::vector<std::uint8_t> b = season_bytes(d);
  ASSERT_EQ(b.size(), 3760u);
  const unsigned char* p = b.data();
  EXPECT_EQ(b[0], 0x0D);
  EXPECT_EQ(b[3], 0x5B);
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 4), "Emily");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 36), "Rainbow");
  EXPECT_EQ(read_le32(p + 68), 0x10u);
  // Five variants of 4 bytes each: the last rider part is at 68 + 16 = 84 and the horse parts
  // follow at 88.
  EXPECT_EQ(read_le32(p + 84), 0x14u);
  EXPECT_EQ(read_le32(p + 88), 0x20u);
  EXPECT_EQ(read_le32(p + 108), 7u);
  EXPECT_EQ(read_le32(p + 112), 3u);
  EXPECT_EQ(read_le32(p + 116), 2u);
  EXPECT_EQ(read_le_f32(p + 120), 19.5f);
  EXPECT_EQ(read_le32(p + 124), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 128), "captures\\a");
  // An event takes 276 bytes, 16 for its four numbers and 260 for the picture name. Event 9 starts
  // at 112 + 2484 = 2596 and ends at 2872, just where the replay name begins.
  const unsigned char* e9 = p + 112 + 9 * 276;
  EXPECT_EQ(e9[0], 0x0D);
  EXPECT_EQ(e9[3], 0x0A);
  EXPECT_EQ(read_le32(e9 + 4), 12u);
  EXPECT_STREQ(reinterpret_cast<const char*>(e9 + 16), "captures\\z");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 2872), "r.rpl");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 3132), "s.dat");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 3392), "captures\\p");
  EXPECT_EQ(read_le32(p + 3652), 0x30u);
  EXPECT_EQ(read_le32(p + 3672), 0x40u);
  EXPECT_EQ(read_le32(p + 3692), 5u);
  EXPECT_EQ(read_le_f32(p + 3696), 100.0f);
  // The last of eight times is at 3696 + 28 = 3724. The 32 reserved bytes follow at 3728 and end
  // the record at 3760.
  EXPECT_EQ(read_le_f32(p + 3724), 107.0f);
  EXPECT_EQ(p[3728], 0xA0);
  EXPECT_EQ(p[3759], 0xA0 + 31);

  SaveGameData back;
  decode_save_data(b.data(), back);
  EXPECT_EQ(season_bytes(back), b);  // every byte, reserved and text tails included
}

TEST(SeasonRules, TimeToBeatTakesTheBestTimeAboveTwelveSeconds) {
  // A best time counts only with at least one try and above 12 seconds; 12.0 itself falls back to
  // the event's own 21.0. A slow time such as 30.0 is used as it is.
  struct Case {
    std::uint32_t tries;
    float best;
    float expected;
  } cases[] = {
      {1, 12.0f, 21.0f}, {1, 12.01f, 12.01f}, {0, 15.0f, 21.0f}, {3, 0.0f, 21.0f}, {2, 30.0f, 30.0f}};
  for (const Case& c : cases) {
    reset_save_data();
    save_data.events[1].tries = c.tries;
    save_data.events[1].best_time = c.best;
    EXPECT_EQ(time_to_beat(1), c.expected) << c.tries << " " << c.best;
  }
  // Event 9 has no tries after the last reset, so this is its own fallback time.
  EXPECT_EQ(time_to_beat(9), 15.75f);
}

TEST(SeasonRules, SetBestTimeNeedsATryButAlwaysMarksTheSeason) {
  reset_save_data();
  // Without a try the time is dropped, yet the season is marked as changed.
  set_best_time(2, 18.0f);
  EXPECT_EQ(save_data.events[2].best_time, 0.0f);
  EXPECT_EQ(save_dirty, 1);
  save_data.events[2].tries = 1;
  set_best_time(2, 18.0f);
  // The slower 19.0 must not replace 18.0.
  set_best_time(2, 19.0f);
  EXPECT_EQ(save_data.events[2].best_time, 18.0f);
}

TEST(SeasonRules, NewGameStartsTheChallengeAtTheBarrels) {
  // Set beforehand to show that starting a game clears the mark.
  save_dirty = 1;
  new_game("Emily", "Rainbow");
  EXPECT_EQ(save_dirty, 0);
  EXPECT_STREQ(save_data.rider_name, "Emily");
  EXPECT_EQ(save_data.challenge_course, 1u);
  const float expected[] = {100, 22, 18, 18, 12, 20, 32, 140};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(save_data.challenge_best_times[i], expected[i]);
}

// Without a horse no replay is written, so these rows look at the record.
TEST_F(SeasonTest, RecordEventResultTable) {
  // The placing belongs to the best time: an equal time renews it, while a slower run leaves it at
  // 6 even when that run placed 1. A disqualified run never sets a best time, here not even with a
  // faster 15.0, and sets the placing only if there was no earlier try. The tries go up in each
  // case.
  struct Case {
    const char* what;
    std::uint32_t tries_before;
    float best_before;
    std::uint32_t placing_before;
    float time;
    std::uint32_t placing;
    bool dq;
    float best_after;
    std::uint32_t placing_after;
  } cases[] = {
      {"first run", 0, 0.0f, 0, 19.0f, 3, false, 19.0f, 3},
      {"new best", 2, 20.0f, 6, 19.0f, 2, false, 19.0f, 2},
      {"tie renews", 2, 19.0f, 6, 19.0f, 4, false, 19.0f, 4},
      {"slower", 2, 19.0f, 6, 20.0f, 1, false, 19.0f, 6},
      {"first DQ", 0, 0.0f, 0, 25.0f, 12, true, 0.0f, 12},
      {"later DQ", 1, 19.0f, 6, 15.0f, 12, true, 19.0f, 6},
      {"time 0", 0, 0.0f, 0, 0.0f, 1, false, 0.0f, 1},
  };
  for (const Case& c : cases) {
    reset_save_data();
    save_data.events[4] = {c.tries_before, c.placing_before, c.best_before, MODE_COMPETITION, ""};
    CaptureStdout();
    record_event_result(4, c.time, c.placing, c.dq);
    GetCapturedStdout();
    EXPECT_EQ(save_data.events[4].tries, c.tries_before + 1) << c.what;
    EXPECT_EQ(save_data.events[4].best_time, c.best_after) << c.what;
    EXPECT_EQ(save_data.events[4].placing, c.placing_after) << c.what;
    EXPECT_EQ(save_dirty, 1) << c.what;
    EXPECT_EQ(save_data.replay_name[0], '\0') << c.what;  // nothing was written
  }
  record_event_result(10, 1.0f, 1, false);  // out of range: nothing
}

TEST_F(SeasonTest, SavingWritesTheStampedFileAndKeepsItsName) {
  new_game("Emily", "Rainbow");
  save_data.events[1].tries = 1;
  save_dirty = 1;
  std::string why;
  ASSERT_TRUE(save_game(&why)) << why;
  EXPECT_EQ(save_dirty, 0);
  EXPECT_STREQ(save_data.save_name, "Emily_Rainbow_03142004153005.dat");
  const std::vector<std::uint8_t> first = read_bytes("Emily_Rainbow_03142004153005.dat");
  ASSERT_EQ(first.size(), SAVE_DATA_SIZE);
  EXPECT_EQ(read_le32(first.data()), SAVE_MAGIC);
  // The live record equals the file, so the magic and the new name were also set in the live
  // record and not just in the written copy.
  EXPECT_EQ(season_bytes(save_data), first);

  // With a later clock a newly built name would differ, so the unchanged name and the single file
  // show that the second save replaced the first.
  plt::set_local_time_source([] { return plt::LocalTime{2005, 1, 2, 3, 4, 5}; });
  save_data.events[2].tries = 4;
  ASSERT_TRUE(save_game());
  EXPECT_STREQ(save_data.save_name, "Emily_Rainbow_03142004153005.dat");  // the first save's name
  EXPECT_EQ(fs.list_files("", "*").size(), 1u);
}

TEST_F(SeasonTest, LoadingMakesTheFileTheLiveSeason) {
  const SaveGameData d = sample_season();
  write_bytes("Emily_Rainbow_03142004153005.dat", season_bytes(d));
  // sample_season has just filled the live season, so it is cleared to make the effect of loading
  // visible. The mark set next shows that loading clears it.
  reset_save_data();
  save_dirty = 1;
  ASSERT_TRUE(load_game("Emily_Rainbow_03142004153005.dat"));
  EXPECT_EQ(season_bytes(save_data), season_bytes(d));
  EXPECT_EQ(save_dirty, 0);
}

// Encodes a valid season with one change, so that a refusal can be put down to that change. The
// lambdas passed in capture nothing and therefore convert to a plain function pointer.
std::vector<std::uint8_t> crafted(void (*change)(SaveGameData&)) {
  SaveGameData d = sample_season();
  change(d);
  return season_bytes(d);
}

TEST_F(SeasonTest, DamagedFilesAreRefusedAndTheLiveSeasonStays) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason = nullptr;  // a part of the refusal text
  };
  constexpr float HUGE_TIME = std::numeric_limits<float>::max();
  // Several values lie just past a limit: course 8 with eight courses counted from 0, placing 13
  // when 12 is the last, mode 3 when 2 is still valid. File names have to be plain stamped names
  // with the right ending, and picture names have to start in captures.
  std::vector<Case> cases = {
      {"bad magic", crafted([](SaveGameData& d) { d.magic = 0x12345678; })},
      {"variant 99", crafted([](SaveGameData& d) { d.horse_variants[0] = 99; })},
      {"rider variant", crafted([](SaveGameData& d) { d.rider_variants[4] = 11; })},
      {"replay variant", crafted([](SaveGameData& d) { d.replay_horse_variants[4] = 60; })},
      {"current_event 50", crafted([](SaveGameData& d) { d.current_event = 50; })},
      {"challenge course 8", crafted([](SaveGameData& d) { d.challenge_course = 8; })},
      {"mode 3", crafted([](SaveGameData& d) { d.events[5].mode = 3; })},
      {"placing 13", crafted([](SaveGameData& d) { d.events[5].placing = 13; })},
      {"NaN best", crafted([](SaveGameData& d) { d.events[5].best_time = std::nanf(""); })},
      {"inf challenge", crafted([](SaveGameData& d) { d.challenge_best_times[2] = INFINITY; })},
      {"save_name ../x.dat", crafted([](SaveGameData& d) { std::strcpy(d.save_name, "../x.dat"); })},
      {"save_name with folder",
       crafted([](SaveGameData& d) { std::strcpy(d.save_name, "a\\Emily_Rainbow_03142004153005.dat"); })},
      {"save_name .rpl",
       crafted([](SaveGameData& d) { std::strcpy(d.save_name, "Emily_Rainbow_03142004153005.rpl"); })},
      {"replay_name ..",
       crafted([](SaveGameData& d) { std::strcpy(d.replay_name, "../Emily_Rainbow_03142004153005.rpl"); })},
      {"picture outside captures",
       crafted([](SaveGameData& d) { std::strcpy(d.events[3].picture_name, "..\\..\\x"); })},
      {"portrait without captures",
       crafted([](SaveGameData& d) { std::strcpy(d.portrait_name, "Emily_Rainbow_03142004153005"); })},
      {"31-letter name", crafted([](SaveGameData& d) {
         // This name and the 16-letter one are properly terminated, so their length is the reason
         // for refusal, not a missing end.
         std::memset(d.rider_name, 'A', 31);
         d.rider_name[31] = 0;
       })},
      {"16-letter name", crafted([](SaveGameData& d) {
         std::memset(d.horse_name, 'B', 16);
         d.horse_name[16] = 0;
       })},
      {"unterminated name", crafted([](SaveGameData& d) { std::memset(d.horse_name, 'B', 32); })},
      {"slash in name", crafted([](SaveGameData& d) { std::strcpy(d.rider_name, "a/b"); })},
      {"unterminated picture",
       crafted([](SaveGameData& d) { std::memset(d.events[0].picture_name, 'c', 260); })},
      // Finite values no season reaches.
      {"best 3.4e38", crafted([](SaveGameData& d) { d.events[2].best_time = HUGE_TIME; }),
       "event 2: best time 3.40282e+38 s, longer than any run"},
      {"best -3.4e38", crafted([](SaveGameData& d) { d.events[2].best_time = -HUGE_TIME; }),
       "event 2: negative best time -3.40282e+38 s"},
      {"best -0.5", crafted([](SaveGameData& d) { d.events[0].best_time = -0.5f; }),
       "event 0: negative best time -0.5 s"},
      {"best just over a day",
       crafted([](SaveGameData& d) { d.events[9].best_time = std::nextafter(MAX_RUN_TIME, HUGE_TIME); }),
       "longer than any run"},
      {"tries 4294967295", crafted([](SaveGameData& d) { d.events[1].tries = 0xFFFFFFFFu; }),
       "event 1: 4294967295 tries, more than a season counts"},
      {"tries one over", crafted([](SaveGameData& d) { d.events[4].tries = MAX_EVENT_TRIES + 1; }),
       "event 4: 1000001 tries"},
  };
  std::vector<std::uint8_t> good = season_bytes(sample_season());
  // One byte less, and below one byte more, are both refused: the size has to match exactly. The
  // short copy is taken before the extra byte is added.
  cases.push_back({"short", {good.begin(), good.end() - 1}});
  good.push_back(0);
  cases.push_back({"long", good});
  cases.push_back({"empty", {}});

  // Comes after the cases are built, because crafted calls sample_season and that replaces the
  // live season.
  new_game("Live", "Season");
  save_data.events[1].tries = 9;
  save_dirty = 1;
  const std::vector<std::uint8_t> live = season_bytes(save_data);
  for (const Case& c : cases) {
    write_bytes("Bad_Bad_01012004000000.dat", c.bytes);
    std::string why;
    CaptureStdout();
    EXPECT_FALSE(load_game("Bad_Bad_01012004000000.dat", &why)) << c.what;
    const std::string console = GetCapturedStdout();
    EXPECT_FALSE(why.empty()) << c.what;
    // The reason goes to the caller and to the console alike.
    EXPECT_NE(console.find(why), std::string::npos) << c.what;
    if (c.reason) {
      EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_EQ(season_bytes(save_data), live) << c.what;
    EXPECT_EQ(save_dirty, 1) << c.what;
    // Peeking at the picture refuses the same files and returns null, so a damaged save shows no
    // picture name.
    EXPECT_EQ(peek_save_picture("Bad_Bad_01012004000000.dat"), nullptr) << c.what;
  }
  CaptureStdout();
  EXPECT_FALSE(load_game("absent.dat"));
  EXPECT_NE(GetCapturedStdout().find("Unable to open Game File\n"), std::string::npos);
}

TEST_F(SeasonTest, ASeasonCutAtAnyLengthIsRefused) {
  const std::vector<std::uint8_t> whole = season_bytes(sample_season());
  new_game("Live", "Season");
  const std::vector<std::uint8_t> live = season_bytes(save_data);
  test_support::for_each_cut(whole, [&](const auto& cut, std::size_t n) {
    write_bytes("cut.dat", cut);
    CaptureStdout();
    const bool loaded = load_game("cut.dat");
    GetCapturedStdout();
    ASSERT_FALSE(loaded) << n;
  });
  // Checked once after all the cuts, since any of them that had changed the live season would
  // still show here.
  EXPECT_EQ(season_bytes(save_data), live);
  // The whole file loads under the same name, so the refusals came from the missing bytes.
  write_bytes("cut.dat", whole);
  EXPECT_TRUE(load_game("cut.dat"));
}

TEST_F(SeasonTest, ASaveInterruptedAtAnyByteLeavesTheOldSeason) {
  const SaveGameData old = sample_season();
  write_bytes(old.save_name, season_bytes(old));
  // The live season keeps the old save name, so each save below aims at the old file. The changed
  // tries make the new bytes differ, so even a partial overwrite would be noticed.
  save_data = old;
  save_data.events[7].tries = 5;
  save_dirty = 1;

  FailingFileSystem cutting;
  // Engine::file_system is a global pointer to a local object here, so it must point back to fs
  // before the test ends.
  Engine::file_system = &cutting;
  const std::vector<std::uint8_t> old_bytes = season_bytes(old);
  for (std::uint32_t cut = 0; cut < SAVE_DATA_SIZE; ++cut) {
    // The budget is the number of bytes that can be written before failure. Each value from 0 to
    // one less than the record size is tried, and only the full size lets the save succeed.
    cutting.budget = cut;
    CaptureStdout();
    const bool saved = save_game();
    GetCapturedStdout();
    ASSERT_FALSE(saved) << cut;
    // The season stays marked as changed after a failed save, so it still counts as unsaved.
    ASSERT_EQ(save_dirty, 1) << cut;
    ASSERT_EQ(read_bytes(old.save_name), old_bytes) << cut;
  }
  Engine::file_system = &fs;
  // Loading the old file replaces the live season, so the changed one is kept here and put back
  // for the final save.
  const SaveGameData changed = save_data;
  ASSERT_TRUE(load_game(old.save_name));  // the old season still reads
  EXPECT_EQ(save_data.events[7].tries, 0u);
  save_data = changed;
  Engine::file_system = &cutting;
  cutting.budget = SAVE_DATA_SIZE;
  EXPECT_TRUE(save_game());
  Engine::file_system = &fs;
  // Tries is the first number of an event, so its low byte for event 7 is at 112 + 1932 = 2044.
  EXPECT_EQ(read_bytes(old.save_name)[112 + 7 * 276], 5);
}

TEST_F(SeasonTest, PeekShowsTheLatestPhotograph) {
  SaveGameData d = sample_season();
  // Removes the only event picture in the sample, so the peek falls back to the default one.
  d.events[1].picture_name[0] = 0;
  write_bytes("a.dat", season_bytes(d));
  EXPECT_STREQ(peek_save_picture("a.dat"), "captures\\defaultSave");
  std::strcpy(d.events[4].picture_name, "captures\\Emily_Rainbow_03142004153009");
  std::strcpy(d.events[0].picture_name, "captures\\Emily_Rainbow_03142004153008");
  write_bytes("a.dat", season_bytes(d));
  // Event 4 comes before event 0 here. Once its name is cleared below, the search still reaches
  // event 0 before it gives up.
  EXPECT_STREQ(peek_save_picture("a.dat"), "captures\\Emily_Rainbow_03142004153009");
  EXPECT_STREQ(peek_last_replay_name("a.dat"), "Emily_Rainbow_03142004153002.rpl");
  d.events[4].picture_name[0] = 0;
  write_bytes("a.dat", season_bytes(d));
  EXPECT_STREQ(peek_save_picture("a.dat"), "captures\\Emily_Rainbow_03142004153008");  // event 0's
}

TEST_F(SeasonTest, OverwritingASlotDeletesTheOtherFileOnlyAfterTheSave) {
  write_bytes("Other_Season_01012004000000.dat", season_bytes(sample_season()));
  new_game("Emily", "Rainbow");
  // A folder where the new save would go makes the save fail.
  make("Emily_Rainbow_03142004153005.dat/x", "");
  std::string why;
  CaptureStdout();
  EXPECT_FALSE(save_game_over_slot("Other_Season_01012004000000.dat", &why));
  GetCapturedStdout();
  // While the new save has not succeeded, the file in the slot may be the only good season, so it
  // must survive the failure.
  EXPECT_TRUE(exists("Other_Season_01012004000000.dat"));
  std::filesystem::remove_all(root_ / "Emily_Rainbow_03142004153005.dat");
  EXPECT_TRUE(save_game_over_slot("Other_Season_01012004000000.dat", &why)) << why;
  EXPECT_FALSE(exists("Other_Season_01012004000000.dat"));
  EXPECT_TRUE(exists("Emily_Rainbow_03142004153005.dat"));
  // When the slot is the season's own file, deleting it after the save would destroy what was just
  // written.
  EXPECT_TRUE(save_game_over_slot("Emily_Rainbow_03142004153005.dat"));  // its own slot stays
  EXPECT_TRUE(exists("Emily_Rainbow_03142004153005.dat"));
}

TEST_F(SeasonTest, TheLargestValuesASeasonReachesLoad) {
  SaveGameData d = sample_season();
  // Exactly at the limits, which still load; the table of damaged files shows that a value just
  // above them is refused.
  d.events[3] = {MAX_EVENT_TRIES, 12, MAX_RUN_TIME, MODE_COMPETITION, ""};
  write_bytes(d.save_name, season_bytes(d));
  std::string why;
  ASSERT_TRUE(load_game(d.save_name, &why)) << why;
  EXPECT_EQ(season_bytes(save_data), season_bytes(d));

  // The live season stops there too, so what it saves loads again.
  record_event_result(3, 2.0f * MAX_RUN_TIME, 4, false);
  // The count stops at its maximum instead of going one over, and the slower run does not replace
  // the best time.
  EXPECT_EQ(save_data.events[3].tries, MAX_EVENT_TRIES);
  EXPECT_EQ(save_data.events[3].best_time, MAX_RUN_TIME);
  record_event_result(5, -3.0f, 4, false);
  // A negative time ends up as 0. Stored as -3 it would be saved, and the next load would refuse
  // the file for a negative best time.
  EXPECT_EQ(save_data.events[5].best_time, 0.0f);
  ASSERT_TRUE(save_game(&why)) << why;
  EXPECT_TRUE(load_game(d.save_name, &why)) << why;
}

TEST_F(SeasonTest, ChallengeTimesNoRunGivesAreResetToTheCourseDefault) {
  // Unlike an infinite value, which refuses the whole file, a finite challenge time out of range
  // is repaired. The course default is also the upper bound: 100.5 on course 0 goes back to 100,
  // while 11.25 on course 4 is a beaten time and stays.
  struct Case {
    std::uint32_t course;
    float stored;
    float loaded;
  } cases[] = {
      // Out of range: the default.
      {2, -18.0f, 18.0f},
      {3, 0.0f, 18.0f},
      {5, 0.25f, 20.0f},
      {7, std::numeric_limits<float>::max(), 140.0f},
      {0, 100.5f, 100.0f},
      // A beaten time, or the default itself, stays.
      {4, 11.25f, 11.25f},
      {1, 22.0f, 22.0f},
  };
  for (const Case& c : cases) {
    SaveGameData d = sample_season();
    d.challenge_best_times[c.course] = c.stored;
    write_bytes(d.save_name, season_bytes(d));
    CaptureStdout();
    std::string why;
    EXPECT_TRUE(load_game(d.save_name, &why)) << c.stored << ": " << why;
    const std::string console = GetCapturedStdout();
    EXPECT_EQ(save_data.challenge_best_times[c.course], c.loaded) << c.stored;
    // The message has to appear exactly when the value was changed, neither missing nor printed
    // for a good time.
    EXPECT_EQ(console.find("out of range, reset") != std::string::npos, c.loaded != c.stored) << console;
  }
}

// Two seasons in one folder: a file that holds the other season's save name
// (a copy, or a hostile file) is saved back to itself.
TEST_F(SeasonTest, ALoadedSeasonSavesToTheFileItCameFrom) {
  const SaveGameData emily = sample_season();
  write_bytes(emily.save_name, season_bytes(emily));
  SaveGameData kate = sample_season();
  std::strcpy(kate.rider_name, "Kate");
  kate.current_event = 7;  // save_name still Emily's
  const std::string kate_file = "Kate_Star_01022004101010.dat";
  // The second name has no stamp. It is still accepted, as it is a plain .dat name in the save
  // folder.
  for (const std::string& file : {kate_file, std::string("copy of a season.dat")}) {
    SCOPED_TRACE(file);
    write_bytes(file, season_bytes(kate));
    ASSERT_TRUE(load_game(file.c_str()));
    // Loading puts the file's own name in place of the stored one. With the stored name kept, the
    // save below would overwrite Emily's file.
    EXPECT_EQ(save_data.save_name, file);
    save_data.events[8].tries = 3;
    std::string why;
    ASSERT_TRUE(save_game(&why)) << why;
    EXPECT_EQ(read_bytes(emily.save_name), season_bytes(emily));
    // Loading again shows that the change really went into this file, not just that Emily's was
    // spared.
    ASSERT_TRUE(load_game(file.c_str()));
    EXPECT_STREQ(save_data.rider_name, "Kate");
    EXPECT_EQ(save_data.events[8].tries, 3u);
  }
  // Names the season could not be saved back under.
  for (const char* name : {"sub/Kate_Star_01022004101010.dat", "Kate_Star_01022004101010.bak"}) {
    // The contents are the same as those loaded above, so only the name can be the reason: one
    // lies in a subfolder, the other does not end in .dat.
    write_bytes(name, season_bytes(kate));
    std::string why;
    CaptureStdout();
    EXPECT_FALSE(load_game(name, &why)) << name;
    GetCapturedStdout();
    EXPECT_NE(why.find("not a file name of the save folder"), std::string::npos) << why;
  }
}

}  // namespace
