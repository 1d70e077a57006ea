// The menu set against the default asset tree, at each display mode: every
// picture a row names loads, backgrounds are there or absent as each menu
// needs, everything is scaled from 1280 x 1024, and no two items of a menu
// share screen space.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "game/interface/menu_set.h"
#include "interface_fixture.h"

using interface_test::Interface;
using interface_test::MODES;

namespace {

// Each entry of MENU_SET goes through the builder for its kind, and the built object is compared
// with its table row and with the picture files on disk. An Interface must exist before anything
// is built, since it supplies the renderer and the current folder. A sprite counts as loaded only
// if it exists and its texture has a size, so a null pointer and an empty texture give the same
// answer. A second pass turns the items' hit rectangles into pixel areas and compares them in
// pairs, and the last test reads the tables without building a menu.
bool loaded(const std::unique_ptr<Sprite>& s) {
  return s && s->texture_size[0] > 0 && s->texture_size[1] > 0;
}

// The path starts at the asset tree and not at the current folder. A row "hoofbeat" with "Dis"
// added ends in "hoofbeatDis_0.tga"; a background has the menu's own name as its picture.
std::string picture_path(const char* menu, const std::string& picture) {
  return std::string(FW_ASSET_TREE) + "/interface/" + menu + "/textures/" + picture + "_0.tga";
}

// The comparison is exact, so the expected factors have to come from the same float division: 800
// x 600 gives 0.625 and 0.5859375.
bool scaled(const Sprite& s, float sx, float sy) { return s.scale[0] == sx && s.scale[1] == sy; }

// The item's hit area in pixels of a 1280 x 1024 client: left, top, right, bottom.
struct Area {
  int l, t, r, b;
};

// All four edges belong to an area. One that ends at 500 overlaps one that starts at 500, but not
// one that starts at 501.
bool overlap(const Area& a, const Area& b) { return a.l <= b.r && b.l <= a.r && a.t <= b.b && b.t <= a.b; }

// Works for buttons and slots alike, as both have x, y and a rect pointer, which must not be null.
// Products are cut to whole pixels one by one before they are added, so the order of the casts
// matters.
template <typename Item>
Area area_of(const Item& item, int align_x) {
  const HitRect& r = *item.rect;
  int rw = static_cast<int>((r.right - r.left) * 1280.0f);
  int rh = static_cast<int>((r.bottom - r.top) * 1024.0f);
  int x0 = static_cast<int>(item.x * 1280.0f);
  // Here the rectangle's left edge is an offset from x. For R_EVENT at x 0.74 that is 947 +
  // trunc(-147.97) = 800. Centred items use the width alone.
  if (align_x == SPRITE_ALIGN_START) x0 += static_cast<int>(r.left * 1280.0f);
  else x0 -= rw / 2;
  // Vertically the area is centred for both alignments; an odd height of 53 puts 26 pixels above
  // the centre and 27 below.
  int y0 = static_cast<int>(item.y * 1024.0f) - rh / 2;
  return {x0, y0, x0 + rw, y0 + rh};
}

// Each pair is compared once. An empty list passes, which is what panels and the blank menu give.
template <typename Items>
void expect_apart(const Items& areas, const char* menu) {
  for (std::size_t i = 0; i < areas.size(); ++i)
    for (std::size_t j = i + 1; j < areas.size(); ++j)
      EXPECT_FALSE(overlap(areas[i], areas[j])) << menu << ": items " << i << " and " << j;
}

TEST(MenuSet, EveryMenuBuildsFromTheDefaultTreeAtEveryMode) {
  for (const DisplayMode& mode : MODES) {
    Interface ui(mode.width, mode.height);
    // The two factors are independent, so pictures stretch when the mode's shape differs: 640 x
    // 480 gives 0.5 and 0.46875.
    const float sx = static_cast<float>(mode.width) / 1280.0f, sy = static_cast<float>(mode.height) / 1024.0f;
    for (std::uint32_t id = 0; id < MENU_COUNT; ++id) {
      const MenuDefinition& def = MENU_SET[id];
      // Most checks below name no menu or mode, so a failure gets them from this trace.
      SCOPED_TRACE(std::string(def.name) + " at " + std::to_string(mode.width) + "x" +
                   std::to_string(mode.height));
      // The file on disk decides what is expected: a background picture added to a menu's folder
      // turns the expectation round.
      const bool background_file = std::filesystem::exists(picture_path(def.name, def.name));
      switch (def.kind) {
        case MenuKind::button: {
          auto m = build_button_menu(def);
          ASSERT_TRUE(m);
          // The race HUD's and the grooming screen's one-button menus share
          // their folders with other menus and must draw no background.
          bool shared = std::string(def.name) == "Groom" || std::string(def.name) == "Hud";
          EXPECT_FALSE(shared && background_file);
          EXPECT_EQ(loaded(m->background), background_file);
          EXPECT_TRUE(!m->background || scaled(*m->background, sx, sy));
          std::size_t rows = 0;
          // A null name ends a row table; the main menu's stands at index 6, after six rows.
          for (const MenuRow* r = def.rows; r->name; ++r) ++rows;
          // Fatal on a mismatch, because the loop indexes the items by row number.
          ASSERT_EQ(m->items.size(), rows);
          for (std::size_t i = 0; i < rows; ++i) {
            const MenuButton& b = *m->items[i];
            EXPECT_TRUE(loaded(b.on)) << def.rows[i].name << "On";
            EXPECT_TRUE(scaled(*b.on, sx, sy));
            EXPECT_EQ(b.on->align_x, def.align);
            // The disabled picture is optional and has to be loaded exactly when its file is
            // there.
            EXPECT_EQ(loaded(b.dis),
                      std::filesystem::exists(picture_path(def.name, std::string(def.rows[i].name) + "Dis")));
            EXPECT_EQ(b.has_arrows, def.arrows);
            EXPECT_TRUE(!def.arrows || (loaded(b.arrow_left) && loaded(b.arrow_right)));
          }
          // The blank menu has no rows, hence no items[0] to look at.
          if (rows) {
            EXPECT_EQ(m->selected, 0u) << "the first row is selected";
            EXPECT_EQ(m->items[0]->state, ITEM_SELECTED);
          }
          m->draw();
          break;
        }
        case MenuKind::slider: {
          auto m = build_slider_menu(def);
          ASSERT_TRUE(m);
          EXPECT_EQ(loaded(m->background), background_file);
          ASSERT_EQ(m->items.size(), 4u);
          for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(loaded(m->items[i]->on)) << i;
            // The first three items have knobs; the last one, back, has none.
            EXPECT_EQ(loaded(m->items[i]->knob), i < 3) << i;
          }
          m->draw();
          break;
        }
        case MenuKind::slot: {
          auto m = build_slot_menu(def);
          ASSERT_TRUE(m);
          EXPECT_TRUE(loaded(m->background)) << "slot menus need their background";
          ASSERT_EQ(m->items.size(), 7u);
          for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_TRUE(loaded(m->items[i]->on)) << i;
            // The hit-area test below relies on this when it measures slots as start-aligned.
            EXPECT_EQ(m->items[i]->on->align_x, SPRITE_ALIGN_START);
            EXPECT_TRUE(m->is_empty(static_cast<std::uint32_t>(i))) << "captions start as Empty";
          }
          m->draw();
          break;
        }
        case MenuKind::panel: {
          auto p = build_image_panel(def);
          ASSERT_TRUE(p);
          ASSERT_TRUE(loaded(p->sprite));
          EXPECT_TRUE(def.unscaled ? scaled(*p->sprite, 1.0f, 1.0f) : scaled(*p->sprite, sx, sy));
          p->draw();
          break;
        }
      }
    }
  }
}

// One mode is enough, as area_of works in pixels of this size.
TEST(MenuSet, NoTwoItemsOfAMenuShareTheirHitArea) {
  Interface ui(1280, 1024);
  for (std::uint32_t id = 0; id < MENU_COUNT; ++id) {
    const MenuDefinition& def = MENU_SET[id];
    std::vector<Area> areas;
    if (def.kind == MenuKind::button) {
      auto m = build_button_menu(def);
      for (auto& b : m->items) areas.push_back(area_of(*b, def.align));
    } else if (def.kind == MenuKind::slot) {
      auto m = build_slot_menu(def);
      for (auto& s : m->items) areas.push_back(area_of(*s, SPRITE_ALIGN_START));
    } else if (def.kind == MenuKind::slider) {
      auto m = build_slider_menu(def);
      for (auto& s : m->items) {
        // A slider item is hit from its knob place, not from x and y, and the rectangle's left
        // edge is not added.
        const HitRect& r = *s->rect;
        int x0 = static_cast<int>(s->knob_x * 1280.0f), rh = static_cast<int>((r.bottom - r.top) * 1024.0f);
        int y0 = static_cast<int>(s->knob_y * 1024.0f) - rh / 2;
        areas.push_back({x0, y0, x0 + static_cast<int>((r.right - r.left) * 1280.0f), y0 + rh});
      }
    }
    expect_apart(areas, def.name);
  }
}

TEST(MenuSet, TablesAsWritten) {
  const float main_y[] = {0.2205f, 0.329f, 0.427f, 0.53f, 0.633f, 0.7375f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(MAIN_MENU_ROWS[i].y, main_y[i]) << i;
  EXPECT_EQ(MAIN_MENU_ROWS[6].name, nullptr);
  EXPECT_EQ(R_SLOT.bottom, 0.1055f);
  // At 800 pixels this is 507.52, cut to the 507 used in the slot hit test.
  EXPECT_EQ(R_SLOT.right, 0.6344f);
  EXPECT_EQ(R_EVENT.left, -0.1156f);
  EXPECT_STREQ(PAUSE_MENU_ROWS[0].name, "hoofbeat");
  // The pointers are equal, so a change to CONFIRM_ROWS changes the overwrite menu too.
  EXPECT_EQ(MENU_SET[MENU_OVERWRITE].rows, CONFIRM_ROWS);
  EXPECT_EQ(MENU_SET[MENU_GROOM_PROPS].rows[0].y, 1.5f) << "the props menu starts below the screen";
  EXPECT_EQ(OPTIONS_ROWS[3].state, ITEM_HIDDEN);
  for (const MenuRow* rows : {LOAD_GAME_ROWS, SAVE_GAME_ROWS, DELETE_GAME_ROWS})
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rows[i].caption, "Empty") << i;
  EXPECT_EQ(CHOOSE_RIDER_RIGHT_ARROWS[2].top, CHOOSE_RIDER_LEFT_ARROWS[2].top);
  EXPECT_EQ(CHOOSE_RIDER_RIGHT_ARROWS[2].left, 0.3f);
  EXPECT_EQ(CHOOSE_HORSE_RIGHT_ARROWS[4].right, 0.95f);
  // The loader makes the confirmation menus and the scrapbook horizontal
  // and shows the figure menus' arrows.
  for (MenuId id : {MENU_CONFIRM, MENU_CONFIRM_SAVE, MENU_OVERWRITE, MENU_SCRAPBOOK})
    EXPECT_TRUE(MENU_SET[id].horizontal) << MENU_SET[id].name;
  // A count from the first item on: the built rider menu shows arrows on items 0 to 4.
  EXPECT_EQ(MENU_SET[MENU_CHOOSE_RIDER].arrows_shown, 5u);
  EXPECT_EQ(MENU_SET[MENU_CHOOSE_HORSE].arrows_shown, 4u);
}

}  // namespace
