// Render object placement, material lookups and the ".materials" reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/math_util.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/material.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_box.h"
#include "robj_fixture.h"
#include "tools/assetkit/materials_writer.h"

namespace {

using robj_test::Scene;

// A render object with nothing to draw of its own.
struct Plain : RenderObject {
  void render() override {}
  // Reaches the base version that the empty override hides, for the test of its fatal error.
  void call_base_render() { RenderObject::render(); }
};

// Builds a fresh material each time, since a name can be given only once.
std::unique_ptr<Material> named(const char* name, int32_t mode = 0) {
  auto m = std::make_unique<Material>();
  m->set_name(name);
  m->set_draw_mode(mode);
  return m;
}

// Scale acts before rotation. A quarter turn about z sends the x axis to y, so the scale of 2 on x
// appears in row 1, column 0; in the opposite order it would stand in row 0, column 1. The
// position fills the last column.
TEST(RenderObject, UpdateMatrixIsRotationTimesScaleWithTranslation) {
  Plain o;
  o.set_scale(2, 1, 1);
  o.set_orientation_euler(0, 0, HALF_PI);
  o.set_position(1, 2, 3);
  // A matrix set directly clears the valid flag, and update_matrix then rebuilds world_matrix from
  // scale, orientation and position, dropping the one set here.
  o.set_matrix(Matrix4());
  EXPECT_EQ(o.matrix_valid, 0);
  o.update_matrix();
  EXPECT_EQ(o.matrix_valid, 1);
  const float expected[4][4] = {{0, -1, 0, 1}, {2, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(o.world_matrix.m[r][c], expected[r][c], 1e-6f) << r << c;
  // The setters leave w alone.
  EXPECT_EQ(o.position.w, 0.0f);
  EXPECT_EQ(o.scale.w, 1.0f);
}

// Three different angles that are not zero are used because rotations about different axes do not
// commute, so a setter with another order would give another matrix. Matrix3::from_euler_xyz is
// the reference.
TEST(RenderObject, EulerSetterAppliesXThenYThenZAsTheMatrixDoes) {
  Plain o;
  o.set_orientation_euler(0.3f, -0.7f, 1.1f);
  o.update_matrix();
  Matrix3 m;
  m.from_euler_xyz(0.3f, -0.7f, 1.1f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(o.world_matrix.m[r][c], m.m[r][c], 1e-5f) << r << c;
}

// The list holds a null entry and two materials called "fence" with different draw modes, so a
// test can see both that the gap is stepped over and which of the two was changed.
class Lookups : public testing::Test {
 protected:
  void SetUp() override {
    o.materials.push_back(named("fence", 4));
    o.materials.push_back(nullptr);
    o.materials.push_back(named("gate"));
    o.materials.push_back(named("fence", 1));
  }
  Plain o;  // deletes its materials
};

TEST_F(Lookups, FirstWholeCaseSensitiveMatchActsAndEmptyEntriesAreSkipped) {
  EXPECT_EQ(o.find_material("fence"), o.materials[0].get());
  EXPECT_EQ(o.find_material("gate"), o.materials[2].get());
  // An unknown name is an ordinary outcome: setters return false and getters return 0 or null. A
  // visibility of 0 therefore means either hidden or absent, and a caller who must know which has
  // to use find_material.
  for (const char* absent : {"Fence", "fenc", "fence2", ""}) {
    EXPECT_EQ(o.find_material(absent), nullptr) << absent;
    EXPECT_FALSE(o.set_material_visible(absent, 0));
    EXPECT_FALSE(o.set_material_draw_mode(absent, 1));
    EXPECT_FALSE(o.set_material_param(absent, 1));
    EXPECT_FALSE(o.set_material_texture(absent, nullptr));
    EXPECT_EQ(o.get_material_visible(absent), 0);
    EXPECT_EQ(o.get_material_texture(absent), nullptr);
  }
  // Only the first "fence", in slot 0, goes from 4 to 0; the one in slot 3 keeps its mode 1.
  EXPECT_TRUE(o.set_material_draw_mode("fence", 0));
  EXPECT_EQ(o.materials[0]->get_draw_mode(), 0);
  EXPECT_EQ(o.materials[3]->get_draw_mode(), 1);
  EXPECT_TRUE(o.set_material_param("gate", 2.5f));
  EXPECT_EQ(o.materials[2]->param, 2.5f);
}

TEST_F(Lookups, VisibilityIsStoredWithoutMarkingDirtyAndTexturesAreLent) {
  Material* gate = o.materials[2].get();
  // Cleared by hand so that the check below sees the effect of the visibility call alone.
  gate->dirty = 0;
  EXPECT_TRUE(o.set_material_visible("gate", 0));
  EXPECT_EQ(o.get_material_visible("gate"), 0);
  EXPECT_EQ(gate->dirty, 0);
  // This texture lives on the stack and dies before the fixture's object does, so the material
  // must not be left pointing at it when the test ends.
  Texture lent;
  EXPECT_TRUE(o.set_material_texture("gate", &lent));
  EXPECT_EQ(o.get_material_texture("gate"), &lent);
  EXPECT_TRUE(o.set_material_texture("gate", nullptr));  // taken back before deletion
}

// A subclass that forwards to the base render stops with this message instead of silently drawing
// nothing. GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(RenderObjectDeathTest, BaseRenderIsFatal) {
  Plain o;
  EXPECT_FATAL(o.call_base_render(), "Sub-classed render object must provide own render function");
}

// The list reader on its own: every damaged file is refused.
TEST(MaterialList, ParsesWithAndWithoutStampAlike) {
  // The empty name in the middle must come back as an entry of its own, or the names after it
  // would move to other positions.
  const std::vector<std::string> names = {"grass", "", "wood"};
  for (bool stamp : {false, true}) {
    std::vector<uint8_t> bytes = assetkit::encode_materials(names, stamp);
    std::vector<std::string> got;
    ASSERT_TRUE(parse_material_list(bytes.data(), static_cast<uint32_t>(bytes.size()), &got));
    EXPECT_EQ(got, names);
  }
}

TEST(MaterialList, EveryCutAndEveryDamageIsRefused) {
  for (bool stamp : {false, true}) {
    const std::vector<uint8_t> good = assetkit::encode_materials({"grass", "wood"}, stamp);
    std::vector<std::string> got;
    // Each shorter length is tried, from nothing up to one byte missing, with the true length
    // withheld from the parser, so a partial record, stamp or count has to be noticed from the
    // size alone.
    for (size_t cut = 0; cut < good.size(); ++cut)
      EXPECT_FALSE(parse_material_list(good.data(), static_cast<uint32_t>(cut), &got))
          << "stamp " << stamp << " cut " << cut;
  }
  // The list opens with a 4-byte little-endian count, followed by records of 80 bytes. The third
  // count is 0x03333334, and 80 times that is 2^32 + 64: kept in 32 bits it would shrink to 64,
  // which fits the file, so the size check has to hold without wrapping.
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"count one too many", 0, {3, 0, 0, 0}},
      {"count of 2^32 - 1", 0, {0xff, 0xff, 0xff, 0xff}},
      {"count whose record size wraps 32 bits", 0, {0x34, 0x33, 0x33, 0x03}},
      {"name without its NUL", 4, std::vector<uint8_t>(80, 'x')},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = assetkit::encode_materials({"grass", "wood"}, false);
    // The damage overwrites bytes in place and leaves the length as it was, so the refusal comes
    // from the content and not from a short file.
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
    std::vector<std::string> got;
    EXPECT_FALSE(parse_material_list(bytes.data(), static_cast<uint32_t>(bytes.size()), &got)) << c.what;
  }
  // Names become texture paths beside the list.
  struct Name {
    // A name is refused if it starts at a root, carries a drive, or has ".." as a whole path
    // component, with either kind of slash. Dots that only begin or end a longer component, as in
    // "..wood", are kept, and so are subfolders. One bad name refuses the whole list, even behind
    // a good one.
    const char* name;
    bool kept;
  } names[] = {{"..\\..\\etc\\x", false}, {"a\\..\\b", false}, {"a/../b", false}, {"..", false},
               {"\\abs", false},          {"/abs", false},     {"c:x", false},    {"sub\\wood", true},
               {"..wood", true},          {"wood..", true}};
  for (const Name& n : names) {
    std::vector<uint8_t> bytes = assetkit::encode_materials({"grass", n.name}, true);
    std::vector<std::string> got;
    EXPECT_EQ(parse_material_list(bytes.data(), static_cast<uint32_t>(bytes.size()), &got), n.kept) << n.name;
  }
  // A name of 79 bytes fills its record and is read whole.
  std::string longest(79, 'n');
  // 79 characters and the closing NUL make exactly 80 bytes, the longest name that a record can
  // hold.
  std::vector<uint8_t> bytes = assetkit::encode_materials({longest}, true);
  std::vector<std::string> got;
  ASSERT_TRUE(parse_material_list(bytes.data(), static_cast<uint32_t>(bytes.size()), &got));
  EXPECT_EQ(got, std::vector<std::string>{longest});
}

// The backslash stays on the result, so a file name can be appended directly. A path without one
// gives an empty string, not a null or a dot.
TEST(MaterialList, FolderIsUpToTheLastBackslash) {
  EXPECT_EQ(path_folder("models\\arena\\arena.materials"), "models\\arena\\");
  EXPECT_EQ(path_folder("arena.materials"), "");
  EXPECT_EQ(path_folder("a\\"), "a\\");
}

// A renderer whose textures note the folder on top of the search path.
struct FolderTexture : Texture {
  explicit FolderTexture(std::vector<std::string>* log) : log(log) {}
  bool load(const char* name) override {
    // The folder on top of the search path is noted at the moment of loading, which is the only
    // time the test can see it, as the path is put back afterwards. With no path set, the top is
    // null.
    const char* top = Engine::file_system->top_path();
    log->push_back(std::string(top ? top : "(none)") + name);
    // Reporting failure means that no picture files are needed; the material is still made.
    return false;
  }
  // Borrowed from the renderer that made the texture, so that renderer must outlive it.
  std::vector<std::string>* log;
};
struct FolderRenderer : PltRenderer {
  FolderRenderer() : PltRenderer(std::make_unique<plt::RecordingDevice>(64, 64)) {}
  // Materials get their textures from this factory, which is how loads by the object under test
  // end up in the log.
  std::unique_ptr<Texture> create_texture() override { return std::make_unique<FolderTexture>(&log); }
  std::vector<std::string> log;
};

using LoadMaterials = Scene;

TEST_F(LoadMaterials, ListsAppendKeepPositionsAndLookBesideTheList) {
  put("models/arena/arena.materials", assetkit::encode_materials({"dirt", "", "rail"}, true));
  put("models/arena/extra.materials", assetkit::encode_materials({"dirt"}, false));
  FolderRenderer notes;
  // load_materials works through this global pointer, so it is swapped for the loads and put back
  // before the local renderer goes out of scope.
  Engine::renderer = &notes;
  testing::internal::CaptureStdout();
  Plain o;
  o.load_materials("models\\arena\\arena.materials");
  o.load_materials("models\\arena\\extra.materials");
  const std::string out = testing::internal::GetCapturedStdout();
  Engine::renderer = renderer;
  // Three entries from the first list and one from the second: the load appends, and the empty
  // name leaves a null in slot 1, so indices still match positions in the list. The repeated
  // "dirt" gets a material of its own in slot 3, yet a lookup finds slot 0.
  ASSERT_EQ(o.materials.size(), 4u);
  EXPECT_STREQ(o.materials[0]->get_name(), "dirt");
  EXPECT_EQ(o.materials[1], nullptr);
  EXPECT_STREQ(o.materials[2]->get_name(), "rail");
  EXPECT_STREQ(o.materials[3]->get_name(), "dirt");
  EXPECT_EQ(o.find_material("dirt"), o.materials[0].get());
  EXPECT_EQ(notes.log,
            (std::vector<std::string>{"models\\arena\\dirt", "models\\arena\\rail", "models\\arena\\dirt"}));
  EXPECT_EQ(out,
            "Adding material: dirt\nAdding material: rail\nDone loading materials\n"
            "Adding material: dirt\nDone loading materials\n");
  // The search path is as it was.
  EXPECT_EQ(files->path_count(), 0u);
  o.delete_materials();
  EXPECT_TRUE(o.materials.empty());
}

TEST_F(LoadMaterials, ListWithoutFolderKeepsTheFolderItWasOpenedFrom) {
  put("models/solo.materials", assetkit::encode_materials({"bark"}, false));
  FolderRenderer notes;
  Engine::renderer = &notes;
  files->push_path();
  // The list name below has no folder of its own, so this entry on the search path must serve both
  // to find the list and as the place for its textures, and it must still be on top afterwards.
  files->set_top_path("models\\");
  Plain o;
  o.load_materials("solo.materials");
  Engine::renderer = renderer;
  EXPECT_EQ(notes.log, std::vector<std::string>{"models\\bark"});
  EXPECT_STREQ(files->top_path(), "models\\");
  o.delete_materials();
}

// A count of zero is a valid list, not a damaged one: the closing message is printed and no
// material is added.
TEST_F(LoadMaterials, EmptyListStillReportsDone) {
  put("empty.materials", assetkit::encode_materials({}, false));
  testing::internal::CaptureStdout();
  Plain o;
  o.load_materials("empty.materials");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done loading materials\n");
  EXPECT_TRUE(o.materials.empty());
}

TEST_F(LoadMaterials, MaterialsCarryRendererTextures) {
  // Only the list is written, so loading the picture for "bark" cannot succeed.
  put("a/b.materials", assetkit::encode_materials({"bark"}, false));
  Plain o;
  o.load_materials("a\\b.materials");
  ASSERT_EQ(o.materials.size(), 1u);
  ASSERT_NE(o.materials[0]->get_texture(), nullptr);  // kept even without a picture
  o.delete_materials();
}

using LoadMaterialsDeathTest = Scene;

TEST_F(LoadMaterialsDeathTest, MissingAndDamagedListsAreFatal) {
  std::vector<uint8_t> cut = assetkit::encode_materials({"grass"}, true);
  // One byte too few is enough to fail the size check.
  cut.resize(cut.size() - 1);
  put("cut.materials", cut);
  std::vector<uint8_t> big = assetkit::encode_materials({"grass"}, false);
  // The low byte of the count now claims 200 records where the file has one.
  big[0] = 200;
  put("big.materials", big);
  // The first file was not written at all. An unreadable list and a missing one end in the same
  // fatal message, so the message alone does not tell them apart.
  for (const char* name : {"missing.materials", "cut.materials", "big.materials"}) {
    Plain o;
    EXPECT_FATAL(o.load_materials(name), "Unable to open material database") << name;
  }
}

// The first call names the material and any later one is fatal, even before the material belongs
// to an object, so code that wants another name has to make a new material.
TEST_F(LoadMaterialsDeathTest, NamingAMaterialTwiceIsFatal) {
  Material m;
  m.set_name("one");
  EXPECT_FATAL(m.set_name("two"), "This material already has a name");
}

}  // namespace
