// Save-slot menus filled from the listing of saved seasons: texts,
// thumbnails with the default picture as fallback, and the slots left empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/render/sprite.h"
#include "game/interface/menu_set.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"
#include "interface_fixture.h"

namespace fs = std::filesystem;
using interface_test::Interface;
using test_support::InputFrame;

namespace {

// Saved seasons beside the tree's interface pictures and captures.
class SaveFolder : public interface_test::ScratchFolder {
 public:
  SaveFolder() { link("interface"); }
  // Writes one valid season file. new_game works on the global save_data, so the global is set
  // aside, the new season is copied out, and the global is put back before anything can fail. An
  // ASSERT here leaves only this helper, not the calling test.
  void season(const char* file, const char* rider, const char* horse, const char* picture) {
    SaveGameData kept = save_data;
    new_game(rider, horse);
    SaveGameData d = save_data;
    save_data = kept;
    // Set by hand before the validity check, together with the save's own file name.
    d.magic = SAVE_MAGIC;
    std::snprintf(d.save_name, sizeof d.save_name, "%s", file);
    std::snprintf(d.events[3].picture_name, sizeof d.events[3].picture_name, "%s", picture);
    std::string why;
    ASSERT_TRUE(save_data_valid(d, &why)) << why;
    std::uint8_t bytes[SAVE_DATA_SIZE];
    encode_save_data(d, bytes);
    ASSERT_TRUE(Engine::file_system->write_file(file, bytes, &why)) << why;
  }
};

// 100 ns units since 1601 of a UTC time.
std::uint64_t file_time(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // timegm reads the fields as UTC whatever TZ says. Adding the seconds from 1601 to 1970 and
  // multiplying by ten million gives the 100 ns units; the start of 1970 comes out as
  // 116444736000000000.
  return (static_cast<std::uint64_t>(timegm(&t)) + 11644473600ull) * 10000000ull;
}

// Splits the 64-bit time into the two 32-bit halves a listing entry holds; the cast for the low
// half drops the upper bits.
SaveListEntry entry(const char* name, std::uint64_t time) {
  SaveListEntry e;
  std::snprintf(e.file_name, sizeof e.file_name, "%s", name);
  e.write_time_low = static_cast<std::uint32_t>(time);
  e.write_time_high = static_cast<std::uint32_t>(time >> 32);
  return e;
}

// Pins the time zone to UTC while a test runs, so that the dates shown in the slots match the UTC
// times built by file_time on every machine.
class Slots : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz = tz != nullptr;
    // Copied into a string, because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    if (tz) old_tz = tz;
    setenv("TZ", "UTC0", 1);
    // The C library keeps its own idea of the zone; tzset makes it read TZ again, here and after
    // the restore.
    tzset();
  }
  void TearDown() override {
    // An unset TZ is not the same as an empty one, so had_tz decides between restoring the value
    // and removing the variable.
    if (had_tz) setenv("TZ", old_tz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool had_tz = false;
  std::string old_tz;
};

TEST_F(Slots, FillShowsNamesDatesAndThumbnailsThenEmptySlots) {
  Interface ui(1024, 768);
  SaveFolder folder;
  auto menu = build_slot_menu(MENU_SET[MENU_LOAD_GAME]);
  ASSERT_EQ(menu->items.size(), 7u);
  folder.photo("Anna_Star_12192026130700");
  folder.season("Anna_Star_12192026130700.dat", "Anna", "Star", "captures\\Anna_Star_12192026130700");
  folder.season("Bo_Dusty_01022027000500.dat", "Bo", "Dusty",
                "captures\\Bo_Dusty_01022027000400");             // no such file
  folder.season("Cy_Moon_03042027123000.dat", "Cy", "Moon", "");  // no photographs
  // The blank entry at index 4 comes before Late_Entry on purpose: filling stops there, and the
  // later name must not appear. Gone_Away is listed but has no file behind it.
  SaveListEntry list[MAX_SAVE_SLOTS] = {
      entry("Anna_Star_12192026130700.dat", file_time(2026, 12, 19, 13, 7)),
      entry("Bo_Dusty_01022027000500.dat", file_time(2027, 1, 2, 0, 5)),
      entry("Cy_Moon_03042027123000.dat", file_time(2027, 3, 4, 12, 30)),
      entry("Gone_Away_03042027123000.dat", file_time(2027, 3, 4, 12, 30)),
      {},
      entry("Late_Entry_03042027123000.dat", file_time(2027, 3, 4, 12, 30))};
  menu->fill(list);

  // The expected slots in order. The times cover the edges of the twelve-hour clock: 13:07 is 1:07
  // PM with a padding space, 0:05 is 12:05 AM and 12:30 stays 12:30 PM.
  struct Want {
    const char* text1;
    const char* text2;
    int thumbnail_width;  // 0: none
  } want[] = {{"Anna & Star", "12/19/2026   1:07 PM", 256},
              {"Bo & Dusty", "01/02/2027   12:05 AM", 64},
              {"Cy & Moon", "03/04/2027   12:30 PM", 64},
              {"Gone & Away", "03/04/2027   12:30 PM", 0},  // unreadable: texts, no thumbnail
              {"Empty", "", 0},                             // the first empty entry ends the filling
              {"Empty", "", 0},
              {"Empty", "", 0}};
  const std::uint32_t default_width =
      menu->items[1]->thumbnail ? menu->items[1]->thumbnail->texture_size[0] : 0;
  // The widths written in the table are replaced by those really loaded, so the test does not
  // depend on the size of the pictures. Slot 2 must then show a thumbnail as wide as slot 1's,
  // while slot 0's must differ.
  want[1].thumbnail_width = want[2].thumbnail_width = static_cast<int>(default_width);
  want[0].thumbnail_width =
      menu->items[0]->thumbnail ? static_cast<int>(menu->items[0]->thumbnail->texture_size[0]) : 0;
  ASSERT_NE(default_width, 0u) << "the default picture is the fallback";
  ASSERT_NE(want[0].thumbnail_width, static_cast<int>(default_width))
      << "the photograph is not the default picture";
  for (std::uint32_t i = 0; i < 7; ++i) {
    const MenuSlot& s = *menu->items[i];
    EXPECT_STREQ(s.text1, want[i].text1) << i;
    EXPECT_STREQ(s.text2, want[i].text2) << i;
    EXPECT_EQ(s.thumbnail ? static_cast<int>(s.thumbnail->texture_size[0]) : 0, want[i].thumbnail_width) << i;
    // Slot 3 could not be read but still counts as taken; only the slots from 4 on are empty.
    EXPECT_EQ(menu->is_empty(i), i >= 4) << i;
  }
  // The thumbnail: 96 x 96 interface pixels, left-aligned beside the slot.
  const Sprite& t = *menu->items[0]->thumbnail;
  const Sprite& on = *menu->items[0]->on;
  EXPECT_EQ(t.align_x, SPRITE_ALIGN_START);
  EXPECT_FLOAT_EQ(t.x, on.x + 0.016f);
  EXPECT_FLOAT_EQ(t.y, on.y);
  // The 96 pixels belong to a 1280 x 1024 layout and are scaled to the 1024 x 768 screen: 76.8
  // wide and 72 high. Texture size times scale gives the drawn size whatever the picture's
  // resolution.
  EXPECT_FLOAT_EQ(t.texture_size[0] * t.scale[0], 96.0f * 1024.0f / 1280.0f);
  EXPECT_FLOAT_EQ(t.texture_size[1] * t.scale[1], 96.0f * 768.0f / 1024.0f);
  // The texts: the selected slot's in yellow, the others' in white, each
  // over its shadow; "Empty" slots draw their one line too.
  std::size_t from = ui.recording()->draws.size();
  menu->draw();
  auto colours = interface_test::text_quad_colours(*ui.recording(), from);
  auto count = [&](std::uint32_t k) { return std::count(colours.begin(), colours.end(), k); };
  EXPECT_GT(count(0xFFF5FC33u), 0);
  EXPECT_GT(count(0xFFFFFFFFu), count(0xFFF5FC33u));
  // The background, the selected slot's picture and the three thumbnails
  // are white quads too.
  EXPECT_EQ(count(0xA0000000u), count(0xFFF5FC33u) + count(0xFFFFFFFFu) - 5);

  // Filling again from an empty listing empties every slot.
  SaveListEntry none[MAX_SAVE_SLOTS] = {};
  menu->fill(none);
  for (std::uint32_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(menu->is_empty(i)) << i;
    EXPECT_FALSE(menu->items[i]->thumbnail) << i;
  }
  // An index past the items is answered with false, not treated as an empty slot.
  EXPECT_FALSE(menu->is_empty(99));
}

TEST_F(Slots, SlotMenuTapeWithTheBackItemLast) {
  Interface ui(800, 600);
  auto menu = build_slot_menu(MENU_SET[MENU_SAVE_GAME]);
  // Fractions of the screen, moved a little right of the item's left edge so that the cursor lands
  // inside it.
  CursorPoint back = interface_test::at(0.402f + 0.05f, 0.962f, 800, 600);
  CursorPoint slot2 = interface_test::at(0.138f + 0.3f, 0.487f, 800, 600);
  // One frame of input, with the result and selection expected after it. The result is 0 for
  // nothing chosen, the item's index plus one for a choice (slot 2 gives 3, the back item at index
  // 6 gives 7) and -1 for the back button.
  struct Step {
    InputFrame in;
    int result;
    std::uint32_t selected;
  } tape[] = {
      {InputFrame().at(5, 5).pad(PAD_UP), 0, 6},  // wraps to back
      {InputFrame(), 0, 6},
      {InputFrame().pad(PAD_DOWN), 0, 0},
      {InputFrame().at(slot2.x, slot2.y), 0, 2},  // hover
      {InputFrame().click(), 3, 2},               // a click on the selection
      {InputFrame().at(back.x, back.y), 0, 6},
      {InputFrame().pad(PAD_SELECT), 7, 6},  // Enter on back
      {InputFrame().pad(PAD_BACK), -1, 6},
  };
  for (std::size_t i = 0; i < std::size(tape); ++i) {
    // The steps share one menu and build on each other: the click chooses slot 2 only because the
    // hover before it selected that slot.
    ui.input.frame(tape[i].in);
    EXPECT_EQ(menu->handle_input(ui.input.pad_pressed(0), ui.input.mouse_pressed()), tape[i].result) << i;
    EXPECT_EQ(menu->selected, tape[i].selected) << i;
  }
}

}  // namespace
