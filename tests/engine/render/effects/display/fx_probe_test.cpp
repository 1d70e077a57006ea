// Pixel probes on the GL device: a particle billboard faces whatever way
// the camera looks, a faint particle is cut by the alpha test, and a hoof
// print on the ground shows from above.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/random.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/platform/gpu_gl.h"
#include "engine/render/camera.h"
#include "engine/render/decal.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_texture.h"
#include "tests/engine/render/gl_engine_fixture.h"

using namespace plt;

namespace {

class FxProbe : public render_test::GlEngineTest {
 protected:
  void SetUp() override {
    GlEngineTest::SetUp();
    texture_load_quiet = 1;
  }
  void TearDown() override {
    texture_load_quiet = 0;
    GlEngineTest::TearDown();
  }

  std::unique_ptr<GpuTexture> solid(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {cr, cg, cb, ca});
    return r->device->create_texture(4, 4, {px});
  }
  void use_camera(const Camera& cam) {
    Matrix4 m;
    cam.get_matrix(m);
    r->set_matrix(RENDER_MATRIX_CAMERA, m);
  }
};

void expect_near_rgb(const std::vector<uint8_t>& p, float cr, float cg, float cb, const char* what) {
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0], cr, 4) << what;
  EXPECT_NEAR(p[1], cg, 4) << what;
  EXPECT_NEAR(p[2], cb, 4) << what;
}

}  // namespace

TEST_F(FxProbe, ParticleBillboardFacesTheCamera) {
  random_seed(11);
  auto tex = solid(200, 100, 50, 255);
  struct Case {
    const char* what;
    float heading, pitch;
    float alpha;  // particle colour alpha
    bool shows;
  } cases[] = {
      {"looking along -x", 0, 0, 0.5f, true},
      {"turned 90", 90, 0, 0.5f, true},
      {"turned and tilted", 135, -30, 0.5f, true},
      {"alpha under 8 is cut", 0, 0, 0.01f, false},
  };
  for (const Case& c : cases) {
    ParticleManager m;
    m.init();
    BlockPool pool(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
    ParticleEmitterDescriptor d;
    auto picture = std::make_unique<PltTexture>();
    picture->adopt(solid(200, 100, 50, 255));
    d.texture = std::move(picture);
    d.emitter_pool = &pool;
    d.manager = &m;
    d.emission_interval = 1000.0f;
    d.particle_lifetime = 10.0f;
    d.size_ramp.start = Vector4(0.8f, 0.8f, 0, 0);
    d.colour_ramp.start = Vector4(0.5f, 0.5f, 0.5f, c.alpha);
    m.add_emitter(&d);

    FixedCamera cam(Vector4(0, 0, 0, 0), Vector3(0, c.pitch, c.heading));
    use_camera(cam);
    // Five units straight ahead of the eye: the camera matrix maps it onto
    // view -x, the direction every draw looks.
    Matrix4 cm;
    cam.get_matrix(cm);
    Vector4 ahead(-5, 0, 0, 0);
    cm.transposed().rotate_vector(ahead);
    ParticleEmitter* e = m.spawn_emitter(&d, ahead);
    ASSERT_NE(e, nullptr);
    e->burst(1);

    r->device->clear_depth(1.0f);
    const auto before = pixel(32, 32);
    const auto outside = pixel(2, 2);
    m.render();
    const auto after = pixel(32, 32);
    if (c.shows) {
      // 2 x 0.498 x texture, alpha 254 of 255 over what was there.
      const float k = 2.0f * 127.0f / 255.0f, a = 254.0f / 255.0f;
      expect_near_rgb(after, a * 200 * k + (1 - a) * before[0], a * 100 * k + (1 - a) * before[1],
                      a * 50 * k + (1 - a) * before[2], c.what);
      // A square of half side 0.8 at distance 5 covers about the middle
      // sixth of the view, not its corners.
      EXPECT_EQ(pixel(2, 2), outside) << c.what;
    } else {
      EXPECT_EQ(after, before) << c.what;
    }
    m.deinit();
  }
}

TEST_F(FxProbe, HoofPrintSeenFromAbove) {
  for (int32_t mode : {MATERIAL_DRAW_NO_DEPTH_WRITE, MATERIAL_DRAW_NORMAL}) {
    DecalManager decals;
    decals.init();
    DecalDescriptor* kind = decals.get_descriptor(0);
    ASSERT_NE(kind, nullptr);
    kind->size = 1.0f;
    kind->material->set_draw_mode(mode);
    static_cast<PltTexture*>(kind->material->get_texture())->adopt(solid(0, 200, 0, 255));

    // The eye 3 above the origin, aimed at it.
    FixedCamera cam(Vector4(0, 0, -3, 0), Vector3(0, 0, 0));
    cam.look_at(Vector4(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(cam.pitch, -90.0f);
    use_camera(cam);

    const Vector4 up(0, 0, 1, 0), east(1, 0, 0, 0);
    decals.add_decal(Vector4(0, 0, 0, 1), &up, &east, false, 0, 0, 0);
    ASSERT_EQ(kind->live_count, 1);
    r->device->clear_depth(1.0f);
    const auto before = pixel(32, 32);
    const auto outside = pixel(1, 1);
    decals.render();
    // Twice texture x white (the unlit states' colour op), clamped; alpha
    // 127 of 255 over what was there.
    const float a = 127.0f / 255.0f;
    expect_near_rgb(pixel(32, 32), (1 - a) * before[0], a * 255 + (1 - a) * before[1], (1 - a) * before[2],
                    mode ? "no depth write" : "culled draw mode");
    EXPECT_EQ(pixel(1, 1), outside);
  }
}
