/*
 * Checks a registry kept in a text file: keys and values written through handles, read back after
 * reopening, and read from damaged files. The fixture points the store at a file of its own for
 * each test, so nothing touches the user's settings. Some tests write that file directly, so they
 * also fix its format: K lines name a key, and the V lines after it hold its values, with fields
 * split by tabs.
 */
#include "engine/platform/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests run in parallel don't share a file.
    dir_ = fs::path(FW_BINARY_DIR) /
           ("registry_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    plt::set_registry_file((dir_ / "registry").string());
  }
  void TearDown() override {
    // The redirect must not outlast the test: RegistryFile runs without this fixture and expects
    // the default path.
    plt::set_registry_file("");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

constexpr unsigned RW = plt::REG_KEY_READ | plt::REG_KEY_SET_VALUE;

// Reads values by index until the first result other than success. Cut text ends the walk too, so
// names and data must stay within the limits of 1000, and the key must be open for reading.
std::vector<std::pair<std::string, std::string>> all_values(plt::RegKey k) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string n, d;
  for (uint32_t i = 0; plt::reg_enum_value(k, i, n, 1000, d, 1000) == plt::REG_ERROR_SUCCESS; ++i)
    out.emplace_back(n, d);
  return out;
}

}  // namespace

TEST_F(Registry, ValuesPersistInOrderAndNamesIgnoreCase) {
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_create_key("Software\\Maker\\App", RW, k), plt::REG_ERROR_SUCCESS);
  EXPECT_EQ(plt::reg_set_value(k, "Zeta", "1 2"), 0);
  EXPECT_EQ(plt::reg_set_value(k, "alpha", "3 4"), 0);
  // Same value as Zeta: the data is replaced, while the first spelling and the first place in the
  // order stay.
  EXPECT_EQ(plt::reg_set_value(k, "ZETA", "5 6"), 0);
  plt::reg_close_key(k);

  plt::RegKey again = 0;
  ASSERT_EQ(plt::reg_open_key("software\\maker\\APP", plt::REG_KEY_READ, again), plt::REG_ERROR_SUCCESS);
  using V = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(all_values(again), (V{{"Zeta", "5 6"}, {"alpha", "3 4"}}));
  std::string n, d;
  EXPECT_EQ(plt::reg_enum_value(again, 2, n, 260, d, 32), plt::REG_ERROR_NO_MORE_ITEMS);
  plt::reg_close_key(again);
}

TEST_F(Registry, AwkwardNamesSurviveTheFile) {
  // Each of these could break a file of lines and tabs: separators and line ends inside a name,
  // the escape character itself, text that looks like a key line, outer spaces, and bytes above
  // 0x7F. The data adds a line end as well.
  const std::string names[] = {"tab\there",   "line\nbreak", "back\\slash",
                               "K\tfake key", "  spaced  ",  "caf\xc3\xa9"};
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_create_key("Software\\X", RW, k), 0);
  for (auto& n : names) ASSERT_EQ(plt::reg_set_value(k, n, n + "\r\n"), 0) << n;
  plt::reg_close_key(k);
  ASSERT_EQ(plt::reg_open_key("Software\\X", plt::REG_KEY_READ, k), 0);
  auto vals = all_values(k);
  ASSERT_EQ(vals.size(), std::size(names));
  for (size_t i = 0; i < vals.size(); ++i) {
    EXPECT_EQ(vals[i].first, names[i]);
    EXPECT_EQ(vals[i].second, names[i] + "\r\n");
  }
  plt::reg_close_key(k);
}

TEST_F(Registry, MissingKeysAndAccess) {
  plt::RegKey k = 0;
  EXPECT_EQ(plt::reg_open_key("Software\\Nobody", plt::REG_KEY_READ, k), plt::REG_ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, 0u);
  ASSERT_EQ(plt::reg_create_key("Software\\Ro", RW, k), 0);
  plt::reg_set_value(k, "v", "1");
  plt::reg_close_key(k);
  ASSERT_EQ(plt::reg_open_key("Software\\Ro", plt::REG_KEY_READ, k), 0);
  // Access is settled when the key is opened, so a read handle can't write even though the key was
  // created with RW.
  EXPECT_EQ(plt::reg_set_value(k, "v", "2"), plt::REG_ERROR_ACCESS_DENIED);
  EXPECT_EQ(plt::reg_delete_value(k, "v"), plt::REG_ERROR_ACCESS_DENIED);
  plt::reg_close_key(k);
  EXPECT_EQ(plt::reg_set_value(k, "v", "3"), plt::REG_ERROR_INVALID_HANDLE) << "closed key";
  // Write access alone allows deleting but not listing.
  ASSERT_EQ(plt::reg_open_key("Software\\Ro", plt::REG_KEY_SET_VALUE, k), 0);
  std::string n, d;
  EXPECT_EQ(plt::reg_enum_value(k, 0, n, 260, d, 32), plt::REG_ERROR_ACCESS_DENIED);
  // Deletes "v" by its other case, which is why the next call finds nothing.
  EXPECT_EQ(plt::reg_delete_value(k, "V"), 0);
  EXPECT_EQ(plt::reg_delete_value(k, "v"), plt::REG_ERROR_FILE_NOT_FOUND);
  plt::reg_close_key(k);
}

TEST_F(Registry, EnumerationCutsLongNamesAndData) {
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_create_key("Software\\Cut", RW, k), 0);
  plt::reg_set_value(k, std::string(300, 'n'), "12 34");
  plt::reg_set_value(k, "short", std::string(40, '1'));
  std::string n, d;
  // Cutting is reported but still delivers text. The limit counts a terminator, so 260 leaves 259
  // characters of the 300, and 32 leaves 31 of the 40 digits below. The part that fits comes back
  // whole.
  EXPECT_EQ(plt::reg_enum_value(k, 0, n, 260, d, 32), plt::REG_ERROR_MORE_DATA);
  EXPECT_EQ(n.size(), 259u);
  EXPECT_EQ(d, "12 34");
  EXPECT_EQ(plt::reg_enum_value(k, 1, n, 260, d, 32), plt::REG_ERROR_MORE_DATA);
  EXPECT_EQ(n, "short");
  EXPECT_EQ(d.size(), 31u);
  plt::reg_close_key(k);
}

TEST_F(Registry, DamagedFileLinesAreSkipped) {
  {
    // The inner scope closes the stream, so the lines are on disk before the key is opened.
    std::ofstream f(dir_ / "registry", std::ios::binary);
    f << "V\torphan\t1\n"  // a value before any key
      << "K\tSoftware\\\\Bad\n"
      << "V\tnotab\n"      // no data field
      << "V\tbad\\q\t1\n"  // unknown escape
      << "V\tok\t2 3\n"
      << "garbage line\n"
      << "K\tSoftware\\\\Trail\\\\";  // cut short, no newline
  }
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_open_key("Software\\Bad", plt::REG_KEY_READ, k), 0);
  using V = std::vector<std::pair<std::string, std::string>>;
  // The value ok still belongs to Bad, as a skipped line doesn't end the current key.
  EXPECT_EQ(all_values(k), (V{{"ok", "2 3"}}));
  plt::reg_close_key(k);
  EXPECT_EQ(plt::reg_open_key("Software\\Trail", plt::REG_KEY_READ, k), 0) << "trailing backslash ignored";
  plt::reg_close_key(k);
}

TEST(RegistryFile, LivesUnderTheUsersConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the text that getenv returned. Further down, old is only
  // tested for null, to tell an unset variable from an empty one.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg-x", 1);
  EXPECT_EQ(plt::registry_file(), "/tmp/cfg-x/fernwick/registry");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(plt::registry_file(), std::string(home) + "/.config/fernwick/registry")
        << "a relative XDG_CONFIG_HOME is ignored";
  }
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Registry, EveryCutOfTheFileReadsAsAPrefix) {
  plt::RegKey k = 0;
  ASSERT_EQ(plt::reg_create_key("Software\\A", RW, k), 0);
  plt::reg_set_value(k, "one", "1 1");
  plt::reg_set_value(k, "tw\to", "2\\2");
  plt::reg_close_key(k);
  ASSERT_EQ(plt::reg_create_key("Software\\B", RW, k), 0);
  plt::reg_set_value(k, "three", "3 3");
  plt::reg_close_key(k);
  std::ifstream in(dir_ / "registry", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), {});
  in.close();
  using V = std::vector<std::pair<std::string, std::string>>;
  const V a_full = {{"one", "1 1"}, {"tw\to", "2\\2"}};
  for (size_t n = 0; n <= whole.size(); ++n) {
    {
      std::ofstream out(dir_ / "registry", std::ios::binary | std::ios::trunc);
      out << whole.substr(0, n);
    }
    // The shortest cuts end before the key's path is complete, so there is nothing to open.
    if (plt::reg_open_key("Software\\A", plt::REG_KEY_READ, k) != plt::REG_ERROR_SUCCESS) continue;
    V got = all_values(k);
    plt::reg_close_key(k);
    // Also keeps the index into a_full below in range.
    ASSERT_LE(got.size(), a_full.size()) << n;
    for (size_t i = 0; i < got.size(); ++i) {
      // A value cut inside its data keeps what is left of it.
      EXPECT_EQ(got[i].first, a_full[i].first) << n;
      // rfind at position 0 asks whether the full data starts with what was read: "1 1" cut after
      // one character gives "1". Names get no such allowance, since a line cut inside its name has
      // no data field and is skipped.
      EXPECT_EQ(a_full[i].second.rfind(got[i].second, 0), 0u) << n;
    }
  }
}
