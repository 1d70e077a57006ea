// Morph-target, line-strip and box objects, the factory, and debug text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/render_factory.h"
#include "engine/render/renderobject_box.h"
#include "engine/render/renderobject_linestrip.h"
#include "engine/render/renderobject_morph.h"
#include "robj_fixture.h"
#include "tools/assetkit/world_writer.h"

namespace {

using assetkit::DisplayChunk;
using assetkit::DisplayCorner;
using robj_test::f32_at;
using robj_test::u32_at;
using namespace plt;

// Exercises the morph, line-strip and box objects, the factory and the debug text by drawing into
// a recording device and reading back the primitives, states and vertex bytes it kept. Tests write
// small asset files under the fixture's temporary folder, load or fill an object, then render it.
// Objects made through the renderer belong to the fixture, which frees them while the engine still
// exists. Recorded draws pile up until a test clears them, so a count is only meaningful from a
// known starting point.
class Objects : public robj_test::Scene {
 protected:
  // The fixture keeps ownership, so the returned pointer stays usable until TearDown. A factory
  // result that is not a T comes back as null from the cast, which lets a test assert on the type.
  template <class T>
  T* make(int32_t type) {
    owned.push_back(renderer->create_render_object(type));
    return dynamic_cast<T*>(owned.back().get());
  }
  // A display-list target of `n` triangles.
  void target(const char* name, uint32_t n) {
    // The triangle count doubles as the target's identity in later draw checks. Even counts are
    // written with a version stamp and odd ones without, so loading m0, m1 and m2 covers both
    // forms.
    DisplayChunk c;
    c.corners.assign(3 * n, DisplayCorner{});
    put(name, assetkit::encode_display_world({c}, n % 2 == 0));
  }
  void TearDown() override {
    // Destroys the objects before the base fixture resets the engine and renderer they were
    // created with.
    owned.clear();
    Scene::TearDown();
  }
  std::vector<std::unique_ptr<RenderObject>> owned;
};

TEST_F(Objects, FactoryMakesEachTypeInItsResetState) {
  // A dynamic_cast per entry proves the concrete class, since the factory hands back only the base
  // type.
  struct Case {
    int32_t type;
    bool (*is)(RenderObject*);
  } cases[] = {
      {RENDER_OBJECT_BOX, [](RenderObject* o) { return dynamic_cast<RenderObjectBox*>(o) != nullptr; }},
      {RENDER_OBJECT_WORLD,
       [](RenderObject* o) { return dynamic_cast<PltRenderObjectWorld*>(o) != nullptr; }},
      {RENDER_OBJECT_MORPH, [](RenderObject* o) { return dynamic_cast<RenderObjectMorph*>(o) != nullptr; }},
      {RENDER_OBJECT_LINE_STRIP,
       [](RenderObject* o) { return dynamic_cast<RenderObjectLineStrip*>(o) != nullptr; }},
  };
  for (const Case& c : cases) {
    RenderObject* o = make<RenderObject>(c.type);
    ASSERT_NE(o, nullptr) << c.type;
    EXPECT_TRUE(c.is(o)) << c.type;
    EXPECT_EQ(o->position.x, 0.0f);
    EXPECT_EQ(o->position.w, 0.0f);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->scale.w, 1.0f);
    EXPECT_NEAR(o->orientation.w, 1.0f, 1e-6f);
    // The matrix counts as valid straight after creation, before any update_matrix call.
    EXPECT_EQ(o->matrix_valid, 1);
    EXPECT_EQ(o->depth_test, 1);
  }
  // The base renderer's world object reads the display-list form.
  std::unique_ptr<RenderObject> base(make_render_object(RENDER_OBJECT_WORLD, false));
  EXPECT_EQ(dynamic_cast<PltRenderObjectWorld*>(base.get()), nullptr);
  EXPECT_NE(dynamic_cast<RenderObjectWorld*>(base.get()), nullptr);
}

TEST_F(Objects, MorphDrawsTheTargetOfLargestWeight) {
  target("m0.world", 1);
  target("m1.world", 2);
  target("m2.world", 3);
  put("m0.materials", assetkit::encode_materials({"skin"}, false));
  // The weights 0.2, 0.7, 0.7 choose target 1, so a tie goes to the lower index. The last case
  // loads one target but gives the two unloaded slots a weight of 9, and target 0 must still win.
  struct Case {
    int targets;
    std::vector<float> weights;
    int chosen;
  } cases[] = {{3, {0.2f, 0.7f, 0.7f}, 1}, {2, {0.5f, 0.1f}, 0}, {1, {0.0f, 9.0f, 9.0f}, 0}};
  for (const Case& c : cases) {
    auto* m = make<RenderObjectMorph>(RENDER_OBJECT_MORPH);
    testing::internal::CaptureStdout();
    const char* names[] = {"m0.world", "m1.world", "m2.world"};
    for (int i = 0; i < c.targets; ++i) m->load_target(names[i], i);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Loading morph target: m0.world\n"), std::string::npos);
    for (size_t i = 0; i < c.weights.size(); ++i) m->weights[i] = c.weights[i];
    // Earlier cases have drawn already; clearing makes the single expected draw belong to this
    // object. Target k holds k + 1 triangles, so the primitive count tells which one was drawn.
    rec().draws.clear();
    m->render();
    EXPECT_EQ(m->chosen_target(), c.chosen);
    EXPECT_EQ(m->current, m->targets[c.chosen]);
    ASSERT_EQ(rec().draws.size(), 1u);
    EXPECT_EQ(rec().draws[0].primitive_count, uint32_t(c.chosen + 1));
    ASSERT_EQ(m->materials.size(), 1u);  // from target 0 only
  }
}

TEST_F(Objects, MorphCountFollowsTheLastIndexAndAnEmptyTargetIsNeverChosen) {
  target("a.world", 1);
  target("c.world", 3);
  put("a.materials", assetkit::encode_materials({}, false));
  auto* m = make<RenderObjectMorph>(RENDER_OBJECT_MORPH);
  testing::internal::CaptureStdout();
  // Filling slots 0 and 2 gives a count of 3, the highest index plus one, with slot 1 left null.
  m->load_target("a.world", 0);
  m->load_target("c.world", 2);
  m->load_target("c.world", 6);  // outside 0..5: nothing
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(m->num_targets, 3);
  EXPECT_EQ(m->targets[1], nullptr);
  // Slot 1 has the largest weight but no target, so the choice falls to slot 2 with its weight of
  // 1.
  m->weights[1] = 5.0f;
  m->weights[2] = 1.0f;
  EXPECT_EQ(m->chosen_target(), 2);
  m->show_first_target();
  EXPECT_EQ(m->current, m->targets[0]);
  m->release();
  EXPECT_EQ(m->targets[0], nullptr);
  // With nothing loaded the choice is -1, and render must cope with that by drawing nothing.
  EXPECT_EQ(m->chosen_target(), -1);
  rec().draws.clear();
  m->render();
  EXPECT_TRUE(rec().draws.empty());
}

using ObjectsDeathTest = Objects;

// Each load runs in a child process, because the fatal path ends the process with exit code 255.
// The child's standard output is joined to its standard error, the stream the pattern is matched
// against.
TEST_F(ObjectsDeathTest, MissingOrDamagedMorphTargetIsFatal) {
  DisplayChunk one;
  one.corners.assign(3, DisplayCorner{});
  std::vector<uint8_t> cut = assetkit::encode_display_world({one}, false);
  cut.resize(cut.size() - 16);  // no end chunk
  put("cut.world", cut);
  for (const char* name : {"none.world", "cut.world"}) {
    RenderObjectMorph m;
    EXPECT_FATAL(m.load_target(name, 0), "Unable to open world") << name;
  }
}

TEST_F(Objects, LineStripJoinsConsecutivePointsInGrey) {
  auto* s = make<RenderObjectLineStrip>(RENDER_OBJECT_LINE_STRIP);
  ASSERT_NE(s->material, nullptr);
  EXPECT_STREQ(s->material->get_name(), "goo2");
  EXPECT_EQ(s->num_segments, 0);
  // Four points make three segments. Each y is ten times its x, so a swapped or skipped coordinate
  // shows up in the vertex checks.
  for (int i = 0; i < 4; ++i) s->points[i] = {float(i), float(10 * i), 1, {}};
  s->num_segments = 3;
  s->update_matrix();
  s->render();
  ASSERT_EQ(rec().draws.size(), 1u);
  const DrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.type, PT_LINELIST);
  ASSERT_EQ(d.primitive_count, 3u);
  // A line list needs both ends of every segment, so the inner points 1 and 2 appear twice: three
  // segments give six vertices of 16 bytes, with the colour at byte 12.
  const float ends[6] = {0, 1, 1, 2, 2, 3};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(f32_at(d.vertices, k * 16), ends[k]) << k;
    EXPECT_EQ(f32_at(d.vertices, k * 16 + 4), 10 * ends[k]) << k;
    EXPECT_EQ(u32_at(d.vertices, k * 16 + 12), DEFAULT_LINE_COLOUR);
  }
  // No more segments than the stored points allow.
  s->num_segments = 1000;
  // N points join into N - 1 segments, which is the upper limit; negative counts are drawn as
  // zero.
  EXPECT_EQ(s->drawn_segments(), LINE_STRIP_MAX_POINTS - 1);
  s->num_segments = -4;
  EXPECT_EQ(s->drawn_segments(), 0);
}

TEST_F(Objects, BoxDrawsEdgesOrColouredCorners) {
  auto* b = make<RenderObjectBox>(RENDER_OBJECT_BOX);
  b->update_matrix();
  b->set_wireframe(1);
  b->render();
  b->set_wireframe(0);
  b->render();
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].type, PT_LINELIST);
  EXPECT_EQ(d[0].primitive_count, 12u);
  EXPECT_EQ(u32_at(d[0].vertices, 12), DEFAULT_LINE_COLOUR);
  EXPECT_EQ(d[1].type, PT_TRIANGLELIST);
  EXPECT_EQ(d[1].primitive_count, 12u);
  EXPECT_EQ(d[1].state.stage[0][TSS_COLOROP], TOP_SELECTARG2);
  const uint32_t palette[8] = {0x7fff0000u, 0x7f000000u, 0x7fffff00u, 0x7f00ff00u,
                               0x7fff00ffu, 0x7f0000ffu, 0x7fffffffu, 0x7f00ffffu};
  // The colours follow the vertex's place in the list, not the cube corner it stands on. The eight
  // entries repeat over the 36 vertices, so vertex 8 takes entry 0 again and vertex 35 takes entry
  // 3.
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(u32_at(d[1].vertices, i * 24 + 12), palette[i % 8]) << i;
  // Every edge is 1 long and lies on the cube's surface.
  for (int e = 0; e < 12; ++e) {
    const Vector4 &p = BOX_EDGES[2 * e], &q = BOX_EDGES[2 * e + 1];
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    EXPECT_FLOAT_EQ(dx * dx + dy * dy + dz * dz, 1.0f) << e;
  }
}

TEST_F(Objects, ScaledBoxSpansWhereItsMatrixPutsIt) {
  auto* b = make<RenderObjectBox>(RENDER_OBJECT_BOX);
  b->set_scale(2, 1, 1);
  b->set_position(0, 0, 1);
  b->update_matrix();
  // Starts with the bounds inside out, so the first transformed point replaces both. The unscaled
  // box reaches from -0.5 to 0.5: doubling x gives -1 to 1, and moving z by 1 gives 0.5 to 1.5.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const Vector4& p : BOX_TRIANGLES.positions) {
    const Vector4 w = b->world_matrix * p;
    const float c[3] = {w.x, w.y, w.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  EXPECT_FLOAT_EQ(lo[0], -1.0f);
  EXPECT_FLOAT_EQ(hi[0], 1.0f);
  EXPECT_FLOAT_EQ(lo[2], 0.5f);
  EXPECT_FLOAT_EQ(hi[2], 1.5f);
  b->render();
  EXPECT_EQ(renderer->get_matrix(RENDER_MATRIX_WORLD), b->world_matrix);
}

// The renderer made with a font in place.
class DebugText : public robj_test::Scene {
 protected:
  // SetUp calls this after root is set and before the engine is built, so the font file is on disk
  // by the time the renderer is made.
  std::unique_ptr<Device> make_device() override {
    std::filesystem::create_directories(root / "fonts");
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
      // The error_code form of copy_file reports a missing font by returning false instead of
      // throwing, so the loop goes on to the next candidate and stops at the first copy that
      // works.
      std::error_code ec;
      if (std::filesystem::copy_file(f, root / "fonts/WEBSTER_.ttf", ec)) break;
    }
    return Scene::make_device();
  }
};

TEST_F(DebugText, DrawsWhiteTextInTheRendererFont) {
  if (!std::filesystem::exists(root / "fonts/WEBSTER_.ttf")) GTEST_SKIP() << "no font";
  draw_debug_text("A", 10, 20);
  ASSERT_EQ(rec().draws.size(), 1u);
  const DrawRecord& d = rec().draws[0];
  // One character is one quad of two triangles. Its vertices are 28 bytes apart with the colour at
  // byte 16, so byte 28 + 4 is the y of the second vertex: 20 - 0.5 = 19.5.
  EXPECT_EQ(d.primitive_count, 2u);
  EXPECT_EQ(u32_at(d.vertices, 16), 0xffffffffu);
  EXPECT_LT(f32_at(d.vertices, 0), 10.0f);
  EXPECT_EQ(f32_at(d.vertices, 28 + 4), 19.5f);  // top edge at y, half a pixel up
}

}  // namespace
