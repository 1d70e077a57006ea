// A textured world drawn on the GL device lands where the maths puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/gpu_gl.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "../robj_fixture.h"
#include "tools/assetkit/picture_writer.h"
#include "tools/assetkit/world_writer.h"

namespace {

using namespace plt;

class WorldProbe : public robj_test::Scene {
 protected:
  std::unique_ptr<Device> make_device() override {
    std::string error;
    auto d = create_hidden_gl_device(W, H, &error);
    EXPECT_NE(d, nullptr) << error;
    return d;
  }
  // The pixel an engine point lands on: draw transform, projection, viewport.
  void project(const Vector4& p, const Matrix4& camera, float* px, float* py) {
    const Matrix16 d = device_matrix(draw_transform(camera, Matrix4()));
    const float in[4] = {p.x, p.y, p.z, 1};
    float v[4] = {}, clip[4] = {};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) v[c] += in[k] * d[size_t(k * 4 + c)];
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) clip[c] += v[k] * renderer->projection[size_t(k * 4 + c)];
    *px = (clip[0] / clip[3] + 1.0f) * 0.5f * W;
    *py = (1.0f - clip[1] / clip[3]) * 0.5f * H;
  }
  std::vector<uint8_t> pixel(float x, float y) {
    return renderer->device->read_back_buffer(int(std::floor(x)), int(std::floor(y)), 1, 1);
  }
  static constexpr uint32_t W = 64, H = 64;
};

TEST_F(WorldProbe, TexturedQuadLandsWhereTheCameraPutsIt) {
  ASSERT_NE(renderer->device, nullptr);
  // A quad of side 1 in the object's x = 0 plane, counter-clockwise on screen.
  const float s = 0.5f;
  std::vector<assetkit::WorldVertex> v = {{0, -s, -s, 0xff808080u, 0, 1},
                                          {0, s, -s, 0xff808080u, 1, 1},
                                          {0, -s, s, 0xff808080u, 0, 0},
                                          {0, s, s, 0xff808080u, 1, 0}};
  put("models/sign.world", assetkit::encode_indexed_world({{0, {0, 1, 2, 2, 1, 3}, 0}}, v, true));
  put("models/sign.materials", assetkit::encode_materials({"paint"}, false));
  put("models/textures/paint_0.bmp", assetkit::encode_bmp(assetkit::solid_picture(2, 2, 200, 40, 90, 255)));

  std::unique_ptr<PltRenderObjectWorld> owned =
      owner_cast<PltRenderObjectWorld>(renderer->create_render_object(RENDER_OBJECT_WORLD));
  PltRenderObjectWorld* o = owned.get();
  testing::internal::CaptureStdout();
  o->load("models\\sign.world");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(o->batches.size(), 1u);
  o->set_position(-5, 1, 0.5f);
  o->update_matrix();
  Matrix4 camera;
  camera.set_translation(0, -0.5f, 0);
  renderer->set_matrix(RENDER_MATRIX_CAMERA, camera);
  renderer->device->clear_depth(1.0f);
  o->render();

  float cx, cy;
  project(Vector4(-5, 1, 0.5f, 1), camera, &cx, &cy);
  // Right of and above the centre: engine y is screen right, z is up.
  EXPECT_GT(cx, 36.0f);
  EXPECT_LT(cy, 28.0f);
  const std::vector<uint8_t> centre = pixel(cx, cy);
  ASSERT_EQ(centre.size(), 4u);
  EXPECT_NEAR(centre[0], 200, 6);
  EXPECT_NEAR(centre[1], 40, 6);
  EXPECT_NEAR(centre[2], 90, 6);
  // Mirrored across either screen axis there is nothing.
  for (auto [x, y] : {std::pair{W - cx, cy}, std::pair{cx, H - cy}}) {
    const std::vector<uint8_t> p = pixel(x, y);
    EXPECT_LT(p[0] + p[1] + p[2], 10) << x << "," << y;
  }
  // The quad's edges project where its corners do.
  float rx, ry;
  project(Vector4(-5, 1 + s, 0.5f + s, 1), camera, &rx, &ry);
  const std::vector<uint8_t> inside = pixel(rx - 1.5f, ry + 1.5f);
  const std::vector<uint8_t> outside = pixel(rx + 1.5f, ry - 1.5f);
  EXPECT_NEAR(inside[0], 200, 6);
  EXPECT_LT(outside[0] + outside[1] + outside[2], 10);
}

}  // namespace
