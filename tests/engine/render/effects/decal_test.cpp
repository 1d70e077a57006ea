// Hoof-print decals: spacing, reuse of the oldest, ageing and fading, and
// the strip they are drawn as, over the recording device.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/memory/block_pool.h"
#include "engine/render/decal.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"

namespace {

// Runs a DecalManager over a recording device and checks both its stored prints and the draw calls
// it makes. The fixture keeps texture_load_quiet set for the life of each test, initialises the
// manager and holds its one kind, descriptor 0. add() lays a print with an up normal and an east
// direction, and the tests read it back from the kind's pool, whose first block is the newest
// print. update() ages, fades and expires the prints, and render() writes those left into a
// triangle strip.
class Decals : public testing::Test {
 protected:
  Decals() : engine(std::make_unique<plt::RecordingDevice>(320, 240)) {
    texture_load_quiet = 1;
    decals.init();
    kind = decals.get_descriptor(0);
  }
  ~Decals() override { texture_load_quiet = 0; }
  void add(float x, float y, float weight = 0, uint32_t colour = 0) {
    decals.add_decal(Vector4(x, y, 0, 1), &up, &east, false, colour, weight, 0);
  }
  plt::RecordingDevice& dev() { return *render_test::recording(engine.renderer); }

  render_test::TempTree tree;
  render_test::Engine3 engine;
  DecalManager decals;
  DecalDescriptor* kind = nullptr;
  const Vector4 up{0, 0, 1, 0};
  const Vector4 east{1, 0, 0, 0};
};

}  // namespace

TEST_F(Decals, TheHorseshoeKind) {
  ASSERT_EQ(decals.descriptor_count, 1);
  EXPECT_EQ(decals.get_descriptor(1), nullptr);
  EXPECT_EQ(decals.get_descriptor(-1), nullptr);
  ASSERT_NE(kind->material, nullptr);
  EXPECT_STREQ(kind->material->get_name(), "horseshoe");
  EXPECT_EQ(kind->material->get_draw_mode(), MATERIAL_DRAW_NO_DEPTH_WRITE);
  // The figures in the other tests rest on these: fading runs from 10 s to 15 s, and half a
  // print's side is 0.075.
  EXPECT_EQ(kind->fade_start, 10.0f);
  EXPECT_EQ(kind->lifetime, 15.0f);
  EXPECT_EQ(kind->size, 0.15f);
  EXPECT_EQ(kind->colour, 0x7FFFFFFFu);
}

TEST_F(Decals, SpacingRejectsPrintsCloserThanTheSize) {
  add(0, 0);
  // Corner 0 of the first print sits at (-0.075, 0.075) in the world.
  add(0.025f, 0.075f);  // 0.1 from it
  EXPECT_EQ(kind->live_count, 1);
  // The gap is measured from the old print's corner 0 to the new centre. From the old centre this
  // one is only 0.146 away, under the size of 0.15, so a centre-to-centre test would refuse it.
  add(0.125f, 0.075f);  // 0.2 from it
  EXPECT_EQ(kind->live_count, 2);
  // Skip, a missing normal or direction, and an unknown kind add nothing.
  decals.add_decal(Vector4(5, 5, 0, 1), &up, &east, true, 0, 0, 0);
  decals.add_decal(Vector4(5, 5, 0, 1), nullptr, &east, false, 0, 0, 0);
  decals.add_decal(Vector4(5, 5, 0, 1), &up, nullptr, false, 0, 0, 0);
  decals.add_decal(Vector4(5, 5, 0, 1), &up, &east, false, 0, 0, 3);
  EXPECT_EQ(kind->live_count, 2);
}

TEST_F(Decals, CornersFollowTheFrameOfNormalAndDirection) {
  add(1, 2);
  auto* d = static_cast<Decal*>(kind->pool->first());
  // z = N, y = N x D = (0, 1, 0), x = N x (N x D) = (-1, 0, 0), times 0.15.
  const float s = 0.15f;
  const Vector3 expected[4] = {{1 - 0.5f * s, 2 + 0.5f * s, 0},
                               {1 + 0.5f * s, 2 + 0.5f * s, 0},
                               {1 - 0.5f * s, 2 - 0.5f * s, 0},
                               {1 + 0.5f * s, 2 - 0.5f * s, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(d->corners[i].x, expected[i].x, 1e-6f) << i;
    EXPECT_NEAR(d->corners[i].y, expected[i].y, 1e-6f) << i;
    EXPECT_NEAR(d->corners[i].z, expected[i].z, 1e-6f) << i;
  }
  EXPECT_EQ(d->colour, 0x7FFFFFFFu);
  EXPECT_EQ(d->age, 0.0f);
}

TEST_F(Decals, ColourWeightMixesRedGreenBlue) {
  struct Case {
    float weight;
    uint32_t expected;
  };
  // At 0.5 each channel is the mean of the two colours, cut to a whole number: green (255 + 64) /
  // 2 = 159, or 9F, with alpha left at 7F. Weights of 0 and 1 both leave the kind's own colour.
  const Case cases[] = {{0.5f, 0x7F7F9FBFu}, {0.0f, 0x7FFFFFFFu}, {1.0f, 0x7FFFFFFFu}};
  float x = 0;
  for (const Case& c : cases) {
    add(x, 0, c.weight, 0x00004080u);
    auto* d = static_cast<Decal*>(kind->pool->first());
    EXPECT_EQ(d->colour, c.expected) << c.weight;
    // One unit apart, so spacing refuses none of them.
    x += 1;
  }
}

TEST_F(Decals, The129thPrintReusesTheOldest) {
  for (int i = 0; i < MAX_DECALS_PER_DESCRIPTOR; ++i) {
    add(static_cast<float>(i), 0);
    // A step after each print gives them all different ages. The 128 steps add up to only 1.28 s,
    // so nothing fades or expires before the pool is full.
    decals.update(0.01f);  // the first print is the oldest
  }
  ASSERT_EQ(kind->live_count, 128);
  void* oldest = nullptr;
  for (void* b = kind->pool->first(); b; b = kind->pool->next(b)) oldest = b;  // added first
  add(500, 0);
  EXPECT_EQ(kind->live_count, 128);
  auto* reused = static_cast<Decal*>(oldest);
  EXPECT_EQ(reused->age, 0.0f);
  EXPECT_NEAR(reused->corners[0].x, 500 - 0.075f, 1e-4f);
}

TEST_F(Decals, AgeingFadesThenExpires) {
  add(0, 0);
  auto* d = static_cast<Decal*>(kind->pool->first());
  decals.update(12.5f);
  // Halfway through the fade: (15 - 12.5) / 5 = 0.5 of the alpha 127 is 63.5, cut to 63.
  EXPECT_EQ(d->colour >> 24, 63u);
  EXPECT_EQ(d->colour & 0xFFFFFFu, 0xFFFFFFu);
  decals.update(2.5f);  // exactly 15: still there
  EXPECT_EQ(kind->live_count, 1);
  EXPECT_EQ(decals.live_total, 1);
  // Expiry needs an age above the lifetime, so the smallest step past 15 removes the print from
  // both counts.
  decals.update(0.001f);
  EXPECT_EQ(kind->live_count, 0);
  EXPECT_EQ(decals.live_total, 0);

  // Every print already older than 0 goes at an event start's 15 s step.
  add(0, 0);
  add(1, 0);
  decals.update(0.01f);
  decals.update(15.0f);
  EXPECT_EQ(kind->live_count, 0);
}

TEST_F(Decals, NegativeLifetimeKeepsPrintsForEver) {
  kind->lifetime = -1.0f;
  add(0, 0);
  // Far past fade_start as well, so the unchanged colour shows that a negative lifetime stops the
  // fade too.
  decals.update(1000.0f);
  EXPECT_EQ(kind->live_count, 1);
  EXPECT_EQ(static_cast<Decal*>(kind->pool->first())->colour, 0x7FFFFFFFu);
}

TEST_F(Decals, GroundTestCanMoveOrRefuseAPrint) {
  // Static because the lambda captures nothing and could not reach locals.
  static Vector4 seen_start, seen_end;
  decals.ground_test = [](const Vector4& a, const Vector4& b, Vector4& p, Vector4&) {
    seen_start = a;
    seen_end = b;
    p.z = 3.0f;
    return p.x < 10.0f;
  };
  add(0, 0);
  // The probe runs from one unit above the print to one below. The test may change the point it is
  // handed, and that is where the print is laid; returning false gives the block back.
  EXPECT_EQ(seen_start, Vector4(0, 0, 1, 1));
  EXPECT_EQ(seen_end, Vector4(0, 0, -1, 1));
  EXPECT_EQ(static_cast<Decal*>(kind->pool->first())->corners[0].z, 3.0f);
  add(20, 0);  // too far from the ground: freed again
  EXPECT_EQ(kind->live_count, 1);
}

TEST_F(Decals, RenderDrawsOneJoinedStripPerKind) {
  add(0, 0);
  add(1, 0);
  dev().draws.clear();
  decals.render();
  ASSERT_EQ(dev().draws.size(), 1u);
  const plt::DrawRecord& r = dev().draws[0];
  EXPECT_EQ(r.type, plt::PT_TRIANGLESTRIP);
  // A strip of n vertices makes n - 2 triangles. Doubling corners 0 and 3 puts zero-area triangles
  // between the prints, so of the 10 only 4 cover anything, two for each print.
  EXPECT_EQ(r.primitive_count, 10u);  // 12 vertices
  ASSERT_EQ(r.vertices.size(), 12u * 24);
  // Newest first; corners 0, 0, 1, 2, 3, 3 with their uvs.
  auto* newest = static_cast<Decal*>(kind->pool->first());
  const int order[6] = {0, 0, 1, 2, 3, 3};
  for (int i = 0; i < 6; ++i) {
    float v[3], uv[2];
    uint32_t colour;
    // A vertex is 24 bytes: position at 0, colour at 12, uv at 16.
    std::memcpy(v, r.vertices.data() + i * 24, 12);
    std::memcpy(&colour, r.vertices.data() + i * 24 + 12, 4);
    std::memcpy(uv, r.vertices.data() + i * 24 + 16, 8);
    EXPECT_EQ(v[0], newest->corners[order[i]].x) << i;
    EXPECT_EQ(v[1], newest->corners[order[i]].y) << i;
    EXPECT_EQ(colour, 0x7FFFFFFFu);
    EXPECT_EQ(uv[0], DECAL_UVS[order[i]][0]);
    EXPECT_EQ(uv[1], DECAL_UVS[order[i]][1]);
  }
  EXPECT_EQ(r.state.render[plt::RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(depth_range[0], 1.0f);
  EXPECT_EQ(depth_range[1], 65535.0f);

  // A broken count is mended and the kind skipped, with the line.
  kind->live_count = -2;
  // r refers into this list and must not be used after the clear.
  dev().draws.clear();
  testing::internal::CaptureStdout();
  decals.render();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pDesc->m_numDecalsActive < 0");
  EXPECT_EQ(kind->live_count, 0);
  EXPECT_TRUE(dev().draws.empty());
}

TEST_F(Decals, DebugFlagExplainsRejections) {
  DecalManager::debug = 1;
  add(0, 0);
  testing::internal::CaptureStdout();
  // This is 0.146 from corner 0 of the first print, just under 0.15.
  add(0.05f, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Decal rejected because it is too close to another Decal\n");
  // The flag is static, shared by every manager, so it has to be put back or later tests would
  // print too.
  DecalManager::debug = 0;
}
