// The real program started and ended: in a run folder over the default asset
// tree it shows its window and ends on a signal; without the tree, or with
// part of it, it says in one line what it could not load and ends; a signal
// or a closed window ends it while a message box is up.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/play/driver/game_run.h"
#include "tests/play/driver/x_session.h"

namespace fs = std::filesystem;
using namespace play;

namespace {

constexpr const char* WINDOW = "Hoofbeat!";
constexpr const char* TEXTURE_BOX = "Texture Load Error";

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The lines in this order, each after the one before.
void expect_in_order(const std::string& log, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const auto& line : lines) {
    std::size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << log;
    if (found != std::string::npos) at = found + 1;
  }
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(FW_HOOFBEAT_EXE) || !fs::exists(fs::path(FW_ASSET_TREE) / "menus"))
      GTEST_SKIP() << "needs the game and the default asset tree";
    std::string error;
    ASSERT_TRUE(xvfb_.start(1024, 768, &error)) << error;
    ASSERT_TRUE(x_.open(xvfb_.display(), &error)) << error;
  }

  void TearDown() override {
    if (HasFailure()) std::printf("game log:\n%s\n", game_.log_text().c_str());
    game_.kill_now();
    std::error_code ec;
    if (!folder_.empty() && !HasFailure()) fs::remove_all(folder_, ec);
  }

  void start_in(const std::vector<std::string>& leave_out) {
    std::string error;
    folder_ = make_linked_run_folder(FW_ASSET_TREE, fs::temp_directory_path() / "hoofbeat_start", "1024X768",
                                     leave_out, &error);
    ASSERT_FALSE(folder_.empty()) << error;
    ASSERT_TRUE(game_.start(FW_HOOFBEAT_EXE, folder_, xvfb_.display()));
  }

  bool log_has(const std::string& text, Seconds limit) {
    return wait_until([&] { return game_.log_text().find(text) != std::string::npos || !game_.running(); },
                      limit) &&
           game_.log_text().find(text) != std::string::npos;
  }

  Xvfb xvfb_;
  XSession x_;
  GameProcess game_;
  fs::path folder_;
};

std::vector<std::string> tree_folders() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FW_ASSET_TREE)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class StartAndEnd : public StartUp, public ::testing::WithParamInterface<int> {};

TEST_P(StartAndEnd, ShowsItsWindowAndEndsCleanlyOnASignal) {
  start_in({});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(log_has("Fernwick init-- >>", Seconds(60)));
  EXPECT_TRUE(wait_until([&] { return x_.window_shown(WINDOW); }, Seconds(60)));
  ASSERT_TRUE(game_.send_signal(GetParam()));
  const int code = game_.wait_exit(Seconds(60));
  EXPECT_EQ(game_.end_signal(), 0);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(x_.window_shown(WINDOW));
  expect_in_order(game_.log_text(), {"Fernwick init-- >>\n ", "---<\n", "initializing PCDX system\n",
                                     ">>>>\n", "de-initializing PC DX system\n", "Fernwick deinit-- >>\n "});
}

INSTANTIATE_TEST_SUITE_P(Signals, StartAndEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "sigterm" : "sigint");
                         });

// Without the tree the program stops before it shows a box; without the
// folder of the course arrows, before the boxes of the arrows' pictures too;
// with only the first half of the tree (the folders named up to "l"), after
// the boxes of the pictures it missed on the way. Each time one line says
// what, from where and how the default tree is made, and the program ends
// through its own shutdown with status 1.
enum class Left { all, arrows, second_half };

struct MissingCase {
  const char* name;
  Left left_out;
  const char* first_missing;  // the file named, or null for any in the folders left out
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

bool left_out(Left which, const std::string& folder) {
  switch (which) {
    case Left::all: return true;
    case Left::arrows: return folder == "arrow";
    case Left::second_half: return folder > "l";
  }
  return false;
}

class MissingTree : public StartUp, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingTree, OneLineNamesWhatAndWhereThenTheProgramEnds) {
  const MissingCase& c = GetParam();
  std::vector<std::string> leave_out;
  for (const auto& name : tree_folders())
    if (left_out(c.left_out, name)) leave_out.push_back(name);
  start_in(leave_out);
  ASSERT_FALSE(HasFatalFailure());
  const int code = game_.wait_exit(Seconds(120));
  const std::string log = game_.log_text();
  EXPECT_EQ(game_.end_signal(), 0) << "ended on a signal";
  EXPECT_EQ(code, 1);

  const std::string lead = "\nHoofbeat cannot load ";
  ASSERT_EQ(count_of(log, lead), 1);
  const std::size_t at = log.find(lead) + 1;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  if (c.first_missing) {
    EXPECT_EQ(line.rfind(std::string("Hoofbeat cannot load ") + c.first_missing + " ", 0), 0u) << line;
  } else {
    bool in_left = false;
    for (const auto& name : leave_out) in_left |= line.rfind("Hoofbeat cannot load " + name + "\\", 0) == 0;
    EXPECT_TRUE(in_left) << line;
  }
  EXPECT_NE(line.find("from the folder " + fs::canonical(folder_).string() + " ("), std::string::npos)
      << line;
  EXPECT_NE(line.find("./play"), std::string::npos) << line;
  EXPECT_NE(line.find("assetgen DIR"), std::string::npos) << line;
  if (c.left_out != Left::second_half) {
    EXPECT_EQ(count_of(log, TEXTURE_BOX), 0) << "a box where the program cannot go on";
  }
  // Nothing more is loaded after the report: the shutdown follows it.
  expect_in_order(log.substr(at), {">>>>\n", "de-initializing PC DX system\n", "Fernwick deinit-- >>\n "});
  EXPECT_EQ(log.find(TEXTURE_BOX, at), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MissingTree,
    ::testing::Values(MissingCase{"empty_folder", Left::all, "interface\\logo1\\logo1.world"},
                      MissingCase{"no_arrows", Left::arrows, "arrow\\arrow.world"},
                      MissingCase{"half_a_tree", Left::second_half, nullptr}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// A real box for a picture that is missing where play can go on (a page of
// the scrapbook): a signal, or the game's window closed, ends the program
// through its shutdown while the box waits, and takes the box with it.
enum class Ending { signal, window_closed };

void PrintTo(Ending e, std::ostream* os) { *os << (e == Ending::signal ? "sigterm" : "window closed"); }

class BoxUp : public StartUp, public ::testing::WithParamInterface<Ending> {};

TEST_P(BoxUp, TheProgramEndsWhileTheBoxWaits) {
  std::string error;
  folder_ = make_linked_run_folder(FW_ASSET_TREE, fs::temp_directory_path() / "hoofbeat_start", "1024X768",
                                   {"scrapbook"}, &error);
  ASSERT_FALSE(folder_.empty()) << error;
  // The scrapbook's folder copied without its first certificate.
  std::error_code ec;
  fs::copy(fs::path(FW_ASSET_TREE) / "scrapbook", folder_ / "scrapbook", fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  for (const auto& e : fs::directory_iterator(folder_ / "scrapbook" / "textures"))
    if (e.path().filename().string().rfind("cert1_0.", 0) == 0) fs::remove(e.path());
  game_.show_message_boxes(true);
  ASSERT_TRUE(game_.start(FW_HOOFBEAT_EXE, folder_, xvfb_.display()));

  // A box the display cannot show (SDL draws it with the X server's core
  // fonts) is printed instead.
  const std::string printed = std::string("[") + TEXTURE_BOX + "]";
  const auto box_printed = [&] { return game_.log_text().find(printed) != std::string::npos; };
  ASSERT_TRUE(wait_until([&] { return x_.window_shown(TEXTURE_BOX) || box_printed() || !game_.running(); },
                         Seconds(120)));
  if (!x_.window_shown(TEXTURE_BOX) && box_printed()) GTEST_SKIP() << "the display shows no message boxes";
  ASSERT_TRUE(x_.window_shown(TEXTURE_BOX)) << "no box";
  if (GetParam() == Ending::signal) {
    ASSERT_TRUE(game_.send_signal(SIGTERM));
  } else {
    ASSERT_TRUE(x_.close_window(WINDOW));
  }
  const int code = game_.wait_exit(Seconds(60));
  EXPECT_EQ(game_.end_signal(), 0);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(wait_until([&] { return !x_.window_shown(TEXTURE_BOX); }, Seconds(10))) << "the box stays up";
  const std::string log = game_.log_text();
  expect_in_order(log, {"Fernwick init-- >>\n ", "cert1_0.", "de-initializing PC DX system\n",
                        "Fernwick deinit-- >>\n "});
}

INSTANTIATE_TEST_SUITE_P(Endings, BoxUp, ::testing::Values(Ending::signal, Ending::window_closed),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param == Ending::signal ? "sigterm" : "window_closed");
                         });

}  // namespace
