// Every world, mesh and animation set of the generated tree loads through the
// engine's readers, with the names the game looks up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animation_set.h"
#include "engine/animation/mesh.h"
#include "engine/animation/skeletal.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "tools/assetgen/manifest.h"
#include "tree_fixture.h"

namespace tree_test {

// Looks for the material's first texture under any of three extensions, for example
// "horse\textures\horse01_0.dds". The path is relative to the current directory.
bool texture_present(const std::string& folder, const std::string& material) {
  for (const char* ext : {"dds", "tga", "bmp"}) {
    std::string name = folder + "textures\\" + material + "_0." + ext;
    // Game paths use backslashes, which a POSIX file system would take as part of a file name.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (std::filesystem::exists(name)) return true;
  }
  return false;
}

}  // namespace tree_test

namespace {

using tree_test::texture_present;

// Keeps the trailing backslash, so texture_present can append to the result directly:
// "barrel\barrel.world" gives "barrel\", and a name without a folder gives an empty string.
std::string folder_of(const std::string& name) {
  const auto cut = name.rfind('\\');
  return cut == std::string::npos ? "" : name.substr(0, cut + 1);
}

// Filters the manifest's model files by suffix. A name must be longer than the extension, which
// also keeps the subtraction in the comparison from wrapping round.
std::vector<std::string> files_ending(const std::string& ext) {
  std::vector<std::string> out;
  for (const auto& n : manifest::model_files())
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) out.push_back(n);
  return out;
}

// A null or unnamed material still takes a place, as an empty string, so that positions here match
// the material indices used by batches and submeshes.
std::vector<std::string> material_names(const RenderObject& o) {
  std::vector<std::string> out;
  for (const std::unique_ptr<Material>& m : o.materials)
    out.push_back(m && m->get_name() ? m->get_name() : "");
  return out;
}

class Models : public tree_test::Tree {
 protected:
  // Loads a world into a fresh render object and hands back what the load printed. The load's own
  // outcome is not returned, so callers judge it by the console text and the object's contents.
  std::unique_ptr<PltRenderObjectWorld> load_world(const std::string& name, std::string& console) {
    std::unique_ptr<PltRenderObjectWorld> o =
        owner_cast<PltRenderObjectWorld>(renderer->create_render_object(RENDER_OBJECT_WORLD));
    testing::internal::CaptureStdout();
    o->load(name.c_str());
    console = testing::internal::GetCapturedStdout();
    return o;
  }
};

TEST_F(Models, EveryWorldLoadsWithItsMaterialsAndTheirTextures) {
  const auto worlds = files_ending(".world");
  // The exact count keeps an empty or shortened list from passing the loop unnoticed. Adding or
  // removing a world means changing it.
  ASSERT_EQ(worlds.size(), 54u);
  for (const auto& name : worlds) {
    SCOPED_TRACE(name);
    std::string console;
    auto o = load_world(name, console);
    EXPECT_EQ(console.find("Unable"), std::string::npos) << console;
    ASSERT_FALSE(o->batches.empty());
    ASSERT_NE(o->vertex_buffer, nullptr);
    const auto mats = material_names(*o);
    ASSERT_FALSE(mats.empty());
    // A batch refers to its material by index, so each index must fall inside the list just read.
    for (const auto& b : o->batches) {
      EXPECT_GE(b.header.material, 0);
      EXPECT_LT(b.header.material, int(mats.size()));
    }
    // Textures are looked up in the world's own folder, so a material shared by two folders needs
    // its texture in both.
    for (const auto& m : mats) EXPECT_TRUE(texture_present(folder_of(name), m)) << m;
  }
}

// The game swaps textures of these materials by name.
TEST_F(Models, PropsCarryTheMaterialsTheGameSwaps) {
  const struct {
    const char* world;
    const char* material;
  } cases[] = {{"barrel\\barrel.world", "barrel05"},
               {"arrow\\arrow.world", "white"},
               {"arrow\\arrowLeft.world", "white"},
               {"arrow\\arrowRight.world", "white"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world);
    std::string console;
    auto o = load_world(c.world, console);
    const auto mats = material_names(*o);
    // Only the presence of the name is checked; its position in the list may change freely.
    EXPECT_NE(std::find(mats.begin(), mats.end(), c.material), mats.end());
  }
}

// Corners of the vertex bounding box of a loaded world.
void world_bounds(const PltRenderObjectWorld& o, float lo[3], float hi[3]) {
  // The buffer is walked in steps of 24 bytes, one vertex each, with x, y and z as the first three
  // floats. An incomplete vertex at the end is ignored.
  const auto& bytes = o.vertex_buffer->bytes;
  // The bounds start inside out, so the first vertex sets both. An empty buffer leaves them at 1e9
  // and -1e9, which the callers' range checks reject.
  for (int k = 0; k < 3; ++k) lo[k] = 1e9f, hi[k] = -1e9f;
  for (std::size_t at = 0; at + 24 <= bytes.size(); at += 24)
    for (int k = 0; k < 3; ++k) {
      float f;
      // Copying the bytes avoids reading a float through a pointer into a byte buffer.
      std::memcpy(&f, bytes.data() + at + 4 * std::size_t(k), 4);
      lo[k] = std::min(lo[k], f);
      hi[k] = std::max(hi[k], f);
    }
}

// The fences stand on the fence lines that the horse slides along.
TEST_F(Models, FencesStandOnTheArenaFenceLines) {
  const struct {
    const char* world;
    float x0, y0, x1, y1;
  } cases[] = {{"corral\\fence1.world", -70.225f, -23.606f, 33.318f, 32.041f},
               {"corralcomp\\fence.world", -70.225f, -23.606f, 33.318f, 32.041f},
               {"nightcorral\\fence.world", -70.225f, -23.606f, 33.318f, 32.041f},
               {"pasture\\fence.world", -129.47f, -79.73f, 33.43f, 88.56f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world);
    std::string console;
    auto o = load_world(c.world, console);
    ASSERT_NE(o->vertex_buffer, nullptr);
    float lo[3], hi[3];
    world_bounds(*o, lo, hi);
    // The tolerance leaves room for the thickness of posts and rails: a line at x = -70.225
    // accepts an edge from -70.625 to -69.825.
    EXPECT_NEAR(lo[0], c.x0, 0.4f);
    EXPECT_NEAR(lo[1], c.y0, 0.4f);
    EXPECT_NEAR(hi[0], c.x1, 0.4f);
    EXPECT_NEAR(hi[1], c.y1, 0.4f);
    // The fence has to start at ground level and rise more than 1 unit.
    EXPECT_NEAR(lo[2], 0.0f, 0.01f);
    EXPECT_GT(hi[2], 1.0f);
  }
}

// The courses lay arrows with heading 0 along the run toward -x; a left
// arrow bends to the rider's left (-y), a right one to +y.
TEST_F(Models, ArrowsPointAlongTheRunAndBendTheirWay) {
  const struct {
    const char* world;
    int bend;
  } cases[] = {{"arrow\\arrow.world", 0}, {"arrow\\arrowLeft.world", -1}, {"arrow\\arrowRight.world", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world);
    std::string console;
    auto o = load_world(c.world, console);
    ASSERT_NE(o->vertex_buffer, nullptr);
    float lo[3], hi[3];
    world_bounds(*o, lo, hi);
    const float mid_y = (lo[1] + hi[1]) / 2;
    // The straight arrow must reach past the origin both ways along x and be centred across y.
    if (c.bend == 0) {
      EXPECT_LT(lo[0], -0.5f);
      EXPECT_GT(hi[0], 0.5f);
      EXPECT_NEAR(mid_y, 0.0f, 0.01f);
    } else {
      // Multiplying by the bend folds both directions into one test: a left arrow centred at y =
      // -0.3 gives 0.3 and passes, while one bent the wrong way gives a negative number.
      EXPECT_GT(mid_y * float(c.bend), 0.2f);
    }
    EXPECT_GT(lo[2], 0.0f);  // above the ground it lies on
    EXPECT_LT(hi[2], 0.1f);
  }
}

// What one animated model is expected to hold: its mesh and material list, the materials that must
// be present by name, and its animation set split into looping animations and those that hold
// their last pose.
struct Actor {
  const char* folder;
  const char* mesh;
  const char* materials;
  std::vector<const char*> required;
  const char* set;
  std::vector<const char*> loops;
  std::vector<const char*> holds;
};

// Built once on the first call and shared by the tests below. The loops and holds of an actor must
// together name its whole set, because their number is compared with the record count: 7 + 3 = 10
// for the horse. A new animation therefore needs an entry here.
const std::vector<Actor>& actors() {
  static const std::vector<Actor> table = {
      {"horse\\",
       "horse\\horse.ABM",
       "horse\\horse.materials",
       {"horse01", "mane01", "saddle01", "pad01", "tail02", "Rein01", "belt01", "bit01", "stirrup01"},
       "horse_anim.anim_def",
       {"idle", "walk", "trot", "turn_left", "turn_right", "gallop", "backup"},
       {"st_idle01", "st_idle02", "st_idle03"}},
      {"rider\\",
       "rider\\rider.ABM",
       "rider\\rider.materials",
       {"hat01", "hair01", "shirtBlue", "jeans01", "boot04", "stirrup01", "saddle01", "trnasparent"},
       "rider_anim.anim_def",
       {"r_idle", "r_idle01", "r_walk", "r_trot", "r_gallop", "r_turn_left", "r_turn_right", "r_backup01"},
       {}},
      {"scrapbook\\",
       "scrapbook\\scrapbook.ABM",
       "scrapbook\\scrapbook.materials",
       {"pic1", "pic2"},
       "scrap_anim.anim_def",
       {"scrap_idle"},
       {"scrap_open"}},
      {"page\\",
       "page\\page.ABM",
       "page\\page.materials",
       {"pic3", "pic4"},
       "page_anim.anim_def",
       {},
       {"page_turn", "page_reverse"}},
  };
  return table;
}

TEST_F(Models, EveryMeshLoadsSkinnedAndBindsToItsMaterialList) {
  for (const Actor& a : actors()) {
    SCOPED_TRACE(a.mesh);
    Mesh mesh;
    testing::internal::CaptureStdout();
    const bool loaded = load_mesh(a.mesh, mesh);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    ASSERT_NE(mesh.skin, nullptr);
    EXPECT_GT(mesh.skeleton_node_names.count(), 0u);
    EXPECT_LE(mesh.skeleton_node_names.count(), std::uint32_t(MAX_ANIMATION_NODES));
    for (int v = 0; v < mesh.num_vertices; ++v) {
      // Each vertex needs one to six influences whose weights are not negative and add up to 1;
      // otherwise the skinned vertex would be scaled as well as moved.
      const SkinInfluences& s = mesh.skin[v];
      ASSERT_GE(s.count, 1);
      ASSERT_LE(s.count, 6);
      float sum = 0;
      for (int k = 0; k < s.count; ++k) {
        EXPECT_GE(s.weight[k], 0.0f);
        sum += s.weight[k];
      }
      ASSERT_NEAR(sum, 1.0f, 1e-4f) << "vertex " << v;
    }

    // This object serves only to load the material list that the mesh is then bound to.
    std::unique_ptr<RenderObject> o = renderer->create_render_object(RENDER_OBJECT_HUMANOID);
    testing::internal::CaptureStdout();
    o->load_materials(a.materials);
    testing::internal::GetCapturedStdout();
    const auto list = material_names(*o);
    for (const char* r : a.required) EXPECT_NE(std::find(list.begin(), list.end(), r), list.end()) << r;
    for (const auto& m : list) EXPECT_TRUE(texture_present(a.folder, m)) << m;

    // Binding has to follow load_materials, since it resolves the mesh's materials against this
    // list.
    mesh.bind_materials(o->materials);
    ASSERT_EQ(mesh.num_submeshes, mesh.num_materials);
    int faces = 0;
    for (int k = 0; k < mesh.num_materials; ++k) {
      const SubmeshRange& r = mesh.submeshes[k];
      // The submeshes must cover the faces in order without gaps or overlaps. With counts of 100
      // and 50 they start at 0 and 100, and the total of 150 must equal the mesh's face count.
      EXPECT_EQ(r.first, faces);
      EXPECT_GT(r.count, 0) << mesh.materials[k].name;
      faces += r.count;
      // Asserted, not just expected, because the next line indexes the list with this value.
      ASSERT_LT(r.material, int(list.size()));
      EXPECT_EQ(list[std::size_t(r.material)], mesh.materials[k].name);
    }
    EXPECT_EQ(faces, mesh.num_faces);
  }
}

TEST_F(Models, EveryAnimationSetLoadsAllItsAnimationsForItsMesh) {
  for (const Actor& a : actors()) {
    SCOPED_TRACE(a.set);
    AnimationSet* set = load_animation_set_in(a.folder, a.set);
    ASSERT_NE(set, nullptr);
    Mesh mesh;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(load_mesh(a.mesh, mesh));
    testing::internal::GetCapturedStdout();
    // Together with the lookups by name below, the equal count shows that the set has no record
    // missing from the table.
    EXPECT_EQ(set->records.size(), a.loops.size() + a.holds.size());
    // A failed ASSERT inside the lambda leaves only the lambda, so the remaining animations are
    // still checked and the set is still destroyed.
    auto check = [&](const char* name, bool loops) {
      SCOPED_TRACE(name);
      AnimDef_Record* r = set->find_by_name(name);
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->animation, nullptr);
      SkeletalAnimation& anim = *r->animation;
      // Masking with both flags and comparing with one requires exactly that one: an animation
      // with both set, or neither, fails.
      EXPECT_EQ(*anim.get_flags() & (ANIM_FLAG_LOOP | ANIM_FLAG_HOLD_END),
                loops ? ANIM_FLAG_LOOP : ANIM_FLAG_HOLD_END);
      EXPECT_GT(anim.duration, 0.1f);
      EXPECT_LT(anim.get_num_nodes(), MAX_ANIMATION_NODES);
      // Every joint of the mesh is a node of the animation.
      for (std::uint32_t j = 0; j < mesh.skeleton_node_names.count(); ++j)
        EXPECT_GE(anim.find_node(static_cast<const char*>(mesh.skeleton_node_names.get(j))), 0);
      // Each transition leads to a record of the set.
      for (const auto& other : set->records) EXPECT_NE(set->get_transition(r, other.second), nullptr);
    };
    for (const char* n : a.loops) check(n, true);
    for (const char* n : a.holds) check(n, false);
    destroy_animation_set(set);
  }
}

// Returns the largest deviation over the first n nodes, with rotation and position measured
// against the same limit. The absolute value is there because a quaternion and its negation are
// the same rotation. A dot product of 0.9995 counts as 0.0005, which passes a limit of 0.001.
float pose_difference(const NodePose* a, const NodePose* b, int n) {
  float worst = 0;
  for (int i = 0; i < n; ++i) {
    const float d = std::fabs(a[i].rotation.dot(b[i].rotation));
    worst = std::max(worst, 1.0f - d);
    worst = std::max(worst, (a[i].position - b[i].position).length());
  }
  return worst;
}

// A looping animation ends in the pose it starts with, so the loop shows no
// jump; the horse's held idles end where its idle starts, for the next idle
// to follow on.
TEST_F(Models, LoopsCloseOnThemselves) {
  for (const Actor& a : actors()) {
    AnimationSet* set = load_animation_set_in(a.folder, a.set);
    ASSERT_NE(set, nullptr);
    for (const char* name : a.loops) {
      SCOPED_TRACE(name);
      SkeletalAnimation& anim = *set->find_by_name(name)->animation;
      // The poses are held in fixed arrays, which relies on the node count staying below
      // MAX_ANIMATION_NODES, as the test of the animation sets checks.
      NodePose start[MAX_ANIMATION_NODES], end[MAX_ANIMATION_NODES];
      anim.sample(0.0f, start, nullptr, -1);
      anim.sample(anim.duration, end, nullptr, -1);
      EXPECT_LT(pose_difference(start, end, anim.get_num_nodes()), 1e-3f);
    }
    // Only the horse's holds are compared with an idle; the holds of the scrapbook and the page
    // may end in a different pose.
    if (std::strcmp(a.folder, "horse\\") == 0) {
      SkeletalAnimation& idle = *set->find_by_name("idle")->animation;
      NodePose start[MAX_ANIMATION_NODES], end[MAX_ANIMATION_NODES];
      // The start of the idle is sampled once and kept, while `end` is overwritten for each held
      // animation.
      idle.sample(0.0f, start, nullptr, -1);
      for (const char* name : a.holds) {
        SCOPED_TRACE(name);
        SkeletalAnimation& anim = *set->find_by_name(name)->animation;
        anim.sample(anim.duration, end, nullptr, -1);
        // Nodes are compared by index, so the held animations and the idle must list their nodes
        // in the same order. The limit is looser than the one for loops, 0.02 against 0.001.
        EXPECT_LT(pose_difference(start, end, anim.get_num_nodes()), 0.02f);
      }
    }
    // The set is released last, since the animation references above point into its records.
    destroy_animation_set(set);
  }
}

// The rider's animation of each gait lasts as long as the horse's, so that
// the rider started at the horse's phase stays in step.
TEST_F(Models, RiderGaitsLastAsLongAsTheHorses) {
  AnimationSet* horse = load_animation_set_in("horse\\", "horse_anim.anim_def");
  AnimationSet* rider = load_animation_set_in("rider\\", "rider_anim.anim_def");
  ASSERT_NE(horse, nullptr);
  ASSERT_NE(rider, nullptr);
  // Pairs each horse gait with its rider animation. The rider's extra "r_idle01" has no horse
  // animation to match and is left out.
  const std::pair<const char*, const char*> pairs[] = {
      {"idle", "r_idle"},      {"walk", "r_walk"},           {"trot", "r_trot"},
      {"gallop", "r_gallop"},  {"turn_left", "r_turn_left"}, {"turn_right", "r_turn_right"},
      {"backup", "r_backup01"}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.second);
    // EXPECT_FLOAT_EQ allows only a few units of rounding, so the two durations must be
    // practically the same number. Even a small difference would add up with each loop.
    EXPECT_FLOAT_EQ(horse->find_by_name(p.first)->animation->duration,
                    rider->find_by_name(p.second)->animation->duration);
  }
  destroy_animation_set(horse);
  destroy_animation_set(rider);
}

}  // namespace
