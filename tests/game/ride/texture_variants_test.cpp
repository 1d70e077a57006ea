// Every texture variant set of the game on its real model: each variant
// loads and shows, indices out of range are ignored, the order wraps.
#include "game/ride/texture_variants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/material.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/renderobject_world.h"
#include "game/ride/actor.h"
#include "game/ride/barrels.h"
#include "game/ride/course_arrows.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "tests/game/ride/world_fixture.h"

namespace {

using ride_world_test::WorldTest;

// One variant table and its expected size. The names end in a null and leave out the material's
// own texture, which is index 0, so count is the number of names plus one: 59 tail names make 60.
struct SetCase {
  const char* material;
  const char* folder;
  const char* const* names;
  std::uint32_t count;
};

class Variants : public WorldTest {
 protected:
  // Selects every variant in turn and checks what the material shows.
  void check_every_variant(RenderObject* object, const SetCase& c) {
    SCOPED_TRACE(c.material);
    ASSERT_NE(object->find_material(c.material), nullptr);
    // The false turns preloading off, so each texture is loaded by the select that first shows it.
    TextureVariantSet set(c.material, c.folder, object, c.names, false);
    ASSERT_EQ(set.get_count(), c.count);
    // Read before the first select, while the material still shows its own texture; the wrap and
    // release checks below compare against it.
    Texture* own = object->get_material_texture(c.material);
    EXPECT_EQ(set.texture(0), own);
    for (std::uint32_t i = 1; i < c.count; ++i) {
      set.select(i);
      ASSERT_EQ(set.get_current(), i);
      Texture* shown = object->get_material_texture(c.material);
      EXPECT_EQ(shown, set.texture(i));
      // Names start at index 1, so variant i is names[i - 1]. A texture object can exist without
      // its file having loaded, hence the check on the gpu side.
      EXPECT_NE(gpu(shown), nullptr) << c.names[i - 1] << " did not load";
    }
    // Out of range: ignored, nothing read past the table.
    Texture* before = object->get_material_texture(c.material);
    // With the offset of one, c.count would reach the table's closing null and c.count + 1 the
    // entry after it; 0xFFFFFFFF is what -1 becomes as an unsigned index. The set must stay on the
    // last variant, left there by the loop above.
    for (std::uint32_t bad : {c.count, c.count + 1, 1000u, 0xFFFFFFFFu}) {
      set.select(bad);
      EXPECT_EQ(set.get_current(), c.count - 1);
    }
    EXPECT_EQ(object->get_material_texture(c.material), before);
    set.next();  // from the last back to the material's own
    EXPECT_EQ(set.get_current(), 0u);
    EXPECT_EQ(object->get_material_texture(c.material), own);
    // Wraps the other way, from 0 to the last: a set of five goes 4, 0, 4. It also leaves a
    // variant showing, so that release has something to undo.
    set.previous();
    EXPECT_EQ(set.get_current(), c.count - 1);
    set.release();
    EXPECT_EQ(object->get_material_texture(c.material), own);
    set.select(1);  // a released set shows and loads nothing
    EXPECT_EQ(object->get_material_texture(c.material), own);
  }
};

TEST_F(Variants, HorseCoatManeTackAndTailSets) {
  AnimatedActor horse;
  ASSERT_TRUE(horse.load(&HORSE_ASSETS));
  const SetCase cases[] = {{HORSE_COAT_MATERIAL, "horse\\", HORSE_COAT_VARIANTS, 12},
                           {HORSE_MANE_MATERIAL, "horse\\", HORSE_MANE_VARIANTS, 5},
                           {HORSE_SADDLE_MATERIAL, "horse\\", HORSE_SADDLE_VARIANTS, 5},
                           {HORSE_PAD_MATERIAL, "horse\\", HORSE_PAD_VARIANTS, 18},
                           {HORSE_TAIL_MATERIAL, "horse\\", HORSE_TAIL_VARIANTS, 60}};
  for (const SetCase& c : cases) check_every_variant(horse.render_object.get(), c);
}

TEST_F(Variants, RiderClothes) {
  AnimatedActor rider;
  ASSERT_TRUE(rider.load(&RIDER_ASSETS));
  for (std::uint32_t p = 0; p < RIDER_PART_COUNT; ++p) {
    // Starts at 1 for the material's own texture and adds one for each name before the null, which
    // gives the count that get_count must return.
    std::uint32_t n = 1;
    while (RIDER_PART_VARIANTS[p][n - 1] != nullptr) ++n;
    check_every_variant(rider.render_object.get(),
                        {RIDER_PART_MATERIALS[p], "rider\\", RIDER_PART_VARIANTS[p], n});
  }
}

TEST_F(Variants, BarrelAndArrowColours) {
  std::unique_ptr<RenderObject> barrel = renderer->create_render_object(RENDER_OBJECT_WORLD);
  static_cast<RenderObjectWorld*>(barrel.get())->load("barrel\\barrel.world");
  check_every_variant(barrel.get(), {"barrel05", "barrel\\", BARREL_COLOUR_VARIANTS, 10});
  // Each arrow model gets a fresh object, so no variant shown on one carries over to the next. All
  // of them share one colour table.
  for (const char* name : ARROW_MODEL_NAMES) {
    std::unique_ptr<RenderObject> arrow = renderer->create_render_object(RENDER_OBJECT_WORLD);
    static_cast<RenderObjectWorld*>(arrow.get())->load(name);
    check_every_variant(arrow.get(), {"white", "arrow\\", ARROW_COLOUR_VARIANTS, 6});
  }
}

TEST_F(Variants, LoadsOnceAndPreloadsWhenAsked) {
  AnimatedActor horse;
  ASSERT_TRUE(horse.load(&HORSE_ASSETS));
  RenderObject* o = horse.render_object.get();
  TextureVariantSet mane(HORSE_MANE_MATERIAL, "horse\\", o, HORSE_MANE_VARIANTS, false);
  mane.select(2);
  Texture* first = mane.texture(2);
  // Taken after variant 2 has loaded. Going to 0 and back must reuse that texture, so the device's
  // count may not rise.
  const std::uint32_t made = device().textures_created;
  mane.select(0);
  mane.select(2);
  EXPECT_EQ(mane.texture(2), first);
  EXPECT_EQ(device().textures_created, made);
  EXPECT_EQ(mane.texture(1), nullptr);  // never shown, never loaded
  // The true loads every variant at construction. Preloading must not select any: index 0 stays
  // current and the material keeps its own texture.
  TextureVariantSet pads(HORSE_PAD_MATERIAL, "horse\\", o, HORSE_PAD_VARIANTS, true);
  EXPECT_EQ(pads.get_current(), 0u);
  for (std::uint32_t i = 1; i < pads.get_count(); ++i) EXPECT_NE(gpu(pads.texture(i)), nullptr);
  EXPECT_EQ(o->get_material_texture(HORSE_PAD_MATERIAL), pads.texture(0));
}

TEST_F(Variants, TailOfCoatAndManeAndTackVisibility) {
  // The tail depends on both coat and mane. The values here fit coat * 5 + mane: 3 * 5 + 2 = 17,
  // whose name "tail43" counts both from one. The last, 11 * 5 + 4 = 59, is "tail125" at table
  // index 58.
  EXPECT_EQ(tail_variant_index(3, 2), 17u);
  EXPECT_STREQ(HORSE_TAIL_VARIANTS[17 - 1], "tail43");
  EXPECT_STREQ(HORSE_TAIL_VARIANTS[0], "tail12");
  EXPECT_STREQ(HORSE_TAIL_VARIANTS[58], "tail125");
  EXPECT_EQ(HORSE_TAIL_VARIANTS[59], nullptr);
  AnimatedActor horse;
  ASSERT_TRUE(horse.load(&HORSE_ASSETS));
  RenderObject* o = horse.render_object.get();
  set_parts_visible(o, HORSE_TACK_PARTS, 0);
  for (const char* const* n = HORSE_TACK_PARTS; *n; ++n) EXPECT_EQ(o->get_material_visible(*n), 0) << *n;
  // The coat is not in the tack list, so hiding the tack must leave it visible.
  EXPECT_EQ(o->get_material_visible(HORSE_COAT_MATERIAL), 1);
  set_parts_visible(o, HORSE_TACK_PARTS, 1);
  EXPECT_EQ(o->get_material_visible("saddle01"), 1);
  // A null list or a null object must be accepted and do nothing; these two calls pass by
  // returning.
  set_parts_visible(o, nullptr, 0);
  set_parts_visible(nullptr, HORSE_TACK_PARTS, 0);
}

TEST_F(Variants, NoNamesNoObject) {
  // Without names the only slot is index 0, so select(1) is out of range and next wraps from 0 to
  // 0.
  TextureVariantSet empty("horse01", "horse\\", nullptr, nullptr, true);
  EXPECT_EQ(empty.get_count(), 1u);
  empty.select(1);
  empty.next();
  EXPECT_EQ(empty.get_current(), 0u);
}

// A model that did not load: the names still load, and wrapping back to the
// material's own texture (there is none) loads nothing.
TEST_F(Variants, NamesWithoutTheirModelWrapToNothing) {
  TextureVariantSet arrows("white", "arrow\\", nullptr, ARROW_COLOUR_VARIANTS, true);
  EXPECT_EQ(arrows.get_current(), 0u);
  EXPECT_EQ(arrows.texture(0), nullptr);
  for (std::uint32_t i = 1; i < arrows.get_count(); ++i) EXPECT_NE(gpu(arrows.texture(i)), nullptr);
  // Steps from 0 back to the last colour and forward again, so the wrap to index 0 runs with no
  // object to put a texture on.
  arrows.previous();
  arrows.next();
  EXPECT_EQ(arrows.texture(0), nullptr);
}

}  // namespace
