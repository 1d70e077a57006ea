// The game on desktops of other shapes than its mode's: the picture keeps the
// mode's shape, centred between black bars, and the mouse points where the
// cursor is drawn, so a click lands on the menu item under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/play/driver/player.h"
#include "tests/play/driver/screens.h"
#include "tests/play/play_fixture.h"

namespace fs = std::filesystem;
using namespace play;
using namespace play::screens;

namespace {

// Where a 4:3 picture sits on the screen: the largest of its shape that fits,
// centred.
struct Place {
  int x, y, width, height;
};

Place picture_place(int sw, int sh, int fw, int fh) {
  if (static_cast<long>(sw) * fh >= static_cast<long>(sh) * fw) {
    const int w = static_cast<int>((2L * fw * sh + fh) / (2L * fh));
    return {(sw - w) / 2, 0, w, sh};
  }
  const int h = static_cast<int>((2L * fh * sw + fw) / (2L * fw));
  return {0, (sh - h) / 2, sw, h};
}

// The picture alone, as the probes (shares of the picture) expect it.
Image crop(const Image& screen, const Place& p) {
  Image out;
  if (screen.width < p.x + p.width || screen.height < p.y + p.height) return out;
  out.width = p.width;
  out.height = p.height;
  out.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    std::copy_n(&screen.rgb[(static_cast<size_t>(p.y + y) * screen.width + p.x) * 3],
                static_cast<size_t>(p.width) * 3, &out.rgb[static_cast<size_t>(y) * p.width * 3]);
  return out;
}

// The brightest channel over the screen outside the picture (sampled).
int brightest_outside(const Image& screen, const Place& p) {
  int most = 0;
  for (int y = 0; y < screen.height; y += 3)
    for (int x = 0; x < screen.width; x += 3) {
      if (x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height) continue;
      const Rgb c = screen.at(x, y);
      most = std::max({most, c.r, c.g, c.b});
    }
  return most;
}

// Columns and rows of the picture's edge that are not black: the picture
// reaches its edges.
bool picture_reaches_its_edges(const Image& screen, const Place& p) {
  auto lit = [&](int x, int y) {
    const Rgb c = screen.mean(x, y, 1);
    return c.r + c.g + c.b > 60;
  };
  const int mid_x = p.x + p.width / 2, mid_y = p.y + p.height / 2;
  return lit(p.x + 1, mid_y) && lit(p.x + p.width - 2, mid_y) && lit(mid_x, p.y + 1) &&
         lit(mid_x, p.y + p.height - 2);
}

struct Desktop {
  int width, height;
};

class WideDesktop : public PlayFixture<testing::TestWithParam<Desktop>> {
 protected:
  std::string shots_prefix() const override { return "WideDesktop_"; }

  // The screen's pixel under a share of the picture.
  int at_x(double fx) const { return place_.x + static_cast<int>(fx * place_.width); }
  int at_y(double fy) const { return place_.y + static_cast<int>(fy * place_.height); }

  // Polls the screen until the picture looks so.
  bool wait_for_picture(const Look& look, Seconds limit = Seconds(60)) {
    const bool ok = wait_until([&] { return looks_like(crop(player_->frame(), place_), look); }, limit);
    player_->keep(look.name);
    return ok;
  }

  // Puts the pointer on the item as the picture draws it, waits for the
  // game to select it under the pointer and clicks until `next` shows.
  bool click_item(const Menu& menu, int item, const Look& next) {
    const Box& box = menu.items[static_cast<size_t>(item)];
    player_->x().move(at_x(box.fx), at_y(box.fy));
    if (!wait_until([&] { return selected_item(crop(player_->frame(), place_), menu) == item; }, Seconds(30))) {
      player_->keep(std::string(menu.name) + "_not_selected_under_the_pointer");
      return false;
    }
    player_->keep(std::string(menu.name) + "_selected_under_the_pointer");
    // The game counts the press itself; the button is held until the next
    // screen shows.
    player_->x().button(1, true);
    const bool ok = wait_for_picture(next, Seconds(30));
    player_->x().button(1, false);
    return ok;
  }

  Place place_{};
};

// The main menu between bars (none where the shapes agree), a click on New
// opening the stalls, and a click on the stall's small Back arrow, far from
// the screen's centre, going back to the main menu.
TEST_P(WideDesktop, PictureKeepsItsShapeAndClicksLandOnTheItemUnderThePointer) {
  const Desktop desk = GetParam();
  prepare(desk.width, desk.height, "1024X768");
  ASSERT_FALSE(HasFatalFailure());
  place_ = picture_place(desk.width, desk.height, 1024, 768);

  ASSERT_TRUE(player_->launch(folder_));
  ASSERT_TRUE(wait_for_picture(LOGO_1));
  ASSERT_TRUE(player_->press_until(
      "space", [&](const Image& i) { return looks_like(crop(i, place_), MAIN_MENU); }, Seconds(60)));
  player_->keep("main_menu");
  const Image menu = player_->last();
  EXPECT_LE(brightest_outside(menu, place_), 8) << "the bars are not black";
  EXPECT_TRUE(picture_reaches_its_edges(menu, place_)) << "the picture does not fill its place";

  ASSERT_TRUE(click_item(MAIN, MAIN_NEW, CHOOSE_RIDER));
  EXPECT_LE(brightest_outside(player_->last(), place_), 8) << "the bars are not black";
  ASSERT_TRUE(click_item(RIDER, RIDER_BACK, MAIN_MENU));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WideDesktop, testing::Values(Desktop{1920, 1080}, Desktop{1600, 1200}),
                         [](const testing::TestParamInfo<Desktop>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
