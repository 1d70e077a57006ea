// The capture of a square of the GL back buffer at each display mode, before
// any present: the BMP's header, the drawn pixels where they were drawn, and
// black where the square leaves the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/image_io.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"
#include "game/screens/scrapbook_screens.h"

namespace fs = std::filesystem;

namespace {

// Draws a blue buffer with a red corner on a hidden GL device, saves squares of it, and checks the
// files byte by byte and pixel by pixel. The fixture moves into a temporary folder, because the
// captures land under a relative path, and lends the engine a file system. For each mode the test
// then installs a renderer in the engine globals, draws, captures a centred and a left-hand
// square, and compares them with the rectangle that capture_rectangle reports. The globals point
// at local objects, so they are cleared before those objects die.
struct Mode {
  std::int32_t index;
  int width, height;
};
constexpr Mode MODES[DISPLAY_MODE_COUNT] = {
    {0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {3, 1280, 1024}, {4, 1600, 1200}};

// The field order and the 20-byte size must match the vertex format set in fill: four floats of
// position, then a packed colour.
struct RhwVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
};

// A filled screen rectangle in pixels, in one colour (ARGB).
void fill(plt::Device& d, float x0, float y0, float x1, float y1, std::uint32_t colour) {
  // Two triangles share the diagonal from (x1, y0) to (x0, y1) and together cover the rectangle.
  const RhwVertex v[6] = {{x0, y0, 0.5f, 1, colour}, {x1, y0, 0.5f, 1, colour}, {x0, y1, 0.5f, 1, colour},
                          {x0, y1, 0.5f, 1, colour}, {x1, y0, 0.5f, 1, colour}, {x1, y1, 0.5f, 1, colour}};
  d.set_fvf(plt::FVF_XYZRHW | plt::FVF_DIFFUSE);
  // A failed assertion here leaves only this helper; the calling test carries on.
  ASSERT_EQ(d.draw_primitive_up(plt::PT_TRIANGLELIST, 2, v, sizeof(RhwVertex)), plt::GPU_OK);
}

class Capture : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/fw_capture_XXXXXX";
    root = mkdtemp(tmpl);
    old = fs::current_path();
    fs::create_directories(root / "textures" / "captures");
    fs::current_path(root);
    Engine::file_system = &files;
  }
  void TearDown() override {
    Engine::renderer = nullptr;
    Engine::file_system = nullptr;
    EngineConfig::actual_resolution_index = 1;
    // Leaves the temporary folder before it is deleted. The error code overload keeps a failed
    // delete from throwing out of the teardown.
    fs::current_path(old);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root, old;
  PltFileSystem files;
};

TEST_F(Capture, EachModesSquareIsSavedFromTheBackBufferAsDrawn) {
  for (const Mode& m : MODES) {
    std::string error;
    auto device = plt::create_hidden_gl_device(m.width, m.height, &error);
    ASSERT_NE(device, nullptr) << error;
    PltRenderer renderer(std::move(device));
    Engine::renderer = &renderer;
    // The capture call takes no mode, so this index has to agree with the device size created
    // above.
    EngineConfig::actual_resolution_index = m.index;
    plt::Device& d = *renderer.device;
    ASSERT_EQ(d.begin_scene(), plt::GPU_OK);
    renderer.apply_unlit_states();
    d.set_texture(0, nullptr);
    // Both fills lie at depth 0.5, so with the depth test off the later one simply covers the
    // earlier.
    d.set_render_state(plt::RS_ZENABLE, 0);
    d.set_render_state(plt::RS_CULLMODE, plt::CULL_NONE);
    d.set_texture_stage_state(0, plt::TSS_COLOROP, plt::TOP_SELECTARG2);
    d.set_texture_stage_state(0, plt::TSS_ALPHAOP, plt::TOP_SELECTARG2);
    // Blue everywhere, a red square at the buffer's top-left corner.
    fill(d, 0, 0, float(m.width), float(m.height), 0xFF0000FFu);
    // Must come after the blue fill, which would otherwise paint over it.
    fill(d, 0, 0, 32, 32, 0xFFFF0000u);

    for (bool centred : {true, false}) {
      const std::string leaf = "m" + std::to_string(m.index) + (centred ? "c" : "l");
      ASSERT_TRUE(capture_screen_square(("captures\\" + leaf).c_str(), centred)) << leaf;
      CaptureRect r;
      ASSERT_TRUE(capture_rectangle(m.index, centred, r));
      const fs::path file = root / "textures" / "captures" / (leaf + "_0.bmp");
      std::ifstream f(file, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      const int side = r.width();
      // A 54-byte header, then three bytes a pixel with no row padding. A side of 512 would give
      // 54 + 786432 = 786486 bytes.
      ASSERT_EQ(bytes.size(), 54u + std::size_t(side) * side * 3) << leaf;
      auto u32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
      };
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(bytes[1], 'M');
      // Little-endian header fields: file size at 2, start of the pixels at 10, info header size
      // at 14, width at 18, height at 22 and bits per pixel at 28.
      EXPECT_EQ(u32(2), bytes.size());
      EXPECT_EQ(u32(10), 54u);
      EXPECT_EQ(u32(14), 40u);
      EXPECT_EQ(u32(18), std::uint32_t(side));
      EXPECT_EQ(u32(22), std::uint32_t(side)) << "bottom-up rows";
      EXPECT_EQ(bytes[28], 24);

      plt::Image img;
      ASSERT_TRUE(plt::decode_image(bytes.data(), bytes.size(), img)) << leaf;
      // The square's pixel (x, y) is the buffer's (left + x, top + y).
      auto rgb = [&](int bx, int by) {
        // Takes buffer coordinates, which may be negative: with r.top at -16, buffer row -1 is row
        // 15 of the image. The caller must stay inside the square.
        const std::uint8_t* p = &img.rgba[(std::size_t(by - r.top) * side + (bx - r.left)) * 4];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      };
      EXPECT_EQ(rgb(m.width / 2, m.height / 2), 0x0000FFu) << leaf << " centre";
      if (r.left <= 8 && r.top <= 8) {
        EXPECT_EQ(rgb(8, 8), 0xFF0000u) << leaf << " red corner";
      }
      if (r.left == 0) {
        // Column 40 is past the 32-pixel red corner, and the max keeps the row inside a square
        // that starts lower down.
        EXPECT_EQ(rgb(40, std::max(r.top, 40)), 0x0000FFu) << leaf;
      }
      // A square taller than the buffer sticks out above and below, so the rows on both sides of
      // the lower edge are compared: m.height is black, m.height - 1 still blue.
      if (r.top < 0) {
        EXPECT_EQ(rgb(r.left + side / 2, -1), 0u) << leaf << " above the buffer";
        EXPECT_EQ(rgb(r.left + side / 2, r.top), 0u) << leaf << " first row";
        EXPECT_EQ(rgb(r.left + side / 2, m.height), 0u) << leaf << " below the buffer";
        EXPECT_EQ(rgb(r.left + side / 2, m.height - 1), 0x0000FFu) << leaf << " last row inside";
      }
    }
    d.end_scene();
    // The renderer is local to this pass and is destroyed at its end, so the global must not keep
    // its address.
    Engine::renderer = nullptr;
  }
}

}  // namespace
