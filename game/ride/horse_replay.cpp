/*
 * Turns a recorded run into bytes and back, and records and replays it on the horse. Recording
 * saves the start state in replay_header, adds an entry to frames after each step and closes with
 * a standing frame. Playback restores the start state, feeds the stored bits through update and
 * snaps the horse to the stored state as each frame ends. replay_index is the next free slot while
 * recording and the current frame while playing; replay_last is the index of the last stored
 * frame. A file is read and checked in full before the horse takes its contents.
 */
#include "game/ride/horse_replay.h"

#include <cmath>
#include <cstring>

#include "engine/file/file.h"
#include "engine/input/input.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "engine/util/byte_order.h"
#include "engine/util/byte_writer.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"

namespace {

void put_vector(LittleEndianWriter& w, const Vector4& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
  w.f32(v.w);
}

void put_quaternion(LittleEndianWriter& w, const Quaternion& q) {
  w.f32(q.x);
  w.f32(q.y);
  w.f32(q.z);
  w.f32(q.w);
}

Vector4 get_vector(const unsigned char* p) {
  return Vector4(read_le_f32(p), read_le_f32(p + 4), read_le_f32(p + 8), read_le_f32(p + 12));
}

Quaternion get_quaternion(const unsigned char* p) {
  return Quaternion(read_le_f32(p), read_le_f32(p + 4), read_le_f32(p + 8), read_le_f32(p + 12));
}

bool finite4(const float* f) {
  return std::isfinite(f[0]) && std::isfinite(f[1]) && std::isfinite(f[2]) && std::isfinite(f[3]);
}

bool finite_quaternion(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Copies as many bytes as the vector holds without knowing the size of the destination, so an
// encoder must write exactly the bytes its array is declared for.
void copy_out(const std::vector<std::uint8_t>& bytes, unsigned char* out) {
  std::memcpy(out, bytes.data(), bytes.size());
}

}  // namespace

// Two groups of four floats and eight 4-byte values make 16 + 16 + 32 = 64 bytes. The order of the
// writes is the file format: decode_replay_header reads by fixed offsets, so a field moved here
// must move there too.
void encode_replay_header(const ReplayHeader& h, unsigned char out[REPLAY_HEADER_SIZE]) {
  std::vector<std::uint8_t> b;
  b.reserve(REPLAY_HEADER_SIZE);
  LittleEndianWriter w(b);
  put_vector(w, h.position);
  put_quaternion(w, h.rotation);
  w.f32(h.speed);
  w.u32(h.gait);
  w.u32(h.turn);
  w.f32(h.start_time);
  w.u32(h.held_bits);
  w.u32(h.fence_zone);
  w.f32(h.duration);
  w.u32(h.event_index);
  copy_out(b, out);
}

void decode_replay_header(const unsigned char in[REPLAY_HEADER_SIZE], ReplayHeader& h) {
  h.position = get_vector(in);
  h.rotation = get_quaternion(in + 16);
  h.speed = read_le_f32(in + 32);
  h.gait = read_le32(in + 36);
  h.turn = read_le32(in + 40);
  h.start_time = read_le_f32(in + 44);
  h.held_bits = read_le32(in + 48);
  h.fence_zone = read_le32(in + 52);
  h.duration = read_le_f32(in + 56);
  h.event_index = read_le32(in + 60);
}

// Five 4-byte values come first, which puts the position at byte 20 and the rotation at byte 36,
// 52 bytes in all. Writing field by field keeps struct padding and the host's byte order out of
// the file.
void encode_replay_frame(const ReplayFrame& f, unsigned char out[REPLAY_FRAME_SIZE]) {
  std::vector<std::uint8_t> b;
  b.reserve(REPLAY_FRAME_SIZE);
  LittleEndianWriter w(b);
  w.f32(f.time);
  w.f32(f.step);
  w.u32(f.steer_bits);
  w.u32(f.gait_bits);
  w.f32(f.speed);
  put_vector(w, f.position);
  put_quaternion(w, f.rotation);
  copy_out(b, out);
}

void decode_replay_frame(const unsigned char in[REPLAY_FRAME_SIZE], ReplayFrame& f) {
  f.time = read_le_f32(in);
  f.step = read_le_f32(in + 4);
  f.steer_bits = read_le32(in + 8);
  f.gait_bits = read_le32(in + 12);
  f.speed = read_le_f32(in + 16);
  f.position = get_vector(in + 20);
  f.rotation = get_quaternion(in + 36);
}

void encode_replay_rivals(const ReplayRivals& r, unsigned char out[REPLAY_RIVALS_SIZE]) {
  std::vector<std::uint8_t> b;
  b.reserve(REPLAY_RIVALS_SIZE);
  LittleEndianWriter w(b);
  w.f32s(r.times, REPLAY_RIVAL_COUNT);
  for (std::uint32_t o : r.order) w.u32(o);
  copy_out(b, out);
}

void decode_replay_rivals(const unsigned char in[REPLAY_RIVALS_SIZE], ReplayRivals& r) {
  for (std::uint32_t k = 0; k < REPLAY_RIVAL_COUNT; ++k) {
    r.times[k] = read_le_f32(in + 4 * k);
    // The order entries follow the 44 bytes of times: for k = 2 the time is at byte 8 and the
    // order at 4 * (11 + 2) = 52.
    r.order[k] = read_le32(in + 4 * (REPLAY_RIVAL_COUNT + k));
  }
}

// start_playback copies these values into the horse with no check of its own, so a bad one from a
// file has to be stopped here.
bool replay_header_valid(const ReplayHeader& h) {
  return finite4(h.position.data()) && finite_quaternion(h.rotation) && std::isfinite(h.speed) &&
         std::isfinite(h.start_time) && std::isfinite(h.duration) && h.gait < 10 && h.turn < 3 &&
         h.fence_zone < 3 && h.event_index < REPLAY_EVENT_COUNT;
}

bool replay_frame_valid(const ReplayFrame& f) {
  return std::isfinite(f.time) && std::isfinite(f.step) && std::isfinite(f.speed) &&
         finite4(f.position.data()) && finite_quaternion(f.rotation);
}

bool replay_rivals_valid(const ReplayRivals& r) {
  bool seen[REPLAY_RIVAL_COUNT] = {};
  for (std::uint32_t k = 0; k < REPLAY_RIVAL_COUNT; ++k) {
    // The range test must come before the seen lookup, which it keeps inside the array. Eleven
    // entries in range without a repeat can only be a permutation, so missing ones need no test.
    if (!std::isfinite(r.times[k]) || r.order[k] >= REPLAY_RIVAL_COUNT || seen[r.order[k]]) return false;
    seen[r.order[k]] = true;
  }
  return true;
}

// The caller's frames must reach index last, which is an index and not a count: last = 2 gives 64
// + 4 + 88 + 3 * 52 = 312 bytes.
std::uint32_t write_replay_file(File& file, const ReplayHeader& header, std::uint32_t last,
                                const ReplayRivals& rivals, const ReplayFrame* frames) {
  console_write("Saving replay\n");
  unsigned char head[REPLAY_HEADER_SIZE];
  encode_replay_header(header, head);
  std::uint32_t total = file.write(head, REPLAY_HEADER_SIZE);
  // A count past the buffer writes the frames there are.
  if (last >= MAX_REPLAY_FRAMES) last = MAX_REPLAY_FRAMES - 1;
  std::vector<std::uint8_t> count;
  LittleEndianWriter(count).u32(last);
  total += file.write(count.data(), 4);
  unsigned char rival_bytes[REPLAY_RIVALS_SIZE];
  encode_replay_rivals(rivals, rival_bytes);
  total += file.write(rival_bytes, 4 * REPLAY_RIVAL_COUNT);
  total += file.write(rival_bytes + 4 * REPLAY_RIVAL_COUNT, 4 * REPLAY_RIVAL_COUNT);
  const std::uint32_t n = last + 1;
  std::vector<unsigned char> block(std::size_t(n) * REPLAY_FRAME_SIZE);
  for (std::uint32_t i = 0; i < n; ++i)
    encode_replay_frame(frames[i], &block[std::size_t(i) * REPLAY_FRAME_SIZE]);
  total += file.write(block.data(), static_cast<std::uint32_t>(block.size()));
  return total;
}

bool read_replay_file(File& file, ReplayFileContents& out, std::uint32_t* bytes_read, std::string* why) {
  console_write("Loading replay\n");
  std::uint32_t total = 0;
  // Counts the bytes of a short block too, so bytes_read is right on failure as well.
  auto read_block = [&](void* to, std::uint32_t length) {
    const std::uint32_t got = file.read(to, length);
    total += got;
    return got == length;
  };
  const char* reason = nullptr;
  unsigned char head[REPLAY_HEADER_SIZE];
  unsigned char count[4];
  unsigned char rival_bytes[REPLAY_RIVALS_SIZE];
  if (!(read_block(head, REPLAY_HEADER_SIZE) && read_block(count, 4) &&
        read_block(rival_bytes, 4 * REPLAY_RIVAL_COUNT) &&
        read_block(rival_bytes + 4 * REPLAY_RIVAL_COUNT, 4 * REPLAY_RIVAL_COUNT))) {
    reason = "the file ends before its frames";
  } else {
    decode_replay_header(head, out.header);
    out.last = read_le32(count);
    decode_replay_rivals(rival_bytes, out.rivals);
    // The count is checked before it sizes a buffer: 4294967295 would make last + 1 wrap to 0, and
    // 4000 or more would overrun the horse's own frames when read_replay copies them.
    if (out.last >= MAX_REPLAY_FRAMES) reason = "more frames than a replay holds";
    else if (!replay_header_valid(out.header)) reason = "a start value out of range";
    else if (!replay_rivals_valid(out.rivals)) reason = "rival times or order out of range";
  }
  if (!reason) {
    const std::uint32_t n = out.last + 1;
    std::vector<unsigned char> block(std::size_t(n) * REPLAY_FRAME_SIZE);
    if (!read_block(block.data(), static_cast<std::uint32_t>(block.size()))) {
      reason = "the file ends inside its frames";
    } else {
      out.frames.resize(n);
      for (std::uint32_t i = 0; i < n && !reason; ++i) {
        decode_replay_frame(&block[std::size_t(i) * REPLAY_FRAME_SIZE], out.frames[i]);
        if (!replay_frame_valid(out.frames[i])) reason = "a frame value out of range";
      }
    }
  }
  if (bytes_read) *bytes_read = total;
  if (reason && why) *why = reason;
  return !reason;
}

// start_playback puts these fields back, so any further state that a replay must start from has to
// be added in both places. The duration waits for stop_recording, which knows the stop time.
void Horse::start_recording(float start_time, std::uint32_t held_bits, std::uint32_t event) {
  replay_header.position = get_position();
  replay_header.rotation = get_orientation();
  replay_header.speed = speed;
  replay_header.gait = gait;
  replay_header.turn = turn;
  replay_header.start_time = start_time;
  replay_header.held_bits = held_bits;
  replay_header.fence_zone = fence_zone;
  replay_header.event_index = event;
  replay_index = 0;
  replay_last = 0;
  recording = 1;
  playing = 0;
}

// Must be called after the step has moved the horse, because playback snaps to this position,
// rotation and speed at the frame's end. Once the buffer is full, further calls store nothing.
void Horse::record_frame(float time, float step, std::uint32_t steer_bits, std::uint32_t gait_bits) {
  if (!recording || playing || replay_index >= MAX_REPLAY_FRAMES) return;
  ReplayFrame& f = frames[replay_index];
  f.time = time;
  f.step = step;
  f.steer_bits = steer_bits;
  f.gait_bits = gait_bits;
  f.speed = speed;
  f.position = get_position();
  f.rotation = get_orientation();
  replay_last = replay_index;
  ++replay_index;
}

void Horse::stop_recording(float stop_time, const GameClock* clock) {
  if (!recording || playing) return;
  // The final frame keeps the last frame's steering, presses nothing and
  // holds the horse as it stands, so that a replay ends where the run did.
  // A full buffer gives up its last frame for it.
  const std::uint32_t k = replay_index < MAX_REPLAY_FRAMES ? replay_index : MAX_REPLAY_FRAMES - 1;
  ReplayFrame last;
  if (replay_index > 0) {
    make_frame(last, frames[replay_index - 1]);
  } else {
    // Without a recorded frame the steering comes from the bits held at the start, cut down to
    // left and right.
    last.steer_bits = replay_header.held_bits & (PAD_LEFT | PAD_RIGHT);
  }
  last.time = clock != nullptr ? clock->last : stop_time;
  last.step = clock != nullptr ? clock->step : 0.0f;
  last.gait_bits = 0;
  last.speed = speed;
  last.position = get_position();
  last.rotation = get_orientation();
  frames[k] = last;
  // With 3 frames recorded k is 3 and the replay grows to four; with 4000 recorded k is 3999 and
  // the count stays.
  replay_last = k;
  replay_index = k + 1;
  recording = 0;
  replay_header.duration = stop_time - replay_header.start_time;
  replay_loaded = 1;
}

void Horse::clear_replay() {
  replay_last = 0;
  replay_index = 0;
  recording = 0;
  playing = 0;
  replay_loaded = 0;
}

// Needs at least two frames, since replay_last is 0 both for a cleared replay and for one with
// frame 0 alone. Setting playing makes record_frame and stop_recording return at once, so replayed
// steps cannot overwrite the frames.
bool Horse::start_playback() {
  if (replay_last == 0) return false;
  set_position(replay_header.position);
  set_orientation(replay_header.rotation);
  gait = replay_header.gait;
  turn = replay_header.turn;
  speed = replay_header.speed;
  fence_zone = replay_header.fence_zone;
  replay_index = 0;
  playback_clock = replay_header.start_time;
  playback_pending = 0.0f;
  recording = 0;
  playing = 1;
  return true;
}

// Steering goes in as held bits and gait bits as newly pressed ones, so a frame's gait bits may be
// passed in only one of its parts, or one press would count twice.
void Horse::run_replay_step(float time, float step, std::uint32_t steer, std::uint32_t gait_bits,
                            const SceneSet& arena, EventMode mode) {
  update(time, step, steer, gait_bits, arena, mode);
}

// Removes the drift that builds up when playback cuts time into other steps than the recording
// did. A frame stores no gait or turn, so those stay as update left them.
void Horse::snap_to(const ReplayFrame& f) {
  set_position(f.position);
  set_orientation(f.rotation);
  speed = f.speed;
}

// Spends dt in order on the rest of a frame already begun, the gap before the next frame, that
// frame's step and any time left over. At most one new frame begins per call.
bool Horse::play_replay(const SceneSet& arena, float dt, EventMode mode) {
  if (replay_index > replay_last) return true;
  float old_clock = playback_clock;
  playback_clock += dt;
  float remaining = dt;
  if (playback_pending > 0.0f) {
    const ReplayFrame& f = frames[replay_index];
    // The frame outlasts this call: with 0.03 pending and dt 0.02, 0.02 is run and 0.01 stays
    // pending. The gait bits are 0 because the frame's first part has already pressed them.
    if (playback_pending > dt) {
      run_replay_step(old_clock + playback_pending, dt, f.steer_bits, 0, arena, mode);
      playback_pending -= dt;
      return false;
    }
    run_replay_step(old_clock + playback_pending, playback_pending, f.steer_bits, 0, arena, mode);
    snap_to(f);
    // With 0.005 pending and dt 0.016, 0.011 is left for the next frame. old_clock moves along, so
    // that the gap below is measured from the end of this one.
    remaining = dt - playback_pending;
    old_clock += playback_pending;
    ++replay_index;
    if (replay_index > replay_last) return true;
  }
  playback_pending = 0.0f;
  const std::uint32_t k = replay_index;
  // Until the next frame begins the horse keeps the steering of the frame before it.
  const std::uint32_t previous_steer = k == 0 ? replay_header.held_bits : frames[k - 1].steer_bits;
  const ReplayFrame& f = frames[k];
  const float frame_start = f.time - f.step;
  // A call that ends where the frame begins lies wholly before it.
  if (playback_clock <= frame_start) {
    run_replay_step(playback_clock, remaining, previous_steer, 0, arena, mode);
    return false;
  }
  if (playback_clock > frame_start) {
    const float gap = frame_start - old_clock;
    if (gap > 0.0f) {
      run_replay_step(frame_start, gap, previous_steer, 0, arena, mode);
      remaining -= gap;
    }
  }
  // The call ends inside the frame: with a step of 0.02 and 0.015 remaining, 0.005 is left
  // pending. There is no snap yet, since the stored state belongs to the frame's end.
  if (remaining < f.step) {
    run_replay_step(f.time, remaining, f.steer_bits, f.gait_bits, arena, mode);
    playback_pending = f.step - remaining;
    return false;
  }
  run_replay_step(f.time, f.step, f.steer_bits, f.gait_bits, arena, mode);
  snap_to(f);
  // Runs after the snap, which would otherwise undo this extra movement.
  if (f.step != remaining) run_replay_step(playback_clock, remaining - f.step, f.steer_bits, 0, arena, mode);
  ++replay_index;
  return false;
}

std::uint32_t Horse::write_replay(File& file, const ReplayRivals& field) {
  // A default order of all zeros fails the check at its second entry, a repeat, and is replaced by
  // 0 to 10 in this copy; the times are written as they are.
  ReplayRivals rivals = field;
  // A practice run has no field of its own: one never generated is written
  // with the rivals in their own order, so that the file reads back.
  if (!replay_rivals_valid(rivals))
    for (std::uint32_t k = 0; k < REPLAY_RIVAL_COUNT; ++k) rivals.order[k] = k;
  return write_replay_file(file, replay_header, replay_last, rivals, frames.get());
}

// Reading into separate contents first leaves field and replay_header untouched when the file is
// refused. A loaded replay does not play until start_playback is called.
std::uint32_t Horse::read_replay(File& file, ReplayRivals& field, std::string* why) {
  ReplayFileContents contents;
  std::uint32_t total = 0;
  if (!read_replay_file(file, contents, &total, why)) {
    clear_replay();
    return 0;
  }
  replay_header = contents.header;
  replay_last = contents.last;
  for (std::uint32_t i = 0; i <= contents.last; ++i) frames[i] = contents.frames[i];
  field = contents.rivals;
  replay_index = 0;
  recording = 0;
  playing = 0;
  replay_loaded = 1;
  return total;
}
