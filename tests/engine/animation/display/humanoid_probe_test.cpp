// Pixel probe on the GL device: a two-bone figure lying flat above a white
// ground, its upper bone turned a quarter about Z by an animation, drawn lit
// with its planar drop shadow under an oblique camera.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/file/file_system.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/message_box.h"
#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/rmatrix.h"
#include "engine/system/base/engine.h"
#include "tests/engine/animation/anim_fixtures.h"
#include "tools/assetkit/mesh_writer.h"

using namespace assetkit;

namespace {

// The back buffer's size in pixels. project() scales by it, so a sampled point has to land within
// 0 to 95 on both axes.
constexpr std::uint32_t W = 96, H = 96;

// Two flat bars along x at model height 0: the lower one on "lower" (x 0..1),
// the upper one on "upper" (x 1..2, offsets from the joint at (1, 0, 0)).
MeshFileData two_bone_figure() {
  MeshFileData m;
  m.materials = {{"skin", "", 0}};
  const float w = 0.2f;
  for (int bar = 0; bar < 2; ++bar) {
    const float x0 = static_cast<float>(bar), x1 = x0 + 1.0f;
    const std::array<float, 3> corners[4] = {{x0, -w, 0}, {x1, -w, 0}, {x1, w, 0}, {x0, w, 0}};
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const auto& c : corners) {
      m.positions.push_back(c);
      m.normals.push_back({0, 0, 1});
      m.uvs.push_back({0.5f, 0.5f});
      // One influence of full weight per corner keeps each bar rigid. The offset is taken from the
      // bar's own joint: the upper bar's corner at x 2 is stored as 2 - 1 = 1.
      m.influences.push_back({{static_cast<std::uint32_t>(bar), c[0] - x0, c[1], c[2], 1.0f}});
    }
    m.faces.push_back({base, base + 1, base + 2});
    m.faces.push_back({base, base + 2, base + 3});
    m.face_materials.push_back(0);
    m.face_materials.push_back(0);
  }
  // The names tie the mesh's bones to the animation nodes of the same name in bend().
  m.bones = {{"lower", {}}, {"upper", {}}};
  return m;
}

// Key 0 straight, key 1 with the upper bone turned +90 degrees about Z about
// the joint: its local position is R(conj q) of the joint.
std::unique_ptr<SkeletalAnimation> bend() {
  Ab3Node root = animtest::node("root", "", {{0, 0, 0}}, 2);
  Ab3Node lower = animtest::node("lower", "root", {{0, 0, 0}}, 2);
  Ab3Node upper;
  upper.name = "upper";
  upper.parent = "lower";
  // A pose's position is added before its rotation is applied, so the joint is stored turned back.
  // At key 1 the turn takes (0, -1, 0) to (1, 0, 0), the same joint as at key 0. The bar's far
  // end, offset (1, 0, 0), becomes (1, -1, 0) and then (1, 1, 0), so the bent bar runs along +y.
  upper.positions = {{1, 0, 0}, {0, -1, 0}};
  upper.scales = {{1, 1, 1}};
  upper.rotations = {animtest::rot_identity(), animtest::rot_z(1.57079632679f)};
  return animtest::make_animation({root, lower, upper}, 1, ANIM_FLAG_NO_FOOT_SYNC | ANIM_FLAG_HOLD_END);
}

// Gives a test a temporary working directory and a hidden GL renderer installed in the Engine
// globals, with helpers that draw the ground and read back the pixel under a world point.
class HumanoidProbe : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/anim_probe_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::current_path(root);
    std::filesystem::create_directories(root / "fonts");
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
      std::error_code ec;
      // The first font that copies ends the loop. With the error code a missing file returns false
      // instead of throwing, and the next path is tried.
      if (std::filesystem::copy_file(f, root / "fonts/WEBSTER_.ttf", ec)) break;
    }
    plt::force_message_box_printing(true);
    Engine::file_system = &files;
    std::string error;
    auto device = plt::create_hidden_gl_device(W, H, &error);
    ASSERT_NE(device, nullptr) << error;
    renderer = std::make_unique<PltRenderer>(std::move(device));
    Engine::renderer = renderer.get();
    render_matrices.reset();
  }
  void TearDown() override {
    // The object goes first, while the renderer it draws through still exists and is still the
    // engine's.
    object.reset();
    Engine::renderer = nullptr;
    renderer.reset();
    Engine::file_system = nullptr;
    // Step out of the temporary directory before it is deleted.
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The pixel a world point lands on, through the camera and projection.
  void project(float x, float y, float z, int& px, int& py) const {
    const plt::Matrix16 v = device_matrix(draw_transform(camera, Matrix4::IDENTITY));
    const plt::Matrix16& p = renderer->device->get_transform(plt::TS_PROJECTION);
    const float in[4] = {x, y, z, 1.0f};
    // Points are row vectors here: component c of the result sums in[k] times element k * 4 + c,
    // so the translation sits in elements 12 to 14.
    float view[4] = {}, clip[4] = {};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) view[c] += in[k] * v[k * 4 + c];
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) clip[c] += view[k] * p[k * 4 + c];
    // Clip space runs from -1 to 1 with y up, pixels from the top left with y down. The centre (0,
    // 0) gives pixel (48, 48), and y 0.5 gives row (0.5 - 0.25) * 96 = 24.
    px = static_cast<int>(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * W));
    py = static_cast<int>(std::floor((0.5f - clip[1] / clip[3] * 0.5f) * H));
  }
  std::array<int, 3> pixel_at(float x, float y, float z) {
    int px, py;
    project(x, y, z, px, py);
    EXPECT_TRUE(px >= 0 && px < static_cast<int>(W) && py >= 0 && py < static_cast<int>(H))
        << px << "," << py;
    const std::vector<std::uint8_t> rgba = renderer->device->read_back_buffer(px, py, 1, 1);
    return {rgba[0], rgba[1], rgba[2]};
  }

  // A white ground square at z = 0, unlit, depth written.
  void draw_ground() {
    plt::Device& d = *renderer->device;
    renderer->apply_unlit_states();
    renderer->disable_light(0);
    d.set_texture(0, nullptr);
    // With no texture bound, the stage passes on its second argument, the vertex colour, so the
    // ground comes out pure white.
    d.set_texture_stage_state(0, plt::TSS_COLOROP, plt::TOP_SELECTARG2);
    d.set_render_state(plt::RS_CULLMODE, plt::CULL_NONE);
    // The field order has to match the vertex format given to set_fvf: position, colour, one
    // texture coordinate pair, 24 bytes in all.
    struct V {
      float x, y, z;
      std::uint32_t colour;
      float u, v;
    };
    const float s = 6.0f;
    const V q[6] = {{-s, -s, 0, 0xFFFFFFFF, 0, 0}, {s, -s, 0, 0xFFFFFFFF, 0, 0},
                    {s, s, 0, 0xFFFFFFFF, 0, 0},   {-s, -s, 0, 0xFFFFFFFF, 0, 0},
                    {s, s, 0, 0xFFFFFFFF, 0, 0},   {-s, s, 0, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(d.begin_scene(), plt::GPU_OK);
    renderer->load_draw_transform(Matrix4::IDENTITY);
    d.set_fvf(plt::FVF_XYZ | plt::FVF_DIFFUSE | plt::FVF_TEX1);
    d.draw_primitive_up(plt::PT_TRIANGLELIST, 2, q, sizeof(V));
    d.end_scene();
  }

  std::filesystem::path root, old;
  PltFileSystem files;
  std::unique_ptr<PltRenderer> renderer;
  std::unique_ptr<PltRenderObjectHumanoid> object;
  Matrix4 camera;
};

// The three tests leave gaps between them, so a half-blended pixel fails all of them. Red only has
// to pass 120 because lighting may darken it.
bool is_red(const std::array<int, 3>& c) { return c[0] > 120 && c[1] < 60 && c[2] < 60; }
bool is_white(const std::array<int, 3>& c) { return c[0] > 220 && c[1] > 220 && c[2] > 220; }
bool is_shadow(const std::array<int, 3>& c) { return c[0] < 70 && c[1] < 70 && c[2] < 70; }

std::string rgb(const std::array<int, 3>& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

}  // namespace

TEST_F(HumanoidProbe, BentFigureAndItsShadow) {
  // Looking down at 60 degrees from the far side of the figure.
  const float c = std::cos(1.0471976f), s = std::sin(1.0471976f);
  // The cosine is 0.5 and the sine about 0.866. The figure point (0.5, 0, 2) gets view x 0.25 +
  // 1.73 - 6 = -4.02, and the ground below it about -5.75. The slant separates the two on screen,
  // so the figure does not cover the shadow points sampled below.
  camera = Matrix4(c, 0, s, -6.0f, 0, 1, 0, -0.5f, -s, 0, c, -0.5f, 0, 0, 0, 1);
  render_matrices.set(RENDER_MATRIX_CAMERA, camera);
  renderer->set_directional_light(0, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f);

  animtest::ByteStream stream(write_mesh_file(two_bone_figure()));
  // Declared before the player, which is given its address, so that it is destroyed after it.
  Mesh mesh;
  ASSERT_TRUE(read_mesh(stream.stream, mesh));
  auto anim = bend();
  AnimationPlayer player;
  player.set_mesh(&mesh);
  player.play(anim.get(), 0, 0.0f);
  player.update(0.0f, 0.0f, 0, nullptr);
  player.update(5.0f, 0.0f, 0, nullptr);  // held at the bent key
  player.update(0.2f, 0.0f, 0, nullptr);  // the transition has ended
  player.skin();

  object = owner_cast<PltRenderObjectHumanoid>(renderer->create_render_object(RENDER_OBJECT_HUMANOID));
  ASSERT_NE(object, nullptr);
  auto* red = new PltTexture;  // the material owns it
  std::vector<std::uint8_t> px(4 * 4 * 4);
  // Sixteen RGBA texels. Only red and alpha are written, because the vector starts at zero.
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = 255;
    px[i + 3] = 255;
  }
  red->adopt(renderer->device->create_texture(4, 4, {px}));
  auto skin = std::make_unique<Material>();
  skin->set_name("skin");
  skin->set_texture(red);
  // Without culling the flat bars show whichever way their triangles wind.
  skin->set_draw_mode(MATERIAL_DRAW_NO_CULL);
  object->materials.push_back(std::move(skin));
  ASSERT_EQ(object->allocate(mesh.num_faces, mesh.num_materials), plt::GPU_OK);
  // Binding matches the mesh's materials to the object's by name, so the list has to be filled
  // first, and build() comes after.
  mesh.bind_materials(object->materials);
  object->build(player);
  object->set_position(0, 0, 2);
  object->update_matrix();

  renderer->device->clear_depth(1.0f);
  // The ground is drawn first so that its depth and colour are there when the shadow is laid just
  // above it.
  draw_ground();
  object->render_with_shadow(true);

  // The lower bar covers x 0 to 1. The bent upper bar covers x 0.8 to 1.2 and y 0 to 1, so (1.0,
  // 0.6) lies on it, while (1.6, 0) would be covered only if the bar had stayed straight. At
  // height 2 the shadow keeps the figure's full size, so the same x and y serve at the shadow's
  // lift of 0.01.
  const auto figure = pixel_at(0.5f, 0, 2);
  const auto bent = pixel_at(1.0f, 0.6f, 2);
  const auto straight = pixel_at(1.6f, 0, 2);
  const auto shadow = pixel_at(0.5f, 0, 0.01f);
  const auto bent_shadow = pixel_at(1.0f, 0.6f, 0.01f);
  const auto straight_shadow = pixel_at(1.6f, 0, 0.01f);
  const auto ground = pixel_at(0.5f, -1.2f, 0);
  EXPECT_TRUE(is_red(figure)) << rgb(figure);
  EXPECT_TRUE(is_red(bent)) << rgb(bent);
  EXPECT_FALSE(is_red(straight)) << rgb(straight);
  EXPECT_TRUE(is_shadow(shadow)) << rgb(shadow);
  EXPECT_TRUE(is_shadow(bent_shadow)) << rgb(bent_shadow);
  EXPECT_TRUE(is_white(straight_shadow)) << rgb(straight_shadow);
  EXPECT_TRUE(is_white(ground)) << rgb(ground);
}
