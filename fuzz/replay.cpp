// The replay reader on damaged copies of a replay the game writes, and on raw
// bytes; a file it accepts must write back to the bytes it was read from and
// hold only counts and indices the horse's tables and arrays allow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/memory_file.h"
#include "fuzz/fuzz_input.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/season/rivals.h"

namespace {

Horse& horse() {
  static Horse h(false);
  return h;
}

std::vector<std::uint8_t> written_replay() {
  Horse& h = horse();
  for (std::uint32_t k = 0; k < RIVAL_COUNT; ++k) {
    rival_field.times[k] = 17.5f + 0.3f * static_cast<float>(k);
    rival_field.order[k] = (k * 5 + 2) % RIVAL_COUNT;
  }
  h.speed = 4.0f;
  h.gait = GAIT_TROT;
  h.start_recording(10.0f, 0, 0);
  for (std::uint32_t i = 0; i < 12; ++i)
    h.record_frame(10.0f + 0.1f * static_cast<float>(i + 1), 0.1f, i % 3 == 0 ? PAD_LEFT : 0,
                   i == 4 ? PAD_UP : 0);
  h.stop_recording(11.3f, nullptr);
  MemoryFile out;
  h.write_replay(out, rival_field);
  return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = written_replay();
  static SceneSet open_ground;
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  Horse& h = horse();
  MemoryFile in(bytes);
  const std::uint32_t read = h.read_replay(in, rival_field);
  if (read == 0) {
    if (h.replay_last != 0 || h.replay_loaded || h.start_playback()) __builtin_trap();
    return 0;
  }
  if (h.replay_last >= MAX_REPLAY_FRAMES || read != replay_file_size(h.replay_last)) __builtin_trap();
  if (h.replay_header.gait >= HORSE_GAIT_COUNT || h.replay_header.turn >= HORSE_TURN_COUNT ||
      h.replay_header.event_index >= REPLAY_EVENT_COUNT)
    __builtin_trap();
  bool seen[RIVAL_COUNT] = {};
  for (std::uint32_t o : rival_field.order) {
    if (o >= RIVAL_COUNT || seen[o]) __builtin_trap();
    seen[o] = true;
  }
  MemoryFile out;
  h.write_replay(out, rival_field);
  if (out.bytes().size() != read || !std::equal(out.bytes().begin(), out.bytes().end(), bytes.begin()))
    __builtin_trap();
  if (h.start_playback())
    for (int i = 0; i < 64 && !h.play_replay(open_ground, 0.05f, MODE_PRACTICE); ++i) {
    }
  return 0;
}
