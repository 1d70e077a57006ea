// World render objects: both ".world" forms, their loading, damaged files,
// and the states each chunk is drawn with.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/renderobject_world.h"
#include "engine/util/version.h"
#include "robj_fixture.h"
#include "tools/assetkit/picture_writer.h"
#include "tools/assetkit/world_writer.h"

namespace {

using assetkit::DisplayChunk;
using assetkit::DisplayCorner;
using assetkit::IndexedChunk;
using assetkit::WorldVertex;
using robj_test::f32_at;
using robj_test::u32_at;
using namespace plt;

// Checks loading, validation and drawing of world objects against files built in memory, where
// vertices and indices are numbered so that any misplaced byte can be traced. The indexed form
// goes through the platform renderer's object, which turns chunks into batches over shared
// buffers; the display-list form goes through the base object. Fixture tests put a world and
// usually its material list on disk, load, update the matrix, render and inspect the recorded
// draws. The plain tests feed cut or altered bytes straight to the two checking functions. One
// altered copy is made per case, so no damage carries over.
std::vector<WorldVertex> numbered_vertices(int n) {
  std::vector<WorldVertex> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = {float(i), 0, 1, 0xff000000u | uint32_t(i), 0.5f, 0.25f};
  return v;
}

// Triangle t uses base, base + t + 1 and base + t + 2, so n triangles touch n + 2 vertices. For
// example fan(2) is 0 1 2, 0 2 3, and fan(3) reaches index 4.
std::vector<uint16_t> fan(int triangles, uint16_t base = 0) {
  std::vector<uint16_t> out;
  for (int t = 0; t < triangles; ++t)
    for (uint16_t k : {uint16_t(0), uint16_t(t + 1), uint16_t(t + 2)}) out.push_back(uint16_t(base + k));
  return out;
}

// Two chunks of 2 and 3 triangles over 6 vertices.
std::vector<uint8_t> two_chunk_world(bool stamp) {
  // Chunk 0 takes 16 header bytes and 12 of indices, 28 in all. Chunk 1 takes 16 + 18 plus 4 spare
  // bytes, 38 in all, so a reader must step by the stored size and not by the triangle count. Six
  // vertices leave number 5 unused by any triangle.
  return assetkit::encode_indexed_world({{0, fan(2), 0}, {1, fan(3), 4}}, numbered_vertices(6), stamp);
}

// As the loader sees a file: past its stamp when it has one.
bool indexed_ok(const std::vector<uint8_t>& b, size_t size) {
  VersionStamp stamp;
  const uint32_t start = stamp.read(b.data(), static_cast<uint32_t>(size));
  // Both values are unsigned, so without this test the subtraction below would wrap to a huge size
  // when the data ends before start.
  if (size < start) return false;
  return check_indexed_world(b.data() + start, static_cast<uint32_t>(size - start), nullptr);
}

// Keeps every object made through the renderer and frees them before the base fixture takes the
// engine down. A loaded world holds device buffers and materials, so tests should obtain objects
// from make and not delete them.
class World : public robj_test::Scene {
 protected:
  PltRenderObjectWorld* make() {
    std::unique_ptr<PltRenderObjectWorld> o =
        owner_cast<PltRenderObjectWorld>(renderer->create_render_object(RENDER_OBJECT_WORLD));
    // The raw pointer has to be taken before the move, which leaves o empty.
    PltRenderObjectWorld* made = o.get();
    objects.push_back(std::move(o));
    return made;
  }
  // Returns what the load printed, since the messages are the only report of a failure: load gives
  // the tests no result to check.
  std::string load(PltRenderObjectWorld* o, const char* name) {
    testing::internal::CaptureStdout();
    o->load(name);
    return testing::internal::GetCapturedStdout();
  }
  std::vector<std::unique_ptr<RenderObject>> objects;
  void TearDown() override {
    objects.clear();
    Scene::TearDown();
  }
};

TEST_F(World, IndexedRoundTripWithAndWithoutStamp) {
  // The world and its material list are encoded with opposite flags, so the two passes cover both
  // forms of each file.
  for (bool stamp : {false, true}) {
    put("arena.world", two_chunk_world(stamp));
    put("arena.materials", assetkit::encode_materials({"dirt", "rail"}, !stamp));
    PltRenderObjectWorld* o = make();
    const std::string out = load(o, "arena.world");
    EXPECT_EQ(out,
              "Loading world: arena.world\nAdding material: dirt\nAdding material: rail\n"
              "Done loading materials\nDone loading world\n");
    ASSERT_EQ(o->batches.size(), 2u);
    EXPECT_EQ(o->batches[0].first, 0);
    // The first chunk's 2 triangles fill index slots 0 to 5, so the second batch starts at 6.
    EXPECT_EQ(o->batches[1].first, 6);
    EXPECT_EQ(o->batches[0].header.command, 2);
    EXPECT_EQ(o->batches[1].header.material, 1);
    ASSERT_NE(o->index_buffer, nullptr);
    // 15 indices of 2 bytes each. The 4 spare bytes after the second chunk's indices must not
    // reach the buffer.
    EXPECT_EQ(o->index_buffer->size(), 30u);
    std::vector<uint16_t> indices(15);
    std::memcpy(indices.data(), o->index_buffer->data(), 30);
    std::vector<uint16_t> expected = fan(2);
    for (uint16_t i : fan(3)) expected.push_back(i);
    EXPECT_EQ(indices, expected);
    ASSERT_NE(o->vertex_buffer, nullptr);
    ASSERT_EQ(o->vertex_buffer->size(), 6u * 24);
    // Vertex 5 carries its own number in x and in the low bits of its colour. A vertex is 24
    // bytes: position at 0, colour at 12, texture coordinates at 16 and 20.
    EXPECT_EQ(f32_at(o->vertex_buffer->bytes, 5 * 24), 5.0f);
    EXPECT_EQ(u32_at(o->vertex_buffer->bytes, 5 * 24 + 12), 0xff000005u);
    EXPECT_EQ(f32_at(o->vertex_buffer->bytes, 5 * 24 + 20), 0.25f);  // v as the device uses it
    EXPECT_EQ(o->display_list, nullptr);                             // the file is let go
    EXPECT_EQ(o->materials.size(), 2u);
    o->unload();
    EXPECT_TRUE(o->batches.empty());
    EXPECT_EQ(o->vertex_buffer, nullptr);
    EXPECT_TRUE(o->materials.empty());
  }
}

TEST_F(World, LowestIndexIsCappedByTheFileTriangleTotal) {
  // 5 triangles in all: one of 0, 1, 2; one of 7, 8, 9; three over 0..4.
  put("w.world", assetkit::encode_indexed_world({{0, {0, 1, 2}, 0}, {0, {7, 8, 9}, 0}, {0, fan(3), 0}},
                                                numbered_vertices(10), false));
  put("w.materials", assetkit::encode_materials({"a"}, false));
  PltRenderObjectWorld* o = make();
  load(o, "w.world");
  ASSERT_EQ(o->batches.size(), 3u);
  // The second chunk's lowest index is 7, but the file total of 5 triangles caps it at 5. The
  // range then runs from 5 through 9, giving 5 instead of 3, so it still takes in all three
  // indices. Each first value adds up the earlier chunks' indices: 0, 3, 6.
  struct Expect {
    uint16_t lowest, range, first;
  } expected[] = {{0, 3, 0}, {5, 5, 3}, {0, 5, 6}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o->batches[i].lowest, expected[i].lowest) << i;
    EXPECT_EQ(o->batches[i].range, expected[i].range) << i;
    EXPECT_EQ(o->batches[i].first, expected[i].first) << i;
  }
}

TEST_F(World, MaterialListNameReplacesFirstDotWorldAndAllAfterIt) {
  // Covers a second extension that is dropped, a folder part that is kept, and a name without
  // ".world" that comes back unchanged.
  struct Case {
    const char* world;
    const char* materials;
  } cases[] = {{"arena.world", "arena.materials"},
               {"a.world.old", "a.materials"},
               {"m\\x.world", "m\\x.materials"},
               {"noext", "noext"}};
  for (const Case& c : cases) EXPECT_EQ(world_materials_name(c.world), c.materials) << c.world;
}

TEST_F(World, MissingFileLeavesTheObjectEmptyAndDrawingNothing) {
  PltRenderObjectWorld* o = make();
  const std::string out = load(o, "none.world");
  EXPECT_EQ(out,
            "Loading world: none.world\nUnable to open file: none.world\nUnable to open world: none.world: "
            "the file is missing or cannot be opened\n");
  EXPECT_TRUE(o->batches.empty());
  EXPECT_TRUE(o->materials.empty());
  o->update_matrix();
  // Rendering an object whose load failed is allowed and must leave no draw behind.
  o->render();
  EXPECT_TRUE(rec().draws.empty());
}

TEST(IndexedWorldFile, EveryCutIsRefused) {
  for (bool stamp : {false, true}) {
    const std::vector<uint8_t> good = two_chunk_world(stamp);
    // The whole file has to pass first, otherwise the refusals below would prove nothing about the
    // cuts.
    ASSERT_TRUE(indexed_ok(good, good.size()));
    for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(indexed_ok(good, cut)) << cut;
  }
}

TEST(IndexedWorldFile, EachCountMadeTooLargeIsRefused) {
  // Layout of two_chunk_world: chunk 0 at 0 (size 28), chunk 1 at 28
  // (size 38), end chunk at 66 with the vertex count at 72.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t width;
  } cases[] = {
      {"chunk size 0", 8, 0, 4},
      {"chunk size below its indices", 8, 27, 4},
      {"chunk size past the end", 28 + 8, 0x7fffffff, 4},
      {"negative chunk size", 8, 0xfffffff0u, 4},
      {"triangle count past its chunk", 0, 3, 4},
      {"triangle count beyond 16 bits", 0, 0x10002, 4},
      {"index past the vertices", 16 + 2, 6, 2},
      {"vertex count past the end", 72, 7, 2},
      {"vertex count cut below an index", 72, 4, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = two_chunk_world(false);
    std::memcpy(b.data() + c.at, &c.value, c.width);
    EXPECT_FALSE(indexed_ok(b, b.size())) << c.what;
  }
  // More triangles in all than 16-bit first indices can reach.
  std::vector<uint16_t> many(3 * 11000, 0);
  // Two chunks of 33000 indices make 66000. The second would start at 33000, which still fits 16
  // bits; the refusal comes from the total.
  std::vector<uint8_t> big =
      assetkit::encode_indexed_world({{0, many, 0}, {0, many, 0}}, numbered_vertices(1), false);
  EXPECT_FALSE(indexed_ok(big, big.size()));
  std::vector<uint16_t> most(3 * 10922, 0);
  // The largest total accepted here: 32766 + 32766 + 3 = 65535 indices, with the last chunk
  // starting at 65532. Every index is 0, so one vertex is enough.
  std::vector<uint8_t> fits = assetkit::encode_indexed_world({{0, most, 0}, {0, most, 0}, {0, {0, 0, 0}, 0}},
                                                             numbered_vertices(1), false);
  EXPECT_TRUE(indexed_ok(fits, fits.size()));  // 21845 triangles
}

TEST_F(World, DamagedFileTakesTheMissingFilePath) {
  std::vector<uint8_t> b = two_chunk_world(true);
  // Losing just the last byte leaves the chunks whole and breaks only the vertex block, so the
  // refusal must name the vertices.
  b.resize(b.size() - 1);
  put("cut.world", b);  // no material list: it must not be looked for
  PltRenderObjectWorld* o = make();
  const std::string out = load(o, "cut.world");
  // The line names the file and why it was refused.
  EXPECT_EQ(out,
            "Loading world: cut.world\nUnable to open world: cut.world: the file ends inside the vertices\n");
  EXPECT_TRUE(o->batches.empty());
  o->render();
  EXPECT_TRUE(rec().draws.empty());
}

// Three materials of draw modes 0, 1 and 4, an empty entry, and an index
// outside the list.
class WorldStates : public World {
 protected:
  void SetUp() override {
    // The base SetUp creates the folder that put writes into and the renderer that make uses, so
    // it has to run first.
    World::SetUp();
    put("models/barn.world",
        assetkit::encode_indexed_world(
            {{0, fan(1), 0}, {1, fan(1), 0}, {2, fan(2), 0}, {3, fan(1), 0}, {9, fan(1), 0}},
            numbered_vertices(4), true));
    put("models/barn.materials", assetkit::encode_materials({"m0", "m1", "m2", ""}, false));
    // Only m0 gets a picture, which is why the first chunk alone is expected to be textured.
    put("models/textures/m0_0.bmp", assetkit::encode_bmp(assetkit::solid_picture(2, 2, 9, 9, 9, 255)));
    o = make();
    // Loads with a backslash what was stored with a slash, so the path is also converted on the
    // way.
    load(o, "models\\barn.world");
    ASSERT_EQ(o->batches.size(), 5u);
    // Draw modes are set by material name, so the list must be loaded before these calls.
    o->set_material_draw_mode("m1", MATERIAL_DRAW_NO_DEPTH_WRITE);
    o->set_material_draw_mode("m2", MATERIAL_DRAW_NO_CULL);
    o->set_position(1, 2, 3);
    // Position changes reach world_matrix through update_matrix; the tests compare the view
    // transform against it.
    o->update_matrix();
    Matrix4 camera;
    camera.set_translation(0, 0, -10);
    renderer->set_matrix(RENDER_MATRIX_CAMERA, camera);
  }
  PltRenderObjectWorld* o = nullptr;
};

TEST_F(WorldStates, ChunksDrawWithTheirMaterialsAndStatesCarryOver) {
  o->render();
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 5u);
  // The expected values build on one another. Mode 1 turns depth writes off and nothing later in
  // the pass turns them on again, so chunks 2 to 4 inherit 0. In the same way, mode 4 turns
  // culling off at chunk 2 and chunks 3 and 4 keep it.
  struct Expect {
    uint32_t zwrite, cull, colour_op, alpha_op;
    bool textured;
  } expected[] = {
      {1, CULL_CW, TOP_MODULATE2X, TOP_SELECTARG1, true},     // mode 0
      {0, CULL_CW, TOP_MODULATE2X, TOP_SELECTARG1, false},    // mode 1: no depth writes
      {0, CULL_NONE, TOP_MODULATE2X, TOP_SELECTARG1, false},  // mode 4 keeps them off, culls nothing
      {0, CULL_NONE, TOP_SELECTARG2, TOP_DISABLE, false},     // empty entry: vertex colour
      {0, CULL_NONE, TOP_SELECTARG2, TOP_DISABLE, false},     // index outside the list
  };
  const GpuTexture* m0 = dynamic_cast<PltTexture*>(o->materials[0]->get_texture())->get_d3d_texture();
  ASSERT_NE(m0, nullptr);
  for (size_t i = 0; i < d.size(); ++i) {
    const DeviceState& s = d[i].state;
    EXPECT_EQ(s.render[RS_ZWRITEENABLE], expected[i].zwrite) << i;
    EXPECT_EQ(s.render[RS_CULLMODE], expected[i].cull) << i;
    EXPECT_EQ(s.stage[0][TSS_COLOROP], expected[i].colour_op) << i;
    EXPECT_EQ(s.stage[0][TSS_ALPHAOP], expected[i].alpha_op) << i;
    if (expected[i].textured) {
      EXPECT_EQ(s.texture, m0) << i;
    }
    EXPECT_EQ(s.render[RS_ZFUNC], CMP_LESSEQUAL) << i;
    EXPECT_EQ(s.render[RS_FILLMODE], FILL_SOLID) << i;
    EXPECT_EQ(s.render[RS_LIGHTING], 0u) << i;
    EXPECT_FALSE(s.light_enabled[0]) << i;
    EXPECT_EQ(s.fvf, FVF_XYZ | FVF_DIFFUSE | FVF_TEX1) << i;
    // The object's world matrix is folded into the view transform together with the camera, so
    // moving either one changes this single state.
    EXPECT_EQ(s.transform[TS_VIEW],
              device_matrix(draw_transform(renderer->get_matrix(RENDER_MATRIX_CAMERA), o->world_matrix)))
        << i;
    EXPECT_TRUE(d[i].indexed);
    EXPECT_EQ(d[i].stride, 24u);
  }
  EXPECT_EQ(d[2].primitive_count, 2u);
  // The two single-triangle chunks before it use 3 indices each, so this one starts at 6. Its fan
  // of 2 touches vertices 0 to 3, hence 4.
  EXPECT_EQ(d[2].start_index, 6u);
  EXPECT_EQ(d[2].min_index, 0u);
  EXPECT_EQ(d[2].num_vertices, 4u);
  EXPECT_EQ(renderer->get_matrix(RENDER_MATRIX_WORLD), o->world_matrix);
  EXPECT_FALSE(rec().in_scene());

  // The next draw starts again from the unlit states.
  o->render();
  // d refers to the live list, so after the second render entry 5 is the first draw of that pass.
  // It must not inherit the depth-write and culling states left by entry 4.
  EXPECT_EQ(d[5].state.render[RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(d[5].state.render[RS_CULLMODE], CULL_CW);
}

TEST_F(WorldStates, DepthTestShadowAndWireframeSwitches) {
  // All three switches are set before one render and must hold for every chunk, whatever its
  // material's draw mode asks for.
  o->depth_test = 0;
  drawing_shadow = 1;
  renderer->toggle_wireframe();
  o->render();
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 5u);
  for (const DrawRecord& r : d) {
    EXPECT_EQ(r.state.render[RS_ZFUNC], CMP_ALWAYS);
    EXPECT_EQ(r.state.render[RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(r.state.render[RS_FILLMODE], FILL_WIREFRAME);
  }
  // While shadows are drawn a draw-mode-4 chunk still culls.
  EXPECT_EQ(d[2].state.render[RS_CULLMODE], CULL_CW);
}

// The display-list form, drawn by the base world object.
std::vector<DisplayChunk> display_chunks() {
  // The triangle chunk is 16 header bytes plus 3 corners of 40, 136 in all. One green value is
  // 300, beyond a byte, to pin down how colours are packed.
  DisplayChunk tri;
  tri.material = 0;
  tri.corners = {DisplayCorner{{0, 0, 0, 1}, {255, 0, 0, 255}, {0.5f, 0.25f}},
                 DisplayCorner{{1, 0, 0, 1}, {0, 300, 0, 128}, {1, 0}},
                 DisplayCorner{{0, 1, 0, 1}, {0, 0, 255, 0}, {0, 1}}};
  // Sits between the two drawable chunks, so the lines are only found if the reader steps over its
  // 16 + 12 bytes.
  DisplayChunk skip;
  skip.kind = DisplayChunk::SKIP;
  skip.skip_bytes = 12;
  DisplayChunk lines;
  lines.kind = DisplayChunk::LINES;
  lines.points = {{0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}};
  return {tri, skip, lines};
}

TEST_F(World, DisplayListDrawsTrianglesAndLinesAndStepsOverSkipChunks) {
  for (bool stamp : {false, true}) {
    rec().draws.clear();
    put("d.world", assetkit::encode_display_world(display_chunks(), stamp));
    put("d.materials", assetkit::encode_materials({""}, false));
    RenderObjectWorld o;
    testing::internal::CaptureStdout();
    o.load("d.world");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(o.loaded());
    o.update_matrix();
    o.render();
    const auto& d = rec().draws;
    // Three chunks give two draws, because the skip chunk adds none.
    ASSERT_EQ(d.size(), 2u) << stamp;
    EXPECT_EQ(d[0].type, PT_TRIANGLELIST);
    EXPECT_EQ(d[0].primitive_count, 1u);
    EXPECT_EQ(d[0].stride, 24u);
    EXPECT_EQ(u32_at(d[0].vertices, 12), 0xffff0000u);
    // Green 300 keeps only its low byte, 300 - 256 = 44 or 0x2c, so it wraps and is not clamped to
    // 255. Alpha 128 becomes the leading 0x80.
    EXPECT_EQ(u32_at(d[0].vertices, 24 + 12), 0x80002c00u);
    EXPECT_EQ(f32_at(d[0].vertices, 16), 0.5f);
    // The display-list form turns v over: 0.25 in the file becomes 1 - 0.25 = 0.75. The indexed
    // form stores v as the device uses it.
    EXPECT_EQ(f32_at(d[0].vertices, 20), 0.75f);
    EXPECT_EQ(d[1].type, PT_LINELIST);
    // Points are taken in pairs, so 4 points make 2 separate lines and not a joined strip.
    EXPECT_EQ(d[1].primitive_count, 2u);
    EXPECT_EQ(u32_at(d[1].vertices, 12), DEFAULT_LINE_COLOUR);
    EXPECT_EQ(f32_at(d[1].vertices, 3 * 16 + 8), 3.0f);
    o.unload();
    EXPECT_FALSE(o.loaded());
  }
}

TEST(DisplayListFile, EveryCutAndEachCountMadeTooLargeIsRefused) {
  const std::vector<uint8_t> good = assetkit::encode_display_world(display_chunks(), false);
  ASSERT_TRUE(check_display_list(good.data(), static_cast<uint32_t>(good.size())));
  // The end chunk's command is all that is read of it.
  for (size_t cut = 0; cut < good.size() - 12; ++cut)
    EXPECT_FALSE(check_display_list(good.data(), static_cast<uint32_t>(cut))) << cut;
  // Triangle chunk at 0 (size 136), skip chunk at 136 (size 28), line chunk
  // at 164 (size 80).
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    const char* reason;
  } cases[] = {{"chunk size 0", 8, 0, "size is too small"},
               {"triangle count past its chunk", 0, 2, "fewer triangles"},
               {"huge triangle count", 0, 0x7fffffff, "fewer triangles"},
               {"skip chunk size past the end", 136 + 8, 1000, "runs past the end"},
               {"line count past its chunk", 164, 0x80000003u, "fewer lines"},
               {"negative size", 164 + 8, 0x80000000u, "size is too small"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + c.at, &c.value, 4);
    std::string why;
    EXPECT_FALSE(check_display_list(b.data(), static_cast<uint32_t>(b.size()), &why)) << c.what;
    // Matching the reason keeps a case from passing because some other check happened to refuse
    // the bytes.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
