// Each kind of menu drawn by the GL device at 1024 x 768: the selected
// item's "On" picture (a panel's picture) lands where its sprite is placed,
// scaled from 1280 x 1024, over what the menu draws without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/gpu_gl.h"
#include "engine/platform/image_io.h"
#include "engine/render/sprite.h"
#include "game/interface/menu_set.h"
#include "../interface_fixture.h"

using interface_test::Interface;

namespace {

// The two axes shrink by different factors, 1024/1280 = 0.8 and 768/1024 = 0.75, so mixing them up
// would move the probe.
constexpr int W = 1024, H = 768;

// Carries the expected colour from the picture file together with the screen position where it
// should appear.
struct Probe {
  int x = 0, y = 0;  // on the screen
  std::uint8_t rgba[4] = {};
};

// A point of the sprite's picture inside an opaque patch of nearly one
// colour (so filtering hardly changes it), mapped to the screen.
bool find_probe(const Sprite& s, const std::string& picture, Probe& out) {
  plt::Image img;
  if (!plt::load_image(picture, img)) {
    ADD_FAILURE() << "cannot read " << picture;
    return false;
  }
  auto px = [&](int x, int y) { return &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4]; };
  // The patch reaches two pixels to each side of its centre, 5 x 5 in all.
  const int r = 2;
  auto close = [](const std::uint8_t* a, const std::uint8_t* b) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(int(a[i]) - int(b[i])) > 6) return false;
    return true;
  };
  // Searches squares that grow around the picture's centre and takes the first match, which keeps
  // the probe near the middle. Each larger square visits the smaller one's points again, which
  // costs time but cannot change the result.
  for (int d = 0; d < img.width / 2; ++d)
    for (int dy = -d; dy <= d; ++dy)
      for (int dx = -d; dx <= d; ++dx) {
        int cx = img.width / 2 + dx, cy = img.height / 2 + dy;
        // Keeps the whole patch inside the picture, so px is not asked for a pixel outside it.
        if (cx - r < 0 || cy - r < 0 || cx + r >= img.width || cy + r >= img.height) continue;
        const std::uint8_t* c = px(cx, cy);
        bool uniform = c[3] == 255;
        for (int y = cy - r; uniform && y <= cy + r; ++y)
          for (int x = cx - r; uniform && x <= cx + r; ++x) uniform = close(px(x, y), c);
        if (!uniform) continue;
        SpritePlacement p = place_sprite(s, W, H);
        // The pixel's centre, hence the 0.5, is scaled from the picture's width to the sprite's
        // drawn width. If a picture 100 wide is drawn 80 wide, column 50 lies 50.5 * 80 / 100 =
        // 40.4 to the right of p.x.
        out.x = static_cast<int>(p.x + (static_cast<float>(cx) + 0.5f) * s.scale[0] * s.texture_size[0] /
                                           img.width);
        out.y = static_cast<int>(p.y + (static_cast<float>(cy) + 0.5f) * s.scale[1] * s.texture_size[1] /
                                           img.height);
        std::memcpy(out.rgba, c, 4);
        return true;
      }
  return false;
}

std::vector<std::uint8_t> pixel(plt::Device& d, int x, int y) { return d.read_back_buffer(x, y, 1, 1); }

// Compares red, green and blue but not alpha, with a wider tolerance than the patch search, 14
// against 6, to leave room for filtering.
bool near(const std::vector<std::uint8_t>& got, const std::uint8_t* want) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(got[i]) - int(want[i])) > 14) return false;
  return true;
}

// For "MainMenu" and "newGame" this gives interface\MainMenu\textures\newGameOn_0.tga.
std::string on_picture(const char* menu, const char* item) {
  return std::string("interface\\") + menu + "\\textures\\" + item + "On_0.tga";
}

class MenuPixels : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto device = plt::create_hidden_gl_device(W, H, &error);
    // A fatal failure here leaves ui empty, and GoogleTest then skips the test body that would use
    // it.
    ASSERT_NE(device, nullptr) << error;
    ui = std::make_unique<Interface>(W, H, std::move(device));
  }
  plt::Device& device() { return *ui->engine.renderer->device; }

  // Draws with the item normal and then selected; the probe's pixel is the
  // picture's only when selected.
  template <typename Menu, typename Item>
  void expect_selected_drawn(Menu& menu, Item& item, const std::string& picture) {
    ASSERT_TRUE(item.on);
    Probe probe;
    ASSERT_TRUE(find_probe(*item.on, picture, probe)) << picture;
    // The pixel is read from the back buffer, so the probe has to lie on the screen.
    ASSERT_TRUE(probe.x >= 0 && probe.x < W && probe.y >= 0 && probe.y < H);
    item.state = ITEM_NORMAL;
    menu.draw();
    std::vector<std::uint8_t> without = pixel(device(), probe.x, probe.y);
    item.state = ITEM_SELECTED;
    menu.draw();
    std::vector<std::uint8_t> with = pixel(device(), probe.x, probe.y);
    EXPECT_TRUE(near(with, probe.rgba)) << picture << " at " << probe.x << "," << probe.y << ": "
                                        << int(with[0]) << " " << int(with[1]) << " " << int(with[2]);
    // Without this check, a background of the same colour would let the test pass even if the
    // selected picture were not drawn.
    EXPECT_FALSE(near(without, probe.rgba)) << "the background alone already shows it";
  }
  std::unique_ptr<Interface> ui;
};

TEST_F(MenuPixels, ButtonMenu) {
  auto menu = build_button_menu(MENU_SET[MENU_MAIN]);
  expect_selected_drawn(*menu, *menu->items[0], on_picture("MainMenu", "newGame"));
  auto event = build_button_menu(MENU_SET[MENU_CHOOSE_EVENT]);  // left-aligned items
  // The helper changes only the tested item's state, so item 0 is set to normal here to keep it
  // from being drawn as selected too.
  event->items[0]->state = ITEM_NORMAL;
  expect_selected_drawn(*event, *event->items[1], on_picture("ChooseEvent", "competition"));
}

TEST_F(MenuPixels, SliderMenu) {
  auto menu = build_slider_menu(MENU_SET[MENU_OPTIONS]);
  menu->set_value(0, 1.0f);  // the knob away from the label
  expect_selected_drawn(*menu, *menu->items[0], on_picture("OptionsMenu", "music"));
}

TEST_F(MenuPixels, SlotMenu) {
  auto menu = build_slot_menu(MENU_SET[MENU_LOAD_GAME]);
  menu->items[0]->state = ITEM_NORMAL;
  expect_selected_drawn(*menu, *menu->items[2], on_picture("LoadGame", "icon"));
}

TEST_F(MenuPixels, ImagePanel) {
  auto panel = build_image_panel(MENU_SET[PANEL_LEADER_SMALL]);
  ASSERT_TRUE(panel->sprite);
  Probe probe;
  ASSERT_TRUE(find_probe(*panel->sprite, "interface\\LeaderSmall\\textures\\LeaderSmall_0.tga", probe));
  // The panel has no selected state to compare, so a single draw is checked against its picture.
  panel->draw();
  EXPECT_TRUE(near(pixel(device(), probe.x, probe.y), probe.rgba));
}

}  // namespace
