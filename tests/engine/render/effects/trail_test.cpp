// Ribbon trails: strips taking points, fading, u coordinates and the
// subdivision of pairs.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/render.h"
#include "engine/render/rmatrix.h"
#include "engine/render/trail.h"
#include "engine/system/base/engine.h"
#include "tests/support/fake_engine.h"

namespace {

// Records every matrix set through it.
class MatrixRenderer : public PltRenderer {
 public:
  MatrixRenderer() : PltRenderer(std::make_unique<plt::RecordingDevice>(64, 64)) {}
  void set_matrix(int32_t type, const Matrix4& m) override {
    types.push_back(type);
    matrices.push_back(m);
  }
  std::vector<int32_t> types;
  std::vector<Matrix4> matrices;
};

class Trails : public testing::Test {
 protected:
  Trails() { trails.reset(); }  // no renderer: kinds without materials
  TrailStrip* strip(int kind = 0) {
    TrailStrip* s = trails.create_strip(kind);
    EXPECT_NE(s, nullptr);
    return s;
  }
  TrailSystem trails;
};

}  // namespace

TEST_F(Trails, SystemAndKinds) {
  EXPECT_EQ(trails.u_scale, 0.25f);
  EXPECT_EQ(trails.u_wrap, 16.0f);
  EXPECT_EQ(trails.even_fade(), 0);
  EXPECT_EQ(trails.subdivision_points, 7);
  ASSERT_EQ(trails.kind_count, 3);
  EXPECT_EQ(trails.kinds[0].fade_rate, 448u);
  EXPECT_EQ(trails.kinds[1].fade_rate, 224u);
  EXPECT_EQ(trails.kinds[2].fade_rate, 448u);
  EXPECT_EQ(trails.create_strip(3), nullptr);
  TrailStrip* s = strip(1);
  EXPECT_TRUE(s->get_recompute_u());
  EXPECT_EQ(s->kind, &trails.kinds[1]);
  trails.kinds[2].recompute_u = 0;
  EXPECT_FALSE(strip(2)->get_recompute_u());
}

TEST_F(Trails, UpdatePushesAPairOfPairsAtTheHead) {
  TrailStrip* s = strip();
  s->start();
  EXPECT_EQ(s->flags & TRAIL_ACTIVE, TRAIL_ACTIVE);
  s->update(Vector3(0, 0, 0), Vector3(0, 0, 1));
  s->update(Vector3(8, 0, 0), Vector3(8, 0, 1));
  const float v[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s->points[i].position, i < 2 ? Vector3(8, 0, 0) : Vector3(8, 0, 1));
    EXPECT_EQ(s->points[i].v, v[i]);
    EXPECT_EQ(s->points[i].colour, 0xFFFFFFFFu);
    EXPECT_EQ(s->points[i].u, 2.0f);  // 8 units x 0.25
    EXPECT_EQ(s->points[i + 4].position, i < 2 ? Vector3(0, 0, 0) : Vector3(0, 0, 1));
  }
  s->update(Vector3(64, 0, 0), Vector3(64, 0, 1));  // u 2 + 14 = 16: kept
  EXPECT_EQ(s->points[0].u, 16.0f);
  s->update(Vector3(68, 0, 0), Vector3(68, 0, 1));  // 17 > 16: back to 0
  EXPECT_EQ(s->points[0].u, 0.0f);

  s->stop();
  s->update(Vector3(99, 0, 0), Vector3(99, 0, 1));  // an ending strip takes none
  EXPECT_EQ(s->points[0].position.x, 68.0f);
}

TEST_F(Trails, FadingCountsLitPointsAndEndsTheStrip) {
  TrailStrip* s = strip();
  s->start();
  for (int i = 0; i < 3; ++i) s->update(Vector3(float(i), 0, 0), Vector3(float(i), 0, 1));
  trails.update(0.1f);  // trunc(448 x 0.1) = 44 off every lit point
  EXPECT_EQ(s->alpha(0), 255u - 44u);
  EXPECT_EQ(s->point_count, 10u);  // 12 lit points - 2
  EXPECT_EQ(trails.live_count, 1);
  // u recomputed per pair over the point count.
  EXPECT_FLOAT_EQ(s->points[4].u, 4 * 4.0f / 10);
  EXPECT_FLOAT_EQ(s->points[5].u, 4 * 4.0f / 10);

  s->stop();
  trails.update(0.001f);  // a step of at least 1
  EXPECT_EQ(s->alpha(0), 255u - 45u);
  EXPECT_NE(s->flags & TRAIL_ACTIVE, 0u);
  trails.update(10.0f);
  EXPECT_EQ(s->point_count, 0u);
  EXPECT_EQ(s->flags & (TRAIL_ACTIVE | TRAIL_ENDING), 0u);
}

TEST_F(Trails, EvenFadeStepsThirtyAndPauseHoldsEverything) {
  TrailStrip* s = strip();
  s->start();
  s->update(Vector3(0, 0, 0), Vector3(0, 0, 1));
  trails.settings[1] = 1;  // even fade
  trails.update(5.0f);
  EXPECT_EQ(s->alpha(0), 225u);
  s->stop();  // ignored with even fade
  EXPECT_EQ(s->flags & TRAIL_ENDING, 0u);
  trails.settings[5] = 1;  // paused
  trails.update(5.0f);
  EXPECT_EQ(s->alpha(0), 225u);
  s->update(Vector3(5, 0, 0), Vector3(5, 0, 1));
  EXPECT_EQ(s->points[0].position.x, 0.0f);
}

TEST_F(Trails, DrawSetsAnIdentityWorldOnlyForAnActiveStripOfThreePoints) {
  TrailStrip* s = strip();
  s->point_count = 3;
  s->draw();  // no renderer: nothing to set, and no crash

  MatrixRenderer renderer;
  test_support::UseRenderer use(&renderer);
  struct Case {
    bool active;
    std::uint32_t points;
    bool sets;
  };
  const Case cases[] = {{true, 2, false}, {false, 3, false}, {true, 3, true}, {true, 256, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << ", points " << c.points);
    renderer.types.clear();
    renderer.matrices.clear();
    s->flags = c.active ? TRAIL_ACTIVE : 0u;
    s->point_count = c.points;
    s->draw();
    if (!c.sets) {
      EXPECT_TRUE(renderer.types.empty());
      continue;
    }
    ASSERT_EQ(renderer.types, std::vector<int32_t>{RENDER_MATRIX_WORLD});
    const Matrix4 identity;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(renderer.matrices[0].m[r][k], identity.m[r][k]) << r << k;
  }
}

TEST_F(Trails, SubdivideFillsPairsBetweenTheEnds) {
  TrailStrip* s = strip();
  // Pair 0 and pair 8: a ribbon from x 0 to x 8, edges at y 0 and 1.
  s->points[0] = {0, 0, 0xC8102030, Vector3(0, 0, 0)};
  s->points[1] = {0, 1, 0xC8405060, Vector3(0, 1, 0)};
  s->points[8] = {4, 0, 0x64000000, Vector3(8, 0, 0)};
  s->points[9] = {4, 1, 0x64000000, Vector3(8, 1, 0)};
  s->subdivide(0, 8);
  // Middle pair at index 4: centre (4, 0.5), offset half-way to edge a.
  EXPECT_EQ(s->points[4].position, Vector3(4, -0.5f, 0));
  EXPECT_EQ(s->points[5].position, Vector3(4, 1.5f, 0));
  EXPECT_EQ(s->points[4].u, 2.0f);
  EXPECT_EQ(s->points[5].v, 1.0f);
  EXPECT_EQ(s->alpha(4), 150u);
  // Then recursively the pairs at 2 and 6, all on even indices.
  EXPECT_EQ(s->alpha(2), (200u + 150u) / 2);
  EXPECT_EQ(s->alpha(6), (150u + 100u) / 2);

  // An odd middle is moved down to the pair below; nothing lands on odd points.
  TrailStrip* t = strip();
  t->points[6] = {0, 0, 0x10000000, Vector3(6, 0, 0)};
  t->subdivide(0, 6);
  EXPECT_EQ(t->alpha(2), 8u);
  EXPECT_EQ(t->alpha(3), 8u);

  // Coinciding edges give no offset rather than a division by zero.
  TrailStrip* u = strip();
  u->subdivide(0, 4);
  EXPECT_EQ(u->points[2].position, Vector3(0, 0, 0));
  // Out of range or odd ends are refused.
  u->subdivide(250, 256);
  u->subdivide(1, 5);
}

TEST_F(Trails, XorColoursMixTheEnds) {
  trails.settings[3] = 1;
  TrailStrip* s = strip();
  s->points[0].colour = 0xFF0000F0;
  s->points[1].colour = 0xFF00F000;
  s->points[4].colour = 0xFF00000F;
  s->points[5].colour = 0xFF000F00;
  s->subdivide(0, 4);
  EXPECT_EQ(s->points[2].colour, 0xFF0000FFu);
  EXPECT_EQ(s->points[3].colour, 0xFF00FF00u);
}
