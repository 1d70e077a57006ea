// The humanoid render object over the recording device.

#include <cstring>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/renderobject_humanoid.h"
#include "tests/engine/animation/anim_fixtures.h"
#include "tools/assetkit/mesh_writer.h"

using namespace assetkit;

namespace {

// 24 vertices on one bone, five faces: the first material's two faces use
// vertices 0 to 5, the second's three use vertices 10 to 20 only.
MeshFileData figure() {
  MeshFileData m;
  m.materials = {{"coat.dds", "", 0}, {"mane", "", 0}};
  // Each vertex has its own number as x, so a copied vertex can be recognised in a buffer.
  for (int i = 0; i < 24; ++i) m.positions.push_back({static_cast<float>(i), 0, static_cast<float>(i % 3)});
  m.normals.assign(24, {0, 0, 1});
  for (int i = 0; i < 24; ++i) m.uvs.push_back({0.25f, 0.75f});
  m.faces = {{0, 1, 2}, {3, 4, 5}, {10, 11, 12}, {13, 14, 20}, {15, 16, 17}};
  m.face_materials = {0, 0, 1, 1, 1};
  m.bones = {{"root", {}}};
  // Bone 0, offset (i, 1, 2), weight 1. Skinning works from the offsets, so with the root at rest
  // vertex 20 ends up at (20, 1, 2), although its position in the file is (20, 0, 2).
  for (int i = 0; i < 24; ++i) m.influences.push_back({{0, static_cast<float>(i), 1, 2, 1}});
  return m;
}

// Holds a skinned and built two-material figure whose draws are recorded with their render state
// instead of being rasterized.
class Humanoid : public testing::Test {
 protected:
  void SetUp() override {
    auto dev = std::make_unique<plt::RecordingDevice>();
    // The renderer takes ownership of the device just below; this plain pointer stays usable for
    // as long as the renderer lives.
    device = dev.get();
    saved = Engine::renderer;
    renderer = std::make_unique<PltRenderer>(std::move(dev));
    Engine::renderer = renderer.get();

    animtest::ByteStream s(write_mesh_file(figure()));
    ASSERT_TRUE(read_mesh(s.stream, mesh));
    anim = animtest::make_animation({animtest::node("root", "", {{0, 0, 0}}, 1)}, 30, ANIM_FLAG_NO_FOOT_SYNC);
    // The file's first material is "coat.dds" and the object's is "coat", so binding has to match
    // them without the extension.
    for (const char* name : {"coat", "mane"}) {
      object.materials.push_back(std::make_unique<Material>());
      object.materials.back()->set_name(name);
    }
    ASSERT_EQ(object.allocate(mesh.num_faces, mesh.num_materials), plt::GPU_OK);
    mesh.bind_materials(object.materials);
    player.set_mesh(&mesh);
    player.play(anim.get(), 0, 0.0f);
    player.update(0.0f, 0.0f, 0, nullptr);
    // build() reads the player's skinned vertices, so a pose has to be sampled and skinned before
    // it runs.
    player.skin();
    object.build(player);
    object.update_matrix();
  }
  void TearDown() override { Engine::renderer = saved; }

  std::vector<plt::DrawRecord> indexed_draws() const {
    // The figure's own passes use indexed draws, so this leaves out whatever else was drawn.
    std::vector<plt::DrawRecord> out;
    for (const auto& d : device->draws)
      if (d.indexed) out.push_back(d);
    return out;
  }
  std::uint32_t vertex_colour(int i) const {
    std::uint32_t c;
    // A vertex takes 36 bytes: position at 0, normal at 12, colour at 24 and texture coordinates
    // at 28. memcpy reads it without any alignment demand.
    std::memcpy(&c, object.vertex_buffer->data() + i * 36 + 24, 4);
    return c;
  }

  plt::RecordingDevice* device = nullptr;
  std::unique_ptr<PltRenderer> renderer;
  Renderer* saved = nullptr;
  Mesh mesh;
  std::unique_ptr<SkeletalAnimation> anim;
  AnimationPlayer player;
  // Declared last so that it is destroyed before the renderer and the mesh.
  PltRenderObjectHumanoid object;
};

}  // namespace

TEST_F(Humanoid, BuildFillsBuffersFromTheMeshAsItIs) {
  // 24 vertices on 5 triangles: more than the 15 the triangle count allows.
  ASSERT_GE(object.vertex_buffer->size(), 24u * 36u);
  float p[3];
  std::memcpy(p, object.vertex_buffer->data() + 20 * 36, 12);
  EXPECT_FLOAT_EQ(p[0], 20.0f);
  EXPECT_FLOAT_EQ(p[1], 1.0f);
  EXPECT_FLOAT_EQ(p[2], 2.0f);
  EXPECT_EQ(vertex_colour(20), HUMANOID_VERTEX_COLOUR);
  float uv[2];
  std::memcpy(uv, object.vertex_buffer->data() + 20 * 36 + 28, 8);
  EXPECT_FLOAT_EQ(uv[1], 0.75f);
  ASSERT_NE(object.index_ranges, nullptr);
  EXPECT_EQ(object.index_ranges[0].lowest, 0);
  EXPECT_EQ(object.index_ranges[0].count, 6);
  EXPECT_EQ(object.index_ranges[1].lowest, 10);
  // The range runs from the lowest to the highest index, 20 - 10 + 1 = 11, and so counts vertices
  // 18 and 19, which no face uses.
  EXPECT_EQ(object.index_ranges[1].count, 11);
  EXPECT_EQ(object.submeshes[1].face_count, 3);
  EXPECT_EQ(object.submeshes[1].material, 1);
}

TEST_F(Humanoid, MainPassAndShadowPass) {
  object.set_position(0, 0, 4);
  object.update_matrix();
  object.render();
  EXPECT_EQ(drawing_shadow, 0);
  const auto draws = indexed_draws();
  // Two submeshes in two passes: draws 0 and 1 are the main pass, 2 and 3 the shadow.
  ASSERT_EQ(draws.size(), 4u);
  // Main pass: lit, light 0, the whole vertex range, faces from first x 3.
  EXPECT_EQ(draws[0].state.render[plt::RS_LIGHTING], 1u);
  EXPECT_TRUE(draws[0].state.light_enabled[0]);
  EXPECT_EQ(draws[0].state.stage[0][plt::TSS_COLOROP], plt::TOP_MODULATE2X);
  EXPECT_EQ(draws[0].num_vertices, 24u);
  // The first submesh has two faces, so the second starts at index 2 * 3 = 6.
  EXPECT_EQ(draws[1].start_index, 6u);
  EXPECT_EQ(draws[1].primitive_count, 3u);
  // Shadow pass: no depth writes, diffuse colour, each submesh's range.
  EXPECT_EQ(draws[3].state.render[plt::RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(draws[3].state.stage[0][plt::TSS_COLOROP], plt::TOP_SELECTARG2);
  EXPECT_EQ(draws[3].min_index, 10u);
  EXPECT_EQ(draws[3].num_vertices, 11u);
  // The shadow pass recolours the figure's own vertex buffer, so after render() it holds the
  // shadow colour until the next build.
  EXPECT_EQ(vertex_colour(0), HUMANOID_SHADOW_COLOUR);
  EXPECT_FLOAT_EQ(object.shadow_lift, 0.01f);
  // The next build writes the figure's own colour again.
  object.build(player);
  EXPECT_EQ(vertex_colour(0), HUMANOID_VERTEX_COLOUR);
}

TEST_F(Humanoid, HiddenMaterialsSkipBothPassesAndMissingOnesDrawDiffuse) {
  object.materials[0]->visible = 0;
  object.render();
  auto draws = indexed_draws();
  // Only the second submesh is left, drawn once per pass, so both draws start at index 6.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].start_index, 6u);
  EXPECT_EQ(draws[1].start_index, 6u);

  device->draws.clear();
  // An empty slot does not hide its submesh: it is still drawn, but with the vertex colour alone.
  object.materials[1].reset();
  object.materials[0]->visible = 1;
  // The earlier render() left the shadow colour in the buffer; rebuilding lets the last check show
  // that no shadow pass followed.
  object.build(player);
  object.render_with_shadow(false);
  draws = indexed_draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1].state.stage[0][plt::TSS_COLOROP], plt::TOP_SELECTARG2);
  EXPECT_EQ(drawing_shadow, 0);
  EXPECT_EQ(vertex_colour(0), HUMANOID_VERTEX_COLOUR);  // no shadow pass ran
}

TEST_F(Humanoid, DrawModeFourTurnsCullingOffForItsSubmeshOnly) {
  object.materials[0]->set_draw_mode(MATERIAL_DRAW_NO_CULL);
  object.render_with_shadow(false);
  const auto draws = indexed_draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].state.render[plt::RS_CULLMODE], plt::CULL_NONE);
  // The second submesh is culled as usual, so the first one's setting must not carry over to later
  // draws.
  EXPECT_EQ(draws[1].state.render[plt::RS_CULLMODE], plt::CULL_CW);
}

TEST(HumanoidShadow, SizeFollowsTheFigureHeight) {
  struct Case {
    float height;
    float scale;
  };
  // The tried heights up to 2, zero and negative ones included, keep the full size; at 4 the
  // shadow shrinks to half.
  for (const Case c :
       {Case{1.0f, 1.0f}, Case{4.0f, 0.5f}, Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{2.0f, 1.0f}}) {
    Matrix4 world;
    world.set_translation(3, 5, c.height);
    const Matrix4 s = humanoid_shadow_matrix(world, 0.01f);
    EXPECT_FLOAT_EQ(s.m[0][0], c.scale) << c.height;
    EXPECT_FLOAT_EQ(s.m[1][1], c.scale) << c.height;
    // The zero flattens the figure's own z, so only the translation sets the shadow's height. For
    // a world height of 4 it has to be 0.01 - 4 = -3.99.
    EXPECT_FLOAT_EQ(s.m[2][2], 0.0f);
    // A world matrix turning about Z only puts the shadow at the lift.
    Vector3 p(0.3f, -0.2f, 1.7f);
    (world * s).transform_point(p);
    EXPECT_NEAR(p.z, 0.01f, 1e-5f) << c.height;
  }
}

TEST_F(Humanoid, BaseObjectBatchesEachSubmeshsCorners) {
  RenderObjectHumanoid base;
  // The mesh stays bound to the fixture's materials, so the base object gets the same names in the
  // same order.
  for (const std::unique_ptr<Material>& m : object.materials) {
    base.materials.push_back(std::make_unique<Material>());
    base.materials.back()->set_name(m->get_name());
  }
  base.allocate(mesh.num_faces, mesh.num_materials);
  base.build(player);
  ASSERT_EQ(base.submeshes[1].face_count, 3);
  // A triangle takes 168 bytes: three corners with 16 each for position, normal and colour and 8
  // for texture coordinates.
  EXPECT_EQ(base.submeshes[1].block_size, 3 * 168);
  // Block 1 starts after block 0's two triangles; its fifth corner is vertex 14.
  const std::uint8_t* block = base.batch + 2 * 168;
  const auto f32 = [&](std::size_t offset) {
    float f;
    std::memcpy(&f, block + offset, 4);
    return f;
  };
  // The block stores one attribute after another, not corner by corner. With 9 corners, normals
  // start at byte 144, colours at 288 and texture coordinates at 432.
  const std::size_t corners = 9;
  EXPECT_FLOAT_EQ(f32(4 * 16), 14.0f);                     // position x
  EXPECT_FLOAT_EQ(f32(4 * 16 + 12), 1.0f);                 // position w
  EXPECT_FLOAT_EQ(f32(corners * 16 + 4 * 16 + 8), 1.0f);   // normal z
  EXPECT_FLOAT_EQ(f32(corners * 16 + 4 * 16 + 12), 0.0f);  // normal w
  EXPECT_FLOAT_EQ(f32(corners * 32 + 4 * 16), 128.0f);     // grey
  // The batch flips v: the mesh's 0.75 is stored as 0.25, whereas the indexed vertex buffer keeps
  // 0.75.
  EXPECT_FLOAT_EQ(f32(corners * 48 + 4 * 8 + 4), 0.25f);   // 1 - v
  base.render();
  std::size_t lit = 0;
  // The base object draws without indices, once per submesh, so the two 36-byte-stride draws are
  // counted directly.
  for (const auto& d : device->draws)
    if (!d.indexed && d.stride == 36) ++lit;
  EXPECT_EQ(lit, 2u);
}

TEST_F(Humanoid, FactoryMakesHumanoidsOfType2) {
  std::unique_ptr<RenderObject> made = renderer->create_render_object(RENDER_OBJECT_HUMANOID);
  // The cast checks the concrete class, since the factory returns only a base pointer.
  EXPECT_NE(dynamic_cast<PltRenderObjectHumanoid*>(made.get()), nullptr);
}
