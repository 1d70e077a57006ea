// The season reader on damaged copies of a season the game writes, and on
// raw bytes; a record it accepts must write back to the same bytes and hold
// only names that stay in their folders.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "game/season/save_files.h"
#include "game/season/season_record.h"

namespace {

std::vector<std::uint8_t> written_season() {
  new_game("Emily", "Rainbow");
  SaveGameData d = save_data;
  d.magic = SAVE_MAGIC;
  d.current_event = 4;
  d.events[2] = {3, 2, 19.5f, MODE_COMPETITION, "captures\\Emily_Rainbow_03142004153001"};
  std::strcpy(d.save_name, "Emily_Rainbow_03142004153005.dat");
  std::strcpy(d.replay_name, "Emily_Rainbow_03142004153002.rpl");
  std::strcpy(d.portrait_name, "captures\\Emily_Rainbow_03142004153000");
  std::vector<std::uint8_t> b(SAVE_DATA_SIZE);
  encode_save_data(d, b.data());
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = written_season();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  if (bytes.size() != SAVE_DATA_SIZE) return 0;
  SaveGameData d;
  decode_save_data(bytes.data(), d);
  if (!save_data_valid(d)) return 0;
  std::vector<std::uint8_t> again(SAVE_DATA_SIZE);
  encode_save_data(d, again.data());
  if (again != bytes) __builtin_trap();
  if (d.current_event >= NUM_EVENTS || d.challenge_course >= NUM_CHALLENGE_COURSES) __builtin_trap();
  for (const char* name : {d.save_name, d.replay_name, d.portrait_name})
    if (std::strstr(name, "..") || std::strchr(name, '/')) __builtin_trap();
  char rider[STAMP_PART_SIZE], horse[STAMP_PART_SIZE], date[STAMP_DATE_SIZE];
  parse_stamped_name(d.save_name, rider, horse, date);
  return 0;
}
