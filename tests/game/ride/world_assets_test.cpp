// The scene sets load every descriptor's worlds from the default tree, and
// every file the ride's world tables open is in the tree in its exact case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/renderobject_world.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "tests/game/ride/world_fixture.h"
#include "tests/support/scripted_input.h"

namespace {

using ride_world_test::WorldTest;

// Each component of the name listed in its folder with exactly this spelling.
bool present_exactly(const std::string& windows_name) {
  // Lists each folder and compares names, since asking whether the path exists would accept a
  // wrong case on a file system that ignores case.
  std::filesystem::path folder = FW_ASSET_TREE;
  std::string rest = windows_name;
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Goes down one component at a time: "barrel\\barrel.world" looks for "barrel" in the tree's
  // root, then for "barrel.world" inside it. A folder is entered only after it was found in its
  // parent.
  std::size_t start = 0;
  while (start < rest.size()) {
    const std::size_t slash = rest.find('/', start);
    const std::string part =
        rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename() == part) found = true;
    if (!found) return false;
    folder /= part;
    // The last component has no slash after it. Without this break, npos + 1 would wrap start to 0
    // and the loop would begin again.
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// Builds the name on disk from a folder ending in a backslash: "horse\\" and "tail12" give
// "horse\\textures\\tail12_0" plus an extension. One of the three extensions is enough.
bool texture_present(const std::string& folder, const std::string& name) {
  for (const char* ext : {".dds", ".tga", ".bmp"})
    if (present_exactly(folder + "textures\\" + name + "_0" + ext)) return true;
  return false;
}

// A platform world holds its chunks once loaded.
bool world_loaded(const RenderObject* m) {
  // The cast is unchecked, so the object passed in must be a platform world.
  return !static_cast<const PltRenderObjectWorld*>(m)->batches.empty();
}

using WorldAssets = WorldTest;

TEST_F(WorldAssets, EveryNameTheWorldTablesOpenIsInTheTree) {
  std::vector<std::string> worlds = {ARROW_MODEL_NAMES[0], ARROW_MODEL_NAMES[1], ARROW_MODEL_NAMES[2],
                                     "barrel\\barrel.world"};
  for (const SceneDescriptor* d : SCENE_DESCRIPTORS)
    for (const char* const* n = d->world_names; *n; ++n) worlds.push_back(*n);
  // Guards against a table that ends early, which would quietly shorten the checks below. A world
  // named by two descriptors counts twice, and adding one to a table means changing the 48.
  EXPECT_EQ(worlds.size(), 4u + 48u);
  for (const std::string& w : worlds) {
    EXPECT_TRUE(present_exactly(w)) << w;
    // Each world also needs its materials file, under the name that world_materials_name derives
    // from the world's.
    EXPECT_TRUE(present_exactly(world_materials_name(w.c_str()))) << w;
  }
  struct Set {
    const char* folder;
    const char* material;
    const char* const* names;
  } sets[] = {{"horse\\", HORSE_COAT_MATERIAL, HORSE_COAT_VARIANTS},
              {"horse\\", HORSE_MANE_MATERIAL, HORSE_MANE_VARIANTS},
              {"horse\\", HORSE_SADDLE_MATERIAL, HORSE_SADDLE_VARIANTS},
              {"horse\\", HORSE_PAD_MATERIAL, HORSE_PAD_VARIANTS},
              {"horse\\", HORSE_TAIL_MATERIAL, HORSE_TAIL_VARIANTS},
              {"horse\\", "belt01", HORSE_TACK_PARTS},
              {"barrel\\", "barrel05", BARREL_COLOUR_VARIANTS},
              {"arrow\\", "white", ARROW_COLOUR_VARIANTS}};
  for (const Set& s : sets) {
    // The material's own texture goes by the material's name and is not a variant in the table, so
    // it is looked up separately.
    EXPECT_TRUE(texture_present(s.folder, s.material)) << s.material;
    for (const char* const* n = s.names; *n; ++n) EXPECT_TRUE(texture_present(s.folder, *n)) << *n;
  }
  EXPECT_TRUE(texture_present("", "dust"));
  EXPECT_TRUE(texture_present("", "yellowglow"));
  // These names are listed by hand, and the case of their extensions matters: ".ABM" is in
  // capitals, the others are not.
  for (const char* a :
       {"horse\\horse.ABM", "horse\\horse.materials", "horse\\horse_anim.anim_def", "rider\\rider.ABM",
        "rider\\rider.materials", "rider\\rider_anim.anim_def", "scrapbook\\scrapbook.ABM",
        "scrapbook\\scrapbook.materials", "scrapbook\\scrap_anim.anim_def", "page\\page.ABM",
        "page\\page.materials", "page\\page_anim.anim_def"})
    EXPECT_TRUE(present_exactly(a)) << a;
}

TEST_F(WorldAssets, EveryDescriptorLoadsIntoItsSceneSetAndDraws) {
  for (const SceneDescriptor* d : SCENE_DESCRIPTORS) {
    SceneSet scene;
    scene.load(d);
    // One model is expected for each world name, so this count also serves as the least number of
    // draws below.
    std::size_t names = 0;
    for (const char* const* n = d->world_names; *n; ++n) ++names;
    ASSERT_EQ(scene.models.size(), names) << d->world_names[0];
    EXPECT_EQ(scene.arrows_index, -1);
    for (const auto& m : scene.models) EXPECT_TRUE(world_loaded(m.get())) << d->world_names[0];
    // Listed fence materials found on a model are drawn two-sided.
    std::size_t two_sided = 0;
    // The list itself may be null, so t is tested before it is read. A listed material need not be
    // on every model, and models without it are passed over.
    for (const char* const* t = d->two_sided_materials; t && *t; ++t)
      for (const auto& m : scene.models)
        if (const Material* mat = m->find_material(*t)) {
          EXPECT_EQ(mat->get_draw_mode(), 4) << *t;
          ++two_sided;
        }
    // At least one listed material must have been found; otherwise the draw mode check above would
    // pass without having run.
    if (d->two_sided_materials) {
      EXPECT_GT(two_sided, 0u) << d->world_names[0];
    }
    scene.update();
    // Drops the draws recorded so far, so that only those of scene.draw are counted. A world may
    // take several draws, so the check is for at least one per model.
    device().draws.clear();
    scene.draw();
    EXPECT_GE(device().draws.size(), names) << d->world_names[0];
    // Loading it again keeps the same models.
    const RenderObject* first = scene.models[0].get();
    scene.load(d);
    EXPECT_EQ(scene.models[0].get(), first);
  }
}

TEST_F(WorldAssets, AMissingWorldLeavesAnEmptyModel) {
  // No such file is in the tree. The model still takes its place in the list, keeping one entry
  // per name, but holds no batches and so draws nothing.
  const char* const worlds[] = {"corral\\nowhere.world", nullptr};
  const SceneDescriptor broken = {nullptr, worlds, nullptr, nullptr, nullptr, 0, GATE_COUNT_NONE, nullptr};
  SceneSet scene;
  scene.load(&broken);
  ASSERT_EQ(scene.models.size(), 1u);
  EXPECT_FALSE(world_loaded(scene.models[0].get()));
  device().draws.clear();
  scene.draw();
  EXPECT_TRUE(device().draws.empty());
}

TEST_F(WorldAssets, OverlayTogglesOnF2AndDrawsPathGatesAndZone) {
  test_support::ScriptedInput input;
  // The engine keeps a plain pointer to this local object, so it is set back to null before the
  // test ends.
  Engine::input = &input;
  SceneSet scene;
  scene.load(&SCENE_CORRAL);
  // Plays one input frame, draws the overlay of the given scene, or of the corral by default, and
  // returns the number of lines. It adds up primitives rather than draws, so the way lines are
  // batched does not matter.
  auto lines_drawn = [&](PadBits pad, SceneSet* on = nullptr) {
    input.stage(test_support::InputFrame().pad(pad));
    input.step();
    device().draws.clear();
    (on ? on : &scene)->draw_overlay();
    std::size_t lines = 0;
    for (const auto& d : device().draws)
      if (d.type == plt::PT_LINELIST) lines += d.primitive_count;
    return lines;
  };
  EXPECT_EQ(lines_drawn(0), 0u);  // off at start
  // Path twice, each gate and each zone segment; the fence is not drawn.
  EXPECT_EQ(lines_drawn(PAD_F2), 2u * (29 - 1) + 15 + 8);
  EXPECT_EQ(lines_drawn(PAD_F2), 2u * (29 - 1) + 15 + 8);  // held: stays on
  EXPECT_EQ(lines_drawn(0), 2u * (29 - 1) + 15 + 8);
  EXPECT_EQ(lines_drawn(PAD_F2), 0u);  // pressed again: off
  SceneSet pasture;
  pasture.load(&SCENE_PASTURE);  // no gates: nothing, and F2 is not read
  // This frame also releases F2, held since the last corral call, so the next one is a new press
  // that would switch the overlay on if it were read.
  EXPECT_EQ(lines_drawn(0, &pasture), 0u);
  EXPECT_EQ(lines_drawn(PAD_F2, &pasture), 0u);
  EXPECT_EQ(overlay_enabled, 0);
  // The flag is global and outlives the scenes, so it is put back to off for later tests even when
  // the check above fails.
  overlay_enabled = 0;
  Engine::input = nullptr;
}

}  // namespace
