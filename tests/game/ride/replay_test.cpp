// Recording, writing, reading and playing back a run; the file's bytes; and
// damaged or hostile replay files refused before anything is touched.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/file/memory_file.h"
#include "engine/util/byte_order.h"
#include "engine/util/byte_writer.h"
#include "game/ride/barrels.h"
#include "tests/game/ride/horse_fixture.h"

namespace ride_horse_test {
namespace {

// One scripted frame of a run: its step and the pad bits.
struct Tape {
  // Seconds the frame advances the clock. An exact playback needs these same steps in the same
  // order.
  float dt;
  PadBits held;
  PadBits pressed;
};

// A run of about 8 s on irregular steps: up to a gallop, round a left turn,
// down to a trot, a right turn, a gallop again.
std::vector<Tape> scripted_run() {
  std::vector<Tape> tape;
  const float steps[] = {1.0f / 60, 1.0f / 45, 1.0f / 75, 1.0f / 30, 0.1f};
  for (int i = 0; i < 500; ++i) {
    // Multiplying by 7 visits the five steps in the order 0, 2, 4, 1, 3, so long and short frames
    // alternate irregularly but the same way on each run.
    Tape t{steps[(i * 7) % 5], 0, 0};
    if (i == 2 || i == 30 || i == 60 || i == 300) t.pressed = PAD_UP;
    if (i == 200) t.pressed = PAD_DOWN;
    if (i >= 90 && i < 160) t.held = PAD_LEFT;
    if (i >= 220 && i < 260) t.held = PAD_RIGHT;
    // Both bits on one frame in the middle of the right turn, so the recording also holds a press
    // where Up has to win over Down.
    if (i == 240) t.pressed = PAD_UP | PAD_DOWN;
    tape.push_back(t);
  }
  return tape;
}

ReplayRivals sample_rivals() {
  ReplayRivals r;
  for (std::uint32_t k = 0; k < REPLAY_RIVAL_COUNT; ++k) {
    r.times[k] = 17.0f + 0.25f * static_cast<float>(k);
    // Since 4 and the count of 11 share no factor, this yields each place once: 3, 7, 0, 4, 8, 1,
    // 5, 9, 2, 6, 10. It has to be a permutation, because read_replay refuses a repeated entry.
    r.order[k] = (k * 4 + 3) % REPLAY_RIVAL_COUNT;
  }
  return r;
}

class ReplayTest : public HorseTest {
 protected:
  void SetUp() override {
    HorseTest::SetUp();
    // Recording and playback both run in this arena; its fences change gait and path, so a replay
    // only fits the scene it was recorded in.
    arena.load(&SCENE_CORRAL);
    event = 4;
    field = sample_rivals();
  }

  // Records the tape from the start pose at x = 20; returns the run's time.
  float record(const std::vector<Tape>& tape) {
    horse->reset(false);
    place(20.0f, 0.0f, 3.14f);
    // The clock starts at 100 instead of 0, so the recorded duration matches the run's time only
    // if the start is subtracted.
    clock->last = 100.0f;
    const float start = clock->last;
    start_recording(start);
    // Uses the fixture's step, so the clock has moved on before the horse records a frame.
    for (const Tape& t : tape) step(t.held, t.pressed, t.dt);
    stop_recording(clock->last);
    return clock->last - start;
  }

  std::vector<std::uint8_t> written() {
    MemoryFile file;
    const std::uint32_t count = horse->write_replay(file, field);
    // The count returned by write_replay must be the number of bytes that reached the file.
    EXPECT_EQ(count, file.bytes().size());
    return file.bytes();
  }

  // Plays the loaded replay with the steps given (the last repeating) until
  // it reports the end.
  int play_back(const std::vector<float>& steps) {
    // Rewinds the loaded replay, so one replay can be played several times in a row.
    EXPECT_TRUE(horse->start_playback());
    int calls = 0;
    // The cap keeps a replay that does not report its end from hanging the test.
    for (; calls < 100000; ++calls) {
      // Needs at least one step: with an empty list, size() - 1 would wrap round.
      const float dt = steps[calls < static_cast<int>(steps.size()) ? calls : steps.size() - 1];
      if (horse->play_replay(arena, dt, mode)) break;
    }
    return calls;
  }

  // Compares without a tolerance: the same steps from the same recorded state have to give the
  // same floats, bit for bit in effect, and any drift counts as a failure.
  void expect_state(const Vector4& p, const Quaternion& q, float speed) {
    EXPECT_EQ(horse->get_position(), p);
    const Quaternion o = horse->get_orientation();
    EXPECT_EQ(o.x, q.x);
    EXPECT_EQ(o.y, q.y);
    EXPECT_EQ(o.z, q.z);
    EXPECT_EQ(o.w, q.w);
    EXPECT_EQ(horse->speed, speed);
  }
};

TEST_F(ReplayTest, ScriptedRunPlaysBackToTheSameTimeAndPlace) {
  const std::vector<Tape> tape = scripted_run();
  const float run_time = record(tape);
  const Vector4 end = horse->get_position();
  const Quaternion end_q = horse->get_orientation();
  const float end_speed = horse->speed;
  // Keeps the test from passing on a horse that stood still; 20 and 0 are the start position.
  ASSERT_GT(std::fabs(end.x - 20.0f) + std::fabs(end.y), 20.0f);  // it went somewhere
  ASSERT_GT(horse->replay_last, 60u);
  const std::vector<std::uint8_t> bytes = written();
  EXPECT_EQ(bytes.size(), replay_file_size(horse->replay_last));

  // A fresh horse state and another rival field: the file brings both back.
  horse->reset(true);
  // Blanked so that the rivals compared below can only have come from the file.
  field = ReplayRivals{};
  event = 0;
  MemoryFile in(bytes);
  EXPECT_EQ(horse->read_replay(in, field), bytes.size());
  EXPECT_EQ(horse->replay_loaded, 1);
  EXPECT_EQ(horse->replay_header.duration, run_time);
  EXPECT_EQ(horse->replay_header.event_index, 4u);
  const ReplayRivals rivals = sample_rivals();
  EXPECT_EQ(std::memcmp(&field, &rivals, sizeof(ReplayRivals)), 0);

  // The recorded steps again: the same end, exactly.
  std::vector<float> steps;
  for (const Tape& t : tape) steps.push_back(t.dt);
  play_back(steps);
  expect_state(end, end_q, end_speed);
  // Reaching the end does not switch playback off; the flag stays set until something else clears
  // it.
  EXPECT_EQ(horse->playing, 1);

  // Other steps (as long as no frame gap is shorter) end on the last frame.
  for (float dt : {1.0f / 60, 1.0f / 144}) {
    // A list of one step repeats it to the end. The frame gaps then no longer line up with the
    // steps, hence the tolerance of 0.05 in place of equality.
    play_back({dt});
    const Vector4 p = horse->get_position();
    EXPECT_NEAR(p.x, end.x, 0.05f) << dt;
    EXPECT_NEAR(p.y, end.y, 0.05f) << dt;
  }
}

TEST_F(ReplayTest, BarrelPenaltiesComeOutTheSameInThePlayback) {
  // Speed Barrels: three barrels on the x axis ahead of the start pose,
  // ridden through at a gallop with some weaving; a frame that knocks any
  // over costs five seconds, as in the race.
  BarrelSet barrels;
  std::vector<Tape> tape;
  for (int i = 0; i < 400; ++i) {
    Tape t{i % 3 == 0 ? 1.0f / 30 : 1.0f / 60, 0, 0};
    if (i < 3) t.pressed = PAD_UP;
    // Every 80 frames the horse steers left for four and, 16 frames later, right for four, which
    // roughly cancels the change of heading.
    if (i % 80 >= 40 && i % 80 < 44) t.held = PAD_LEFT;
    if (i % 80 >= 60 && i % 80 < 64) t.held = PAD_RIGHT;
    tape.push_back(t);
  }
  // Runs after the horse has moved. The charge is per frame, so two barrels falling in the same
  // frame cost five seconds, not ten.
  auto penalty_after_step = [&](float dt) {
    barrels.update(dt);
    return barrels.collide_horse(*horse) != 0 ? 5.0f : 0.0f;
  };
  barrels.set_layout(COURSE_SPEED_BARRELS, 0);
  horse->reset(false);
  place(20.0f, 0.0f, 3.14f);
  start_recording(clock->last);
  float live = 0.0f;
  for (const Tape& t : tape) {
    step(t.held, t.pressed, t.dt);
    live += penalty_after_step(t.dt);
  }
  stop_recording(clock->last);
  // Without a knocked barrel the comparison at the end would hold trivially.
  ASSERT_GT(live, 0.0f);

  // Sets the barrels up again as they stood before the live run, which knocked some over.
  barrels.set_layout(COURSE_SPEED_BARRELS, 0);
  ASSERT_TRUE(horse->start_playback());
  float replayed = 0.0f;
  // Past the end of the tape the last step repeats. The call that reports the end leaves the loop
  // before the body, so no penalty is counted for it.
  for (std::size_t i = 0; !horse->play_replay(arena, tape[std::min(i, tape.size() - 1)].dt, mode); ++i) {
    // Same order as the live loop: move, animate, then the barrels. The sums are multiples of
    // five, which floats hold exactly, so they can be compared for equality.
    horse->update(tape[std::min(i, tape.size() - 1)].dt);
    replayed += penalty_after_step(tape[std::min(i, tape.size() - 1)].dt);
  }
  EXPECT_EQ(replayed, live);
}

TEST_F(ReplayTest, RecordedFramesAreReproducedAtEachSnap) {
  const std::vector<Tape> tape = scripted_run();
  record(tape);
  // replay_last is the index of the last frame, not a count, so the copy ends one past it.
  std::vector<ReplayFrame> recorded(horse->frames.get(), horse->frames.get() + horse->replay_last + 1);
  ASSERT_TRUE(horse->start_playback());
  std::uint32_t checked = 0;
  for (const Tape& t : tape) {
    // Taken before the call, as the frame being played; the call moves the index on when it
    // finishes that frame.
    const std::uint32_t k = horse->replay_index;
    horse->play_replay(arena, t.dt, mode);
    // A call that ended at the end of frame k, having finished it, ends on its state.
    if (horse->replay_index == k + 1 && horse->playback_clock == recorded[k].time &&
        horse->playback_pending == 0.0f) {
      EXPECT_EQ(horse->get_position(), recorded[k].position) << k;
      EXPECT_EQ(horse->speed, recorded[k].speed) << k;
      ++checked;
    }
  }
  // Steps that do not end exactly on a frame are skipped above, so this makes sure that more than
  // half the frames were really compared.
  EXPECT_GT(checked, recorded.size() / 2);
}

TEST_F(ReplayTest, GoldenBytesOfATwoFrameFile) {
  horse->replay_header.position = Vector4(1.0f, -2.0f, 0.5f, 0.0f);
  horse->replay_header.rotation = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
  horse->replay_header.speed = 4.0f;
  horse->replay_header.gait = GAIT_GALLOP;
  horse->replay_header.turn = TURN_RIGHT;
  horse->replay_header.start_time = 2.5f;
  horse->replay_header.held_bits = PAD_LEFT;
  horse->replay_header.fence_zone = 1;
  horse->replay_header.duration = 16.25f;
  horse->replay_header.event_index = 9;
  // The last index, so two frames are written, and it is this 1 that lands at offset 64.
  horse->replay_last = 1;
  horse->frames[0] = ReplayFrame{0.1f, 0.1f, PAD_RIGHT, PAD_UP, 1.1f, Vector4(3, 4, 5, 0), Quaternion()};
  horse->frames[1] =
      ReplayFrame{0.125f, 0.025f, 0, PAD_DOWN, -1.25f, Vector4(6, 7, 8, 0), Quaternion(0, 0, 0.5f, 0.5f)};
  const std::vector<std::uint8_t> b = written();
  // 156 bytes come before the frames, the rivals included, and each frame takes 52. Frame 0 starts
  // at 156 and frame 1 at 208; within a frame the held bits are at 8, the speed at 16 and the
  // position at 20.
  ASSERT_EQ(b.size(), 156u + 2 * 52u);
  struct Word {
    std::uint32_t offset;
    std::uint32_t value;
  } words[] = {
      {0, 0x3F800000},   {4, 0xC0000000},   {8, 0x3F000000},   {12, 0},           {24, 0x3F800000},
      {28, 0},           {32, 0x40800000},  {36, 5},           {40, 2},           {44, 0x40200000},
      {48, 0x8000},      {52, 1},           {56, 0x41820000},  {60, 9},           {64, 1},
      {68, 0x41880000},  {108, 0x419C0000}, {112, 3},          {152, 10},         {156, 0x3DCCCCCD},
      {164, 0x2000},     {168, 0x1000},     {172, 0x3F8CCCCD}, {176, 0x40400000}, {204, 0x3F800000},
      {208, 0x3E000000}, {220, 0x4000},     {224, 0xBFA00000}, {236, 0x41000000}, {252, 0x3F000000},
      {256, 0x3F000000},
  };
  // Words are read as little-endian whatever the machine, so the layout is fixed by the file and
  // not by the structs in memory.
  for (const Word& w : words) EXPECT_EQ(read_le32(&b[w.offset]), w.value) << "offset " << w.offset;

  // Read back equal, field by field.
  Horse other(false);
  MemoryFile in(b);
  ASSERT_EQ(other.read_replay(in, field), b.size());
  MemoryFile out;
  other.write_replay(out, field);
  // Writing the loaded replay again also covers the bytes that the word list leaves out.
  EXPECT_EQ(out.bytes(), b);
}

TEST_F(ReplayTest, FileOf150FramesIs8008Bytes) {
  // 150 as last index means 151 frames: 156 + 151 x 52 = 8008.
  horse->replay_last = 150;
  EXPECT_EQ(written().size(), 8008u);
  EXPECT_EQ(replay_file_size(150), 8008u);
}

TEST_F(ReplayTest, StopRightAfterStartIsUnplayable) {
  start_recording(clock->last);
  stop_recording(clock->last);
  EXPECT_EQ(horse->replay_last, 0u);
  // Loaded is not the same as playable: the stop leaves a single frame at index 0, and playback
  // needs a last index above 0.
  EXPECT_EQ(horse->replay_loaded, 1);
  EXPECT_FALSE(horse->start_playback());
  EXPECT_EQ(horse->playing, 0);
  MemoryFile in(written());
  // Such a file is well formed and is read in full, not refused; only starting the playback fails.
  EXPECT_EQ(horse->read_replay(in, field), 156u + 52u);
  EXPECT_FALSE(horse->start_playback());
}

TEST_F(ReplayTest, AFullBufferDropsFramesAndTheStopTakesTheLastSlot) {
  start_recording(0.0f);
  for (std::uint32_t i = 0; i < MAX_REPLAY_FRAMES + 25; ++i)
    horse->record_frame(0.1f * static_cast<float>(i), 0.1f, 0, 0);
  // The index stops one past the last slot, and the 25 further frames are dropped without
  // disturbing those already stored.
  EXPECT_EQ(horse->replay_index, MAX_REPLAY_FRAMES);
  EXPECT_EQ(horse->replay_last, MAX_REPLAY_FRAMES - 1);
  // With no slot free, the closing frame overwrites the last one, so replay_last does not move.
  stop_recording(500.0f);
  EXPECT_EQ(horse->replay_last, MAX_REPLAY_FRAMES - 1);
  const std::vector<std::uint8_t> b = written();
  EXPECT_EQ(b.size(), replay_file_size(MAX_REPLAY_FRAMES - 1));
  MemoryFile in(b);
  EXPECT_EQ(horse->read_replay(in, field), b.size());
  EXPECT_TRUE(horse->start_playback());
}

TEST_F(ReplayTest, NoFramesAreRecordedWhilePlaying) {
  record(scripted_run());
  const std::uint32_t last = horse->replay_last;
  ASSERT_TRUE(horse->start_playback());
  start_recording(0.0f);  // recording again stops the playback
  EXPECT_EQ(horse->playing, 0);
  horse->clear_replay();
  ASSERT_FALSE(horse->start_playback());
  // Putting the last index back is enough to make the replay playable again.
  horse->replay_last = last;
  ASSERT_TRUE(horse->start_playback());
  // Ignored during playback, where the same index marks the frame being played; recording here
  // would move it.
  horse->record_frame(1.0f, 0.1f, 0, 0);
  EXPECT_EQ(horse->replay_index, 0u);
}

TEST_F(ReplayTest, HostileFilesAreRefusedBeforeAnythingIsTouched) {
  record(scripted_run());
  const std::vector<std::uint8_t> good = written();
  // The last frame's index as stored in the file.
  const std::uint32_t n = read_le32(&good[64]);
  using Bytes = std::vector<std::uint8_t>;
  // Patches one word in a copy, so each case differs from a valid file in a single place.
  auto with32 = [&](std::uint32_t offset, std::uint32_t value) {
    Bytes b = good;
    overwrite32<ByteOrder::little>(b, offset, value);
    return b;
  };
  auto with_f32 = [&](std::uint32_t offset, float value) {
    std::uint32_t w;
    // Copies the bit pattern; a conversion to an integer would lose NaN and infinity.
    std::memcpy(&w, &value, 4);
    return with32(offset, w);
  };
  auto cut = [&](std::size_t size) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
  };
  Bytes huge = with32(64, 5000);
  // Padded to the length that 5000 calls for, so the size agrees with the count and only the limit
  // on frames can refuse it.
  huge.resize(replay_file_size(5000), 0);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"4000 frames after frame 0", with32(64, MAX_REPLAY_FRAMES)},
      {"5000 frames, all present", huge},
      {"count 0xFFFFFFFF", with32(64, 0xFFFFFFFFu)},
      {"one more frame than the file holds", with32(64, n + 1)},
      {"frame block one byte short", cut(good.size() - 1)},
      {"header only", cut(64)},
      {"empty", Bytes()},
      {"rival order entry 11", with32(112 + 4 * 3, 11)},
      {"rival order repeated", with32(112 + 4 * 3, read_le32(&good[112]))},
      {"rival time not finite", with_f32(68, std::numeric_limits<float>::infinity())},
      {"gait 12", with32(36, 12)},
      {"turn 3", with32(40, 3)},
      {"event 77", with32(60, 77)},
      {"fence zone 5", with32(52, 5)},
      {"header speed NaN", with_f32(32, std::nanf(""))},
      {"last frame position NaN", with_f32(static_cast<std::uint32_t>(good.size()) - 52 + 20, std::nanf(""))},
  };
  for (const Case& c : cases) {
    // Recorded anew for each case, so the horse holds a playable replay when the bad file arrives.
    // The refusal has to drop that replay and still leave the caller's rivals as they were.
    record(scripted_run());
    const ReplayRivals before = sample_rivals();
    field = before;
    MemoryFile in(c.bytes);
    EXPECT_EQ(horse->read_replay(in, field), 0u) << c.what;
    EXPECT_EQ(horse->replay_last, 0u) << c.what;
    EXPECT_EQ(horse->replay_loaded, 0) << c.what;
    EXPECT_FALSE(horse->start_playback()) << c.what;
    EXPECT_EQ(std::memcmp(&field, &before, sizeof(ReplayRivals)), 0) << c.what;
  }
  // The unpatched bytes still load on the same horse, so the refusals above came from the changes
  // and left nothing behind that blocks a later read.
  MemoryFile in(good);
  EXPECT_EQ(horse->read_replay(in, field), good.size());
}

}  // namespace
}  // namespace ride_horse_test
