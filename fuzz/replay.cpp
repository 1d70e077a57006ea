// The replay reader on damaged copies of a replay the game writes, and on
// raw bytes; a replay it accepts fits the frame buffer and names only
// gaits, turns, events and rivals that exist.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/memory_file.h"
#include "fuzz/fuzz_input.h"
#include "game/ride/horse.h"
#include "game/ride/horse_replay.h"

namespace {

std::vector<std::uint8_t> written_replay() {
  ReplayHeader header;
  header.gait = GAIT_TROT;
  header.turn = TURN_LEFT;
  header.event_index = 3;
  header.duration = 0.5f;
  ReplayRivals rivals;
  for (std::uint32_t k = 0; k < REPLAY_RIVAL_COUNT; ++k) {
    rivals.times[k] = 18.0f + 0.1f * static_cast<float>(k);
    rivals.order[k] = (k * 4) % REPLAY_RIVAL_COUNT;
  }
  std::vector<ReplayFrame> frames(6);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i].time = 1.0f + 0.1f * static_cast<float>(i);
    frames[i].step = 0.1f;
    frames[i].speed = 4.0f;
  }
  MemoryFile file;
  write_replay_file(file, header, static_cast<std::uint32_t>(frames.size() - 1), rivals, frames.data());
  // The seed itself must be accepted.
  MemoryFile back{std::span<const std::uint8_t>(file.bytes())};
  ReplayFileContents contents;
  if (!read_replay_file(back, contents, nullptr)) __builtin_trap();
  return file.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = written_replay();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  MemoryFile file{std::span<const std::uint8_t>(bytes)};
  ReplayFileContents contents;
  std::uint32_t got = 0;
  if (!read_replay_file(file, contents, &got)) return 0;
  if (contents.last + 1 > MAX_REPLAY_FRAMES || contents.frames.size() != contents.last + 1u) __builtin_trap();
  if (contents.header.gait >= HORSE_GAIT_COUNT || contents.header.turn >= HORSE_TURN_COUNT ||
      contents.header.event_index >= REPLAY_EVENT_COUNT)
    __builtin_trap();
  bool seen[REPLAY_RIVAL_COUNT] = {};
  for (std::uint32_t r : contents.rivals.order) {
    if (r >= REPLAY_RIVAL_COUNT || seen[r]) __builtin_trap();
    seen[r] = true;
  }
  return 0;
}
