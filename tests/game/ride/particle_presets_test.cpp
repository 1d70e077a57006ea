// The ten particle presets: their final values (the copy order leaves the
// later glows without the first glow's direction and colours), their
// registration and textures, and a pasture gallop's dust.
#include "game/ride/particle_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "tests/game/ride/world_fixture.h"

namespace {

using ride_world_test::WorldTest;

// Registers the particle presets with a manager built for each fixture test and checks what the
// manager and the global preset tables then hold. SetUp publishes the manager through
// Engine::particles, where create_effect_presets finds it. The tests then compare descriptor
// values, walk the manager's registration pools, or spawn one emitter and step it. The descriptors
// are globals that outlive the manager, so TearDown has to clear what they gained before the next
// test. The last test runs without the fixture, to have no manager at all.
class Presets : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    manager.init();
    // Has to be set before a test calls create_effect_presets, which takes no argument and returns
    // false while this pointer is null.
    Engine::particles = &manager;
  }
  void TearDown() override {
    // Releases the presets while the manager is still initialised and published; deinit comes
    // after.
    release_effect_presets();
    manager.deinit();
    for (ParticleEmitterDescriptor& d : EFFECT_PRESET_EMITTERS) {
      // The emitter pools hang on the global descriptors, not on the manager's own lists, so they
      // are deleted here one by one. Resetting the pointer keeps the next test from meeting a
      // freed pool; deleting a null one, when a test created no presets, does nothing.
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
    // The manager is a member of the fixture and dies with it, so the global pointer must not
    // outlast this test.
    Engine::particles = nullptr;
    WorldTest::TearDown();
  }
  // Collects the descriptors in a registration pool by walking its blocks from first() to the null
  // that ends next(). A block holds a pointer to a descriptor, not the descriptor itself, hence
  // the double pointer. Blocks are untyped, so T has to match the pool passed in.
  template <typename T>
  static std::vector<T*> registered(BlockPool* pool) {
    std::vector<T*> out;
    for (void* b = pool->first(); b != nullptr; b = pool->next(b)) out.push_back(*static_cast<T**>(b));
    return out;
  }
  ParticleManager manager;
};

// The w part gets a comparison of its own, so a wrong alpha is reported whether or not length()
// counts it.
void expect_vec(const Vector4& got, const Vector4& want, const char* what, int preset) {
  EXPECT_LT((got - want).length(), 1e-6f) << what << " of preset " << preset;
  EXPECT_FLOAT_EQ(got.w, want.w) << what << " of preset " << preset;
}

TEST_F(Presets, FinalValuesOfEveryPreset) {
  ASSERT_TRUE(create_effect_presets());
  struct Row {
    // The rows below are filled by position, so the order of these fields is the order of their
    // values. Swapping two floats here would still compile and would check the wrong numbers.
    std::uint32_t shape;
    float size[3], speed, scatter, rate, drag, emitter_life, particle_life, speed_spread;
    std::int32_t max;
    float colour_mid_fraction;
    Vector4 start, mid, end, direction, spread, acceleration;
  };
  // Values shared by several rows. The colours keep their alpha in w: the dust goes from 1 through
  // 0.68 to 0, so it fades out over a particle's life.
  const Vector4 grey(0.5f, 0.5f, 0.5f, 1), down(0, -1, 0.3f, 1), zero(0, 0, 0, 0), fall(0, 0, -25, 0);
  const Vector4 dust_mid(0.5f, 0.5f, 0.5f, 0.68f), dust_end(0.5f, 0.5f, 0.5f, 0);
  // The grass keeps one colour throughout and starts fainter than the dust, with alpha going 0.6,
  // 0.35, 0.
  const Vector4 grass(0.3f, 0.35f, 0.3f, 0.6f), grass_mid(0.3f, 0.35f, 0.3f, 0.35f),
      grass_end(0.3f, 0.35f, 0.3f, 0);
  const Vector4 alpha(0, 0, 0, 1), glow_mid(0.5f, 0.5f, 0.5f, 0.78f);
  // A row's place is its preset's index. A preset added without a row here would be compared with
  // zeros and fail. Only the first glow, row 6, has a direction; the three after it expect zero.
  const Row rows[EFFECT_PRESET_COUNT] = {
      {0,
       {50, 75, 100},
       1.25f,
       1.2f,
       100,
       0.9f,
       0.6f,
       0.6f,
       1,
       10,
       0.5f,
       grey,
       dust_mid,
       dust_end,
       down,
       alpha,
       zero},
      {0,
       {75, 112, 150},
       3,
       1.25f,
       200,
       0.8f,
       0.6f,
       1,
       1,
       20,
       0.5f,
       grey,
       dust_mid,
       dust_end,
       down,
       alpha,
       zero},
      {0,
       {100, 150, 200},
       3,
       1.35f,
       300,
       0.8f,
       0.6f,
       1.2f,
       1,
       30,
       0.5f,
       grey,
       dust_mid,
       dust_end,
       down,
       alpha,
       zero},
      {0,
       {40, 60, 80},
       1,
       1.1f,
       75,
       0.92f,
       0.6f,
       0.5f,
       1,
       10,
       0.5f,
       grass,
       grass_mid,
       grass_end,
       down,
       alpha,
       zero},
      {0,
       {75, 110, 140},
       1.2f,
       1.2f,
       90,
       0.88f,
       0.6f,
       0.75f,
       1,
       18,
       0.5f,
       grass,
       grass_mid,
       grass_end,
       down,
       alpha,
       zero},
      {0,
       {95, 140, 180},
       1.7f,
       1.7f,
       110,
       0.82f,
       0.6f,
       0.95f,
       1,
       25,
       0.5f,
       grass,
       grass_mid,
       grass_end,
       down,
       alpha,
       zero},
      {1,
       {45, 38, 24},
       37,
       0,
       5000,
       0.95f,
       0.1f,
       4,
       25,
       300,
       0.3f,
       {0, 0, 0.5f, 1},
       glow_mid,
       dust_end,
       down,
       zero,
       fall},
      {1,
       {45, 38, 24},
       37,
       0,
       5000,
       0.95f,
       0.1f,
       5,
       25,
       300,
       0.5f,
       grey,
       glow_mid,
       dust_end,
       zero,
       {0.5f, 0.5f, 0.5f, 1},
       fall},
      {1,
       {45, 38, 24},
       37,
       0,
       5000,
       0.95f,
       0.1f,
       4.5f,
       25,
       300,
       0.5f,
       {0.5f, 0, 0, 1},
       {0.5f, 0, 0.4f, 0.78f},
       {0.5f, 0.4f, 0, 0},
       zero,
       zero,
       fall},
      {1,
       {45, 38, 24},
       37,
       0,
       5000,
       0.95f,
       0.1f,
       4,
       25,
       300,
       0.5f,
       {0, 0.5f, 0, 1},
       {0, 0.5f, 0, 0.78f},
       {0.5f, 0.5f, 0, 0},
       zero,
       zero,
       fall},
  };
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) {
    const ParticleEmitterDescriptor& d = EFFECT_PRESET_EMITTERS[i];
    const Row& r = rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(d.shape, r.shape);
    EXPECT_FLOAT_EQ(d.speed, r.speed);
    EXPECT_FLOAT_EQ(d.scatter, r.scatter);
    EXPECT_FLOAT_EQ(d.emission_rate, r.rate);
    // The interval is derived from the rate: 100 particles a second give 0.01 s, the glows' 5000
    // give 0.0002 s.
    EXPECT_FLOAT_EQ(d.emission_interval, 1.0f / r.rate);
    EXPECT_FLOAT_EQ(d.drag, r.drag);
    EXPECT_FLOAT_EQ(d.emitter_lifetime, r.emitter_life);
    EXPECT_FLOAT_EQ(d.particle_lifetime, r.particle_life);
    EXPECT_FLOAT_EQ(d.speed_spread, r.speed_spread);
    EXPECT_FLOAT_EQ(d.turbulence, 120.0f);
    EXPECT_EQ(d.max_particles, r.max);
    EXPECT_FLOAT_EQ(d.colour_ramp.mid_fraction, r.colour_mid_fraction);
    EXPECT_FLOAT_EQ(d.size_ramp.mid_fraction, 0.5f);
    // Sizes in 1/256 units once prepared; x = y, z = w = 0.
    const Vector4* keys[3] = {&d.size_ramp.start, &d.size_ramp.mid, &d.size_ramp.end};
    // A size of 50 in the table is expected as 50 / 256 = 0.195 in x and y.
    for (int k = 0; k < 3; ++k)
      expect_vec(*keys[k], Vector4(r.size[k] / 256, r.size[k] / 256, 0, 0), "size", int(i));
    expect_vec(d.colour_ramp.start, r.start, "colour start", int(i));
    expect_vec(d.colour_ramp.mid, r.mid, "colour mid", int(i));
    expect_vec(d.colour_ramp.end, r.end, "colour end", int(i));
    expect_vec(d.direction, r.direction, "direction", int(i));
    expect_vec(d.colour_spread, r.spread, "colour spread", int(i));
    expect_vec(d.acceleration, r.acceleration, "acceleration", int(i));
    // The descriptor keeps a pointer to the manager it was registered with, so it is usable only
    // as long as that manager lives.
    EXPECT_EQ(d.manager, &manager);
    ASSERT_NE(d.emitter_pool, nullptr);
    // A wider stride is fine; a narrower one would let an emitter run into the next block.
    EXPECT_GE(d.emitter_pool->stride(), PARTICLE_EMITTER_BLOCK_SIZE);
    EXPECT_NE(gpu(d.texture.get()), nullptr);  // "dust" or "yellowglow" from the tree
  }
}

TEST_F(Presets, TenEmittersAndTenEffectsAreRegistered) {
  // Counted beforehand so that only what the presets add is measured, whatever the manager already
  // holds after init.
  const auto emitters_before = registered<ParticleEmitterDescriptor>(manager.emitter_descriptors).size();
  const auto effects_before = registered<ParticleEffectDescriptor>(manager.effects).size();
  ASSERT_TRUE(create_effect_presets());
  auto emitters = registered<ParticleEmitterDescriptor>(manager.emitter_descriptors);
  auto effects = registered<ParticleEffectDescriptor>(manager.effects);
  ASSERT_EQ(emitters.size(), emitters_before + 10);
  ASSERT_EQ(effects.size(), effects_before + 10);
  for (std::uint32_t i = 0; i < EFFECT_PRESET_COUNT; ++i) {
    // Looks for the address of the global entry: the manager refers to the table itself, so later
    // changes to an entry reach it.
    EXPECT_NE(std::find(emitters.begin(), emitters.end(), &EFFECT_PRESET_EMITTERS[i]), emitters.end());
    const ParticleEffectDescriptor& e = EFFECT_PRESETS[i];
    EXPECT_NE(std::find(effects.begin(), effects.end(), &e), effects.end());
    // Key and name both repeat the index, the name as decimal text, and each effect has just the
    // emitter of the same index.
    EXPECT_EQ(e.key, i);
    EXPECT_EQ(e.emitter_count, 1);
    EXPECT_EQ(e.emitters[0], &EFFECT_PRESET_EMITTERS[i]);
    EXPECT_EQ(std::string(e.name), std::to_string(i));
  }
  // TearDown releases once more, so a second release has to be harmless.
  release_effect_presets();
  for (const auto& d : EFFECT_PRESET_EMITTERS) EXPECT_EQ(d.texture, nullptr);
}

TEST_F(Presets, PastureGallopDustStaysWithinItsLimit) {
  ASSERT_TRUE(create_effect_presets());
  // At 110 particles a second for 0.6 s this emitter would make about 66, and with a life of 0.95
  // s none would die meanwhile. The limit of 25 is therefore what holds the count down.
  ASSERT_NE(manager.spawn_emitter(&EFFECT_PRESET_EMITTERS[PRESET_GALLOP_GRASS], Vector4(0, 0, 0, 1)),
            nullptr);
  std::int32_t most = 0;
  for (int frame = 0; frame < 120; ++frame) {  // two seconds at 60 frames
    manager.update(1.0f / 60.0f);
    // The peak is taken after each update, since the count is back to zero by the end: the last
    // particle dies by 1.55 s of the 2 s run.
    most = std::max(most, manager.particles_updated);
  }
  EXPECT_GT(most, 0);
  EXPECT_LE(most, 25);
  EXPECT_EQ(manager.particles_updated, 0);  // all gone 0.6 + 0.95 s on
}

TEST(PresetsWithoutEngine, NothingToRegisterWith) {
  // A plain TEST, because the fixture would set the pointer. The old value is put back so that
  // this test leaves the global as it found it.
  ParticleManager* saved = Engine::particles;
  Engine::particles = nullptr;
  EXPECT_FALSE(create_effect_presets());
  Engine::particles = saved;
}

}  // namespace
