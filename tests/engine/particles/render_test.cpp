// Particle drawing over the recording device: batches, the billboard
// vertices and the device states.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/math_util.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/texture.h"
#include "tests/engine/particles/particle_fixture.h"
#include "tests/engine/render/render_fixture.h"

using particle_test::OwnedDescriptor;
using particle_test::particles_of;

namespace {

// Sets up a registered descriptor with a texture on a recording device of 320 by 240. Tests burst
// particles, change them directly, call render and read back the recorded vertices and states. No
// update runs in between, so the values set on a particle reach the draw unchanged.
class ParticleDraw : public testing::Test {
 protected:
  ParticleDraw() : engine(std::make_unique<plt::RecordingDevice>(320, 240)) {
    random_seed(3);
    m.init();
    od = std::make_unique<OwnedDescriptor>(&m);
    od->d.texture = engine.renderer->create_texture();
    od->d.emission_interval = 1000.0f;
    // These are half sizes: the corners lie 1 and 2 from the centre, which makes a quad of 2 by 4.
    od->d.size_ramp.start = Vector4(1, 2, 0, 0);
    od->d.colour_ramp.start = Vector4(0.5f, 0.25f, 1.0f, 0.5f);
    m.add_emitter(&od->d);
    render_matrices.reset();
  }
  ~ParticleDraw() override {
    od.reset();
    m.deinit();
  }
  plt::RecordingDevice& dev() { return *render_test::recording(engine.renderer); }

  render_test::TempTree tree;
  render_test::Engine3 engine;
  ParticleManager m;
  std::unique_ptr<OwnedDescriptor> od;
};

}  // namespace

// One more particle than a batch holds, so that the remainder needs a draw of its own. A quad is
// two triangles, which gives 256 for the full batch and 2 for the last particle.
TEST_F(ParticleDraw, BatchesOf128QuadsThroughTheRing) {
  ParticleEmitter* e = m.spawn_emitter(&od->d, Vector4(0, 0, 0, 0));
  e->burst(129);
  // Drop what has been recorded so far, so that only this render is counted.
  dev().draws.clear();
  m.render();
  ASSERT_EQ(dev().draws.size(), 2u);
  EXPECT_EQ(dev().draws[0].primitive_count, 256u);
  EXPECT_EQ(dev().draws[1].primitive_count, 2u);
  EXPECT_EQ(dev().draws[0].type, plt::PT_TRIANGLELIST);
  EXPECT_EQ(engine.renderer->vertex_ring->position, 128u);  // 512 -> 0 -> 128
  EXPECT_FALSE(dev().in_scene());
}

// The camera is turned about all three axes and moved, so a swapped axis or a transposed matrix
// would show in the corners. A vertex takes 24 bytes: position at 0, colour at 12, texture
// coordinates at 16.
TEST_F(ParticleDraw, QuadFacesTheCameraWithItsCornersAndColour) {
  Matrix4 camera;
  camera.from_euler_zyx(0.3f, 0.2f, 0.1f);
  camera.set_translation(1, 2, 3);
  engine.renderer->set_matrix(RENDER_MATRIX_CAMERA, camera);
  ParticleEmitter* e = m.spawn_emitter(&od->d, Vector4(0, 0, 0, 0));
  e->burst(1);
  Particle* p = particles_of(e)[0];
  p->position = Vector4(4, 5, 6, 0);
  dev().draws.clear();
  m.render();
  ASSERT_EQ(dev().draws.size(), 1u);
  const plt::DrawRecord& r = dev().draws[0];
  ASSERT_EQ(r.vertices.size(), 6u * 24);

  const Matrix4 v = draw_transform(camera, Matrix4());
  // Columns 0 and 1 of the view rotation are the camera's right and up axes in world space.
  const Vector3 R(v.m[0][0], v.m[1][0], v.m[2][0]), U(v.m[0][1], v.m[1][1], v.m[2][1]);
  const Vector3 P(4, 5, 6), A = R * 1.0f, B = U * 2.0f;
  // Two triangles that share the diagonal from P + A + B to P - A - B. They wind in opposite
  // directions, so with culling on one half of each quad would vanish.
  const Vector3 corners[6] = {P - A + B, P + A + B, P - A - B, P + A + B, P - A - B, P + A - B};
  const float uvs[6][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 6; ++i) {
    float xyz[3], uv[2];
    uint32_t colour;
    std::memcpy(xyz, r.vertices.data() + i * 24, 12);
    std::memcpy(&colour, r.vertices.data() + i * 24 + 12, 4);
    std::memcpy(uv, r.vertices.data() + i * 24 + 16, 8);
    EXPECT_NEAR(xyz[0], corners[i].x, 1e-5f) << i;
    EXPECT_NEAR(xyz[1], corners[i].y, 1e-5f) << i;
    EXPECT_NEAR(xyz[2], corners[i].z, 1e-5f) << i;
    // Order is alpha, red, green, blue, and fractions are cut off: 0.5 * 255 = 127.5 gives 0x7F
    // and 0.25 * 255 = 63.75 gives 0x3F. Rounding would give 0x80 and 0x40.
    EXPECT_EQ(colour, 0x7F7F3FFFu);
    EXPECT_EQ(uv[0], uvs[i][0]);
    EXPECT_EQ(uv[1], uvs[i][1]);
  }
  // The view handed to the device is the same draw transform.
  EXPECT_EQ(r.state.transform[plt::TS_VIEW], device_matrix(v));
  // The camera's right axis is perpendicular to the view direction.
  EXPECT_NEAR(R.dot(Vector3(v.m[0][2], v.m[1][2], v.m[2][2])), 0.0f, 1e-6f);
}

// The angle comes from position.w. Equal half sizes of 1 leave the turned offsets at unit length,
// so the corner can be written with the bare axes.
TEST_F(ParticleDraw, SpinTurnsTheQuad) {
  ParticleEmitter* e = m.spawn_emitter(&od->d, Vector4(0, 0, 0, 0));
  e->burst(1);
  Particle* p = particles_of(e)[0];
  p->position = Vector4(0, 0, 0, HALF_PI);
  p->size = Vector4(1, 1, 0, 0);
  m.render();
  const plt::DrawRecord& r = dev().draws.back();
  const Matrix4 v = draw_transform(Matrix4(), Matrix4());
  const Vector3 R(v.m[0][0], v.m[1][0], v.m[2][0]), U(v.m[0][1], v.m[1][1], v.m[2][1]);
  // At a quarter turn A = -U and B = R: the first corner is U + R.
  float xyz[3];
  std::memcpy(xyz, r.vertices.data(), 12);
  EXPECT_NEAR(xyz[0], U.x + R.x, 1e-5f);
  EXPECT_NEAR(xyz[1], U.y + R.y, 1e-5f);
  EXPECT_NEAR(xyz[2], U.z + R.z, 1e-5f);
}

// Reads the states recorded with the draw itself, so later changes to the device do not matter.
TEST_F(ParticleDraw, DeviceStatesOfTheParticlePass) {
  ParticleEmitter* e = m.spawn_emitter(&od->d, Vector4(0, 0, 0, 0));
  e->burst(1);
  m.render();
  const plt::DeviceState& s = dev().draws.back().state;
  using namespace plt;
  // The doubled product makes a vertex colour of 0.5 neutral; higher values brighten the texture.
  EXPECT_EQ(s.stage[0][TSS_COLOROP], TOP_MODULATE2X);
  EXPECT_EQ(s.stage[0][TSS_ALPHAOP], TOP_MODULATE2X);
  EXPECT_EQ(s.stage[0][TSS_COLORARG1], TA_TEXTURE);
  EXPECT_EQ(s.stage[0][TSS_ALPHAARG2], TA_DIFFUSE);
  // Depth is tested but not written: solid geometry hides particles, but particles do not cut
  // holes into one another.
  EXPECT_EQ(s.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(s.render[RS_ZENABLE], 1u);
  EXPECT_EQ(s.render[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(s.render[RS_SHADEMODE], SHADE_FLAT);
  EXPECT_EQ(s.render[RS_LIGHTING], 0u);
  EXPECT_EQ(s.render[RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(s.render[RS_SRCBLEND], BLEND_SRCALPHA);
  EXPECT_EQ(s.render[RS_DESTBLEND], BLEND_INVSRCALPHA);
  EXPECT_EQ(s.render[RS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(s.render[RS_ALPHAREF], 8u);
  EXPECT_EQ(s.render[RS_ALPHAFUNC], CMP_GREATEREQUAL);
  EXPECT_EQ(s.sampler[SAMP_ADDRESSU], TADDRESS_CLAMP);
  EXPECT_EQ(s.sampler[SAMP_MINFILTER], TEXF_LINEAR);
  EXPECT_EQ(s.fvf, FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
}

// Each channel is scaled by 255 and masked, not clamped: 2 becomes 510 = 0x1FE and keeps 0xFE, so
// a brighter value can wrap to a darker one. NaN and infinity both end as 0, without disturbing
// the neighbouring bytes.
TEST_F(ParticleDraw, ColourBytesKeepTheirLowEightBits) {
  struct Case {
    Vector4 colour;  // r, g, b, a
    uint32_t argb;
  };
  const Case cases[] = {
      {Vector4(1, 0, 0, 1), 0xFFFF0000u},
      {Vector4(2, 0.5f, 0, 0), 0x00FE7F00u},  // 510 keeps 0xFE
      {Vector4(NAN, 0, INFINITY, 0.25f), 0x3F000000u},
  };
  ParticleEmitter* e = m.spawn_emitter(&od->d, Vector4(0, 0, 0, 0));
  e->burst(1);
  Particle* p = particles_of(e)[0];
  for (const Case& c : cases) {
    p->colour = c.colour;
    m.render();
    uint32_t argb;
    std::memcpy(&argb, dev().draws.back().vertices.data() + 12, 4);
    EXPECT_EQ(argb, c.argb);
  }
}
