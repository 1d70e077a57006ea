// Interface pictures line up with the menus that draw them: placed as the
// menu places its sprites on a 1280 x 1024 screen, the selected look, the
// disabled look and the background's normal look all cover the item where
// the mouse hits it. Positions and hit rectangles are the menu set's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/image_io.h"
#include "tests/assets/tree_support.h"

namespace assets_test {
namespace {

constexpr double W = 1280, H = 1024;

struct Rect {
  double top, left, bottom, right;
};
const Rect R_WIDE{0.0176, 0.0, 0.1074, 0.1953}, R_BIG{0.0146, 0.0055, 0.1104, 0.193},
    R_SLOT{0.0, 0.0, 0.1055, 0.6344}, R_YES{0.0088, 0.0188, 0.0557, 0.0805},
    R_STALL_BACK{0.0098, 0.0125, 0.0557, 0.0883}, R_SLOT_BACK{0.0078, 0.0469, 0.0605, 0.15},
    R_OKAY{0.0, 0.0141, 0.0537, 0.0875}, R_PAUSE_A{0.0234, 0.0094, 0.1035, 0.1867},
    R_PAUSE_B{0.0273, 0.0094, 0.1094, 0.1867}, R_NO{0.0088, 0.0047, 0.0547, 0.0477},
    R_EVENT{-0.0605, -0.1156, 0.0635, 0.2344}, R_EVENT_MID{-0.0605, 0.0, 0.0635, 0.35},
    R_EVENT_BACK{0.0, 0.0437, 0.0566, 0.1484}, R_BACK{0.0107, 0.0156, 0.0547, 0.0859},
    R_PAGE_ARROW{0.0264, 0.0188, 0.1006, 0.0797};

enum Kind { CENTRED, LEFT_ALIGNED, SLOT };

struct Case {
  const char* menu;
  double menu_x, menu_y;  // anchor of the background
  bool has_background;
  const char* item;
  double x, y;
  Rect rect;
  Kind kind;
  bool has_dis;
};

const Case CASES[] = {
    {"MainMenu", 0.5, 0.5, true, "newGame", 0.5, 0.2205, R_WIDE, CENTRED, false},
    {"MainMenu", 0.5, 0.5, true, "replay", 0.501, 0.633, R_WIDE, CENTRED, true},
    {"MainMenu", 0.5, 0.5, true, "quit", 0.501, 0.7375, R_WIDE, CENTRED, false},
    {"PauseMenu", 0.5, 0.5, true, "hoofbeat", 0.5, 0.1135, R_PAUSE_A, CENTRED, false},
    {"PauseMenu", 0.5, 0.5, true, "scrapbook", 0.5009, 0.7608, R_PAUSE_B, CENTRED, false},
    {"PauseMenu", 0.5, 0.5, true, "main", 0.5009, 0.8565, R_PAUSE_A, CENTRED, false},
    {"NewGame", 0.5, 0.5, true, "back", 0.501, 0.616, R_BACK, CENTRED, false},
    {"ChooseRider", 0.2, 0.5, true, "hat", 0.2, 0.1115, R_WIDE, CENTRED, false},
    {"ChooseRider", 0.2, 0.5, true, "name", 0.2, 0.624, R_WIDE, CENTRED, true},
    {"ChooseRider", 0.2, 0.5, true, "back", 0.1953, 0.9345, R_STALL_BACK, CENTRED, false},
    {"ChooseHorse", 0.8, 0.5, true, "coat", 0.8008, 0.1495, R_WIDE, CENTRED, false},
    {"ChooseHorse", 0.8, 0.5, true, "back", 0.7953, 0.8975, R_STALL_BACK, CENTRED, false},
    {"ChooseEvent", 0.8, 0.5, true, "practice", 0.74, 0.3885, R_EVENT, LEFT_ALIGNED, false},
    {"ChooseEvent", 0.8, 0.5, true, "competition", 0.6, 0.5244, R_EVENT_MID, LEFT_ALIGNED, true},
    {"ChooseEvent", 0.8, 0.5, true, "back", 0.703, 0.758, R_EVENT_BACK, LEFT_ALIGNED, false},
    {"ChangeName", 0.5, 0.38, true, "ok", 0.5, 0.523, R_OKAY, CENTRED, false},
    {"Confirm", 0.5, 0.5, true, "yes", 0.44, 0.531, R_YES, CENTRED, false},
    {"Overwrite", 0.5, 0.5, true, "no", 0.564, 0.531, R_NO, CENTRED, false},
    {"ConfirmSave", 0.5, 0.5, true, "back", 0.499, 0.6415, R_NO, CENTRED, false},
    {"Scrapbook", 0.5, 0.825, true, "arrowLeft", 0.333, 0.892, R_PAGE_ARROW, CENTRED, true},
    {"Scrapbook", 0.5, 0.825, true, "print", 0.5015, 0.8885, R_BIG, CENTRED, true},
    {"Scrapbook", 0.5, 0.825, true, "back", 0.504, 0.9665, R_BACK, CENTRED, false},
    {"SaveGame", 0.5, 0.5, true, "icon", 0.138, 0.487, R_SLOT, SLOT, false},
    {"LoadGame", 0.5, 0.5, true, "back", 0.402, 0.962, R_SLOT_BACK, SLOT, false},
    {"DeleteGame", 0.5, 0.5, true, "icon", 0.138, 0.87, R_SLOT, SLOT, false},
    {"OptionsMenu", 0.5, 0.5, true, "back", 0.504, 0.712, R_OKAY, CENTRED, false},
};

struct Placed {
  plt::Image img;
  double left = 0, top = 0;  // screen position of the picture's corner
  bool ok = false;
  // Alpha of the picture at a screen point (0 outside it).
  int alpha_at(double sx, double sy) const {
    int x = int(std::floor(sx - left)), y = int(std::floor(sy - top));
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
    return img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3];
  }
};

Placed place(const std::string& menu, const std::string& picture, double x, double y, bool left_aligned) {
  Placed p;
  p.ok = plt::load_image(exact("interface\\" + menu + "\\textures\\" + picture + "_0.tga"), p.img);
  p.left = x * W - (left_aligned ? 0 : p.img.width / 2.0);
  p.top = y * H - p.img.height / 2.0;
  return p;
}

// Points inside the item's hit area as the menu tests it, kept to the part a
// sprite anchored at the item can draw (a left-aligned sprite starts at x).
// A save slot's selected look is a frame: the thumbnail and the texts must
// show through it, so only its rim is probed there.
std::vector<std::pair<double, double>> probes(const Case& c, bool rim) {
  double rw = std::floor((c.rect.right - c.rect.left) * W), rh = std::floor((c.rect.bottom - c.rect.top) * H);
  double x0 = c.kind == CENTRED ? c.x * W - std::floor(rw / 2) : c.x * W + c.rect.left * W;
  double y0 = c.y * H - std::floor(rh / 2), x1 = x0 + rw;
  if (c.kind != CENTRED) x0 = std::max(x0, c.x * W);
  std::vector<std::pair<double, double>> out;
  if (rim) {
    for (double fx : {0.25, 0.5, 0.75}) out.push_back({x0 + (x1 - x0) * fx, y0 + 3});
    out.push_back({x0 + 3, y0 + rh / 2});
    out.push_back({x1 - 3, y0 + rh / 2});
    return out;
  }
  for (double fx : {0.3, 0.5, 0.7})
    for (double fy : {0.35, 0.5, 0.65}) out.push_back({x0 + (x1 - x0) * fx, y0 + rh * fy});
  return out;
}

TEST(AssetLayout, ItemLooksCoverTheirHitAreas) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.item);
    bool left = c.kind != CENTRED;
    Placed on = place(c.menu, std::string(c.item) + "On", c.x, c.y, left);
    ASSERT_TRUE(on.ok);
    Placed dis, bg;
    if (c.has_dis) {
      dis = place(c.menu, std::string(c.item) + "Dis", c.x, c.y, left);
      ASSERT_TRUE(dis.ok);
    }
    if (c.has_background) {
      bg = place(c.menu, c.menu, c.menu_x, c.menu_y, false);
      ASSERT_TRUE(bg.ok);
    }
    bool slot = std::string(c.item) == "icon";
    for (auto [sx, sy] : probes(c, slot)) {
      EXPECT_GT(on.alpha_at(sx, sy), 200) << "selected look at " << sx << ", " << sy;
    }
    for (auto [sx, sy] : probes(c, false)) {
      if (c.has_dis) {
        EXPECT_GT(dis.alpha_at(sx, sy), 200) << "disabled look at " << sx << ", " << sy;
      }
      if (slot) {
        EXPECT_LT(on.alpha_at(sx, sy), 128)
            << "the slot's picture and texts show through at " << sx << ", " << sy;
      }
      if (c.has_background) {
        EXPECT_GT(bg.alpha_at(sx, sy), 200) << "normal look at " << sx << ", " << sy;
      }
    }
  }
}

TEST(AssetLayout, OverlayButtonsSitOnTheirHotSpots) {
  // The race and grooming screens test these rectangles {top, left, bottom,
  // right} themselves; the one-button menus draw at (0.065, 0.865) and
  // (0.105, 0.805), centred.
  struct Spot {
    const char* menu;
    const char* picture;
    double x, y;
    Rect rect;
  } spots[] = {{"Hud", "nextOn", 0.065, 0.865, {0.835, 0.02, 0.915, 0.105}},
               {"Groom", "backOn", 0.065, 0.865, {0.835, 0.02, 0.915, 0.105}},
               {"Hud", "nextEventOn", 0.105, 0.805, {0.765, 0.02, 0.835, 0.215}}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(std::string(s.menu) + " " + s.picture);
    Placed p = place(s.menu, s.picture, s.x, s.y, false);
    ASSERT_TRUE(p.ok);
    double cx = (s.rect.left + s.rect.right) / 2 * W, cy = (s.rect.top + s.rect.bottom) / 2 * H;
    EXPECT_GT(p.alpha_at(cx, cy), 200);
    // Nothing drawn far outside the hot spot.
    EXPECT_EQ(p.alpha_at(s.rect.right * W + 40, cy), 0);
  }
}

}  // namespace
}  // namespace assets_test
