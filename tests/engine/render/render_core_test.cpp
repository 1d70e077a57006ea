/*
 * Checks the parts of the renderer that need no graphics device: the matrix table, the transform
 * handed to the device, the fade timer, material and texture state, and the renderer's factory
 * methods. Ownership is followed through a log of strings: the noting renderer makes noting
 * textures, which write to the log when asked to load and when destroyed, so a test can count
 * deletions. Fatal errors run in a child process and are matched by exit status and message.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/math_util.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/render/texture.h"
#include "render_fixture.h"

namespace {

// Gives sixteen different entries, base to base + 15 row by row, so a transposed or partly copied
// matrix would not compare equal. With base 1, m[2][3] is 1 + 8 + 3 = 12.
Matrix4 numbered(float base) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + r * 4 + c;
  return m;
}

void expect_near(const Matrix4& a, const Matrix4& b, float tol = 1e-6f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

// Row vector v times the 4x4 device matrix.
std::vector<float> row_times(const float v[4], const Matrix4& d) {
  std::vector<float> out(4, 0.0f);
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) out[c] += v[k] * d.m[k][c];
  return out;
}

TEST(RenderMatrices, SetGetAndDirtyByType) {
  struct Case {
    int type;
    bool dirties;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {5, false}, {8, false}, {10, false}};
  for (const Case& c : cases) {
    RMatrix table;
    // A reset table counts as dirty, so the flag is cleared first; a 1 afterwards can then come
    // only from set.
    table.set_dirty(0);
    Matrix4 m = numbered(static_cast<float>(c.type));
    table.set(c.type, m);
    EXPECT_EQ(table.get(c.type), m) << c.type;
    EXPECT_EQ(table.is_dirty(), c.dirties ? 1 : 0) << c.type;
  }
  RMatrix table;
  table.set(4, numbered(1));
  table.reset();
  // Valid types run from 0 to 10; 11 is the first one refused, as the death test below shows.
  for (int t = 0; t < 11; ++t) EXPECT_EQ(table.get(t), Matrix4()) << t;
  EXPECT_EQ(table.is_dirty(), 1);
}

TEST(RenderMatricesDeathTest, UnknownTypesAreFatal) {
  RMatrix table;
  struct Case {
    int type;
    bool set;
    const char* message;
  } cases[] = {{11, true, "set::Unknown render matrix type\\."},
               {-1, true, "set::Unknown render matrix type\\."},
               {11, false, "get::Unknown render matrix type\\."}};
  for (const Case& c : cases) {
    // gtest matches the pattern against the child's stderr, so stdout is pointed there before the
    // message is printed. The block runs in a child process, so neither the redirection nor the
    // printing switch reaches later tests.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          plt::force_message_box_printing(true);
          if (c.set) table.set(c.type, Matrix4());
          else (void)table.get(c.type);
        },
        testing::ExitedWithCode(255), c.message);
  }
}

TEST(DrawTransform, AxisChangeMapsZUpToDeviceY) {
  const Matrix4& a = axis_change();
  struct Case {
    Vector4 in, out;
  } cases[] = {{{0, 0, 1, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 1, 0}}, {{0, 1, 0, 0}, {1, 0, 0, 0}}};
  for (const Case& c : cases) {
    // The inputs have w = 0, so these are directions and no translation can enter the result.
    Vector4 v = a * c.in;
    EXPECT_NEAR(v.x, c.out.x, 1e-6f);
    EXPECT_NEAR(v.y, c.out.y, 1e-6f);
    EXPECT_NEAR(v.z, c.out.z, 1e-6f);
  }
  // With default camera and world only the axis change is left. It is transposed because
  // axis_change() multiplies column vectors, while the device matrix is applied to row vectors.
  expect_near(draw_transform(Matrix4(), Matrix4()), a.transposed());
}

TEST(DrawTransform, HandWorkedPointsThroughCameraAndWorld) {
  // Camera moves by (1, 2, 3); the world matrix scales x by 2 and moves by
  // (0, 0, 5) with a bottom corner of 0, which the transform ignores.
  Matrix4 camera;
  camera.set_translation(1, 2, 3);
  Matrix4 world;
  world.m[0][0] = 2;
  world.m[2][3] = 5;
  world.m[3][3] = 0;
  Matrix4 d = draw_transform(camera, world);
  const float p[4] = {1, 1, 1, 1};
  // Engine point: world (2, 1, 6), camera (3, 3, 9), device (y, z, x) = (3, 9, 3).
  std::vector<float> v = row_times(p, d);
  EXPECT_NEAR(v[0], 3, 1e-5f);
  EXPECT_NEAR(v[1], 9, 1e-5f);
  EXPECT_NEAR(v[2], 3, 1e-5f);
  // The w of 1 shows that the 0 in world.m[3][3] did not reach the device matrix.
  EXPECT_NEAR(v[3], 1, 1e-6f);
}

TEST(FadeTimer, LevelsCountDownThenStayAtZero) {
  FadeTimer t;
  t.start(2.0f, 0, 0, 0, 1.0f, 0, 0);
  // Four steps of 0.5 use up the 2.0 given to start, each taking 0.25 off the level; the last two
  // steps go past the end and must not push it below 0.
  const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
  for (float e : expected) {
    t.update(0.5f);
    EXPECT_FLOAT_EQ(t.level(), e);
  }
}

// A texture that remembers what it was asked to load and when it dies.
struct NoteTexture : Texture {
  // The log is borrowed and must outlive the texture, since the destructor still writes to it.
  explicit NoteTexture(std::vector<std::string>* log) : log(log) {}
  ~NoteTexture() override { log->push_back("deleted"); }
  bool load(const char* name) override {
    log->push_back(std::string("load ") + name);
    return false;
  }
  std::vector<std::string>* log;
};

struct NoteRenderer : Renderer {
  Texture* get_framebuffer_texture() override { return nullptr; }
  std::unique_ptr<Texture> create_texture() override { return std::make_unique<NoteTexture>(&log); }
  std::vector<std::string> log;
};

TEST(Renderer, MaterialNamedAndOwningTextureEvenWhenLoadFails) {
  NoteRenderer r;
  std::unique_ptr<Material> m = r.create_material("fence");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->get_name(), "fence");
  ASSERT_NE(m->get_texture(), nullptr);
  // One entry shows that the material's name was passed on as the picture name and tried once; the
  // false result did not make the renderer drop the texture.
  EXPECT_EQ(r.log, std::vector<std::string>{"load fence"});
  m.reset();
  EXPECT_EQ(r.log.back(), "deleted");

  std::unique_ptr<Material> f = r.create_framebuffer_material();
  EXPECT_STREQ(f->get_name(), "framebuffer");
  EXPECT_EQ(f->get_texture(), nullptr);
}

TEST(RendererDeathTest, UnknownRenderObjectTypeIsFatal) {
  NoteRenderer r;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        plt::force_message_box_printing(true);
        r.create_render_object(5);
      },
      testing::ExitedWithCode(255), "unsupported render object type\\.");
}

TEST(Material, ResetDefaults) {
  Material m;
  EXPECT_FLOAT_EQ(m.colour_a[1], 0.5f);
  EXPECT_FLOAT_EQ(m.colour_b[2], 0.5f);
  EXPECT_FLOAT_EQ(m.factor, 0.75f);
  EXPECT_EQ(m.value_c, 1);
  EXPECT_EQ(m.get_draw_mode(), 0);
  EXPECT_EQ(m.get_visible(), 1);
  EXPECT_EQ(m.param, 0.0f);
  EXPECT_EQ(m.get_name(), nullptr);
  EXPECT_EQ(m.get_texture(), nullptr);
  EXPECT_EQ(m.dirty, 1);
}

TEST(Material, SettersMarkDirtyOnlyOnChange) {
  // Each setter gets a value to compare with the defaults of a fresh material. The pair setters
  // differ: set_pair_b leaves the flag alone for equal values, while set_pair_a is expected to
  // raise it regardless.
  struct Case {
    const char* what;
    void (*set)(Material&);
    bool dirties;
  } cases[] = {
      {"same draw mode", [](Material& m) { m.set_draw_mode(0); }, false},
      {"new draw mode", [](Material& m) { m.set_draw_mode(4); }, true},
      {"same colour", [](Material& m) { m.set_colour_a(0.5f, 0.5f, 0.5f); }, false},
      {"one component", [](Material& m) { m.set_colour_b(0.5f, 0.5f, 0.6f); }, true},
      {"same pair b", [](Material& m) { m.set_pair_b(0, 0); }, false},
      {"same pair a", [](Material& m) { m.set_pair_a(0, 0); }, true},
      {"same factor", [](Material& m) { m.set_factor(0.75f); }, false},
      {"same value c", [](Material& m) { m.set_value_c(1); }, false},
      {"null texture", [](Material& m) { m.set_texture(nullptr); }, false},
  };
  for (const Case& c : cases) {
    Material m;
    // A new material starts dirty, so without this the cases that expect 0 would fail.
    m.dirty = 0;
    c.set(m);
    EXPECT_EQ(m.dirty, c.dirties ? 1 : 0) << c.what;
  }
}

TEST(MaterialDeathTest, NamingTwiceIsFatal) {
  Material m;
  // A null name does not count as naming, so the next call is still accepted.
  m.set_name(nullptr);
  m.set_name("hat");
  EXPECT_STREQ(m.get_name(), "hat");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        plt::force_message_box_printing(true);
        m.set_name("cap");
      },
      testing::ExitedWithCode(255), "This material already has a name");
}

TEST(Material, LentTextureTakenBackIsNotFreedTwice) {
  std::vector<std::string> log;
  NoteTexture* own = new NoteTexture(&log);
  NoteTexture* lent = new NoteTexture(&log);
  {
    Material m;
    m.set_texture(own);
    m.set_texture(lent);  // the previous texture is neither deleted nor returned
    EXPECT_TRUE(log.empty());
    m.set_texture(own);  // the lender takes its texture back
  }
  // The destructor frees just the texture held at that moment, so own is logged once and lent is
  // still the test's to delete.
  EXPECT_EQ(log, std::vector<std::string>{"deleted"});
  delete lent;
  EXPECT_EQ(log.size(), 2u);
}

TEST(Material, ReleaseDeletesBothTexturesOnceAndResetDeletesNone) {
  std::vector<std::string> log;
  NoteTexture kept(&log);
  {
    Material m;
    m.set_texture(new NoteTexture(&log));
    m.set_texture2(new NoteTexture(&log));
    m.release();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(m.get_texture(), nullptr);
    EXPECT_EQ(m.get_texture2(), nullptr);
    // This texture lives on the stack and sits in both slots, so the material must let go of it
    // before its destructor runs.
    m.set_texture(&kept);
    m.set_texture2(&kept);
    m.reset();  // lets go of both without deleting
    EXPECT_EQ(m.get_texture(), nullptr);
    EXPECT_EQ(m.get_texture2(), nullptr);
  }
  EXPECT_EQ(log.size(), 2u);
}

TEST(Texture, SizeAndLowestBits) {
  Texture t;
  EXPECT_EQ(t.width, 32);
  EXPECT_EQ(t.height, 32);
  EXPECT_EQ(t.width_log2, 5);
  EXPECT_EQ(t.height_log2, 5);
  struct Case {
    uint16_t w, h, lw, lh;
  } cases[] = {{48, 64, 4, 6}, {0, 0, 0, 0}, {1, 32768, 0, 15}, {6, 12, 1, 2}};
  // The logs are the position of the lowest set bit, not a rounded logarithm: 48 is 32 + 16, so it
  // gives 4 and not 5. Zero has no set bit and gives 0.
  for (const Case& c : cases) {
    t.set_size(c.w, c.h);
    EXPECT_EQ(t.width_log2, c.lw) << c.w;
    EXPECT_EQ(t.height_log2, c.lh) << c.h;
  }
  EXPECT_FALSE(t.load("anything"));
}

}  // namespace
