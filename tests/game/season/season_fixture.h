/*
 * Gives season tests a repeatable start and the helpers to build files from records. A typical
 * test takes a record from sample_season, encodes it with season_bytes, puts it in the folder with
 * write_bytes and then loads it through the game's own code.
 */
#pragma once
// A temporary current folder with the engine's file system, a fixed local
// clock and a cleared season.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/local_time.h"
#include "game/season/season_record.h"
#include "tests/engine/file/file_fixture.h"

// 14 March 2004, 15:30:05.
inline plt::LocalTime fixed_local_time() { return {2004, 3, 14, 15, 30, 5}; }

class SeasonTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    plt::set_local_time_source(fixed_local_time);
    reset_save_data();
  }
  void TearDown() override {
    // The clock source and the live season are globals, so both are reset here or they would carry
    // over into the next test.
    plt::set_local_time_source(nullptr);
    reset_save_data();
    FileTreeTest::TearDown();
  }

  std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(root_ / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Built from a range, so the zero bytes in a record do not end the string early.
    make(path, std::string(bytes.begin(), bytes.end()));
  }
  bool exists(const std::string& path) { return std::filesystem::exists(root_ / path); }
};

// The file image of a record.
inline std::vector<std::uint8_t> season_bytes(const SaveGameData& d) {
  std::vector<std::uint8_t> b(SAVE_DATA_SIZE);
  encode_save_data(d, b.data());
  return b;
}

// A valid saved season with a few results.
inline SaveGameData sample_season() {
  // This replaces the live season as a side effect, so a test that needs a particular live season
  // sets it up after calling this.
  new_game("Emily", "Rainbow");
  SaveGameData d = save_data;
  d.magic = SAVE_MAGIC;
  d.current_event = 3;
  // The values are tries, placing, best time, mode and picture name, in that order.
  d.events[1] = {2, 1, 19.5f, MODE_COMPETITION, "captures\\Emily_Rainbow_03142004153001"};
  d.events[2] = {1, 5, 21.25f, MODE_COMPETITION, ""};
  std::snprintf(d.save_name, sizeof d.save_name, "%s", "Emily_Rainbow_03142004153005.dat");
  std::snprintf(d.replay_name, sizeof d.replay_name, "%s", "Emily_Rainbow_03142004153002.rpl");
  d.horse_variants[0] = 11;
  d.rider_variants[2] = 20;
  return d;
}
