// Fences, zones and gates on the arenas' real tables (no models: without a
// renderer a scene set loads the descriptor's arena data only).
#include "game/ride/scene_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/math/math_util.h"
#include "engine/system/base/engine.h"
#include "game/ride/arena_geometry.h"

namespace {

Vector4 P(float x, float y) { return Vector4(x, y, 0.0f, 0.0f); }

// Crossing-number test of the fence polygon.
bool inside(const Vector4* pts, std::uint32_t n, const Vector4& p) {
  bool in = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Vector4 &a = pts[i], &b = pts[i + 1];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

struct Arena {
  const char* name;
  const SceneDescriptor* descriptor;
  Vector4 centre;
};
const Arena ARENAS[] = {{"corral", &SCENE_CORRAL, P(-20, 0)},
                        {"corralcomp", &SCENE_CORRALCOMP, P(-20, 0)},
                        {"nightcorral", &SCENE_NIGHTCORRAL, P(-20, 0)},
                        {"pasture", &SCENE_PASTURE, P(-50, 0)}};

class Fences : public testing::Test {
 protected:
  void SetUp() override { Engine::renderer = nullptr; }
  SceneSet scene;
};

TEST_F(Fences, EveryArenaHoldsItsPolygonsPathAndGates) {
  struct Expected {
    const SceneDescriptor* d;
    std::uint32_t zones, fences, path, gates;
  } cases[] = {{&SCENE_CORRAL, 8, 12, 29, 15},
               {&SCENE_CORRALCOMP, 8, 12, 29, 15},
               {&SCENE_NIGHTCORRAL, 8, 12, 25, 15},
               {&SCENE_PASTURE, 12, 12, 0, GATE_COUNT_NONE},
               {&SCENE_STALL, 0, 0, 0, GATE_COUNT_NONE}};
  for (const auto& c : cases) {
    scene.load(c.d);
    EXPECT_EQ(scene.zone_count, c.zones);
    EXPECT_EQ(scene.fence_count, c.fences);
    EXPECT_EQ(scene.get_path_count(), c.path);
    EXPECT_EQ(scene.gate_count, c.gates);
    // Counter-clockwise: every polygon has a positive area, and the closing
    // point lies at (or next to) the first.
    for (auto [pts, n] :
         {std::pair{scene.zone_points, scene.zone_count}, std::pair{scene.fence_points, scene.fence_count}}) {
      if (n == 0) continue;
      float area = 0;
      for (std::uint32_t i = 0; i < n; ++i) area += pts[i].x * pts[i + 1].y - pts[i + 1].x * pts[i].y;
      EXPECT_GT(area, 0.0f);
      EXPECT_LT((pts[n] - pts[0]).length(), 1.0f);
    }
  }
}

TEST_F(Fences, ZoneByDistanceFromTheZoneFence) {
  scene.load(&SCENE_CORRAL);  // zone segment 0 runs up x = 32.318
  EXPECT_EQ(scene.fence_zone(P(32.318f - 2.0f, 0)), 1u);
  EXPECT_EQ(scene.fence_zone(P(32.318f - 1.0f, 0)), 2u);
  EXPECT_EQ(scene.fence_zone(P(32.318f - 3.0f, 0)), 0u);
  EXPECT_EQ(scene.fence_zone(P(-20, 0)), 0u);
  scene.load(&SCENE_STALL);
  EXPECT_EQ(scene.fence_zone(P(32.0f, 0)), 0u);  // no fence data
}

TEST_F(Fences, AxisSegmentPutsTheMoverOffTheLineAndKeepsItsSlide) {
  scene.load(&SCENE_CORRAL);  // fence segment 0 runs up x = 33.318
  Vector4 p(31.5f, 0.0f, 0.7f, 1.0f);
  EXPECT_TRUE(scene.slide_along_fence(p, P(1.0f, 0.5f)));
  EXPECT_FLOAT_EQ(p.x, 33.318f - 1.25f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_EQ(p.z, 0.7f);  // z and w untouched
  EXPECT_EQ(p.w, 1.0f);
  // Open ground: the whole step.
  Vector4 q = P(-20, 0);
  EXPECT_FALSE(scene.slide_along_fence(q, P(0.5f, -0.25f)));
  EXPECT_EQ(q, P(-19.5f, -0.25f));
}

TEST_F(Fences, ObliqueSegmentProjectsTheStep) {
  scene.load(&SCENE_CORRAL);  // segment 2: (4.822, 4.542) to (-8.229, 29.864)
  const Vector4 a = scene.fence_points[2], b = scene.fence_points[3];
  const Vector4 mid = (a + b) * 0.5f;
  Vector4 dir = b - a;
  dir.normalize();
  const Vector4 inward(-dir.y, dir.x, 0, 0);  // left of a -> b
  Vector4 p = mid + inward * 1.2f;
  const Vector4 start = p;
  const Vector4 step = dir * 0.3f - inward * 0.3f;  // along and into the fence
  EXPECT_TRUE(scene.slide_along_fence(p, step));
  const Vector4 moved = p - start;
  EXPECT_NEAR(moved.dot(dir), 0.3f, 1e-4f);     // the along-segment part kept
  EXPECT_NEAR(moved.dot(inward), 0.0f, 1e-4f);  // nothing toward the fence
}

TEST_F(Fences, StepAwayIsFreeUnlessItEndsNearAnEndPoint) {
  scene.load(&SCENE_CORRAL);
  Vector4 p(32.5f, 0.0f, 0, 0);  // 0.818 from x = 33.318, heading back in
  EXPECT_FALSE(scene.slide_along_fence(p, P(-0.1f, 0.0f)));
  EXPECT_FLOAT_EQ(p.x, 32.4f);
  // Near the corner (33.318, 4.542), a step away from segment 0 is still corrected.
  Vector4 q(32.9f, 4.2f, 0, 0);
  EXPECT_TRUE(scene.slide_along_fence(q, P(-0.05f, 0.0f)));
}

TEST_F(Fences, MoversNeverLeaveAnyArena) {
  for (const Arena& arena : ARENAS) {
    scene.load(arena.descriptor);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    Vector4 p = arena.centre;
    float heading = 0.0f;
    std::uint32_t met = 0;
    for (int frame = 0; frame < 20000; ++frame) {
      if (frame % 45 == 0) heading = next() * TWO_PI;  // a new way every 1.5 s
      const float dt = frame % 7 == 0 ? 0.1f : 1.0f / 30.0f;
      const Vector4 step(std::cos(heading) * 10.0f * dt, std::sin(heading) * 10.0f * dt, 0, 0);
      if (scene.slide_along_fence(p, step)) ++met;
      ASSERT_TRUE(inside(scene.fence_points, scene.fence_count, p))
          << arena.name << " frame " << frame << " at " << p.x << "," << p.y;
    }
    EXPECT_GT(met, 100u) << arena.name;
  }
}

TEST_F(Fences, GallopIntoEveryFenceSegmentStopsInside) {
  for (const Arena& arena : ARENAS) {
    scene.load(arena.descriptor);
    for (std::uint32_t i = 0; i < scene.fence_count; ++i) {
      const Vector4 mid = (scene.fence_points[i] + scene.fence_points[i + 1]) * 0.5f;
      Vector4 p = arena.centre;
      Vector4 dir = mid - p;
      dir.normalize();
      for (int frame = 0; frame < 600; ++frame) scene.slide_along_fence(p, dir * (10.0f / 30.0f));
      EXPECT_TRUE(inside(scene.fence_points, scene.fence_count, p)) << arena.name << " seg " << i;
      EXPECT_EQ(scene.fence_zone(p), 2u) << arena.name << " seg " << i;
    }
  }
}

TEST_F(Fences, GateAndFinishCrossings) {
  scene.load(&SCENE_CORRAL);
  current_gate = 0;
  // Course 0's finish line runs along x = -2.975.
  EXPECT_FALSE(scene.crossed_finish(P(-2, 0), P(-4, 0), COURSE_TRIANGLE));
  EXPECT_TRUE(scene.crossed_finish(P(-4, 0), P(-2, 0), COURSE_TRIANGLE));
  EXPECT_TRUE(scene.crossed_gate(P(-2, 0), P(-4, 0), 0, COURSE_TRIANGLE));
  // End-on along the gate line: collinear, not crossed.
  EXPECT_FALSE(scene.crossed_gate(P(-2.975f, 25), P(-2.975f, 15), 0, COURSE_TRIANGLE));
  // Course 1's start line is short: passing beside it misses it.
  EXPECT_FALSE(scene.crossed_gate(P(-2, 10), P(-4, 10), 0, COURSE_BARRELS));
  // Every gate done, or a course or gate out of range: false.
  current_gate = 15;
  EXPECT_FALSE(scene.crossed_gate(P(-2, 0), P(-4, 0), 0, COURSE_TRIANGLE));
  current_gate = 0;
  EXPECT_FALSE(scene.crossed_gate(P(-2, 0), P(-4, 0), 99, COURSE_TRIANGLE));
  EXPECT_FALSE(scene.crossed_gate(P(-2, 0), P(-4, 0), 0, 8));
  EXPECT_FALSE(scene.crossed_finish(P(-4, 0), P(-2, 0), 8));
  EXPECT_EQ(course_gate_count(7), 49u);
  EXPECT_EQ(course_gate_count(8), 0u);
}

// A tape of segments round the triangle (the lap path) crosses the course's
// gates one after the other, the way the race counts them.
TEST_F(Fences, TheLapTapeCrossesTheTriangleGatesInOrder) {
  scene.load(&SCENE_CORRAL);
  std::vector<Vector4> tape = {P(2, 1.13f)};
  for (std::uint32_t i = 0; i < scene.get_path_count(); ++i) tape.push_back(scene.get_path_points()[i]);
  tape.push_back(P(2, -2.114f));
  current_gate = 0;
  bool finished = false;
  for (std::size_t i = 1; i < tape.size(); ++i) {
    const Vector4 a(tape[i - 1].x, tape[i - 1].y, 0, 0), b(tape[i].x, tape[i].y, 0, 0);
    for (int sub = 0; sub < 20; ++sub) {
      const Vector4 p0 = a + (b - a) * (sub / 20.0f), p1 = a + (b - a) * ((sub + 1) / 20.0f);
      if (current_gate + 1 == COURSE_GATE_COUNTS[0]) {
        if (scene.crossed_finish(p0, p1, COURSE_TRIANGLE)) finished = true;
      } else if (scene.crossed_gate(p0, p1, current_gate, COURSE_TRIANGLE)) {
        ++current_gate;
      }
    }
  }
  EXPECT_EQ(current_gate, 14u);
  EXPECT_TRUE(finished);
  current_gate = 0;
}

TEST_F(Fences, ReloadKeepsStateAndUnloadClearsTheArena) {
  scene.load(&SCENE_CORRAL);
  EXPECT_EQ(scene.set_show_arrows(1), 0);
  scene.load(&SCENE_CORRAL);  // the same descriptor: nothing happens
  EXPECT_EQ(scene.set_show_arrows(1), 1);
  scene.unload();
  EXPECT_EQ(scene.descriptor, nullptr);
  EXPECT_EQ(scene.fence_zone(P(31.5f, 0)), 0u);
  Vector4 p(32.5f, 0, 0, 0);
  EXPECT_FALSE(scene.slide_along_fence(p, P(5, 0)));
  EXPECT_FLOAT_EQ(p.x, 37.5f);
}

}  // namespace
