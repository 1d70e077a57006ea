#pragma once
// A recorded run: the horse's start state and its input frames, each with the
// state after its step, and the ".rpl" file that carries them with the rival
// field (little-endian, five blocks: header, frame count, rival times, rival
// order, frames 0 to n).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

class File;

inline constexpr std::uint32_t MAX_REPLAY_FRAMES = 4000;
inline constexpr std::uint32_t REPLAY_RIVAL_COUNT = 11;
inline constexpr std::uint32_t REPLAY_HEADER_SIZE = 64;
inline constexpr std::uint32_t REPLAY_FRAME_SIZE = 52;
inline constexpr std::uint32_t REPLAY_RIVALS_SIZE = 8 * REPLAY_RIVAL_COUNT;
// Offset of frame 0 in the file.
inline constexpr std::uint32_t REPLAY_FRAMES_OFFSET = REPLAY_HEADER_SIZE + 4 + REPLAY_RIVALS_SIZE;
// The events a replay may name (0 to 9).
inline constexpr std::uint32_t REPLAY_EVENT_COUNT = 10;

struct ReplayHeader {
  Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
  Quaternion rotation;
  float speed = 0.0f;
  std::uint32_t gait = 0;
  std::uint32_t turn = 0;
  float start_time = 0.0f;
  std::uint32_t held_bits = 0;
  std::uint32_t fence_zone = 0;
  float duration = 0.0f;
  std::uint32_t event_index = 0;
};

struct ReplayFrame {
  float time = 0.0f;
  float step = 0.0f;
  std::uint32_t steer_bits = 0;
  std::uint32_t gait_bits = 0;
  float speed = 0.0f;
  Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
  Quaternion rotation;
};

// The rival field as a replay file stores it.
struct ReplayRivals {
  float times[REPLAY_RIVAL_COUNT] = {};
  std::uint32_t order[REPLAY_RIVAL_COUNT] = {};
};

// Bytes of a file holding frames 0 to last.
constexpr std::uint64_t replay_file_size(std::uint32_t last) {
  return REPLAY_FRAMES_OFFSET + std::uint64_t(REPLAY_FRAME_SIZE) * (std::uint64_t(last) + 1);
}

void encode_replay_header(const ReplayHeader& h, unsigned char out[REPLAY_HEADER_SIZE]);
void decode_replay_header(const unsigned char in[REPLAY_HEADER_SIZE], ReplayHeader& h);
void encode_replay_frame(const ReplayFrame& f, unsigned char out[REPLAY_FRAME_SIZE]);
void decode_replay_frame(const unsigned char in[REPLAY_FRAME_SIZE], ReplayFrame& f);
void encode_replay_rivals(const ReplayRivals& r, unsigned char out[REPLAY_RIVALS_SIZE]);
void decode_replay_rivals(const unsigned char in[REPLAY_RIVALS_SIZE], ReplayRivals& r);

// A header the horse can start from: finite values, a gait (0 to 9), a turn
// (0 to 2), a fence zone (0 to 2) and an event (0 to 9) that index its tables.
bool replay_header_valid(const ReplayHeader& h);
bool replay_frame_valid(const ReplayFrame& f);
// Finite times and an order that is a permutation of 0 to 10.
bool replay_rivals_valid(const ReplayRivals& r);

// Writes the five blocks; the sum of the byte counts the file reported.
std::uint32_t write_replay_file(File& file, const ReplayHeader& header, std::uint32_t last,
                                const ReplayRivals& rivals, const ReplayFrame* frames);

// What a replay file holds once read and checked.
struct ReplayFileContents {
  ReplayHeader header;
  std::uint32_t last = 0;
  ReplayRivals rivals;
  std::vector<ReplayFrame> frames;  // last + 1 frames
};

// Reads the five blocks. False, with `out` unspecified, when a block is
// short, the count leaves no room (last + 1 above MAX_REPLAY_FRAMES) or a
// value fails the checks above, with the reason in why. bytes_read gets the
// sum of the byte counts.
bool read_replay_file(File& file, ReplayFileContents& out, std::uint32_t* bytes_read,
                      std::string* why = nullptr);
