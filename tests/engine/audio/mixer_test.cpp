/*
 * Checks plt::Mixer by mixing short sounds of known samples and comparing the stereo floats it
 * puts out. A test creates a buffer from a shared PcmSound, sets volume or pan if needed, starts
 * it with play and pulls frames through mix. Each pull moves the playing buffers forward, so the
 * calls in a test depend on one another: position, looping and the end of a sound are seen only
 * through successive blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/platform/mixer.h"

namespace {

std::shared_ptr<plt::PcmSound> constant(int frames, float value, int rate = 44100, int channels = 1) {
  auto s = std::make_shared<plt::PcmSound>();
  s->rate = rate;
  s->channels = channels;
  s->samples.assign(std::size_t(frames * channels), value);
  return s;
}

// frames x (left, right)
std::vector<float> mix(plt::Mixer& m, std::size_t frames) {
  // The output starts at 99, a value no test expects, so a sample the mixer fails to write shows
  // up, silence included.
  std::vector<float> out(frames * 2, 99.0f);
  m.mix(out.data(), frames);
  return out;
}

TEST(Mixer, LoopingSoundWrapsAround) {
  plt::Mixer m(44100);
  auto s = std::make_shared<plt::PcmSound>();
  s->rate = 44100;
  s->channels = 1;
  for (int i = 0; i < 10; ++i) s->samples.push_back(0.01f * float(i));
  auto b = m.create_buffer(s);
  b->play(true);
  auto out = mix(m, 25);
  for (int i = 0; i < 25; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], 0.01f * float(i % 10)) << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], 0.01f * float(i % 10)) << i;
  }
  EXPECT_TRUE(b->is_playing());
  // 25 frames over a 10-frame loop make two full rounds and leave the position at 5.
  EXPECT_DOUBLE_EQ(b->position(), 5.0);
}

TEST(Mixer, OneShotEndsStopsAndRewinds) {
  plt::Mixer m(44100);
  auto b = m.create_buffer(constant(10, 0.5f));
  b->play(false);
  auto out = mix(m, 25);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(out[2 * i], i < 10 ? 0.5f : 0.0f) << i;
  // The mix that reaches the end also stops the buffer and rewinds it; no call to stop is needed.
  EXPECT_FALSE(b->is_playing());
  EXPECT_EQ(b->position(), 0.0);

  // A sound ending exactly at the end of a block is over at once.
  b->play(false);
  // Ten frames use up the sound without passing its end. The buffer must stop in this block, not
  // at the start of the next.
  mix(m, 10);
  EXPECT_FALSE(b->is_playing());
  // Played again it starts from the beginning.
  b->play(false);
  out = mix(m, 4);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_TRUE(b->is_playing());
}

// The gain is 10^(level / 2000), so -2000 gives 0.1. By that formula -10000 would still give
// 0.00001, or 0.000005 after the 0.5 sample, which exceeds the tolerance: the lowest level must be
// true silence.
TEST(Mixer, VolumeInHundredthsOfADecibel) {
  struct Case {
    std::int32_t level;
    float gain;
  } cases[] = {
      {0, 1.0f},      {-600, 0.501187f},    // 10^(-0.3)
      {-2000, 0.1f},  {-4950, 0.0033497f},  // the quietest level the game uses
      {-10000, 0.0f},
  };
  for (const Case& c : cases) {
    plt::Mixer m(44100);
    auto b = m.create_buffer(constant(100, 0.5f));
    ASSERT_TRUE(b->set_volume(c.level));
    b->play(true);
    auto out = mix(m, 8);
    for (float v : out) EXPECT_NEAR(v, 0.5f * c.gain, 1e-6f) << c.level;
  }
}

// A negative pan lowers the right side and a positive one the left, on the same scale as the
// volume. A pan of 2000 leaves the right at 0.5 and takes the left to 0.5 x 0.1 = 0.05.
TEST(Mixer, PanAttenuatesTheOtherSide) {
  struct Case {
    std::int32_t pan;
    float left;
    float right;
  } cases[] = {
      {0, 0.5f, 0.5f},
      {plt::PAN_LEFT, 0.5f, 0.0f},
      {plt::PAN_RIGHT, 0.0f, 0.5f},
      {-600, 0.5f, 0.5f * 0.501187f},
      {2000, 0.05f, 0.5f},
  };
  for (const Case& c : cases) {
    plt::Mixer m(44100);
    auto b = m.create_buffer(constant(100, 0.5f));
    ASSERT_TRUE(b->set_pan(c.pan));
    b->play(true);
    auto out = mix(m, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(out[2 * i], c.left, 1e-6f) << c.pan;
      EXPECT_NEAR(out[2 * i + 1], c.right, 1e-6f) << c.pan;
    }
  }
}

TEST(Mixer, OutOfRangeVolumeAndPanAreRefused) {
  plt::Mixer m(44100);
  auto b = m.create_buffer(constant(4, 0.5f));
  ASSERT_TRUE(b->set_volume(-300));
  ASSERT_TRUE(b->set_pan(100));
  for (std::int32_t v : {1, 5000, -10001}) EXPECT_FALSE(b->set_volume(v)) << v;
  for (std::int32_t p : {10001, -10001}) EXPECT_FALSE(b->set_pan(p)) << p;
  // A refused value is not clamped; the earlier setting stays in force.
  EXPECT_EQ(b->volume(), -300);
  EXPECT_EQ(b->pan(), 100);
}

TEST(Mixer, StopRewindsAndStereoKeepsItsChannels) {
  plt::Mixer m(44100);
  auto s = std::make_shared<plt::PcmSound>();
  s->rate = 44100;
  s->channels = 2;
  for (int i = 0; i < 8; ++i) {
    s->samples.push_back(0.1f * float(i));
    s->samples.push_back(-0.1f * float(i));
  }
  auto b = m.create_buffer(s);
  b->play(false);
  auto out = mix(m, 3);
  // Samples are interleaved, so index 4 is the left side of frame 2 and index 5 its right side.
  EXPECT_FLOAT_EQ(out[4], 0.2f);
  EXPECT_FLOAT_EQ(out[5], -0.2f);
  // Playing a playing buffer again goes on where it is.
  b->play(false);
  out = mix(m, 1);
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_FLOAT_EQ(out[1], -0.3f);
  b->stop();
  out = mix(m, 2);
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  b->play(false);
  out = mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.1f);
  EXPECT_FLOAT_EQ(out[3], -0.1f);
}

TEST(Mixer, SoundsAddUpAndClip) {
  plt::Mixer m(44100);
  auto a = m.create_buffer(constant(10, 0.25f));
  auto b = m.create_buffer(constant(10, 0.5f));
  auto c = m.create_buffer(constant(10, 0.5f));
  a->play(true);
  b->play(true);
  auto out = mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  c->play(true);
  out = mix(m, 2);
  // The sum is 0.25 + 0.5 + 0.5 = 1.25, which is cut to 1.
  EXPECT_EQ(out[0], 1.0f);
  // A destroyed buffer is no longer mixed.
  c.reset();
  b.reset();
  out = mix(m, 2);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
}

TEST(Mixer, SoundAtHalfTheRatePlaysTwiceAsLong) {
  plt::Mixer m(44100);
  auto s = std::make_shared<plt::PcmSound>();
  s->rate = 22050;
  s->channels = 1;
  s->samples = {0.0f, 0.5f, 1.0f, 0.5f};
  auto b = m.create_buffer(s);
  b->play(false);
  auto out = mix(m, 10);
  // The sound advances half a frame per output frame, so every second value is the mean of two
  // neighbours. At frame 7 the position is 3.5, past the last sample, and 0.5 fades toward
  // silence: 0.25.
  const float want[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << i;
  EXPECT_FALSE(b->is_playing());
}

// No sound, a sound without frames and a sound with three channels all yield null, so callers must
// check the result.
TEST(Mixer, EmptySoundGetsNoBuffer) {
  plt::Mixer m(44100);
  EXPECT_EQ(m.create_buffer(nullptr), nullptr);
  EXPECT_EQ(m.create_buffer(constant(0, 0.0f)), nullptr);
  EXPECT_EQ(m.create_buffer(constant(4, 0.0f, 44100, 3)), nullptr);
}

}  // namespace
