// The horse's hooves over one cycle of each gait, played through the engine's
// animation player: which hooves are on the ground when, and in what order
// they strike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation_player.h"
#include "engine/animation/animation_set.h"
#include "engine/animation/mesh.h"
#include "engine/animation/skeletal.h"
#include "tree_fixture.h"

namespace {

enum Hoof { HIND_LEFT, HIND_RIGHT, FRONT_LEFT, FRONT_RIGHT };
const char* const HOOF_NODES[4] = {"LtLegFtH5", "RtLegFtH5", "LtArmF5", "RtArmF5"};
constexpr int STEPS = 240;

struct Cycle {
  std::vector<float> phase;                  // per sample
  std::vector<std::array<float, 4>> height;  // per sample and hoof
  std::vector<std::array<bool, 4>> contact;  // per sample and hoof
  std::vector<std::vector<float>> strikes;   // per hoof: touch-down phases
  float lift[4] = {0, 0, 0, 0};              // highest minus lowest
};

float cyclic(float from, float to) {
  float d = to - from;
  return d - std::floor(d);
}
float apart(float a, float b) {
  const float d = cyclic(a, b);
  return std::min(d, 1 - d);
}

class Gaits : public tree_test::Tree {
 protected:
  void SetUp() override {
    Tree::SetUp();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load_mesh("horse\\horse.ABM", mesh));
    testing::internal::GetCapturedStdout();
    set = load_animation_set_in("horse\\", "horse_anim.anim_def");
    ASSERT_NE(set, nullptr);
  }
  void TearDown() override {
    destroy_animation_set(set);
    Tree::TearDown();
  }

  // Plays the gait for a cycle to settle, then records one cycle.
  Cycle record(const char* gait) {
    Cycle c;
    AnimDef_Record* r = set->find_by_name(gait);
    EXPECT_NE(r, nullptr);
    if (!r || !r->animation) return c;
    AnimationPlayer player(MAX_ANIMATION_NODES);
    player.set_mesh(&mesh);
    player.play(r->animation, 0, 0.0f);
    const float duration = r->animation->duration, dt = duration / STEPS;
    for (int i = 0; i < STEPS; ++i) player.update(dt, 0, 0, nullptr);
    for (int i = 0; i < STEPS; ++i) {
      player.update(dt, 0, 0, nullptr);
      c.phase.push_back(player.channels[0].time / duration);
      std::array<float, 4> h{};
      for (int k = 0; k < 4; ++k) {
        Vector3 p;
        player.get_node_position(p, HOOF_NODES[k]);
        h[std::size_t(k)] = p.z;
      }
      c.height.push_back(h);
    }
    float ground = 1e9f;
    for (const auto& h : c.height)
      for (float z : h) ground = std::min(ground, z);
    for (const auto& h : c.height) {
      std::array<bool, 4> on{};
      for (int k = 0; k < 4; ++k) on[std::size_t(k)] = h[std::size_t(k)] < ground + 0.015f;
      c.contact.push_back(on);
    }
    c.strikes.resize(4);
    for (int k = 0; k < 4; ++k) {
      float lo = 1e9f, hi = -1e9f;
      for (int i = 0; i < STEPS; ++i) {
        lo = std::min(lo, c.height[std::size_t(i)][std::size_t(k)]);
        hi = std::max(hi, c.height[std::size_t(i)][std::size_t(k)]);
        const int prev = (i + STEPS - 1) % STEPS;
        if (c.contact[std::size_t(i)][std::size_t(k)] && !c.contact[std::size_t(prev)][std::size_t(k)])
          c.strikes[std::size_t(k)].push_back(c.phase[std::size_t(i)]);
      }
      c.lift[k] = hi - lo;
    }
    return c;
  }

  static int most_down(const Cycle& c) {
    int best = 0;
    for (const auto& on : c.contact) best = std::max(best, int(std::count(on.begin(), on.end(), true)));
    return best;
  }
  static int least_down(const Cycle& c) {
    int least = 4;
    for (const auto& on : c.contact) least = std::min(least, int(std::count(on.begin(), on.end(), true)));
    return least;
  }

  Mesh mesh;
  AnimationSet* set = nullptr;
};

// One strike per hoof per cycle and a clear lift in every gait.
TEST_F(Gaits, EveryHoofStrikesOnceAndLifts) {
  for (const char* gait : {"walk", "trot", "turn_left", "turn_right", "gallop", "backup"}) {
    SCOPED_TRACE(gait);
    const Cycle c = record(gait);
    ASSERT_EQ(c.phase.size(), std::size_t(STEPS));
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(HOOF_NODES[k]);
      EXPECT_EQ(c.strikes[std::size_t(k)].size(), 1u);
      EXPECT_GT(c.lift[k], 0.06f);
    }
  }
}

// Four beats evenly apart, with two or more hooves always on the ground: the
// front right, hind right, front left, hind left.
TEST_F(Gaits, WalkIsFourBeat) {
  const Cycle c = record("walk");
  for (const auto& s : c.strikes) ASSERT_EQ(s.size(), 1u);
  const int order[4] = {FRONT_RIGHT, HIND_RIGHT, FRONT_LEFT, HIND_LEFT};
  float total = 0;
  for (int i = 0; i < 4; ++i) {
    const float gap =
        cyclic(c.strikes[std::size_t(order[i])][0], c.strikes[std::size_t(order[(i + 1) % 4])][0]);
    EXPECT_GT(gap, 0.15f) << "beat " << i;
    EXPECT_LT(gap, 0.35f) << "beat " << i;
    total += gap;
  }
  EXPECT_NEAR(total, 1.0f, 1e-3f);  // in that order round the cycle
  EXPECT_GE(least_down(c), 2);
}

// Diagonal pairs strike together, half a cycle apart, with a moment of
// suspension between the pairs.
TEST_F(Gaits, TrotIsDiagonal) {
  for (const char* gait : {"trot", "turn_left", "turn_right"}) {
    SCOPED_TRACE(gait);
    const Cycle c = record(gait);
    for (const auto& s : c.strikes) ASSERT_EQ(s.size(), 1u);
    const float a = c.strikes[HIND_RIGHT][0], b = c.strikes[FRONT_LEFT][0];
    const float d = c.strikes[HIND_LEFT][0], e = c.strikes[FRONT_RIGHT][0];
    EXPECT_LT(apart(a, b), 0.05f);
    EXPECT_LT(apart(d, e), 0.05f);
    EXPECT_NEAR(apart(a, d), 0.5f, 0.1f);
    EXPECT_LE(most_down(c), 2);  // never more than a pair down
    EXPECT_EQ(least_down(c), 0);
  }
}

// Three beats: hind left, then hind right with front left together, then
// front right; then all four hooves leave the ground.
TEST_F(Gaits, GallopIsThreeBeatWithSuspension) {
  const Cycle c = record("gallop");
  for (const auto& s : c.strikes) ASSERT_EQ(s.size(), 1u);
  const float first = c.strikes[HIND_LEFT][0];
  const float pair_a = cyclic(first, c.strikes[HIND_RIGHT][0]);
  const float pair_b = cyclic(first, c.strikes[FRONT_LEFT][0]);
  const float last = cyclic(first, c.strikes[FRONT_RIGHT][0]);
  EXPECT_LT(std::fabs(pair_a - pair_b), 0.05f);
  EXPECT_GT(std::min(pair_a, pair_b), 0.08f);
  EXPECT_GT(last - std::max(pair_a, pair_b), 0.08f);
  EXPECT_LT(last, 0.6f);
  EXPECT_EQ(least_down(c), 0);
  // The suspension comes after the front right leaves and before the hind
  // left strikes again.
  bool airborne_late = false;
  for (std::size_t i = 0; i < c.phase.size(); ++i) {
    const float since = cyclic(first, c.phase[i]);
    const auto& on = c.contact[i];
    if (since > last && std::none_of(on.begin(), on.end(), [](bool x) { return x; })) airborne_late = true;
  }
  EXPECT_TRUE(airborne_late);
}

// Backing up steps in diagonal pairs.
TEST_F(Gaits, BackupStepsInDiagonals) {
  const Cycle c = record("backup");
  for (const auto& s : c.strikes) ASSERT_EQ(s.size(), 1u);
  EXPECT_LT(apart(c.strikes[FRONT_LEFT][0], c.strikes[HIND_RIGHT][0]), 0.15f);
  EXPECT_LT(apart(c.strikes[FRONT_RIGHT][0], c.strikes[HIND_LEFT][0]), 0.15f);
  EXPECT_NEAR(apart(c.strikes[FRONT_LEFT][0], c.strikes[FRONT_RIGHT][0]), 0.5f, 0.15f);
}

// Standing still, every hoof stays on the ground.
TEST_F(Gaits, IdleStandsOnFourHooves) {
  const Cycle c = record("idle");
  for (int k = 0; k < 4; ++k) EXPECT_LT(c.lift[k], 0.01f) << HOOF_NODES[k];
}

}  // namespace
