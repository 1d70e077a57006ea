// A picture of every screen of the game at each display mode, taken as a
// player reaches them: the real executable over a fresh copy of the default
// asset tree under an Xvfb of the mode's size. The pictures go to
// play-shots/gallery/<mode>/ of the build folder, to be looked at; the steps
// check only that each screen was reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/play/driver/player.h"
#include "tests/play/driver/ride.h"
#include "tests/play/driver/screens.h"

namespace fs = std::filesystem;
using namespace play;
using namespace play::screens;

namespace {

struct Mode {
  int width, height;
  const char* name;  // as config.ini names it
};
void PrintTo(const Mode& m, std::ostream* out) { *out << m.width << "x" << m.height; }

const Mode MODES[] = {
    {640, 480, "640X480"},     {800, 600, "800X600"},     {1024, 768, "1024X768"},
    {1280, 1024, "1280X1024"}, {1600, 1200, "1600X1200"},
};

// The screen's height for the first logo's legal lines, from the first row
// (522 of 600) to below the last (570 of 600).
const Box LEGAL_LINES{0.5, 0.92, 0.3, 0.05};
// The grooming screen's back sign.
const Box GROOM_BACK{0.8, 0.8, 0.045, 0.03};

// The share of the box's pixels that are dark (ink on the light logo card).
double dark_share(const Image& image, const Box& box) {
  if (image.empty()) return 0.0;
  const int x0 = static_cast<int>((box.fx - box.half_w) * image.width);
  const int x1 = static_cast<int>((box.fx + box.half_w) * image.width);
  const int y0 = static_cast<int>((box.fy - box.half_h) * image.height);
  const int y1 = std::min(image.height, static_cast<int>((box.fy + box.half_h) * image.height));
  int dark = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb c = image.at(x, y);
      dark += std::max({c.r, c.g, c.b}) < 100;
      ++all;
    }
  return all ? static_cast<double>(dark) / all : 0.0;
}

class Gallery : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (!fs::exists(FW_HOOFBEAT_EXE) || !fs::exists(fs::path(FW_ASSET_TREE) / "menus"))
      GTEST_SKIP() << "needs the game and the default asset tree";
    shots_ = fs::path(FW_BINARY_DIR) / "play-shots" / "gallery" / GetParam().name;
    std::error_code ec;
    fs::remove_all(shots_, ec);
    fs::create_directories(shots_, ec);
    player_ = std::make_unique<Player>(shots_ / "steps", FW_HOOFBEAT_EXE);
    std::string error;
    ASSERT_TRUE(player_->start_display(GetParam().width, GetParam().height, &error)) << error;
    folder_ = make_run_folder(FW_ASSET_TREE, fs::temp_directory_path() / "hoofbeat_gallery", GetParam().name,
                              &error);
    ASSERT_FALSE(folder_.empty()) << error;
  }

  void TearDown() override {
    if (!player_) return;
    if (HasFailure()) {
      player_->write_shots();
      std::string log = player_->game().log_text();
      if (log.size() > 4000) log = log.substr(log.size() - 4000);
      std::printf("steps in %s\ngame log (end):\n%s\n", (shots_ / "steps").c_str(), log.c_str());
    }
    player_.reset();
    std::error_code ec;
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_, ec);
  }

  Player& p() { return *player_; }

  // The picture on screen now, as the gallery's next numbered shot.
  void shot(const std::string& screen) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d_", shots_taken_++);
    const Image image = p().frame();
    ASSERT_TRUE(image.write_png((shots_ / (prefix + screen + ".png")).string())) << screen;
  }

  bool wait_until_image(const std::function<bool(const Image&)>& done, Seconds limit) {
    return wait_until([&] { return done(p().frame()); }, limit);
  }

  // Waits until the picture holds still for a beat, the time the game took
  // to answer the last key (so it spans a frame or two at any frame rate).
  bool still(Seconds limit = Seconds(30)) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    Image last = p().frame();
    while (Clock::now() < end) {
      std::this_thread::sleep_for(p().beat());
      const Image now = p().frame();
      if (changed_share(last, now) < 0.01) return true;
      last = now;
    }
    return false;
  }

  // Waits for a menu screen without a look of its own: until the picture
  // differs from `before` and then holds still for a moment.
  bool settled_after(const Image& before, Seconds limit = Seconds(30)) {
    return wait_until([&] { return changed_share(before, p().frame()) >= 0.02; }, limit) && still(limit);
  }

  // Presses the key until the picture changes, then waits for it to settle.
  bool press_to_new_screen(const char* key, Seconds limit = Seconds(30)) {
    const Image before = p().frame();
    if (!p().press_until(
            key, [&](const Image& i) { return changed_share(before, i) > 0.02; }, limit))
      return false;
    return settled_after(before, limit);
  }

  // The stalls' figures stand elsewhere at a wider screen than 4:3, so
  // their screens are told by their menus: a new picture with an item of
  // `next` drawn selected.
  bool choose_to_menu(const Menu& from, int item, const Menu& next) {
    if (!p().select(from, item)) return false;
    const Image before = p().frame();
    return p().press_until(
        "Return",
        [&](const Image& i) { return changed_share(before, i) > 0.05 && selected_item(i, next) >= 0; },
        Seconds(60));
  }

  void back_to(const Look& look) {
    ASSERT_TRUE(p().press_until(
        "Escape", [&](const Image& i) { return looks_like(i, look); }, Seconds(60)))
        << "Escape does not lead back to " << look.name;
  }

  fs::path shots_;
  fs::path folder_;
  std::unique_ptr<Player> player_;
  int shots_taken_ = 0;
};

// The stalls, the name panel, grooming, the event menu, a competition run
// with its standings and summary, the hub and its save chain, the slot
// lists, the next event menu, a pasture challenge, the scrapbook and its
// printing notice, a replay, and the quit chain's question.
TEST_P(Gallery, EveryScreen) {
  ASSERT_TRUE(p().launch(folder_));
  ASSERT_TRUE(p().wait_for(LOGO_1, Seconds(60)));
  // The frames drawn before the main loop runs have no legal lines yet.
  ASSERT_TRUE(wait_until_image(
      [](const Image& i) { return !looks_like(i, LOGO_1) || dark_share(i, LEGAL_LINES) > 0.01; },
      Seconds(60)));
  EXPECT_GT(dark_share(p().last(), LEGAL_LINES), 0.01) << "the first logo shows no legal lines";
  shot("logo1");
  ASSERT_TRUE(p().wait_for(LOGO_2, Seconds(60)));
  shot("logo2");
  ASSERT_TRUE(p().wait_for(LOGO_3, Seconds(60)));
  shot("logo3");
  ASSERT_TRUE(p().press_until("space", [](const Image& i) { return !looks_like(i, LOGO_3); }));
  if (p().wait_for_any({&LOADING, &MAIN_MENU}, Seconds(30)) == 0) shot("loading");
  ASSERT_TRUE(p().wait_for(MAIN_MENU, Seconds(60)));
  shot("main_menu");

  ASSERT_TRUE(p().choose(MAIN, MAIN_OPTIONS, OPTIONS));
  shot("options");
  back_to(MAIN_MENU);

  ASSERT_TRUE(p().choose(MAIN, MAIN_NEW, CHOOSE_RIDER, Seconds(60)));
  shot("choose_rider");
  ASSERT_TRUE(p().choose(RIDER, RIDER_NAME, CHANGE_NAME));
  shot("change_name");
  back_to(CHOOSE_RIDER);
  ASSERT_TRUE(choose_to_menu(RIDER, RIDER_STABLE, HORSE));
  shot("choose_horse");
  ASSERT_TRUE(p().select(HORSE, HORSE_GROOM));
  ASSERT_TRUE(press_to_new_screen("Return", Seconds(60))) << "grooming does not open";
  shot("groom");
  const Image grooming = p().frame();
  // The back sign lights up under the pointer.
  p().x().move(static_cast<int>(GROOM_BACK.fx * p().width()), static_cast<int>(GROOM_BACK.fy * p().height()));
  EXPECT_TRUE(wait_until_image([&](const Image& i) { return box_change(grooming, i, GROOM_BACK) > 0.2; },
                               Seconds(30)))
      << "the back sign does not light up";
  shot("groom_back");
  // It stays lit after the pointer leaves: the menu keeps its last item.
  p().x().move(p().width() - 1, p().height() - 1);
  ASSERT_TRUE(p().press_until(
      "Escape",
      [&](const Image& i) { return changed_share(grooming, i) > 0.2 && selected_item(i, HORSE) >= 0; },
      Seconds(60)))
      << "Escape does not lead back to the horse's stall";
  ASSERT_TRUE(choose_to_menu(HORSE, HORSE_RIDE, EVENT));
  // The first item's help lines below the figures.
  ASSERT_TRUE(p().select(EVENT, EVENT_PRACTICE));
  shot("choose_event");

  ASSERT_TRUE(p().choose(EVENT, EVENT_COMPETITION, RACE_INTRO, Seconds(60)));
  shot("race_intro");
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, RACE); }));
  shot("race");
  // Out over the start line and back over it: a disqualified run, which the
  // standings and the summary follow as any finished run.
  ASSERT_TRUE(ride_over_the_start(p())) << "the run's time does not start";
  shot("race_trot");
  back_over_the_line(p());
  ASSERT_TRUE(p().wait_for(RESULTS, Seconds(60))) << "the run does not end in the standings";
  shot("results");
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, SEASON_SUMMARY); }));
  shot("season_summary");
  // The summary's wood passes for the hub's, so the summary must be gone too.
  ASSERT_TRUE(p().press_until(
      "Return", [](const Image& i) { return looks_like(i, HUB) && !looks_like(i, SEASON_SUMMARY); },
      Seconds(60)));
  // The notice while the photograph is saved, then the hub's menu.
  if (selected_item(p().frame(), HUB_MENU) < 0) shot("saving_scrapbook_image");
  ASSERT_TRUE(wait_until_image([](const Image& i) { return selected_item(i, HUB_MENU) >= 0; }, Seconds(60)));
  shot("hub");

  // Load with the run unsaved: the save chain's question, the save list,
  // the notice, then the load list.
  ASSERT_TRUE(p().select(HUB_MENU, HUB_LOAD));
  ASSERT_TRUE(press_to_new_screen("Return")) << "the save question does not show";
  shot("confirm_save_before_load");
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return looks_like(i, SLOT_LIST); }));
  shot("save_game");
  ASSERT_TRUE(p().select(SLOTS, 0));
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return !looks_like(i, SLOT_LIST); }));
  shot("save_done");
  ASSERT_TRUE(p().wait_for(SLOT_LIST, Seconds(30))) << "the load list does not follow the save";
  shot("load_game");
  back_to(HUB);

  ASSERT_TRUE(p().choose(HUB_MENU, HUB_DELETE, SLOT_LIST));
  shot("delete_game");
  ASSERT_TRUE(p().select(SLOTS, 0));
  ASSERT_TRUE(p().press_until("Return", [](const Image& i) { return !looks_like(i, SLOT_LIST); }));
  ASSERT_TRUE(still());
  shot("confirm_delete");
  ASSERT_TRUE(p().press_until("Escape", [](const Image& i) { return looks_like(i, SLOT_LIST); }));
  back_to(HUB);

  ASSERT_TRUE(choose_to_menu(HUB_MENU, HUB_RIDE, EVENT));
  shot("choose_next_event");
  ASSERT_TRUE(p().select(EVENT, EVENT_PASTURE));
  shot("choose_next_event_pasture");
  ASSERT_TRUE(p().press_until(
      "Return", [](const Image& i) { return selected_item(i, EVENT) < 0; }, Seconds(60)));
  // The challenge's ground and sky, the HUD's panel below.
  ASSERT_TRUE(p().wait_for(PASTURE, Seconds(60))) << "the pasture challenge does not show";
  shot("pasture_challenge");
  back_to(HUB);

  ASSERT_TRUE(p().choose(HUB_MENU, HUB_SCRAPBOOK, SCRAPBOOK, Seconds(60)));
  shot("scrapbook");
  // The print button, clicked.
  const Image book = p().frame();
  p().click(0.5015, 0.8885);
  ASSERT_TRUE(settled_after(book)) << "the printing notice does not show";
  // The pointer back in its corner, over no menu item.
  p().x().move(p().width() - 1, p().height() - 1);
  shot("printing");
  ASSERT_TRUE(p().wait_for(SCRAPBOOK, Seconds(30)));
  back_to(HUB);

  ASSERT_TRUE(p().select(HUB_MENU, HUB_REPLAY));
  ASSERT_TRUE(p().press_until(
      "Return", [](const Image& i) { return !looks_like(i, HUB); }, Seconds(60)));
  ASSERT_GE(p().wait_for_any({&RACE, &RESULTS}, Seconds(60)), 0) << "the replay does not start";
  shot("replay");
  back_to(HUB);

  // Quit from the main menu: the last picture before the game ends, or the
  // save question when the season was left unsaved (answered No).
  ASSERT_TRUE(p().choose(HUB_MENU, HUB_MAIN, MAIN_MENU, Seconds(60)));
  ASSERT_TRUE(p().select(MAIN, MAIN_QUIT));
  const auto running = [&] { return p().game().running(); };
  ASSERT_TRUE(p().press_until(
      "Return", [&](const Image& i) { return !running() || !looks_like(i, MAIN_MENU); }, Seconds(60)))
      << "Quit does not leave the main menu";
  if (running() && still(Seconds(10)) && running()) {
    shot("quit");
    // "No": right of "Yes".
    const Image asked = p().frame();
    ASSERT_TRUE(p().press_until("Right", [&](const Image& i) { return changed_share(asked, i) > 0.001; }))
        << "Right does not move to No";
    ASSERT_TRUE(p().press_until(
        "Return", [&](const Image&) { return !running(); }, Seconds(60)))
        << "No does not end the game";
  }
  EXPECT_EQ(p().game().wait_exit(Seconds(30)), 0) << "the game did not end cleanly after Quit";
}

INSTANTIATE_TEST_SUITE_P(Modes, Gallery, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
