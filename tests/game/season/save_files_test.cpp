/*
 * Tests the file side of the seasons: names stamped with the local time, the list of saves, and
 * the removal of stale temporary files and of replays and pictures that no save mentions. The name
 * tables work on strings alone, while the other tests use real files in the fixture's temporary
 * folder. The clean-up tests create candidates first and then, where needed, a save that names
 * some of them, since what may be deleted depends on which saves can be read.
 */
#include "game/season/save_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/game/season/season_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(SeasonTest, StampedNamesTakeTheLocalClock) {
  char out[STAMPED_NAME_SIZE];
  build_stamped_name("Emily", "Rainbow", out, ".dat");
  EXPECT_STREQ(out, "Emily_Rainbow_03142004153005.dat");
  // The stamp is month, day, year, hour, minute and second with leading zeros, so 1 February 2004,
  // 09:05:07 becomes 02012004090507.
  plt::set_local_time_source([] { return plt::LocalTime{2004, 2, 1, 9, 5, 7}; });
  build_stamped_name("Emily", "Rainbow", out, "");
  EXPECT_STREQ(out, "Emily_Rainbow_02012004090507");
  build_stamped_name("../Em_ily\\", "Rain/bow", out, ".rpl");  // only letters and spaces survive
  EXPECT_STREQ(out, "Emily_Rainbow_02012004090507.rpl");
  // What the builder makes out of unsuitable names must pass the shape check.
  EXPECT_TRUE(is_stamped_name(out, ".rpl"));
}

TEST(StampedNames, ParseTable) {
  // A name that does not parse comes back whole in rider, cut to fit the buffer, with horse and
  // date empty. An empty rider part still parses, but one too long for its buffer makes the whole
  // name count as unstamped.
  struct Case {
    std::string name;
    bool stamped;
    const char* rider;
    const char* horse;
    const char* date;
  } cases[] = {
      {"Emily_Rainbow_03142004153005.dat", true, "Emily", "Rainbow", "03/14/2004"},
      {"Big Al_Old Joe_12312099235959.dat", true, "Big Al", "Old Joe", "12/31/2099"},
      {"_Rainbow_03142004153005.dat", true, "", "Rainbow", "03/14/2004"},
      {"a.dat", false, "a.dat", "", ""},
      {"a_b.dat", false, "a_b.dat", "", ""},
      {"a_b_12.dat", false, "a_b_12.dat", "", ""},
      {"a_b_1234567x.dat", false, "a_b_1234567x.dat", "", ""},
      {std::string(40, 'r') + "_b_03142004153005.dat", false, "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr", "", ""},
      {std::string(255, 'x'), false, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "", ""},
  };
  for (const Case& c : cases) {
    char rider[STAMP_PART_SIZE], horse[STAMP_PART_SIZE], date[STAMP_DATE_SIZE];
    EXPECT_EQ(parse_stamped_name(c.name.c_str(), rider, horse, date), c.stamped) << c.name;
    EXPECT_STREQ(rider, c.rider) << c.name;
    EXPECT_STREQ(horse, c.horse) << c.name;
    EXPECT_STREQ(date, c.date) << c.name;
  }
}

TEST(StampedNames, ShapeTable) {
  // The suffix must follow the 14 digits of the stamp and end the name. A folder in front, a stamp
  // of 13 digits, text after the suffix or a 16-letter rider each make the name fail.
  struct Case {
    const char* name;
    const char* suffix;
    bool stamped;
  } cases[] = {
      {"Emily_Rainbow_03142004153005.dat", ".dat", true},
      {"Emily_Rainbow_03142004153005.dat", ".rpl", false},
      {"Emily_Rainbow_03142004153005", "", true},
      {"Emily_Rainbow_03142004153005_0.bmp", "_0.bmp", true},
      {"../Emily_Rainbow_03142004153005.dat", ".dat", false},
      {"Emily_Rainbow_0314200415300.dat", ".dat", false},
      {"Emily_Rainbow_03142004153005.dat.tmp", ".dat", false},
      {"EmilyEmilyEmilyE_Rainbow_03142004153005.dat", ".dat", false},  // 16 letters
      {"defaultSave", "", false},
      {"defaultSave_0.bmp", "_0.bmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_stamped_name(c.name, c.suffix), c.stamped) << c.name;
}

TEST_F(SeasonTest, TheListHoldsTheFirstSixSavesInNameOrder) {
  // Seven saves for a list of six, made out of order, plus a file that is no save. The capital B
  // and C would sort before a in plain byte order, so their places show that letter case is
  // ignored.
  for (const char* n : {"g_g_01012004000000.dat", "B_b_01012004000000.dat", "a_a_01012004000000.dat",
                        "f_f_01012004000000.dat", "d_d_01012004000000.dat", "C_c_01012004000000.dat",
                        "e_e_01012004000000.dat", "x.rpl"})
    make(n, "1");
  // Leaves an old value in the last entry, which the new listing has to overwrite.
  save_list[5].file_name[0] = 'z';
  EXPECT_EQ(find_save_files(), 6u);
  const char* expected[] = {"a_a_01012004000000.dat", "B_b_01012004000000.dat", "C_c_01012004000000.dat",
                            "d_d_01012004000000.dat", "e_e_01012004000000.dat", "f_f_01012004000000.dat"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(save_list[i].file_name, expected[i]);
    EXPECT_GT(save_list[i].write_time_high, 0u);
  }
  for (const char* n : expected) std::filesystem::remove(root_ / n);
  std::filesystem::remove(root_ / "g_g_01012004000000.dat");
  EXPECT_EQ(find_save_files(), 0u);
  // An empty result also clears the first entry, so no name from the earlier listing stays there.
  EXPECT_EQ(save_list[0].file_name[0], '\0');
}

TEST_F(SeasonTest, StaleTemporaryFilesOfSavesGoWhenTheFolderIsListedOrWritten) {
  const char* stale[] = {"Emily_Rainbow_03142004153001.dat.tmp", "Kate_Star_01022004101010.rpl.tmp"};
  // These stay because they lack a stamp or, in the second case, because the part before .tmp is
  // neither .dat nor .rpl.
  const char* kept[] = {"notes.tmp", "Emily_Rainbow_03142004153001.bmp.tmp", "settings.ini.tmp"};
  // Listing and saving both sweep the folder. The files are made again in each pass because the
  // pass before removed the stale ones.
  for (bool by_save : {false, true}) {
    SCOPED_TRACE(by_save ? "save" : "list");
    for (const char* n : stale) make(n, "half a season");
    for (const char* n : kept) make(n, "");
    if (by_save) {
      new_game("Emily", "Rainbow");
      ASSERT_TRUE(save_game());
    } else {
      EXPECT_EQ(find_save_files(), 0u);
    }
    for (const char* n : stale) EXPECT_FALSE(exists(n)) << n;
    for (const char* n : kept) EXPECT_TRUE(exists(n)) << n;
  }
  // The save pass left one real season behind, and the temporary files that were kept do not count
  // as saves.
  EXPECT_EQ(find_save_files(), 1u);
  EXPECT_STREQ(save_list[0].file_name, "Emily_Rainbow_03142004153005.dat");
}

// A folder of replays and pictures, some of which the season from save_season names. SetUp writes
// no save, so a test can also run the clean-up without one.
class CleanUpTest : public SeasonTest {
 protected:
  static constexpr const char* R = "Emily_Rainbow_03142004153002.rpl";
  static constexpr const char* P1 = "Emily_Rainbow_03142004153001";
  static constexpr const char* P2 = "Emily_Rainbow_03142004153003";
  static constexpr const char* PORTRAIT = "Emily_Rainbow_03142004153000";

  void SetUp() override {
    SeasonTest::SetUp();
    for (const char* n : {R, "Emily_Rainbow_01012004000000.rpl", "notes.rpl"}) make(n, "r");
    for (const char* n : {P1, P2, PORTRAIT, "Emily_Rainbow_01012004000001", "Emily_Rainbow_01012004000002"})
      make(std::string("textures/captures/") + n + "_0.bmp", "p");
    make("textures/captures/defaultSave_0.bmp", "p");
    make("textures/captures/EMILY_Rainbow_03142004153003_0.bmp", "p");  // P2 in other letter case
  }

  void save_season() {
    SaveGameData d = sample_season();
    std::strcpy(d.replay_name, R);
    // The record holds captures\name, while the file on disk is textures/captures/name_0.bmp; the
    // clean-up has to match the two forms.
    std::snprintf(d.events[1].picture_name, SEASON_PATH_SIZE, "captures\\%s", P1);
    std::snprintf(d.events[6].picture_name, SEASON_PATH_SIZE, "captures\\%s", P2);
    std::snprintf(d.portrait_name, SEASON_PATH_SIZE, "captures\\%s", PORTRAIT);
    // Writes the encoded record directly, so save_game and its own sweep take no part in these
    // tests.
    write_bytes(d.save_name, season_bytes(d));
  }

  bool picture(const char* n) { return exists(std::string("textures/captures/") + n + "_0.bmp"); }
};

TEST_F(CleanUpTest, OrphansOfStampedNameGoAndNamedFilesStay) {
  save_season();
  clean_orphan_files();
  EXPECT_TRUE(exists(R));
  EXPECT_FALSE(exists("Emily_Rainbow_01012004000000.rpl"));
  EXPECT_TRUE(exists("notes.rpl"));  // not a stamped name: never a candidate
  // References count from events 1 and 6 as well as from the portrait, so the clean-up has to look
  // beyond the first events.
  EXPECT_TRUE(picture(P1));
  EXPECT_TRUE(picture(P2));
  EXPECT_TRUE(picture(PORTRAIT));
  EXPECT_FALSE(picture("Emily_Rainbow_01012004000001"));
  EXPECT_FALSE(picture("Emily_Rainbow_01012004000002"));
  EXPECT_FALSE(picture("EMILY_Rainbow_03142004153003"));  // differs only in case
  EXPECT_TRUE(picture("defaultSave"));
}

TEST_F(CleanUpTest, NothingGoesWithoutSavesOrWithAnUnreadableOne) {
  // Without a save nothing is referenced and every stamped file would look like an orphan, so
  // nothing may be deleted.
  clean_orphan_files();  // no save
  EXPECT_TRUE(exists("Emily_Rainbow_01012004000000.rpl"));
  EXPECT_TRUE(picture("Emily_Rainbow_01012004000001"));
  save_season();
  // One file has the wrong length, the other the right length but only zero bytes. A save that
  // cannot be read might name any of the files, so the clean-up deletes nothing, even though a
  // good save is present, and prints the bad file's name.
  for (const std::string& bad : {std::string("short"), std::string(SAVE_DATA_SIZE, '\0')}) {
    make("Zed_Zed_01012004000000.dat", bad);
    CaptureStdout();
    clean_orphan_files();
    EXPECT_NE(GetCapturedStdout().find("Zed_Zed_01012004000000.dat"), std::string::npos);
    EXPECT_TRUE(exists("Emily_Rainbow_01012004000000.rpl"));
    EXPECT_TRUE(picture("Emily_Rainbow_01012004000001"));
  }
}

}  // namespace
