// Pixel probes on the GL device: the corral drawn from the chase camera
// behind the horse covers the back buffer where the arena lies, and the
// horse shows where it stands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/math/quaternion.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/rmatrix.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "game/ride/actor.h"
#include "game/ride/game_cameras.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"

namespace {

// Renders the corral and then the horse on a hidden GL device and checks chosen pixels of the
// result. The fixture enters the asset tree, installs the file system and renderer in Engine and
// creates the cameras; teardown undoes this. The test settles the chase camera, reads a blank
// frame, draws the arena, then draws it again with the horse. Each stage is judged against the
// frame before it, at pixels that project() finds from the camera and projection in use.
constexpr int W = 160, H = 120;

class WorldProbe : public testing::Test {
 protected:
  void SetUp() override {
    // Moving into the asset tree changes the whole process, so the old directory is kept for
    // TearDown to restore.
    old = std::filesystem::current_path();
    std::filesystem::current_path(FW_ASSET_TREE);
    plt::force_message_box_printing(true);
    texture_load_quiet = 1;
    Engine::file_system = &files;
    std::string error;
    auto device = plt::create_hidden_gl_device(W, H, &error);
    ASSERT_NE(device, nullptr) << error;
    renderer = std::make_unique<PltRenderer>(std::move(device));
    Engine::renderer = renderer.get();
    create_game_cameras();
  }
  void TearDown() override {
    delete_game_cameras();
    // Engine holds a plain pointer, so it is cleared before the renderer it points to is
    // destroyed.
    Engine::renderer = nullptr;
    renderer.reset();
    Engine::file_system = nullptr;
    texture_load_quiet = 0;
    std::filesystem::current_path(old);
  }
  // The pixel a world point lands on through the active camera.
  std::array<int, 2> project(const Vector4& p) const {
    Matrix4 camera;
    active_camera->get_matrix(camera);
    const plt::Matrix16 v = device_matrix(draw_transform(camera, Matrix4::IDENTITY));
    // This is the projection last set on the device, so project() is called after a frame has been
    // drawn.
    const plt::Matrix16& pr = renderer->device->get_transform(plt::TS_PROJECTION);
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float view[4] = {}, clip[4] = {};
    // A row vector times a matrix: k * 4 + c walks down column c, and the 1 in in[3] picks up the
    // translation in elements 12 to 14.
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) view[c] += in[k] * v[k * 4 + c];
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) clip[c] += view[k] * pr[k * 4 + c];
    // Clip y points up and pixel rows run down, hence the flip: y / w = 0.5 gives row 30 of 120.
    // Rounding down keeps a point just off the left edge at -1, where a plain cast would give 0.
    return {static_cast<int>(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * W)),
            static_cast<int>(std::floor((0.5f - clip[1] / clip[3] * 0.5f) * H))};
  }
  std::vector<std::uint8_t> frame() { return renderer->device->read_back_buffer(0, 0, W, H); }
  static std::array<int, 3> at(const std::vector<std::uint8_t>& f, std::array<int, 2> p) {
    // Four bytes a pixel, row by row: pixel (10, 2) starts at byte 1320. Nothing is range checked
    // here, so callers test the pixel first.
    const std::size_t i = (static_cast<std::size_t>(p[1]) * W + static_cast<std::size_t>(p[0])) * 4;
    return {f[i], f[i + 1], f[i + 2]};
  }
  void draw_arena(SceneSet& scene) {
    // Without this the second pass would be tested against the depths the first one left.
    renderer->device->clear_depth(1.0f);
    apply_camera_view(active_camera);
    scene.update();
    scene.draw();
  }

  std::filesystem::path old;
  PltFileSystem files;
  std::unique_ptr<PltRenderer> renderer;
};

TEST_F(WorldProbe, CorralAndHorseFromTheChaseCamera) {
  AnimatedActor horse;
  ASSERT_TRUE(horse.load(&HORSE_ASSETS));
  horse.play("idle", true);
  Quaternion facing;
  facing.set_euler(0, 0, 3.14f);  // the start pose: along -x
  horse.render_object->set_orientation(facing);
  horse.render_object->position = Vector4(0, 0, 0, 0);
  horse.update(1.0f / 30.0f);
  make_camera_active(chase_camera);
  // Ninety steps of 1/30 s give the camera three seconds to settle behind the standing horse.
  for (int i = 0; i < 90; ++i) update_race_camera(1.0f / 30.0f, 0.0f, horse.render_object.get());

  const std::vector<std::uint8_t> blank = frame();
  SceneSet scene;
  scene.load(&SCENE_CORRAL);
  ASSERT_EQ(scene.models.size(), 11u);
  draw_arena(scene);
  const std::vector<std::uint8_t> arena = frame();
  // Ground ahead of the horse and beside it lies in view and was drawn over.
  int covered = 0;
  // The horse faces along -x, so these points lie ahead of it, the farther two offset by 3 to
  // either side.
  for (const Vector4& ground : {Vector4(-8, 0, 0, 0), Vector4(-12, 3, 0, 0), Vector4(-12, -3, 0, 0)}) {
    const auto p = project(ground);
    ASSERT_TRUE(p[0] >= 0 && p[0] < W && p[1] >= 0 && p[1] < H) << p[0] << "," << p[1];
    if (at(arena, p) != at(blank, p)) ++covered;
  }
  EXPECT_EQ(covered, 3);

  // The same frame with the horse: pixels around its body change.
  draw_arena(scene);
  horse.draw(true);
  const std::vector<std::uint8_t> with_horse = frame();
  const auto body = project(Vector4(0, 0, 1.0f, 0));
  int changed = 0;
  // A window of 7 by 7 gives 49 pixels, of which more than 10 must change, so the body need not
  // sit exactly on the projected point.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const std::array<int, 2> p = {body[0] + dx, body[1] + dy};
      if (p[0] < 0 || p[0] >= W || p[1] < 0 || p[1] >= H) continue;
      if (at(with_horse, p) != at(arena, p)) ++changed;
    }
  EXPECT_GT(changed, 10) << "horse at pixel " << body[0] << "," << body[1];
}

}  // namespace
