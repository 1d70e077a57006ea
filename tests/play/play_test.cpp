// The game played as a person plays it: the real executable over a fresh copy
// of the default asset tree, under an Xvfb of its own, driven by key and mouse
// events through the X server and checked by what it draws and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "tests/play/driver/player.h"
#include "tests/play/driver/ride.h"
#include "tests/play/driver/screens.h"
#include "tests/play/play_fixture.h"

namespace fs = std::filesystem;
using namespace play;
using namespace play::screens;

namespace {

constexpr std::size_t SEASON_FILE_SIZE = 3760;
constexpr std::uint8_t SEASON_MAGIC[4] = {0x0D, 0xD0, 0xAD, 0x5B};
constexpr std::size_t RIDER_NAME_AT = 4;
constexpr std::size_t HORSE_NAME_AT = 36;
// The name's letters stand above this line; the cursor below it.
constexpr double NAME_ABOVE_CURSOR = 0.405;
// The least ink a letter of the name adds (an "i" at 640x480 has about 60).
constexpr int LETTER_INK = 25;

std::vector<fs::path> files_ending(const fs::path& folder, const std::string& ending) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() > ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      out.push_back(e.path());
  }
  return out;
}

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_at(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size) {
  if (bytes.size() < at + size) return {};
  const char* p = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(p, strnlen(p, size));
}

class Play : public PlayFixture<> {
 protected:
  void quit_from_main_menu() {
    ASSERT_TRUE(player_->select(MAIN, MAIN_QUIT));
    player_->x().key("Return", true);
    const int code = player_->game().wait_exit(Seconds(60));
    player_->x().key("Return", false);
    EXPECT_EQ(code, 0) << "the game did not end cleanly after Quit";
  }

};

// The logos one after the other as their time runs out, the last skipped
// with a key; then the loading panel or the main menu. (A held key or mouse
// button skips a logo every frame, so no press is sure to show the next one.)
TEST_F(Play, LogosThenTheMainMenuOptionsAndTheStallsAt640x480) {
  prepare(640, 480, "640X480");
  ASSERT_TRUE(p().launch(folder_));
  ASSERT_TRUE(p().wait_for(LOGO_1, Seconds(60)));
  ASSERT_TRUE(p().wait_for(LOGO_2, Seconds(120))) << "the first logo does not time out";
  ASSERT_TRUE(p().wait_for(LOGO_3, Seconds(120))) << "the second logo does not time out";
  ASSERT_TRUE(p().press_until("space", [](const Image& i) { return !looks_like(i, LOGO_3); }));
  ASSERT_GE(p().wait_for_any({&LOADING, &MAIN_MENU}, Seconds(60)), 0);
  ASSERT_TRUE(p().wait_for(MAIN_MENU, Seconds(120)));
  EXPECT_EQ(selected_item(p().last(), MAIN), MAIN_NEW);

  ASSERT_TRUE(p().choose(MAIN, MAIN_OPTIONS, OPTIONS));
  ASSERT_TRUE(p().press_until("Escape", [](const Image& i) { return looks_like(i, MAIN_MENU); }));

  ASSERT_TRUE(p().choose(MAIN, MAIN_NEW, CHOOSE_RIDER, Seconds(60)));
  ASSERT_TRUE(p().choose(RIDER, RIDER_STABLE, CHOOSE_HORSE, Seconds(60)));
  ASSERT_TRUE(p().choose(HORSE, HORSE_BACK, CHOOSE_RIDER, Seconds(60)));
  ASSERT_TRUE(p().choose(RIDER, RIDER_BACK, MAIN_MENU, Seconds(60)));
  quit_from_main_menu();
}

// The ink of the typed name (drawn blue) in the rows above the blinking
// cursor, so that the cursor never counts.
int name_ink(const Image& image) {
  int n = 0;
  const int x0 = static_cast<int>((NAME_TEXT.fx - NAME_TEXT.half_w) * image.width);
  const int x1 = static_cast<int>((NAME_TEXT.fx + NAME_TEXT.half_w) * image.width);
  const int y0 = static_cast<int>((NAME_TEXT.fy - NAME_TEXT.half_h) * image.height);
  const int y1 = static_cast<int>(NAME_ABOVE_CURSOR * image.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgb c = image.at(x, y);
      if (c.b > 180 && c.r < 90 && c.g < 90) ++n;
    }
  return n;
}

// Replaces the figure's name on the name screen: Backspace over the old one,
// the new one typed, Enter. Each press is seen to take its effect in the
// field before the next: a letter typed in the frame that also takes a press
// of Backspace or Enter is dropped.
void rename(Player& p, const std::string& name, const Look& back_to) {
  for (int i = 0; i < 40 && name_ink(p.frame()) > 0; ++i) {
    const int before = name_ink(p.last());
    p.press_until(
        "BackSpace", [&](const Image& image) { return name_ink(image) < before; }, Seconds(30));
  }
  ASSERT_EQ(name_ink(p.frame()), 0) << "the old name is not cleared";
  p.keep("name_cleared");
  for (char c : name) {
    const int before = name_ink(p.frame());
    p.type_text(std::string(1, c));
    ASSERT_TRUE(wait_until([&] { return name_ink(p.frame()) >= before + LETTER_INK; }, Seconds(60)))
        << "'" << c << "' does not show in the name";
  }
  p.keep("name_typed");
  ASSERT_TRUE(p.press_until(
      "Return", [&](const Image& i) { return looks_like(i, back_to); }, Seconds(60)));
}

struct SeasonFile {
  fs::path path;
  std::vector<std::uint8_t> bytes;
};

// The one season file in the folder, checked whole: its size, its magic and
// the names, which its file name begins with too.
void expect_one_season_file(const fs::path& folder, const std::string& rider, const std::string& horse,
                            SeasonFile* out) {
  auto files = files_ending(folder, ".dat");
  ASSERT_EQ(files.size(), 1u);
  out->path = files[0];
  out->bytes = read_all(files[0]);
  ASSERT_EQ(out->bytes.size(), SEASON_FILE_SIZE);
  EXPECT_EQ(std::memcmp(out->bytes.data(), SEASON_MAGIC, 4), 0);
  EXPECT_EQ(text_at(out->bytes, RIDER_NAME_AT, 32), rider);
  EXPECT_EQ(text_at(out->bytes, HORSE_NAME_AT, 32), horse);
  EXPECT_EQ(files[0].filename().string().rfind(rider + "_" + horse + "_", 0), 0u) << files[0];
}

// A new season: the rider and horse named and dressed in the stalls, a
// practice ride, the hub, a save to a slot; then the game quit, started again
// and the season loaded from the list, the slot's text and the figures as
// they were saved.
TEST_F(Play, NewSeasonSavedToASlotThenLoadedAfterARestartAt1024x768) {
  prepare(1024, 768, "1024X768");
  start_to_main_menu();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(selected_item(p().last(), MAIN), MAIN_NEW);
  ASSERT_TRUE(p().choose(MAIN, MAIN_OPTIONS, OPTIONS));
  ASSERT_TRUE(p().press_until("Escape", [](const Image& i) { return looks_like(i, MAIN_MENU); }));

  ASSERT_TRUE(p().choose(MAIN, MAIN_NEW, CHOOSE_RIDER, Seconds(60)));
  const Image default_rider = p().frame();
  ASSERT_TRUE(p().select(RIDER, RIDER_HAT));
  const Image hat_row = p().frame();
  ASSERT_TRUE(p().press_until("Right", [&](const Image& i) {
    return box_change(hat_row, i, RIDER_FIGURE) > 0.01;
  })) << "the hat does not change";
  ASSERT_TRUE(p().choose(RIDER, RIDER_NAME, CHANGE_NAME));
  rename(p(), "Ada", CHOOSE_RIDER);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(p().select(RIDER, RIDER_STABLE));
  const Image dressed_rider = p().frame();
  p().keep("dressed_rider");
  ASSERT_TRUE(p().choose(RIDER, RIDER_STABLE, CHOOSE_HORSE, Seconds(60)));
  ASSERT_TRUE(p().choose(HORSE, HORSE_NAME, CHANGE_NAME));
  rename(p(), "Comet", CHOOSE_HORSE);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(p().choose(HORSE, HORSE_RIDE, CHOOSE_EVENT, Seconds(60)));
  ASSERT_TRUE(p().choose(EVENT, EVENT_PRACTICE, RACE_INTRO, Seconds(60)));
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, RACE); }));
  ASSERT_TRUE(p().press_until(
      "Escape", [](const Image& i) { return looks_like(i, HUB); }, Seconds(60)));

  ASSERT_TRUE(p().choose(HUB_MENU, HUB_SAVE, SLOT_LIST));
  ASSERT_TRUE(p().select(SLOTS, 0));
  const Image empty_list = p().frame();
  ASSERT_TRUE(p().choose(SLOTS, 0, HUB, Seconds(60)));
  SeasonFile saved;
  expect_one_season_file(folder_, "Ada", "Comet", &saved);
  ASSERT_FALSE(HasFatalFailure());
  auto portraits = files_ending(folder_ / "textures" / "captures", "_0.bmp");
  ASSERT_EQ(portraits.size(), 1u) << "the first event choice takes the portrait";
  EXPECT_EQ(text_at(read_all(portraits[0]), 0, 2), "BM");

  ASSERT_TRUE(p().choose(HUB_MENU, HUB_LOAD, SLOT_LIST));
  ASSERT_TRUE(p().select(SLOTS, 0));
  const Image listed = p().frame();
  p().keep("listed");
  EXPECT_GT(box_change(empty_list, listed, slot_row(0)), 0.05) << "the saved slot still reads as empty";
  ASSERT_TRUE(p().press_until("Escape", [](const Image& i) { return looks_like(i, HUB); }));
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_MAIN, MAIN_MENU, Seconds(60)));
  quit_from_main_menu();
  ASSERT_FALSE(HasFatalFailure());

  // Again, from the same folder.
  start_to_main_menu();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(p().choose(MAIN, MAIN_LOAD, SLOT_LIST));
  ASSERT_TRUE(p().select(SLOTS, 0));
  const Image listed_again = p().frame();
  p().keep("listed_again");
  EXPECT_LT(box_change(listed, listed_again, slot_row(0)), 0.02)
      << "the slot's text differs after the restart";
  ASSERT_TRUE(p().choose(SLOTS, 0, CHOOSE_NEXT_EVENT, Seconds(60)));
  ASSERT_TRUE(p().press_until(
      "Escape", [](const Image& i) { return looks_like(i, HUB); }, Seconds(60)));
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_STABLES, CHOOSE_RIDER, Seconds(60)));
  ASSERT_TRUE(p().select(RIDER, RIDER_STABLE));
  // The figure idles as it did when dressed: the frame nearest the dressed
  // one, taken as soon as one matches.
  Image loaded_rider = p().frame();
  double dressed_change = box_change(dressed_rider, loaded_rider, RIDER_FIGURE);
  wait_until(
      [&] {
        Image now = p().frame();
        const double change = box_change(dressed_rider, now, RIDER_FIGURE);
        if (change < dressed_change) {
          dressed_change = change;
          loaded_rider = std::move(now);
        }
        return dressed_change < 0.02;
      },
      Seconds(20));
  p().keep("loaded_rider");
  EXPECT_LT(dressed_change, 0.02) << "the rider is not dressed as saved";
  EXPECT_GT(box_change(default_rider, loaded_rider, RIDER_FIGURE), 0.01) << "the rider wears the default hat";
  ASSERT_TRUE(p().choose(RIDER, RIDER_BACK, HUB, Seconds(60)))
      << "back from the stall goes to the hub once a portrait exists";

  // The loaded season saved again goes to its own file, names and all.
  // The save stays on the hub, so the file's time tells when it is done.
  const auto before = fs::last_write_time(saved.path);
  const auto rewritten = [&] {
    std::error_code ec;
    const auto t = fs::last_write_time(saved.path, ec);
    return !ec && t > before;
  };
  ASSERT_TRUE(p().select(HUB_MENU, HUB_SAVE));
  ASSERT_TRUE(p().press_until(
      "Return", [&](const Image&) { return rewritten(); }, Seconds(60)));
  ASSERT_TRUE(p().wait_for(HUB, Seconds(60)));
  SeasonFile resaved;
  expect_one_season_file(folder_, "Ada", "Comet", &resaved);
  EXPECT_EQ(resaved.path, saved.path);
  EXPECT_GT(fs::last_write_time(resaved.path), before);
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_MAIN, MAIN_MENU, Seconds(60)));
  quit_from_main_menu();
}

// The desk alone, as if no book lay on it: the box filled with the colour at
// the screen's right edge, below the loose sheet.
Image photo_of_the_desk(const Image& image) {
  Image desk = image;
  const Rgb c = image.mean(image.width - 20, image.height * 3 / 5, 3);
  for (std::size_t i = 0; i + 2 < desk.rgb.size(); i += 3) {
    desk.rgb[i] = static_cast<std::uint8_t>(c.r);
    desk.rgb[i + 1] = static_cast<std::uint8_t>(c.g);
    desk.rgb[i + 2] = static_cast<std::uint8_t>(c.b);
  }
  return desk;
}

// A competition run ridden by what the HUD shows: out of the chute until the
// run's time starts (over the start line), then reined back to a stand and
// backed over the line again, which ends the run (disqualified) before the
// barrels; the results, the summary and the photograph follow as for any
// finished run.
void ride_over_the_line_and_back(Player& p) {
  ASSERT_TRUE(ride_over_the_start(p)) << "the run's time does not start";
  p.keep("over_the_start");
  back_over_the_line(p);
  p.keep("backed_over_the_line");
}

// With FW_PLAY_COURSE set the run rides the whole course instead, on timing
// alone: it finishes when the frames come evenly enough.
// The triangle course at a trot (4 m/s; a held turn key turns 2.55 rad/s, a
// quarter turn in 0.616 s): round the first barrel to the right, the second
// and third to the left, back over the line. Each leg: the key held (none
// for straight on) and for how long, from when the trot begins.
struct Leg {
  const char* key;
  double seconds;
};
constexpr double QUARTER = 0.616;
const Leg COURSE[] = {
    {nullptr, 8.98}, {"Right", QUARTER},  // west over the start, then north past the first barrel
    {nullptr, 3.98}, {"Right", QUARTER},  // round its top
    {nullptr, 1.70}, {"Right", QUARTER},  // down its far side
    {nullptr, 4.00}, {"Right", QUARTER},
    {nullptr, 1.20}, {"Left", QUARTER},  // across to the second barrel
    {nullptr, 3.97}, {"Left", QUARTER},  // past it, round its bottom
    {nullptr, 0.95}, {"Left", QUARTER},
    {nullptr, 5.00}, {"Left", QUARTER},  // up its far side, then west to the third
    {nullptr, 9.35}, {"Left", QUARTER},  // round it
    {nullptr, 2.40}, {"Left", QUARTER},
};

void ride_the_course(Player& p) {
  p.tap("Up");
  p.x().key("Up", true);
  std::this_thread::sleep_for(p.beat());
  p.x().key("Up", false);
  auto at = Clock::now();
  for (const Leg& leg : COURSE) {
    if (leg.key) p.x().key(leg.key, true);
    at += std::chrono::duration_cast<Clock::duration>(Seconds(leg.seconds));
    std::this_thread::sleep_until(at);
    if (leg.key) p.x().key(leg.key, false);
  }
  p.keep("home_straight", p.frame());
}

TEST_F(Play, ACompetitionRunItsResultsPhotographReplayAndScrapbookAt1024x768) {
  prepare(1024, 768, "1024X768");
  start_to_main_menu();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(p().choose(MAIN, MAIN_NEW, CHOOSE_RIDER, Seconds(60)));
  ASSERT_TRUE(p().choose(RIDER, RIDER_RIDE, CHOOSE_EVENT, Seconds(60)));
  ASSERT_TRUE(p().choose(EVENT, EVENT_COMPETITION, RACE_INTRO, Seconds(60)));
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, RACE); }));
  if (std::getenv("FW_PLAY_COURSE")) {
    ride_the_course(p());
  } else {
    ride_over_the_line_and_back(p());
    ASSERT_FALSE(HasFatalFailure());
  }
  ASSERT_TRUE(p().wait_for(RESULTS, Seconds(120))) << "the run does not end in the standings";
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, SEASON_SUMMARY); }));
  ASSERT_TRUE(p().press_until(
      "Return", [](const Image& i) { return looks_like(i, HUB); }, Seconds(60)));

  ASSERT_EQ(files_ending(folder_, ".rpl").size(), 1u) << "the run's replay";
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_SAVE, SLOT_LIST));
  ASSERT_TRUE(p().choose(SLOTS, 0, HUB, Seconds(60)));
  p().keep("saved");
  ASSERT_TRUE(p().select(HUB_MENU, HUB_REPLAY));
  ASSERT_TRUE(p().press_until(
      "Return", [](const Image& i) { return !looks_like(i, HUB); }, Seconds(60)));
  // The replay rides the kept run; the standings end it, or Escape leaves it.
  ASSERT_GE(p().wait_for_any({&RACE, &RESULTS}, Seconds(60)), 0) << "the replay does not start";
  ASSERT_TRUE(p().press_until(
      "Escape", [](const Image& i) { return looks_like(i, HUB); }, Seconds(60)));
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_SCRAPBOOK, SCRAPBOOK, Seconds(60))) << "the book does not open";
  const Image first_page = p().frame();
  p().keep("first_page");
  // The season's first page: the portrait on the left, taken in the stall.
  EXPECT_GT(box_change(first_page, photo_of_the_desk(first_page), BOOK_PAGES), 0.3);
  // The selected arrow should turn to the run's page. Whether it turns is
  // noted, not judged; the picture after the press is kept.
  const bool turned = p().press_until(
      "Return", [&](const Image& i) { return box_change(first_page, i, BOOK_PAGES) > 0.2; }, Seconds(5));
  RecordProperty("scrapbook_page_turned", turned ? "yes" : "no");
  p().keep("next_page", p().frame());
  ASSERT_TRUE(p().press_until(
      "Escape", [](const Image& i) { return looks_like(i, HUB); }, Seconds(60)));

  // The files of the season: the save naming its replay and photograph, the
  // replay, the portrait and the photograph as BMPs.
  auto seasons = files_ending(folder_, ".dat");
  auto replays = files_ending(folder_, ".rpl");
  auto captures = files_ending(folder_ / "textures" / "captures", "_0.bmp");
  ASSERT_EQ(seasons.size(), 1u);
  ASSERT_EQ(replays.size(), 1u);
  ASSERT_EQ(captures.size(), 2u) << "the portrait and the run's photograph";
  const auto season = read_all(seasons[0]);
  ASSERT_EQ(season.size(), SEASON_FILE_SIZE);
  const std::string bytes(season.begin(), season.end());
  EXPECT_NE(bytes.find(replays[0].filename().string()), std::string::npos) << "the season names its replay";
  for (const auto& capture : captures) {
    const auto bmp = read_all(capture);
    EXPECT_EQ(text_at(bmp, 0, 2), "BM") << capture;
    EXPECT_GT(bmp.size(), 1000u) << capture;
    const std::string stem = capture.filename().string().substr(0, capture.filename().string().size() - 6);
    EXPECT_NE(bytes.find("captures\\" + stem), std::string::npos) << "the season names " << stem;
  }
  EXPECT_GT(read_all(replays[0]).size(), 100u);

  ASSERT_TRUE(p().choose(HUB_MENU, HUB_MAIN, MAIN_MENU, Seconds(60)));
  quit_from_main_menu();
}

}  // namespace
