#pragma once
// The fixture of the tests that play the real game: a player whose steps'
// pictures go to play-shots/<test>/, the pictures and the end of the game's
// log left there when a test fails (or always with FW_PLAY_SHOTS set), and
// the run folder removed when it passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/play/driver/player.h"
#include "tests/play/driver/screens.h"

namespace play {

template <class Base = ::testing::Test>
class PlayFixture : public Base {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    if (!fs::exists(FW_HOOFBEAT_EXE) || !fs::exists(fs::path(FW_ASSET_TREE) / "menus"))
      GTEST_SKIP() << "needs the game and the default asset tree";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = shots_prefix() + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    shots_ = fresh_shots_folder(fs::path(FW_BINARY_DIR) / "play-shots", name);
    player_ = std::make_unique<Player>(shots_, FW_HOOFBEAT_EXE);
  }

  void TearDown() override {
    if (!player_) return;
    report_steps(*player_, shots_, this->HasFailure());
    player_.reset();
    std::error_code ec;
    if (!folder_.empty() && !this->HasFailure()) std::filesystem::remove_all(folder_, ec);
  }

  // Put before the test's name in its shots folder's.
  virtual std::string shots_prefix() const { return {}; }

  // A display of the given size and a run folder whose "config.ini" names
  // the mode.
  void prepare(int width, int height, const std::string& mode) {
    std::string error;
    ASSERT_TRUE(player_->start_display(width, height, &error)) << error;
    folder_ = make_run_folder(FW_ASSET_TREE, std::filesystem::temp_directory_path() / "hoofbeat_play", mode,
                              &error);
    ASSERT_FALSE(folder_.empty()) << error;
  }

  // Starts the game and skips the logos with a key to the main menu.
  void start_to_main_menu() {
    ASSERT_TRUE(player_->launch(folder_));
    ASSERT_TRUE(player_->wait_for(screens::LOGO_1, Seconds(60)));
    ASSERT_TRUE(player_->press_until(
        "space", [](const Image& i) { return looks_like(i, screens::MAIN_MENU); }, Seconds(60)));
    player_->keep("main_menu");
  }

  Player& p() { return *player_; }

  std::filesystem::path shots_;
  std::filesystem::path folder_;
  std::unique_ptr<Player> player_;
};

}  // namespace play
