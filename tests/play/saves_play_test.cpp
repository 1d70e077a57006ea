// Save files a player did not make, played through the menus of the real
// game: a damaged season on the load list is refused with a notice in its
// own row, clear of the list's title and the other rows, at the smallest and
// a larger display mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/play/driver/player.h"
#include "tests/play/driver/screens.h"
#include "tests/play/play_fixture.h"

namespace fs = std::filesystem;
using namespace play;
using namespace play::screens;

namespace {

constexpr std::size_t SEASON_FILE_SIZE = 3760;
constexpr const char* DAMAGED_SEASON = "Kate_Star_01022004101010.dat";

// The list's title across the top of the panel.
const Box LOAD_TITLE{0.5, 0.1, 0.2, 0.035};
// The first slot's second line beyond where its date ends: the refusal
// notice's last words, and the row's edge it stays inside.
const Box FIRST_SLOT_NOTICE_END{0.655, 0.232, 0.06, 0.016};
const Box FIRST_SLOT_EDGE{0.755, 0.232, 0.008, 0.03};

// Pixels of the box whose colour passes the test.
template <typename Test>
int pixels_where(const Image& image, const Box& box, Test test) {
  const int x0 = static_cast<int>((box.fx - box.half_w) * image.width);
  const int x1 = static_cast<int>((box.fx + box.half_w) * image.width);
  const int y0 = static_cast<int>((box.fy - box.half_h) * image.height);
  const int y1 = static_cast<int>((box.fy + box.half_h) * image.height);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += test(image.at(x, y)) ? 1 : 0;
  return n;
}
// The selected slot's yellow text; the notices' white.
int yellow_pixels(const Image& image, const Box& box) {
  return pixels_where(image, box, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b < 130; });
}
int white_pixels(const Image& image, const Box& box) {
  return pixels_where(image, box, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
}

// A season of Kate and Star that names a replay, all else zero: loadable.
std::string season_naming_a_replay(const std::string& replay) {
  constexpr std::size_t RIDER_AT = 4, HORSE_AT = 36, REPLAY_AT = 2872;
  std::string bytes(SEASON_FILE_SIZE, '\0');
  bytes.replace(0, 4, "\x0D\xD0\xAD\x5B", 4);
  bytes.replace(RIDER_AT, 4, "Kate");
  bytes.replace(HORSE_AT, 4, "Star");
  bytes.replace(REPLAY_AT, replay.size(), replay);
  return bytes;
}

// Where the replay refusal is written: below the menus' panels.
const Box REPLAY_NOTICE{0.5, 0.958, 0.3, 0.02};

class SavesPlay : public PlayFixture<> {
 protected:
  // A season file of the right size whose bytes are no season, on the list
  // of a fresh game; its load is chosen and refused.
  void load_a_damaged_season(int width, int height, const std::string& mode) {
    prepare(width, height, mode);
    ASSERT_FALSE(HasFatalFailure());
    std::ofstream(folder_ / DAMAGED_SEASON, std::ios::binary) << std::string(SEASON_FILE_SIZE, 'A');
    start_to_main_menu();
    ASSERT_FALSE(HasFatalFailure());
    Player& p = *player_;
    ASSERT_TRUE(p.choose(MAIN, MAIN_LOAD, SLOT_LIST, Seconds(60)));
    ASSERT_TRUE(p.select(SLOTS, 0));
    const Image before = p.frame();
    EXPECT_LT(yellow_pixels(before, FIRST_SLOT_NOTICE_END), 10) << "the notice shows before a load was tried";

    // The list stays; the refused slot's second line says so.
    const int area = static_cast<int>(4 * FIRST_SLOT_NOTICE_END.half_w * FIRST_SLOT_NOTICE_END.half_h *
                                      before.width * before.height);
    ASSERT_TRUE(p.press_until(
        "Return", [&](const Image& i) { return yellow_pixels(i, FIRST_SLOT_NOTICE_END) > area / 20; },
        Seconds(20)))
        << "no notice in the refused slot's row";
    const Image after = p.last();
    p.keep("refused");
    EXPECT_TRUE(looks_like(after, SLOT_LIST));
    EXPECT_LT(yellow_pixels(after, FIRST_SLOT_EDGE), 3) << "the notice runs past the row";
    EXPECT_LT(box_change(before, after, LOAD_TITLE), 0.01) << "the notice is drawn over the title";
    EXPECT_LT(box_change(before, after, slot_row(1)), 0.01) << "the notice is drawn over the next slot";
    EXPECT_NE(p.game().log_text().find(std::string("Season not loaded: ") + DAMAGED_SEASON),
              std::string::npos);
  }
};

TEST_F(SavesPlay, ADamagedSeasonIsRefusedWithANoticeClearOfTheListAt640x480) {
  load_a_damaged_season(640, 480, "640X480");
}

TEST_F(SavesPlay, ADamagedSeasonIsRefusedWithANoticeClearOfTheListAt1024x768) {
  load_a_damaged_season(1024, 768, "1024X768");
}

// The season loads; its replay is damaged, and Replay on the hub says so
// below the panel, the hub staying.
TEST_F(SavesPlay, ADamagedReplayIsRefusedWithANoticeBelowTheHubAt640x480) {
  prepare(640, 480, "640X480");
  ASSERT_FALSE(HasFatalFailure());
  const std::string replay = "Kate_Star_01022004101011.rpl";
  std::ofstream(folder_ / "Kate_Star_01022004101010.dat", std::ios::binary) << season_naming_a_replay(replay);
  std::ofstream(folder_ / replay, std::ios::binary) << "not a replay";

  start_to_main_menu();
  ASSERT_FALSE(HasFatalFailure());
  Player& p = *player_;
  ASSERT_TRUE(p.choose(MAIN, MAIN_LOAD, SLOT_LIST, Seconds(60)));
  ASSERT_TRUE(p.select(SLOTS, 0));
  ASSERT_TRUE(p.press_until(
      "Return", [](const Image& i) { return looks_like(i, CHOOSE_NEXT_EVENT); }, Seconds(30)));
  ASSERT_TRUE(p.choose(EVENT, EVENT_BACK, HUB, Seconds(30)));
  ASSERT_TRUE(p.select(HUB_MENU, HUB_REPLAY));
  EXPECT_LT(white_pixels(p.frame(), REPLAY_NOTICE), 10);
  ASSERT_TRUE(p.press_until(
      "Return", [](const Image& i) { return white_pixels(i, REPLAY_NOTICE) > 200; }, Seconds(20)))
      << "no notice below the hub";
  p.keep("refused");
  EXPECT_TRUE(looks_like(p.last(), HUB));
  EXPECT_NE(p.game().log_text().find("Replay not loaded: " + replay + ": "), std::string::npos);
}

}  // namespace
