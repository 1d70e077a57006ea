/*
 * Checks what draws see: how a device tracks state, records state blocks and refuses bad calls,
 * then how the platform renderer drives such a device. The recording device keeps a record for a
 * draw it carries out, with the state and vertices of that moment, so a case sets states, draws
 * and then reads the record. The fixture cases build an engine over an 800 x 600 recording device.
 * The last two cases need no device and run mode-choosing functions over tables.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/math/math_util.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/pcgl/plt_render.h"
#include "render_fixture.h"

using namespace plt;

namespace {

// The member order is the layout that the format flags in draw_one promise: 12 bytes of position,
// 4 of colour, 8 of texture coordinates, 24 in all.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// ASSERT_EQ returns from this helper only, so the calling test goes on after a failed draw and
// must check draws.size() itself before it indexes a record.
void draw_one(Device& d) {
  Vertex tri[3] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0xFFFFFFFF, 1, 0}, {0, 1, 0, 0xFFFFFFFF, 0, 1}};
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  ASSERT_EQ(d.draw_primitive_up(PT_TRIANGLELIST, 1, tri, sizeof(Vertex)), GPU_OK);
}

TEST(Device, StatesCarryOverBetweenDraws) {
  RecordingDevice d;
  EXPECT_EQ(d.state().render[RS_ZFUNC], CMP_LESSEQUAL);
  d.set_render_state(RS_ZFUNC, CMP_ALWAYS);
  d.set_render_state(RS_ZWRITEENABLE, 0);
  draw_one(d);
  draw_one(d);
  ASSERT_EQ(d.draws.size(), 2u);
  EXPECT_EQ(d.draws[1].state.render[RS_ZFUNC], CMP_ALWAYS);
  EXPECT_EQ(d.draws[1].state.render[RS_ZWRITEENABLE], 0u);
}

TEST(Device, StateBlockRecordsWithoutApplyingAndCaptures) {
  RecordingDevice d;
  d.begin_state_block();
  d.set_render_state(RS_CULLMODE, CULL_NONE);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
  auto block = d.end_state_block();
  EXPECT_EQ(d.state().render[RS_CULLMODE], CULL_CCW);  // not applied while recording
  block->apply(d);
  EXPECT_EQ(d.state().render[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(d.state().stage[0][TSS_COLOROP], TOP_MODULATE2X);

  // capture refreshes only the states the block already holds. It was recorded with CULL_NONE;
  // capturing while the device has CULL_CW replaces that, so the later apply gives CULL_CW.
  d.set_render_state(RS_CULLMODE, CULL_CW);
  d.set_render_state(RS_FOGENABLE, 1);
  block->capture(d);
  d.set_render_state(RS_CULLMODE, CULL_CCW);
  block->apply(d);
  EXPECT_EQ(d.state().render[RS_CULLMODE], CULL_CW);
  EXPECT_EQ(d.state().render[RS_FOGENABLE], 1u);  // not in the block
}

TEST(Device, DrawsOutsideTheirBuffersAreRefused) {
  RecordingDevice d;
  // Room for exactly three 24-byte vertices, 72 bytes, and three 16-bit indices, 6 bytes; the
  // refused draws and the refused lock below step just past these.
  auto vb = d.create_buffer(3 * 24);
  auto ib = d.create_buffer(6);
  uint16_t idx[3] = {0, 1, 3};
  std::memcpy(ib->lock(0, 6), idx, 6);
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  d.set_stream_source(vb.get(), 0, 24);
  d.set_indices(ib.get());
  // Index 3 names a fourth vertex at bytes 72 to 95, past the end. The index values themselves are
  // checked, since the accepted call below passes the same counts.
  EXPECT_EQ(d.draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 3, 0, 1), GPU_INVALID_CALL);
  idx[2] = 2;
  std::memcpy(ib->lock(0, 6), idx, 6);
  EXPECT_EQ(d.draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 3, 0, 1), GPU_OK);
  // Starting at index 1 needs indices 1 to 3, but the buffer ends at 2; the next call likewise
  // needs vertices 1 to 3.
  EXPECT_EQ(d.draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, 3, 1, 1), GPU_INVALID_CALL);
  EXPECT_EQ(d.draw_primitive(PT_TRIANGLELIST, 1, 1), GPU_INVALID_CALL);
  EXPECT_EQ(d.draw_primitive(PT_TRIANGLELIST, 0, 0), GPU_OK);  // nothing to draw
  // Only the accepted triangle is recorded: refused calls leave no record, and neither does the
  // draw of zero primitives, though it returns GPU_OK.
  EXPECT_EQ(d.draws.size(), 1u);
  EXPECT_EQ(vb->lock(70, 3), nullptr);
}

TEST(Device, ScenesDoNotNestAndDepthClearForcesWrites) {
  RecordingDevice d;
  EXPECT_EQ(d.end_scene(), GPU_INVALID_CALL);
  EXPECT_EQ(d.begin_scene(), GPU_OK);
  EXPECT_EQ(d.begin_scene(), GPU_INVALID_CALL);
  EXPECT_EQ(d.end_scene(), GPU_OK);
  // Depth writes are off when the clear comes. It must still count as a clear and must not leave
  // writes switched on for later draws.
  d.set_render_state(RS_ZWRITEENABLE, 0);
  d.clear_depth(1.0f);
  EXPECT_EQ(d.depth_clears, 1u);
  EXPECT_EQ(d.state().render[RS_ZWRITEENABLE], 0u);  // left as it was
}

TEST(Device, LightEnabledWithoutBeingSetIsTheDefaultLight) {
  RecordingDevice d;
  d.light_enable(1, true);
  const Light& l = d.state().lights[1];
  EXPECT_EQ(l.type, LIGHT_DIRECTIONAL);
  EXPECT_EQ(l.diffuse, (ColorValue{1, 1, 1, 0}));
  EXPECT_EQ(l.direction, (Vec3f{0, 0, 1}));
  EXPECT_EQ(d.light_enable(2, true), GPU_INVALID_CALL);
}

TEST(Device, PerspectiveMapsNearAndFarToZeroAndOne) {
  Matrix16 p = perspective_fov_rh(1.0f, 1.5f, 2.0f, 100.0f);
  for (float z : {2.0f, 100.0f}) {
    // Row vector (0, 0, -z, 1) times p.
    float zc = -z * p[10] + p[14];
    // A right-handed view looks down -z, hence the negated z. After the divide, depth is 0 at z =
    // 2 and 1 at z = 100.
    float wc = -z * p[11] + p[15];
    EXPECT_NEAR(zc / wc, z == 2.0f ? 0.0f : 1.0f, 1e-5f);
  }
}

// The platform renderer over the recording device.
class RendererStates : public testing::Test {
 protected:
  RendererStates() : engine(std::make_unique<RecordingDevice>(800, 600)) {}
  RecordingDevice& dev() { return *render_test::recording(engine.renderer); }
  render_test::TempTree tree;
  render_test::Engine3 engine;
};

TEST_F(RendererStates, BlocksHoldTheCommonStatesInOrder) {
  using E = StateBlock::Entry;
  using K = StateBlock::Kind;
  // Each row is kind, stage, state and value. Order counts as well as content, since row i is
  // compared with entry i; a new state needs its row at the same place.
  const std::vector<std::tuple<K, int, int, uint32_t>> rows = {
      {K::RENDER, 0, RS_ZENABLE, 1},
      {K::RENDER, 0, RS_ZWRITEENABLE, 1},
      {K::RENDER, 0, RS_DEPTHBIAS, 0},
      {K::RENDER, 0, RS_ALPHABLENDENABLE, 1},
      {K::RENDER, 0, RS_SRCBLEND, BLEND_SRCALPHA},
      {K::RENDER, 0, RS_DESTBLEND, BLEND_INVSRCALPHA},
      {K::STAGE, 0, TSS_ALPHAOP, TOP_SELECTARG1},
      {K::RENDER, 0, RS_ALPHATESTENABLE, 1},
      {K::RENDER, 0, RS_ALPHAREF, 8},
      {K::RENDER, 0, RS_ALPHAFUNC, CMP_GREATEREQUAL},
      {K::RENDER, 0, RS_FILLMODE, FILL_SOLID},
      {K::RENDER, 0, RS_CULLMODE, CULL_CW},
      {K::RENDER, 0, RS_STENCILENABLE, 0},
      {K::RENDER, 0, RS_CLIPPING, 1},
      {K::RENDER, 0, RS_CLIPPLANEENABLE, 0},
      {K::RENDER, 0, RS_VERTEXBLEND, 0},
      {K::RENDER, 0, RS_INDEXEDVERTEXBLENDENABLE, 0},
      {K::RENDER, 0, RS_POINTSIZE_MAX, 0x43800000},
      {K::RENDER, 0, RS_FOGENABLE, 0},
      {K::RENDER, 0, RS_SHADEMODE, SHADE_GOURAUD},
      {K::RENDER, 0, RS_COLORWRITEENABLE, 0xF},
      {K::STAGE, 0, TSS_COLORARG1, TA_TEXTURE},
      {K::STAGE, 0, TSS_ALPHAARG1, TA_TEXTURE},
      {K::STAGE, 0, TSS_ALPHAARG2, TA_DIFFUSE},
      {K::STAGE, 0, TSS_COLORARG2, TA_DIFFUSE},
      {K::STAGE, 0, TSS_COLOROP, TOP_MODULATE2X},
      {K::SAMPLER, 0, SAMP_MIPFILTER, TEXF_LINEAR},
      {K::SAMPLER, 0, SAMP_MAGFILTER, TEXF_LINEAR},
      {K::SAMPLER, 0, SAMP_MINFILTER, TEXF_LINEAR},
      {K::SAMPLER, 0, SAMP_ADDRESSU, TADDRESS_CLAMP},
      {K::SAMPLER, 0, SAMP_ADDRESSV, TADDRESS_CLAMP},
      {K::RENDER, 0, RS_AMBIENT, 0xff7f7f7f},
      {K::MATERIAL, 0, 0, 0},
      {K::RENDER, 0, RS_LIGHTING, 0},
  };
  for (bool lit : {false, true}) {
    const StateBlock& b = lit ? *engine.renderer->lit_states : *engine.renderer->unlit_states;
    ASSERT_EQ(b.entries.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const E& e = b.entries[i];
      auto [kind, stage, state, value] = rows[i];
      // The binding is a copy, so the table's lighting value can be replaced for the lit block
      // without changing the row. The other values are shared by both blocks.
      if (kind == K::RENDER && state == RS_LIGHTING) value = lit ? 1 : 0;
      EXPECT_EQ(e.kind, kind) << i;
      EXPECT_EQ(e.stage, stage) << i;
      EXPECT_EQ(e.state, state) << i;
      EXPECT_EQ(e.value, value) << i;
    }
    EXPECT_EQ(b.material.ambient, (ColorValue{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(b.material.power, 1.0f);
  }
}

TEST_F(RendererStates, EachKindOfDrawRunsWithItsStates) {
  // A texture for the sprite, and a draw under each block.
  auto pic = dev().create_texture(64, 32, {std::vector<uint8_t>(64 * 32 * 4, 255)});
  struct Expect {
    uint32_t lighting, zenable, cull, alpha_test, alpha_ref, colour_op, min_filter;
  };
  struct Case {
    const char* what;
    void (*draw)(PltRenderer&, const GpuTexture*);
    Expect e;
  } cases[] = {
      {"unlit",
       [](PltRenderer& r, const GpuTexture*) {
         r.apply_unlit_states();
         draw_one(*r.device);
       },
       {0, 1, CULL_CW, 1, 8, TOP_MODULATE2X, TEXF_LINEAR}},
      {"lit",
       [](PltRenderer& r, const GpuTexture*) {
         r.apply_lit_states();
         draw_one(*r.device);
       },
       {1, 1, CULL_CW, 1, 8, TOP_MODULATE2X, TEXF_LINEAR}},
      {"sprite",
       [](PltRenderer& r, const GpuTexture* t) {
         // The lit states go on first, so the sprite's lighting 0, depth test 0, CULL_NONE and
         // TOP_MODULATE must come from the batch, and there are known values to put back.
         r.apply_lit_states();
         r.sprite_batch.draw(*r.device, t, 1, 1, 0, 0, 0, 10, 20, 0xFFFFFFFF);
       },
       {0, 0, CULL_NONE, 1, 0, TOP_MODULATE, TEXF_LINEAR}},
  };
  for (const Case& c : cases) {
    dev().draws.clear();
    c.draw(*engine.renderer, pic.get());
    ASSERT_EQ(dev().draws.size(), 1u) << c.what;
    const DeviceState& s = dev().draws[0].state;
    EXPECT_EQ(s.render[RS_LIGHTING], c.e.lighting) << c.what;
    EXPECT_EQ(s.render[RS_ZENABLE], c.e.zenable) << c.what;
    EXPECT_EQ(s.render[RS_CULLMODE], c.e.cull) << c.what;
    EXPECT_EQ(s.render[RS_ALPHATESTENABLE], c.e.alpha_test) << c.what;
    EXPECT_EQ(s.render[RS_ALPHAREF], c.e.alpha_ref) << c.what;
    EXPECT_EQ(s.stage[0][TSS_COLOROP], c.e.colour_op) << c.what;
    EXPECT_EQ(s.sampler[SAMP_MINFILTER], c.e.min_filter) << c.what;
    EXPECT_EQ(s.render[RS_ALPHABLENDENABLE], 1u) << c.what;
    EXPECT_EQ(s.render[RS_SRCBLEND], BLEND_SRCALPHA) << c.what;
  }
  // The sprite put back what it changed.
  EXPECT_EQ(dev().state().render[RS_LIGHTING], 1u);
  // The sprite is the last case and ran after apply_lit_states, so these are the lit block's
  // values; reordering the cases would change what is expected here.
  EXPECT_EQ(dev().state().render[RS_CULLMODE], CULL_CW);
  EXPECT_EQ(dev().state().texture, nullptr);
}

TEST_F(RendererStates, ResetMakesTheDeviceObjectsAgain) {
  PltRenderer& r = *engine.renderer;
  // A refused reset is reported, and the device objects come back all the same.
  dev().refuse_reset = true;
  EXPECT_EQ(r.reset_environment(), GPU_FAIL);
  EXPECT_NE(r.lit_states, nullptr);
  dev().refuse_reset = false;
  EXPECT_EQ(r.reset_environment(), GPU_OK);
  EXPECT_EQ(dev().resets, 2u);
  ASSERT_NE(r.unlit_states, nullptr);
  ASSERT_NE(r.lit_states, nullptr);
  ASSERT_NE(r.vertex_ring->buffer, nullptr);
  EXPECT_EQ(r.vertex_ring->buffer->size(), 73728u);
  // Both values differ from the unlit block's, so the draw below passes only if the rebuilt block
  // really sets them.
  dev().set_render_state(RS_LIGHTING, 1);
  dev().set_render_state(RS_CULLMODE, CULL_NONE);
  dev().draws.clear();
  r.apply_unlit_states();
  draw_one(*r.device);
  ASSERT_EQ(dev().draws.size(), 1u);
  EXPECT_EQ(dev().draws[0].state.render[RS_LIGHTING], 0u);
  EXPECT_EQ(dev().draws[0].state.render[RS_CULLMODE], CULL_CW);
  // The sprite batch is usable again.
  auto pic = dev().create_texture(4, 4, {std::vector<uint8_t>(4 * 4 * 4, 255)});
  r.sprite_batch.draw(*r.device, pic.get(), 1, 1, 0, 0, 0, 0, 0, 0xFFFFFFFF);
  EXPECT_EQ(dev().draws.size(), 2u);
}

TEST_F(RendererStates, DepthFunctionIsOutsideTheBlocks) {
  // No row of the common states names RS_ZFUNC, so applying a block leaves it alone; code that
  // changes it must put it back itself.
  dev().set_render_state(RS_ZFUNC, CMP_ALWAYS);
  engine.renderer->apply_unlit_states();
  draw_one(dev());
  EXPECT_EQ(dev().draws.back().state.render[RS_ZFUNC], CMP_ALWAYS);
}

TEST_F(RendererStates, LightsAndTheirIndices) {
  PltRenderer& r = *engine.renderer;
  EXPECT_EQ(r.set_directional_light(2, 1, 1, 1, 0, 0, -1), 0);
  r.set_light_ambient(0, 0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(dev().state().light_set[0]);  // stored, not sent
  // Sends the whole light, with the ambient stored above. The direction is normalised: (0, 3, 4)
  // has length 5 and becomes (0, 0.6, 0.8).
  EXPECT_EQ(r.set_directional_light(0, 0.4f, 0.4f, 0.4f, 0, 3, 4), GPU_OK);
  const Light& l = dev().state().lights[0];
  EXPECT_EQ(l.ambient.r, 0.5f);
  EXPECT_FLOAT_EQ(l.direction.y, 0.6f);
  EXPECT_FLOAT_EQ(l.direction.z, 0.8f);
  EXPECT_EQ(l.position, (Vec3f{0, 0, 20}));
  EXPECT_EQ(l.range, 1000.0f);
  r.enable_light(0);
  r.enable_light(5);
  EXPECT_TRUE(dev().state().light_enabled[0]);
  r.disable_light(0);
  EXPECT_FALSE(dev().state().light_enabled[0]);
  // Light 1 keeps the creation values: diffuse 0.65, no ambient.
  EXPECT_FLOAT_EQ(r.lights[1].diffuse.g, 0.65f);
  EXPECT_EQ(r.lights[1].ambient, (ColorValue{0, 0, 0, 0}));
}

TEST_F(RendererStates, ProjectionFieldOfViewAndWireframe) {
  PltRenderer& r = *engine.renderer;
  // Depth is 0 at the near plane, so -near * p[10] + p[14] = 0 and the near distance is p[14] /
  // p[10].
  auto near_of = [&] {
    const Matrix16& p = dev().get_transform(TS_PROJECTION);
    return p[14] / p[10];
  };
  EXPECT_NEAR(near_of(), 0.9f, 1e-4f);
  EXPECT_EQ(EngineConfig::client_width, 800);
  EXPECT_EQ(EngineConfig::client_height, 600);
  Matrix16 before = dev().get_transform(TS_PROJECTION);
  // The field of view is already 60, so the matrix stays the same. The near plane moves with the
  // angle: 0.9 at 60 and 1.8 at 30, both 54 / fov.
  r.set_fov(60);
  EXPECT_EQ(dev().get_transform(TS_PROJECTION), before);
  r.set_fov(30);
  EXPECT_NEAR(near_of(), 1.8f, 1e-4f);
  r.set_fov(0);  // refused: the near plane would be infinite
  EXPECT_EQ(r.fov, 30.0f);
  // Aspect from the mode's size, even after the window reports another.
  EngineConfig::client_width = 1920;
  EngineConfig::client_height = 1080;
  r.update_projection();
  const Matrix16& p = dev().get_transform(TS_PROJECTION);
  EXPECT_NEAR(p[5] / p[0], 800.0f / 600.0f, 1e-5f);
  EXPECT_TRUE(r.toggle_wireframe());
  EXPECT_FALSE(r.toggle_wireframe());
  EXPECT_EQ(r.get_refresh_rate(), 60u);
  EXPECT_EQ(r.vertex_ring->buffer->size(), 73728u);
}

TEST_F(RendererStates, WorldViewIsDerivedOnceAfterAChange) {
  PltRenderer& r = *engine.renderer;
  render_matrices.reset();
  Matrix4 rr;
  rr.from_euler_yzx(-HALF_PI, -PI, -HALF_PI);
  // Asking for the world view matrix derives it and clears the dirty flag. With the matrices just
  // reset it equals rr transposed, hence m[j][i].
  const Matrix4& wv = r.get_matrix(RENDER_MATRIX_WORLD_VIEW);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(wv.m[i][j], rr.m[j][i], 1e-6f);
  EXPECT_EQ(render_matrices.is_dirty(), 0);
  // Matrix 5 does not feed the world view, so setting it must not force a new derivation; setting
  // the world matrix must.
  r.set_matrix(5, Matrix4());
  EXPECT_EQ(render_matrices.is_dirty(), 0);
  r.set_matrix(RENDER_MATRIX_WORLD, Matrix4());
  EXPECT_EQ(render_matrices.is_dirty(), 1);
}

TEST_F(RendererStates, MarkerIsOneTriangleAroundThePoint) {
  Matrix4 moved;
  moved.set_translation(5, 5, 5);
  // draw_marker replaces this world matrix with Matrix4() and does not bring it back, so a caller
  // has to set its own again afterwards.
  engine.renderer->set_matrix(RENDER_MATRIX_WORLD, moved);
  const float colour[4] = {255, 0, 0, 255};
  draw_marker(Vector3(1, 2, 3), 0.5f, colour);
  EXPECT_EQ(engine.renderer->get_matrix(RENDER_MATRIX_WORLD), Matrix4());
  ASSERT_EQ(dev().draws.size(), 1u);
  const DrawRecord& d = dev().draws[0];
  ASSERT_EQ(d.vertex_count, 3u);
  // The point itself, then the point plus (s, -s, s) and plus (-s, -s, -s), with s = 0.5: the
  // second corner is 1 + 0.5, 2 - 0.5, 3 + 0.5.
  const float want[3][3] = {{1, 2, 3}, {1.5f, 1.5f, 3.5f}, {0.5f, 1.5f, 2.5f}};
  for (int i = 0; i < 3; ++i) {
    float p[3];
    uint32_t c;
    std::memcpy(p, d.vertices.data() + i * d.stride, 12);
    std::memcpy(&c, d.vertices.data() + i * d.stride + 12, 4);
    EXPECT_EQ(p[0], want[i][0]) << i;
    EXPECT_EQ(p[1], want[i][1]) << i;
    EXPECT_EQ(p[2], want[i][2]) << i;
    // Colour parts of 0 to 255 in red, green, blue, alpha order are packed with alpha in the top
    // byte.
    EXPECT_EQ(c, 0xFFFF0000u) << i;
  }
}

TEST(DisplayModes, FullScreenChoice) {
  // The configured mode is kept when the desktop can hold it, else mode 0 is the fallback: 4 stays
  // on 1600 x 1200 but gives 0 on 1280 x 1024. -1 means that mode 0 does not fit either. A desktop
  // of 0 x 0 is not taken as too small, so 1 stays 1.
  struct Case {
    int configured, desktop_w, desktop_h, chosen;
  } cases[] = {{0, 1600, 1200, 0},
               {1, 1600, 1200, 1},
               {2, 1600, 1200, 2},
               {3, 1600, 1200, 3},
               {4, 1600, 1200, 4},
               {4, 1280, 1024, 0},
               {3, 1280, 1024, 3},
               {2, 1024, 600, 0},
               {3, 1920, 1080, 3},
               {4, 1920, 1080, 0},
               {1, 0, 0, 1},
               // A desktop that holds none of the five modes.
               {0, 600, 400, -1},
               {2, 640, 400, -1},
               {3, 320, 240, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(choose_fullscreen_mode(c.configured, c.desktop_w, c.desktop_h), c.chosen)
        << c.configured << " on " << c.desktop_w << "x" << c.desktop_h;
}

TEST(DisplayModes, WindowedChoice) {
  // With borders of 4 and a caption of 19, mode 1 becomes 800 + 2 * 4 = 808 wide and 600 + 19 + 8
  // = 627 high. It is centred: left is 512 - 404 = 108 and top is 384 - 313 = 71, half of 627
  // being cut to 313. In the other rows the window takes the whole desktop at 0, 0.
  struct Case {
    int configured, recorded, dw, dh;
    WindowedMode want;
  } cases[] = {
      {4, 4, 1024, 768, {1024, 768, 0, 0, 2}},
      {1, 1, 1024, 768, {800 + 8, 600 + 19 + 8, 512 - 404, 384 - 313, 1}},
      {2, 2, 1024, 768, {1024, 768, 0, 0, 2}},
      {4, 4, 1366, 768, {1366, 768, 0, 0, 4}},
  };
  for (const Case& c : cases) {
    WindowedMode w = choose_windowed_mode(c.configured, c.recorded, c.dw, c.dh, 4, 4, 19);
    EXPECT_EQ(w.width, c.want.width);
    EXPECT_EQ(w.height, c.want.height);
    EXPECT_EQ(w.left, c.want.left);
    EXPECT_EQ(w.top, c.want.top);
    EXPECT_EQ(w.index, c.want.index);
  }
}

}  // namespace
