#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "engine/math/random.h"

namespace {

// The 1998 seeding: each word takes the high halves of two successive
// values of s -> 69069 s + 1.
std::vector<uint32_t> seeded_state(uint32_t s) {
  std::vector<uint32_t> state(624);
  for (uint32_t& w : state) {
    w = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    w |= s >> 16;
    s = 69069u * s + 1u;
  }
  return state;
}

// A standard generator positioned at the given state, about to twist.
std::mt19937 reference(const std::vector<uint32_t>& state) {
  std::stringstream ss;
  for (uint32_t w : state) ss << w << ' ';
  ss << 624;
  std::mt19937 g;
  ss >> g;
  return g;
}

// Inverse of the MT19937 tempering.
uint32_t untemper(uint32_t y) {
  y ^= y >> 18;
  y ^= (y << 15) & 0xEFC60000u;
  uint32_t t = y;
  for (int i = 0; i < 5; ++i) t = y ^ ((t << 7) & 0x9D2C5680u);
  y = t;
  t = y;
  for (int i = 0; i < 3; ++i) t = y ^ (t >> 11);
  return t;
}

// A state whose first output after loading is `value`: with words 0 and 1
// zero, the first twisted word is word 397 itself.
void load_first_output(uint32_t value) {
  std::vector<uint32_t> state(624, 0u);
  state[397] = untemper(value);
  random_load_state(state.data());
}

}  // namespace

// Runs first in this executable: nothing has seeded the generator yet.
TEST(RandomStream, UnseededStartsFromTheDefaultSeed) {
  std::mt19937 ref = reference(seeded_state(RANDOM_DEFAULT_SEED));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(random_next(), ref()) << i;
}

TEST(RandomStream, MatchesTheStandardGeneratorAcrossSeveralTwists) {
  for (uint32_t seed : {0u, 1u, 4357u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    random_seed(seed);
    std::mt19937 ref = reference(seeded_state(seed));
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(random_next(), ref()) << "seed " << seed << " draw " << i;
  }
}

TEST(RandomStream, LoadStateRestartsTheSequence) {
  std::vector<uint32_t> state = seeded_state(777);
  random_load_state(state.data());
  std::mt19937 ref = reference(state);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(random_next(), ref()) << i;
}

TEST(RandomStream, UnitRoundsTheExactProductOnce) {
  struct Case {
    uint32_t next;
    float unit;
  } cases[] = {
      {0u, 0.0f},
      {0x80000000u, 0.5f},
      {0xFFFFFFFFu, 1.0f},
      {0xFFFFFF80u, 1.0f},                       // the 128th largest still rounds up
      {0xFFFFFF7Fu, 1.0f - 1.0f / 16777216.0f},  // the next one down does not
      {1u, 2.3283064e-10f},
  };
  for (const Case& c : cases) {
    load_first_output(c.next);
    EXPECT_EQ(random_unit(), c.unit) << std::hex << c.next;
    load_first_output(c.next);
    EXPECT_EQ(random_signed_unit(), 2.0f * c.unit - 1.0f) << std::hex << c.next;
    load_first_output(c.next);
    EXPECT_EQ(random_range(-3.0f, 5.0f), -3.0f + c.unit * 8.0f) << std::hex << c.next;
    load_first_output(c.next);
    float four[4];
    random_unit4(four);
    EXPECT_EQ(four[0], c.unit) << std::hex << c.next;
  }
}

// Groups of four against single draws, starting 0 to 3 draws into a state so
// that groups also straddle the refill of the state.
TEST(RandomStream, FourAtOnceAreFourSingleDraws) {
  for (int skip = 0; skip < 4; ++skip) {
    std::vector<float> singles;
    random_seed(99);
    for (int i = 0; i < skip + 2000; ++i) singles.push_back(random_unit());
    random_seed(99);
    for (int i = 0; i < skip; ++i) random_unit();
    for (int i = skip; i < skip + 2000; i += 4) {
      float four[4];
      random_unit4(four);
      for (int k = 0; k < 4; ++k) ASSERT_EQ(four[k], singles[i + k]) << skip << " " << i + k;
    }
  }
}

TEST(RandomStream, RangeOfOneValueIsThatValue) {
  random_seed(99);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(random_range(2.0f, 2.0f), 2.0f);
}
