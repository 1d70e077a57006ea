/*
 * Saves and restores desktop icon positions against a fake desktop and a registry kept in a file.
 * Saving writes one value per icon, named after the icon and holding its coordinates as text.
 * Restoring reads those values, moves the icons whose names match, deletes values that matched no
 * icon and resets the display mode. Failures are provoked through switches on the fake desktop or
 * through an unusable registry path, and are seen in captured output and in what stays stored.
 */
#include "engine/system/icon_keeper.h"

#include "engine/platform/desktop_icons.h"
#include "engine/platform/message_box.h"
#include "engine/platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after it, so no test sees values that another one saved.
class IconKeeper : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(FW_BINARY_DIR) /
           ("icon_keeper_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    plt::set_registry_file((dir_ / "registry").string());
    plt::force_message_box_printing(true);
    plt::set_desktop(&desk);
  }
  void TearDown() override {
    // The platform layer holds a plain pointer to desk, so it is withdrawn before the fixture goes
    // away.
    plt::set_desktop(nullptr);
    plt::set_registry_file("");
    plt::force_message_box_printing(false);
    fs::remove_all(dir_);
  }

  // The saved values, by name, as "x y".
  std::map<std::string, std::string> saved_values() {
    // A missing key and a key without values both give an empty map.
    std::map<std::string, std::string> out;
    plt::RegKey k = 0;
    if (plt::reg_open_key(DESKTOP_ICONS_KEY, plt::REG_KEY_READ, k) != plt::REG_ERROR_SUCCESS) return out;
    std::string name, data;
    // Values are fetched by index until a call fails, which is how the end is found. Names are
    // limited to 260 characters and data to 32.
    for (uint32_t i = 0; plt::reg_enum_value(k, i, name, 260, data, 32) == plt::REG_ERROR_SUCCESS; ++i)
      out[name] = data;
    plt::reg_close_key(k);
    return out;
  }

  void set_icons(std::vector<plt::FakeDesktop::Icon> icons) { desk.icons = std::move(icons); }

  fs::path dir_;
  plt::FakeDesktop desk;
};

}  // namespace

TEST_F(IconKeeper, SaveThenRestorePutsMovedIconsBack) {
  set_icons({{"My Computer", 10, 20}, {"Recycle Bin", 10, 90}, {"Notes.txt", 300, 40}});
  save_desktop_icon_positions();
  EXPECT_EQ(saved_values(),
            (std::map<std::string, std::string>{
                {"My Computer", "10 20"}, {"Recycle Bin", "10 90"}, {"Notes.txt", "300 40"}}));

  // Only the positions are wiped. The text has to stay, since icons are matched to saved records
  // by name.
  for (auto& icon : desk.icons) icon = {icon.text, 0, 0};
  restore_desktop_icon_positions();
  EXPECT_EQ(desk.icons[0].x, 10);
  EXPECT_EQ(desk.icons[0].y, 20);
  EXPECT_EQ(desk.icons[1].y, 90);
  EXPECT_EQ(desk.icons[2].x, 300);
  EXPECT_EQ(desk.display_resets, 1);
  EXPECT_EQ(saved_values().size(), 3u) << "the values used stay";
}

TEST_F(IconKeeper, RenamedIconIsNotMovedAndItsOldValueIsDeleted) {
  set_icons({{"Report", 5, 6}, {"Draft", 70, 80}});
  save_desktop_icon_positions();
  // Draft has become Final, so its record finds no icon and its value goes, while Report matches
  // and keeps both its value and its place.
  set_icons({{"Report", 1, 1}, {"Final", 2, 2}});
  restore_desktop_icon_positions();
  EXPECT_EQ(desk.icons[0].x, 5);
  EXPECT_EQ(desk.icons[0].y, 6);
  EXPECT_EQ(desk.icons[1].x, 2) << "no saved record is named Final";
  EXPECT_EQ(desk.icons[1].y, 2);
  EXPECT_EQ(saved_values(), (std::map<std::string, std::string>{{"Report", "5 6"}}));
  EXPECT_EQ(desk.display_resets, 1);
}

TEST_F(IconKeeper, DuplicateNamesTakeSavedRecordsInOrder) {
  set_icons({{"Shortcut", 0, 0}, {"Other", 0, 0}, {"Shortcut", 0, 0}, {"Shortcut", 0, 0}});
  IconList current;
  ASSERT_TRUE(read_desktop_icons(current));
  IconList saved = {{"Shortcut", 11, 12, -1}, {"Other", 5, 5, -1}, {"Shortcut", 21, 22, -1}};
  // Each match uses up one record. The first Shortcut takes 11 12, the second takes 21 22, and the
  // third finds none left and stays at 0. With every record used, the saved list ends up empty.
  move_icons_to_saved(current, saved);
  EXPECT_EQ(desk.icons[0].x, 11);
  EXPECT_EQ(desk.icons[1].x, 5);
  EXPECT_EQ(desk.icons[2].x, 21);
  EXPECT_EQ(desk.icons[3].x, 0) << "no third saved record";
  EXPECT_TRUE(saved.empty());
}

TEST_F(IconKeeper, MatchingIsCaseSensitive) {
  set_icons({{"readme", 0, 0}});
  IconList current;
  ASSERT_TRUE(read_desktop_icons(current));
  IconList saved = {{"README", 40, 40, -1}};
  move_icons_to_saved(current, saved);
  EXPECT_EQ(desk.icons[0].x, 0);
  // A record without a match stays in the list, which tells the caller that it went unused.
  EXPECT_EQ(saved.size(), 1u);
}

TEST_F(IconKeeper, RestoreWithoutSavedKeyShowsTheBoxOnceAndResetsTheMode) {
  set_icons({{"A", 3, 4}});
  ::testing::internal::CaptureStdout();
  restore_desktop_icon_positions();
  std::string out = ::testing::internal::GetCapturedStdout();
  const std::string box =
      "[Unable to restore icon positions] No previously saved icon postions where found.\n";
  ASSERT_NE(out.find(box), std::string::npos) << out;
  // Searches again from one character past the first hit, so a second box would be found.
  EXPECT_EQ(out.find(box, out.find(box) + 1), std::string::npos) << "shown once";
  EXPECT_EQ(desk.moves, 0);
  EXPECT_EQ(desk.display_resets, 1);
}

TEST_F(IconKeeper, EmptyDesktopStoresAndRestoresNothing) {
  save_desktop_icon_positions();
  EXPECT_TRUE(saved_values().empty());
  restore_desktop_icon_positions();
  EXPECT_EQ(desk.moves, 0);
  EXPECT_EQ(desk.display_resets, 1);
}

TEST_F(IconKeeper, NoListViewEndsOnlyTheKeeping) {
  set_icons({{"A", 1, 2}});
  // Both calls must return normally without the list view, after reporting the error.
  desk.has_list_view = false;
  ::testing::internal::CaptureStdout();
  save_desktop_icon_positions();
  restore_desktop_icon_positions();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("error 1400"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir_ / "registry")) << "nothing stored";
  EXPECT_EQ(desk.display_resets, 0) << "the restore stops where it failed";
}

TEST_F(IconKeeper, StoreFailureKeepsGoing) {
  // The registry's folder is a file, so the key cannot be created.
  std::FILE* f = std::fopen((dir_ / "blocker").string().c_str(), "w");
  // The file only has to exist, since nothing can be created beneath a regular file.
  std::fclose(f);
  plt::set_registry_file((dir_ / "blocker" / "registry").string());
  set_icons({{"A", 1, 2}});
  ::testing::internal::CaptureStdout();
  // Returning from this call is part of the check: the failure is reported and does not end the
  // program.
  save_desktop_icon_positions();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Desktop icon keeper failed"), std::string::npos) << out;
}

TEST_F(IconKeeper, UnreadableDesktopKeepsSavedPositions) {
  set_icons({{"A", 1, 2}, {"B", 3, 4}});
  save_desktop_icon_positions();
  desk.fail_position_at = 1;
  IconList current;
  EXPECT_FALSE(read_desktop_icons(current));
  EXPECT_TRUE(current.empty()) << "a failed message empties the list";
  restore_desktop_icon_positions();
  // An icon that could not be read is not an icon that is gone, so neither value may be deleted
  // here, unlike after a rename.
  EXPECT_EQ(saved_values().size(), 2u);
  EXPECT_EQ(desk.display_resets, 1);

  desk.fail_position_at = -1;
  // A second way for the read to fail, which must leave the list just as empty.
  desk.shared_buffer_fails = true;
  EXPECT_FALSE(read_desktop_icons(current));
  EXPECT_TRUE(current.empty());
}

TEST_F(IconKeeper, DamagedValuesAreSkipped) {
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_create_key(DESKTOP_ICONS_KEY, plt::REG_KEY_READ | plt::REG_KEY_SET_VALUE, k), 0);
  plt::reg_set_value(k, "Good", "7 8");
  plt::reg_set_value(k, "Bad", "seven");
  // This makes 45 characters, but both numbers stand within the first five, so losing the end does
  // no harm.
  plt::reg_set_value(k, "Long", "12 34" + std::string(40, ' '));
  plt::reg_close_key(k);
  IconList saved;
  load_saved_icon_positions(saved);
  // Of the three values only the one without numbers is dropped.
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].text, "Good");
  EXPECT_EQ(saved[0].x, 7);
  EXPECT_EQ(saved[0].y, 8);
  EXPECT_EQ(saved[1].text, "Long") << "cut data still parses";
}

// Runs without the fixture, so it sees the platform's own desktop and not the fake one.
TEST(IconKeeperHost, PlatformDesktopHasNoListView) {
  EXPECT_FALSE(plt::desktop().find_list_view());
  EXPECT_EQ(plt::desktop().item_count(), 0);
}
