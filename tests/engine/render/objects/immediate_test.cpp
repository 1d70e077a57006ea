// Immediate drawing: what each call hands the device and the states it
// leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "robj_fixture.h"

namespace {

using robj_test::f32_at;
using robj_test::u32_at;
using namespace plt;

TEST(PackColour, TruncatesAndKeepsTheLowByte) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float r, g, b, a;
    uint32_t packed;
  } cases[] = {
      {255, 0, 0, 255, 0xffff0000u},         {0, 300, 0, 255, 0xff002c00u},
      {1.9f, 2.9f, 3.9f, 4.9f, 0x04010203u}, {-1, 0, 0, 0, 0x00ff0000u},  // -1 is 0xffffffff before the mask
      {0, 0, 1e10f, nan, 0x00000000u},                                    // outside the integers: 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(pack_colour(c.r, c.g, c.b, c.a), c.packed) << c.r << " " << c.g << " " << c.b;
}

// Gives each test a recording device with a known world and camera matrix in place. Both matrices
// differ from identity, so a draw that left either one out of its view transform would not match
// the expected one.
class Immediate : public robj_test::Scene {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since the lines below already use its renderer.
    Scene::SetUp();
    Matrix4 world;
    world.set_translation(4, 5, 6);
    renderer->set_matrix(RENDER_MATRIX_WORLD, world);
    Matrix4 camera;
    camera.m[0][0] = 2;
    renderer->set_matrix(RENDER_MATRIX_CAMERA, camera);
    // The expected view matrix joins camera and world, which is why tests compare the device's
    // view transform with this one value.
    view = device_matrix(draw_transform(camera, world));
  }
  // One triangle in triangle-array layout.
  struct Tri {
    // The draw call gets this struct as a raw block, so member order is the format: three
    // positions, then three colours, then three texture coordinates, not one vertex after another.
    // Colours are floats on a 0 to 255 scale.
    Vector4 p[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    float c[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}};
    float uv[3][2] = {{0.5f, 0.25f}, {1, 0}, {0, 1}};
  } tri;
  // Six strip vertices.
  std::vector<uint8_t> strip() {
    // A strip vertex is 24 bytes and only its x is filled, with its own index, so a test can tell
    // from x which vertex was copied where.
    std::vector<uint8_t> v(6 * 24, 0);
    for (int i = 0; i < 6; ++i) {
      float x = float(i);
      std::memcpy(v.data() + i * 24, &x, 4);
    }
    return v;
  }
  Matrix16 view;
  Material mode1;
};

TEST_F(Immediate, TrianglesWithoutMaterialDrawInVertexColoursWithVFlipped) {
  draw_triangles(&tri, nullptr, 1);
  ASSERT_EQ(rec().draws.size(), 1u);
  const DrawRecord& d = rec().draws[0];
  EXPECT_EQ(d.type, PT_TRIANGLELIST);
  EXPECT_EQ(d.stride, 24u);
  EXPECT_EQ(d.state.fvf, FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  EXPECT_EQ(d.state.stage[0][TSS_ALPHAOP], TOP_DISABLE);
  EXPECT_EQ(d.state.stage[0][TSS_COLOROP], TOP_SELECTARG2);
  EXPECT_EQ(d.state.transform[TS_VIEW], view);
  EXPECT_FALSE(d.state.light_enabled[0]);
  // A recorded vertex has its position at byte 0, colour at 12, u at 16 and v at 20, and the next
  // one starts 24 bytes on. Thus 48 + 12 is the third vertex's colour, where alpha 128 becomes
  // 0x80. V is stored as 1 - v: 0.25 turns into 0.75 and the second vertex's 0 into 1.
  EXPECT_EQ(f32_at(d.vertices, 24), 1.0f);
  EXPECT_EQ(u32_at(d.vertices, 12), 0xffff0000u);
  EXPECT_EQ(u32_at(d.vertices, 48 + 12), 0x800000ffu);
  EXPECT_EQ(f32_at(d.vertices, 16), 0.5f);
  EXPECT_EQ(f32_at(d.vertices, 20), 0.75f);
  EXPECT_EQ(f32_at(d.vertices, 24 + 20), 1.0f);
  EXPECT_FALSE(rec().in_scene());
}

TEST_F(Immediate, MaterialsModulateTheirTextureAndModeOneStopsDepthWrites) {
  mode1.set_draw_mode(MATERIAL_DRAW_NO_DEPTH_WRITE);
  Material plain;
  // Draws with and without the mode are mixed on purpose: the last strip follows one that switched
  // off depth writes and culling, and must have both back.
  draw_triangles(&tri, &plain, 1);
  draw_triangles(&tri, &mode1, 1);
  draw_triangle_strip(strip().data(), &mode1, 6);
  draw_triangle_strip(strip().data(), &plain, 6);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 4u);
  // Lists take alpha from the texture alone while strips modulate it. The mode stops depth writes
  // for both kinds but lifts culling only for the strip.
  struct Expect {
    uint32_t alpha_op, zwrite, cull;
  } expected[] = {{TOP_SELECTARG1, 1, CULL_CW},
                  {TOP_SELECTARG1, 0, CULL_CW},
                  {TOP_MODULATE, 0, CULL_NONE},
                  {TOP_MODULATE, 1, CULL_CW}};
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].state.stage[0][TSS_COLOROP], TOP_MODULATE2X) << i;
    EXPECT_EQ(d[i].state.stage[0][TSS_ALPHAOP], expected[i].alpha_op) << i;
    EXPECT_EQ(d[i].state.render[RS_ZWRITEENABLE], expected[i].zwrite) << i;
    EXPECT_EQ(d[i].state.render[RS_CULLMODE], expected[i].cull) << i;
    EXPECT_EQ(d[i].state.texture, nullptr) << i;  // no picture loaded
  }
  EXPECT_EQ(d[2].type, PT_TRIANGLESTRIP);
  // The count passed for a strip is in vertices, and 6 of them make 6 - 2 = 4 triangles.
  EXPECT_EQ(d[2].primitive_count, 4u);
  EXPECT_EQ(f32_at(d[2].vertices, 5 * 24), 5.0f);
}

TEST_F(Immediate, ShadowsStopDepthWritesForTrianglesAndStripsButNotLines) {
  drawing_shadow = 1;
  draw_triangles(&tri, nullptr, 1);
  draw_triangle_strip(strip().data(), nullptr, 6);
  const Vector4 line[2] = {{0, 0, 0, 1}, {1, 1, 1, 1}};
  // Drawn last, after two calls that turned depth writes off, so the line has to set its own
  // states to get them back on.
  draw_lines(line, 1, nullptr);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].state.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[1].state.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[1].state.render[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(d[2].state.render[RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(d[2].state.render[RS_CULLMODE], CULL_CW);
}

TEST_F(Immediate, LineBufferKeepsStatesOfTheDrawBeforeIt) {
  mode1.set_draw_mode(MATERIAL_DRAW_NO_DEPTH_WRITE);
  // This strip leaves depth writes and culling off. The buffer call after it sets the texture
  // stages but neither of those two, unlike draw_lines, so a caller has to set them beforehand.
  draw_triangle_strip(strip().data(), &mode1, 6);
  // 32 bytes hold two vertices of 16 bytes, exactly one line.
  GpuBuffer lines(32);
  draw_line_buffer(&lines, 1);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].type, PT_LINELIST);
  EXPECT_EQ(d[1].stride, 16u);
  EXPECT_EQ(d[1].state.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[1].state.render[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(d[1].state.stage[0][TSS_ALPHAOP], TOP_DISABLE);
  EXPECT_EQ(d[1].state.stage[0][TSS_COLOROP], TOP_SELECTARG2);
}

TEST_F(Immediate, LinesTakeTheGivenOrDefaultColour) {
  const Vector4 line[2] = {{0, 0, 0, 1}, {1, 2, 3, 1}};
  const Vector4 red(255, 0, 0, 255);
  const Vector4 wrapped(0, 300, 0, 255);
  draw_lines(line, 1, nullptr);
  draw_lines(line, 1, &red);
  draw_lines(line, 1, &wrapped);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 3u);
  // With no colour given, the line is an opaque dark grey, 0x41 in each channel. The third colour
  // shows the same wrap as pack_colour, 300 giving 0x2c, and both ends of a line carry the same
  // value.
  const uint32_t colours[] = {0xff414141u, 0xffff0000u, 0xff002c00u};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d[i].state.fvf, FVF_XYZ | FVF_DIFFUSE);
    EXPECT_EQ(u32_at(d[i].vertices, 12), colours[i]) << i;
    EXPECT_EQ(u32_at(d[i].vertices, 16 + 12), colours[i]) << i;
  }
  EXPECT_EQ(f32_at(d[0].vertices, 16 + 8), 3.0f);
}

TEST_F(Immediate, TriangleBatchIsLitAndBlackOnRequest) {
  // As with the plain triangles, members are grouped by kind and passed as one block, here with
  // normals between positions and colours.
  struct Batch {
    Vector4 p[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    Vector4 n[3] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    float c[3][4] = {{10, 20, 30, 40}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    float uv[3][2] = {{0.25f, 0.25f}, {0, 0}, {0, 0}};
  } batch;
  draw_triangle_batch(&batch, nullptr, 1, false);
  draw_triangle_batch(&batch, nullptr, 1, true);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].stride, 36u);
  EXPECT_EQ(d[0].state.fvf, FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
  EXPECT_EQ(d[0].state.render[RS_LIGHTING], 1u);
  EXPECT_TRUE(d[0].state.light_enabled[0]);
  // The normal occupies bytes 12 to 23, which moves the colour to 24 and the texture coordinates
  // to 28 and 32. Colour {10, 20, 30, 40} packs to 0x280a141e with alpha on top, and the black
  // flag replaces it with opaque black.
  EXPECT_EQ(f32_at(d[0].vertices, 20), 1.0f);  // normal z
  EXPECT_EQ(u32_at(d[0].vertices, 24), 0x280a141eu);
  EXPECT_EQ(f32_at(d[0].vertices, 32), 0.75f);
  EXPECT_EQ(u32_at(d[1].vertices, 24), 0xff000000u);
}

TEST_F(Immediate, CircleRunsAcrossTheDiameterInTwentySteps) {
  draw_circle(Vector4(0, 0, 2, 1), 1.0f, nullptr);
  ASSERT_EQ(rec().draws.size(), 1u);
  const DrawRecord& d = rec().draws[0];
  ASSERT_EQ(d.primitive_count, 40u);
  // A step covers 0.1 of x with two lines, upper then lower, so it fills four vertices and the 20
  // steps give 40 lines. For i = 10 the upper line runs from x 0 to x 0.1 and ends at y =
  // sqrt(0.99), about 0.995.
  for (int i = 0; i < 20; ++i) {
    const float x0 = -1.0f + 0.1f * float(i);
    // The last end is fixed at (1, 0), because a sum that rounded just above 1 would put a
    // negative number under the square root and give NaN.
    const float x1 = i == 19 ? 1.0f : x0 + 0.1f;
    const float y1 = i == 19 ? 0.0f : std::sqrt(1.0f - x1 * x1);
    const size_t upper_end = (size_t(i) * 4 + 1) * 16, lower_end = (size_t(i) * 4 + 3) * 16;
    EXPECT_NEAR(f32_at(d.vertices, size_t(i) * 4 * 16), x0, 1e-5f) << i;
    EXPECT_NEAR(f32_at(d.vertices, upper_end), x1, 1e-5f) << i;
    EXPECT_NEAR(f32_at(d.vertices, upper_end + 4), y1, 1e-4f) << i;
    EXPECT_NEAR(f32_at(d.vertices, lower_end + 4), -y1, 1e-4f) << i;
    EXPECT_EQ(f32_at(d.vertices, upper_end + 8), 2.0f) << i;
  }
  // Vertex 77 is 19 x 4 + 1, the upper end of the last step; it is compared exactly, so the
  // outline closes on the diameter.
  EXPECT_EQ(f32_at(d.vertices, 77 * 16), 1.0f);
  EXPECT_EQ(f32_at(d.vertices, 77 * 16 + 4), 0.0f);
}

TEST_F(Immediate, RectangleIsFourLinesThroughTheMiddleHeight) {
  draw_rectangle(Vector4(0, 0, 0, 1), Vector4(2, 3, 4, 1), nullptr);
  ASSERT_EQ(rec().draws.size(), 1u);
  const DrawRecord& d = rec().draws[0];
  ASSERT_EQ(d.primitive_count, 4u);
  // Two opposite corners are given. The other two take x from one, y from the other and the mean
  // height, (0 + 4) / 2 = 2, and the last line returns to the start.
  const float expected[8][3] = {{0, 0, 0}, {0, 3, 2}, {0, 3, 2}, {2, 3, 4},
                                {2, 3, 4}, {2, 0, 2}, {2, 0, 2}, {0, 0, 0}};
  for (size_t i = 0; i < 8; ++i)
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(f32_at(d.vertices, i * 16 + k * 4), expected[i][k]) << i << k;
}

TEST_F(Immediate, CallerBuffersDrawWithTheMaterialRules) {
  mode1.set_draw_mode(MATERIAL_DRAW_NO_DEPTH_WRITE);
  GpuBuffer vertices(6 * 24);
  // Wireframe is on for the first draw alone, so the second shows that the fill mode is chosen
  // anew for a draw.
  renderer->toggle_wireframe();
  draw_triangle_list_buffer(&vertices, nullptr, 2);
  renderer->toggle_wireframe();
  draw_triangle_list_buffer(&vertices, &mode1, 2);
  // The count here is in triangles, not vertices as in draw_triangle_strip, so 4 goes to the
  // device unchanged.
  draw_triangle_strip_buffer(&vertices, &mode1, 4);
  const auto& d = rec().draws;
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].state.render[RS_FILLMODE], FILL_WIREFRAME);
  EXPECT_EQ(d[0].state.stage[0][TSS_COLOROP], TOP_SELECTARG2);
  EXPECT_EQ(d[0].state.render[RS_ZWRITEENABLE], 1u);
  EXPECT_EQ(d[1].state.render[RS_FILLMODE], FILL_SOLID);
  EXPECT_EQ(d[1].state.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[2].type, PT_TRIANGLESTRIP);
  EXPECT_EQ(d[2].primitive_count, 4u);
  EXPECT_EQ(d[2].state.render[RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(d[2].state.transform[TS_VIEW], view);
}

TEST_F(Immediate, StripsOfFewerThanThreeVerticesDrawNothing) {
  // A strip has two triangles fewer than vertices: 2 vertices make none, and for 0 the difference
  // would be negative, or huge if unsigned, so short strips have to be turned away before the
  // count is used.
  draw_triangle_strip(strip().data(), nullptr, 2);
  draw_triangle_strip(strip().data(), nullptr, 0);
  EXPECT_TRUE(rec().draws.empty());
}

}  // namespace
