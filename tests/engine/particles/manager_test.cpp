// The particle manager's pools, emission, particle integration, effects
// and lifecycle, without a renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/math/math_util.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "tests/engine/particles/particle_fixture.h"
#include "tools/assetkit/particle_writer.h"

using particle_test::count_blocks;
using particle_test::OwnedDescriptor;
using particle_test::particles_of;
using particle_test::TempDir;

namespace {

// Gives each test a fresh manager in an empty current folder, with the random sequence fixed so
// that bursts repeat. Members are constructed in order, so the folder is already switched when
// init runs. Tests call burst where they need an exact number of particles, and register the
// descriptor with add_emitter where the manager's update is to drive emission and ageing.
class Manager : public testing::Test {
 protected:
  void SetUp() override {
    random_seed(1234);
    m.init();
  }
  TempDir dir;  // no dictionary in the current folder
  ParticleManager m;
};

}  // namespace

// Each live emitter holds one pool of the table for its particles, so PARTICLE_POOL_COUNT also
// limits the live emitters. A spawn that finds no pool must give its emitter block back and return
// null, or each refusal would leave a block behind in the descriptor's pool.
TEST_F(Manager, AllPoolsBusyRefusesUntilOneIsFreed) {
  OwnedDescriptor od(&m);
  std::vector<ParticleEmitter*> live;
  for (int i = 0; i < PARTICLE_POOL_COUNT; ++i) {
    live.push_back(m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0)));
    ASSERT_NE(live.back(), nullptr) << i;
  }
  EXPECT_EQ(m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0)), nullptr);
  EXPECT_EQ(count_blocks(od.pool.get()), PARTICLE_POOL_COUNT);  // the refused block went back
  // Index 17 is just one in the middle: a freed pool must be found again wherever it lies in the
  // ring.
  live[17]->destroy();
  EXPECT_NE(m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0)), nullptr);
}

// Acquiring moves ring_index on and releasing leaves it alone, so a freed pool rests until the
// ring comes round. With pools 0 and 1 taken the index is 2; freeing pool 0 does not rewind it, so
// the next acquire takes pool 2 and leaves 3.
TEST_F(Manager, PoolTableHandsOutPoolsInRingOrder) {
  BlockPool* a = m.pool_table.acquire();
  BlockPool* b = m.pool_table.acquire();
  EXPECT_EQ(a, m.pool_table.pools[0]);
  EXPECT_EQ(b, m.pool_table.pools[1]);
  m.pool_table.release(a);
  // The ring goes on from index 2 before it comes back to the freed pool.
  EXPECT_EQ(m.pool_table.acquire(), m.pool_table.pools[2]);
  EXPECT_EQ(m.pool_table.ring_index, 3);
}

// An update emits one particle for each interval that passed and adds those intervals back to the
// timer: -0.25 + 3 * 0.1 leaves 0.05. The remainder carries over, so the mean rate does not depend
// on the length of the steps.
TEST_F(Manager, EmissionCountsTheIntervalsThatRanOut) {
  OwnedDescriptor od(&m);
  m.add_emitter(&od.d);
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  ASSERT_NE(e, nullptr);
  m.update(0.35f);  // timer 0.1 - 0.35 = -0.25: three intervals
  EXPECT_EQ(e->particle_count, 3);
  EXPECT_NEAR(e->emission_timer, 0.05f, 1e-6f);
  EXPECT_EQ(count_blocks(e->particle_pool), 3);
}

// The limit is on the particles alive, not on those started per update: with 8 alive, a limit of
// 10 leaves room for 2. The fixture's particles live 100 s, so none ends between the two updates
// to make more room.
TEST_F(Manager, MaxParticlesLimitsABurst) {
  OwnedDescriptor od(&m);
  od.d.max_particles = 10;
  m.add_emitter(&od.d);
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  m.update(0.85f);  // eight intervals
  ASSERT_EQ(e->particle_count, 8);
  m.update(1.0f);  // ten more would run out; two fit
  EXPECT_EQ(e->particle_count, 10);
  EXPECT_EQ(count_blocks(e->particle_pool), 10);
}

// An emitter_lifetime of 0 means no end by age, so a 50 s step leaves the emitter alive and covers
// 50 / 0.1 = 500 intervals in one update. A max_particles of 0 sets no limit for the emitter,
// while 20 cuts the same burst to 20.
TEST_F(Manager, AnEmitterWithoutLifetimeEmitsOnceForALongStep) {
  struct Case {
    int32_t max_particles;
    int expected;
  };
  for (Case c : {Case{0, 500}, Case{20, 20}}) {
    OwnedDescriptor od(&m);
    od.d.emitter_lifetime = 0.0f;
    od.d.max_particles = c.max_particles;
    m.add_emitter(&od.d);
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
    m.update(50.0f);
    EXPECT_FALSE(e->dead);
    EXPECT_EQ(e->particle_count, c.expected) << c.max_particles;
    EXPECT_EQ(count_blocks(e->particle_pool), c.expected);
    e->destroy();
    // The descriptor was registered by address and goes out of scope with this pass, so the
    // manager is restarted before the next pass updates it.
    m.deinit();
    m.init();
  }
}

// The number of intervals that ran out has no usable value for these: zero would give endless
// many, a negative interval a negative number, and NaN nothing at all. NaN also fails every
// ordered comparison, so a check written as "interval <= 0" would let it through.
TEST_F(Manager, ZeroOrBrokenIntervalEmitsNothing) {
  for (float interval : {0.0f, -1.0f, NAN}) {
    OwnedDescriptor od(&m);
    od.d.emission_interval = interval;
    m.add_emitter(&od.d);
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
    m.update(1.0f);
    m.update(1.0f);
    EXPECT_EQ(e->particle_count, 0) << interval;
    e->destroy();
    m.deinit();
    m.init();
  }
}

// Ending is spread over several updates, each acting on what the one before left. Particles are
// released one step after their life runs out, and an emitter is destroyed only at a step that
// finds it both dead and empty.
TEST_F(Manager, LongStepEndsEmittersThenParticlesThenFreesThem) {
  OwnedDescriptor od(&m);
  od.d.emitter_lifetime = 2.0f;
  od.d.particle_lifetime = 10.0f;
  m.add_emitter(&od.d);
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  m.update(0.35f);
  ASSERT_EQ(e->particle_count, 3);

  // Both lifetimes run out in this one step: the emitter had at most 2 s left and the particles at
  // most 10 s. The particles stay in the list with a negative life, so the count is still 3.
  m.update(50.0f);
  EXPECT_TRUE(e->dead);
  for (Particle* p : particles_of(e)) EXPECT_LT(p->life, 0.0f);
  EXPECT_EQ(e->particle_count, 3);  // a dead emitter emits nothing more

  m.update(1.0f / 60);
  EXPECT_EQ(e->particle_count, 0);
  EXPECT_EQ(count_blocks(od.pool.get()), 1);  // it still had particles at its step

  // This step finds the emitter empty. Destroying it must also hand its particle pool back to the
  // table, or the table would run out after PARTICLE_POOL_COUNT emitters.
  m.update(1.0f / 60);
  EXPECT_EQ(count_blocks(od.pool.get()), 0);
  int busy = 0;
  for (int i = 0; i < PARTICLE_POOL_COUNT; ++i) busy += m.pool_table.busy_at(i);
  EXPECT_EQ(busy, 0);
}

// Pins down an order effect of the walk: when an emitter is destroyed, the next one in the list
// misses its ageing for that update. Its life is compared exactly after the first update because
// nothing may touch it, and drops by 0.05 in the second, when no emitter is destroyed.
TEST_F(Manager, TheEmitterAfterADestroyedOneIsNotAgedThatUpdate) {
  OwnedDescriptor od(&m);
  m.add_emitter(&od.d);
  ParticleEmitter* older = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  ParticleEmitter* newer = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  newer->dead = 1;  // newest first: destroyed, then `older` skips its ageing
  const float life = older->life;
  m.update(0.05f);
  EXPECT_EQ(count_blocks(od.pool.get()), 1);
  EXPECT_EQ(older->life, life);
  m.update(0.05f);
  EXPECT_FLOAT_EQ(older->life, life - 0.05f);
}

// Many emitters with lists of every length up to a few hundred, some dead
// and empty (destroyed during the walk), some particles ending: every live
// particle is stepped once, the ended ones are released, and the lists keep
// their order.
TEST_F(Manager, UpdateStepsEveryParticleOnceOverManyEmittersAndLongLists) {
  // The descriptor is not registered here, because the test calls its update directly further
  // down.
  OwnedDescriptor od(&m);
  std::vector<ParticleEmitter*> emitters;
  for (int i = 0; i < 70; ++i) {
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(float(i), 0, 0, 0));
    ASSERT_NE(e, nullptr);
    // Lengths run from 0 to 300. Index 0 and the eight indices with i % 9 == 4 (4, 13, up to 67)
    // get no particles and are marked dead, so 9 emitters are destroyed during the walk and 61
    // remain.
    e->burst(i % 9 == 4 ? 0 : (i * 37) % 301);
    if (e->particle_count == 0) e->dead = 1;
    emitters.push_back(e);
  }
  struct Before {
    bool destroyed;
    std::vector<Particle*> survivors;
    std::vector<float> lives;
  };
  std::vector<Before> before(emitters.size());
  int live = 0, k = 0;
  for (std::size_t i = 0; i < emitters.size(); ++i) {
    before[i].destroyed = emitters[i]->dead != 0;
    for (Particle* p : particles_of(emitters[i])) {
      // The count runs on across emitters, so the ended particles fall at different places in each
      // list: at the head, in the middle and at the tail, where unlinking differs.
      if (++k % 7 == 0) {
        p->life = -1.0f;  // ends at this step
        continue;
      }
      before[i].survivors.push_back(p);
      before[i].lives.push_back(p->life);
      ++live;
    }
  }
  const float dt = 0.25f;
  m.particles_updated = 0;
  // The descriptor's own update steps particles but does not emit. Two 0.1 s intervals fit into
  // this 0.25 s step, and new particles would break the list comparison below.
  od.d.update(dt);
  // Only survivors are counted: a particle released at this step is not stepped as well.
  EXPECT_EQ(m.particles_updated, live);
  int remaining = 0;
  for (std::size_t i = 0; i < emitters.size(); ++i) {
    if (before[i].destroyed) continue;
    const std::vector<Particle*> after = particles_of(emitters[i]);
    ASSERT_EQ(after, before[i].survivors) << i;
    EXPECT_EQ(emitters[i]->particle_count, static_cast<int32_t>(after.size())) << i;
    // This holds for the emitter after a destroyed one too, such as index 3 after 4: it misses its
    // own ageing, but its particles are still stepped.
    for (std::size_t j = 0; j < after.size(); ++j) EXPECT_EQ(after[j]->life, before[i].lives[j] - dt) << i;
    ++remaining;
  }
  EXPECT_EQ(count_blocks(od.pool.get()), remaining);
}

// A moving emitter fills the gap it crossed since its last burst instead of leaving clumps. Going
// from (0, 0) to (4, 8) with 4 particles gives steps of (1, 2): the first particle sits at the new
// position, the last at (1, 2), and none at the old position, where the previous burst already
// placed one.
TEST_F(Manager, BurstSpreadsParticlesBackToThePreviousPosition) {
  OwnedDescriptor od(&m);
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  e->position = Vector4(4, 8, 0, 0);
  e->burst(4);
  std::vector<Particle*> ps = particles_of(e);  // newest first
  ASSERT_EQ(ps.size(), 4u);
  const float xs[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(ps[static_cast<size_t>(i)]->position.x, xs[i]);
    EXPECT_FLOAT_EQ(ps[static_cast<size_t>(i)]->position.y, 2 * xs[i]);
  }
  // The next burst measures its gap from here, so the previous position must catch up even when
  // nothing is emitted.
  EXPECT_EQ(e->previous_position, e->position);
  e->burst(0);  // nothing, the previous position still follows
  EXPECT_EQ(e->particle_count, 4);
}

// A particle holds one colour rate at a time: first (mid - start) / 0.25, then, once the mid
// fraction has passed, (end - mid) / 0.75. Flag 1 records that the switch is done. The test looks
// at the life before the step is taken off, so the switch comes one update after the life drops
// below 0.75.
TEST_F(Manager, ColourSwitchesToTheEndKeyAtTheMidFraction) {
  OwnedDescriptor od(&m);
  od.d.particle_lifetime = 1.0f;
  od.d.colour_ramp.mid_fraction = 0.25f;
  od.d.colour_ramp.start = Vector4(0.2f, 0.2f, 0.2f, 0.2f);
  od.d.colour_ramp.mid = Vector4(0.4f, 0.4f, 0.4f, 0.4f);
  od.d.colour_ramp.end = Vector4(0, 0, 0, 0);
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
  e->burst(1);
  Particle* p = particles_of(e)[0];
  EXPECT_NEAR(p->colour_rate.x, 0.8f, 1e-5f);  // 0.2 up over 0.25 s
  m.add_emitter(&od.d);
  od.d.emission_interval = 1000.0f;
  // The emitter was spawned while the interval was still 0.1 s, so its running timer has to be
  // pushed out as well, or the updates would add particles.
  e->emission_timer = 1000.0f;
  for (int i = 0; i < 2; ++i) m.update(0.1f);  // life 0.8
  EXPECT_FALSE(p->test_flag(1));
  m.update(0.1f);  // life 0.7 at the end; the test saw 0.8 > 0.75
  EXPECT_FALSE(p->test_flag(1));
  m.update(0.1f);
  EXPECT_TRUE(p->test_flag(1));
  EXPECT_NEAR(p->colour_rate.x, -0.4f / 0.75f, 1e-5f);
}

// The w components carry rotation: velocity.w is the spin and position.w the angle. Drag
// multiplies x, y and z only, so 0.5 turns a speed of 6 into 3 at this step while the spin stays
// 2.
TEST_F(Manager, DragScalesVelocityButNotSpin) {
  struct Case {
    float drag;
    float factor;
  };
  for (Case c : {Case{1.0f, 1.0f}, Case{0.5f, 0.5f}}) {
    OwnedDescriptor od(&m);
    od.d.drag = c.drag;
    od.d.speed = 6.0f;
    od.d.direction = Vector4(1, 0, 0, 0);
    od.d.spin = 2.0f;
    od.d.emission_interval = 1000.0f;
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
    e->burst(1);
    m.add_emitter(&od.d);
    Particle* p = particles_of(e)[0];
    EXPECT_FLOAT_EQ(p->velocity.x, 6.0f);
    m.update(1.0f / 60);
    EXPECT_FLOAT_EQ(p->velocity.x, 6.0f * c.factor) << c.drag;
    EXPECT_FLOAT_EQ(p->velocity.w, 2.0f);
    // The move is made before drag is applied: even with a drag of 0.5 the particle covers 6 / 60
    // = 0.1, not 0.05.
    EXPECT_FLOAT_EQ(p->position.x, 6.0f / 60);
    EXPECT_FLOAT_EQ(p->position.w, 2.0f / 60);  // the quad angle turns with the spin
    e->destroy();
    m.deinit();
    m.init();
  }
}

// Velocity is updated first and the new value moves the particle: -10 * 0.5 gives -5, and 5 + -5 *
// 0.5 gives 2.5. Moving with the old velocity would leave z at 5. The fourth component of the
// acceleration feeds the spin in the same way.
TEST_F(Manager, AccelerationFeedsVelocityAndSpin) {
  OwnedDescriptor od(&m);
  od.d.acceleration = Vector4(0, 0, -10, 1);
  od.d.emission_interval = 1000.0f;
  ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 5, 0));
  e->burst(1);
  m.add_emitter(&od.d);
  Particle* p = particles_of(e)[0];
  m.update(0.5f);
  EXPECT_FLOAT_EQ(p->velocity.z, -5.0f);
  EXPECT_FLOAT_EQ(p->velocity.w, 0.5f);
  EXPECT_FLOAT_EQ(p->position.z, 5.0f - 2.5f);
  EXPECT_EQ(m.particles_updated, 1);
  EXPECT_EQ(m.emitters_updated, 1);
}

TEST_F(Manager, ShapesStartParticlesWhereTheyBelong) {
  OwnedDescriptor od(&m);
  od.d.box_extents = Vector4(1, 2, 3, 0);
  od.d.speed = 2.0f;
  const Vector4 at(10, 20, 30, 0);
  // 7 is none of the known shapes: its particles start at the emitter without velocity.
  for (uint32_t shape : {0u, 1u, 2u, 7u}) {
    od.d.shape = shape;
    // The length of 3 must not reach the velocity: the direction is normalised and scaled by the
    // speed, which gives (0, 0, 2) for the cone.
    od.d.direction = Vector4(0, 0, 3, 0);
    ParticleEmitter* e = m.spawn_emitter(&od.d, at);
    for (int i = 0; i < 20; ++i) e->burst(1);
    for (Particle* p : particles_of(e)) {
      Vector4 off(p->position.x - at.x, p->position.y - at.y, p->position.z - at.z, 0);
      if (shape == EMITTER_SHAPE_BOX) {
        EXPECT_LE(std::fabs(off.x), 1.0f);
        EXPECT_LE(std::fabs(off.y), 2.0f);
        EXPECT_LE(std::fabs(off.z), 3.0f);
        // A dot product equals the product of the two lengths only when both vectors point the
        // same way, so this checks the direction without knowing the random offset.
        EXPECT_NEAR(p->velocity.dot(off), p->velocity.length() * off.length(), 1e-3f);  // outward
      } else {
        EXPECT_EQ(off.length(), 0.0f) << shape;
      }
      if (shape == EMITTER_SHAPE_CONE) {
        EXPECT_EQ(p->velocity, Vector4(0, 0, 2, 0));
      } else if (shape == EMITTER_SHAPE_SPHERE) {
        EXPECT_NEAR(p->velocity.length(), 2.0f, 1e-5f);
      } else if (shape == 7u) {
        EXPECT_EQ(p->velocity, Vector4(0, 0, 0, 0));
      }
      EXPECT_EQ(p->position.w, 0.0f);
    }
    e->destroy();
  }
}

// Follows one effect instance through its life: a carrier particle starts it, its emitter trails
// the particle, and it must drop its pointer when that emitter ends. The emitter and the instance
// point at each other through owner and emitters[0], so whichever goes first has to clear the link
// in the other.
TEST(ManagerDictionary, EffectsFollowParticlesAndForgetEndedEmitters) {
  TempDir dir;
  random_seed(5);
  // Dictionary: emitter 0 lives 0.2 s and makes short-lived particles;
  // effect 7 starts it.
  assetkit::EmitterRecord short_lived;
  short_lived.f32(assetkit::vfx::EMISSION_INTERVAL, 0.05f)
      .f32(assetkit::vfx::EMITTER_LIFETIME, 0.2f)
      .f32(assetkit::vfx::PARTICLE_LIFETIME, 0.1f)
      .f32(assetkit::vfx::DRAG, 1.0f)
      .ramp(assetkit::vfx::SIZE_RAMP, 0.5f, {512, 512, 0, 0}, {512, 512, 0, 0}, {0, 0, 0, 0})
      .texture("spark.tga");
  std::filesystem::create_directories("particles");
  ASSERT_TRUE(assetkit::write_bytes(
      "particles/global.dvfx",
      assetkit::dictionary_bytes({short_lived}, {assetkit::EffectRecord{7, 1, {0}, "sparks"}})));
  ParticleManager m;
  m.init();
  ASSERT_EQ(m.emitter_count, 1);
  ParticleEmitterDescriptor& dict = m.emitter_table[0];
  EXPECT_STREQ(dict.texture_name, "spark");
  EXPECT_EQ(dict.size_ramp.start, Vector4(2, 2, 0, 0));  // prepared
  // The metric is built from the stored sizes, before they are scaled down to 2. The x and y sizes
  // at both ends of the first half sum to 2048 and those of the second half to 1024, so it is 0.01
  // * (256 + 128) = 3.84.
  EXPECT_FLOAT_EQ(dict.size_metric, 0.01f * (0.5f * 2048 / 4 + 0.5f * 1024 / 4));
  EXPECT_EQ(dict.manager, &m);

  // A carrier whose one long-lived particle starts effect 7.
  OwnedDescriptor carrier(&m);
  carrier.d.attached_effect = 7;
  carrier.d.emission_interval = 1000.0f;
  carrier.d.speed = 1.0f;
  carrier.d.direction = Vector4(1, 0, 0, 0);
  m.add_emitter(&carrier.d);
  ParticleEmitter* ce = m.spawn_emitter(&carrier.d, Vector4(0, 0, 0, 0));
  ce->burst(1);
  Particle* cp = particles_of(ce)[0];
  ASSERT_NE(cp->effect, nullptr);
  ParticleEffectInstance* inst = cp->effect;
  ASSERT_EQ(inst->count, 1);
  ParticleEmitter* spark = inst->emitters[0];
  ASSERT_NE(spark, nullptr);
  EXPECT_EQ(spark->owner, inst);

  m.update(0.1f);
  // The emitter trails by one step: after this update the particle is at 0.1, and the emitter
  // reaches that point in the next one.
  EXPECT_FLOAT_EQ(spark->position.x, 0.0f);  // moved to the particle before it moved
  m.update(0.1f);
  EXPECT_FLOAT_EQ(spark->position.x, 0.1f);
  // The spark emitter ends by age and is destroyed once its particles die.
  for (int i = 0; i < 10; ++i) m.update(0.1f);
  EXPECT_EQ(count_blocks(dict.emitter_pool), 0);
  // Destroying the emitter clears its slot in the owner. A stale pointer here would drag along
  // whichever emitter gets the block next.
  EXPECT_EQ(inst->emitters[0], nullptr);

  // Its block is reused by a new emitter, which the carrier's effect must
  // leave alone.
  ParticleEmitter* fresh = m.spawn_emitter(&dict, Vector4(50, 50, 50, 0));
  ASSERT_EQ(fresh, spark);
  m.update(0.1f);
  EXPECT_FLOAT_EQ(fresh->position.x, 50.0f);
  EXPECT_FALSE(fresh->dead);

  // The carrier particle's end frees its instance without touching `fresh`.
  cp->life = -1.0f;
  m.update(0.01f);
  // At most 0.11 s of its 0.2 s lifetime has passed, so it cannot have ended by age.
  EXPECT_FALSE(fresh->dead);
  m.deinit();
}

// Contrasts two ways to end an effect. Freeing an instance marks its emitters dead and cuts the
// owner link, leaving them to be swept by a later update; destroying it removes the emitters at
// once, even with particles alive.
TEST(ManagerDictionary, FreeingAndDestroyingEffectInstances) {
  TempDir dir;
  assetkit::EmitterRecord r;
  r.f32(assetkit::vfx::EMISSION_INTERVAL, 0.1f).f32(assetkit::vfx::EMITTER_LIFETIME, 5).texture("a.tga");
  std::filesystem::create_directories("particles");
  ASSERT_TRUE(assetkit::write_bytes(
      "particles/global.dvfx", assetkit::dictionary_bytes({r, r}, {assetkit::EffectRecord{9, 2, {1, 0}, "b"},
                                                                   assetkit::EffectRecord{3, 1, {1}, "a"}})));
  ParticleManager m;
  m.init();
  EXPECT_EQ(m.spawn_effect(12345, Vector4(0, 0, 0, 0)), nullptr);
  // Here the argument is an index into the effect table, not a key. The dictionary holds two
  // effects, so 2 is the first index out of range.
  EXPECT_EQ(m.spawn_effect_at(2, Vector4(0, 0, 0, 0)), nullptr);
  ParticleEffectInstance* a = m.spawn_effect(9, Vector4(1, 2, 3, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->count, 2);
  // The record lists its emitters as {1, 0}, and the instance keeps that order.
  EXPECT_EQ(a->emitters[0]->descriptor, &m.emitter_table[1]);
  EXPECT_EQ(a->emitters[0]->position, Vector4(1, 2, 3, 0));
  ParticleEmitter* e0 = a->emitters[0];
  m.free_effect_instance(a);
  EXPECT_TRUE(e0->dead);
  EXPECT_EQ(e0->owner, nullptr);

  ParticleEffectInstance* b = m.spawn_effect(9, Vector4(0, 0, 0, 0));
  m.update(0.35f);
  m.destroy_effect_instance(b);
  EXPECT_EQ(count_blocks(m.emitter_table[0].emitter_pool), 0);
  EXPECT_EQ(count_blocks(m.emitter_table[1].emitter_pool), 0);  // the dead e0 was swept by the update

  // The file holds key 9 before key 3. Sorting swaps the two, and each effect must take its list
  // of emitters along while the emitter table stays as it is.
  m.sort_effects();
  EXPECT_EQ(m.effect_table[0].key, 3u);
  EXPECT_EQ(m.find_effect(9), &m.effect_table[1]);
  EXPECT_EQ(m.effect_table[1].emitters[1], &m.emitter_table[0]);
}

// With k at about 0.479, a strength of 100 gives a velocity of about (-0.344, 0.374). A strength
// of -100 gives (-0.344, -1.063): k enters x squared, so the pull towards the axis stays, while
// the swirl changes side and grows, because 1 - k becomes 1.479.
TEST_F(Manager, TurbulenceSwirlsAroundTheAxisBothWays) {
  for (float t : {100.0f, -100.0f}) {
    OwnedDescriptor od(&m);
    od.d.turbulence = t;
    od.d.turbulence_axis = Vector4(0, 0, 1, 0);
    od.d.emission_interval = 1000.0f;
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
    e->burst(1);
    m.add_emitter(&od.d);
    Particle* p = particles_of(e)[0];
    p->position = Vector4(1, 0, 0, 0);  // one unit out along x
    const float dt = 0.01f;
    m.update(dt);
    // k = |sin(0.5)| signed as the strength; t1 = axis x r = +y, t2 = axis x t1 = -x.
    float k = std::fabs(fast_sin0(0.5f));
    if (t < 0) k = -k;
    EXPECT_NEAR(p->velocity.x, -150 * k * dt * k, 1e-5f) << t;
    EXPECT_NEAR(p->velocity.y, 150 * k * dt * (1 - k), 1e-5f) << t;
    EXPECT_EQ(p->velocity.z, 0.0f);
    EXPECT_NEAR(std::fabs(k), 0.479f, 0.01f);  // the approximation is a sine
    e->destroy();
    m.deinit();
    m.init();
  }
}

// An emitter whose interval has been damaged to almost nothing and that has no
// particle limit asks for the largest burst every frame.
TEST(ManagerDictionary, DamagedIntervalIsBoundedByTheSupplyAndTheFrameBudget) {
  struct Case {
    float particle_lifetime;
    int frames;
  };
  for (Case c : {Case{100.0f, 24}, Case{0.001f, 6}}) {
    TempDir dir;
    assetkit::EmitterRecord r;
    r.f32(assetkit::vfx::EMISSION_INTERVAL, 3e-22f)
        .f32(assetkit::vfx::EMITTER_LIFETIME, 0.0f)
        .f32(assetkit::vfx::PARTICLE_LIFETIME, c.particle_lifetime)
        .f32(assetkit::vfx::DRAG, 1.0f)
        .texture("a.tga");
    std::filesystem::create_directories("particles");
    ASSERT_TRUE(assetkit::write_bytes("particles/global.dvfx", assetkit::dictionary_bytes({r}, {})));
    ParticleManager m;
    m.init();
    ASSERT_EQ(m.emitter_count, 1);
    ParticleEmitter* a = m.spawn_emitter(&m.emitter_table[0], Vector4(0, 0, 0, 0));
    ParticleEmitter* b = m.spawn_emitter(&m.emitter_table[0], Vector4(1, 0, 0, 0));
    ASSERT_TRUE(a && b);
    int32_t live = 0, started = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
      m.update(1.0f / 60);
      live = a->particle_count + b->particle_count;
      // Particles started by this update have not been stepped yet.
      started = 0;
      // A step takes time off the life, so a life still equal to the lifetime marks a particle
      // that was started in this update.
      for (ParticleEmitter* e : {a, b})
        for (Particle* p : particles_of(e)) started += p->life == p->lifetime;
      ASSERT_EQ(live, count_blocks(a->particle_pool) + count_blocks(b->particle_pool));
      ASSERT_LE(started, PARTICLE_SPAWN_BUDGET) << frame;
      ASSERT_LE(live, PARTICLE_LIMIT) << frame;
    }
    if (c.particle_lifetime > 1.0f) {
      // The 24 frames cover 0.4 s of a 100 s life, so no particle ends and nothing makes room for
      // new ones.
      EXPECT_EQ(live, PARTICLE_LIMIT);  // the supply is full and stays so
      EXPECT_EQ(started, 0);
      EXPECT_EQ(m.particle_pool->chunk_count(),
                static_cast<uint32_t>(PARTICLE_LIMIT / PARTICLE_CHUNK_BLOCKS));
    } else {
      EXPECT_EQ(started, PARTICLE_SPAWN_BUDGET);  // the short-lived ones make way each frame
      // Two generations can be in the lists: those just started, and those of the frame before,
      // whose life has run out but which are only released at the next step.
      EXPECT_LE(live, 2 * PARTICLE_SPAWN_BUDGET);
    }
    // Once the damaged emitters are gone, a sound one emits again.
    a->destroy();
    b->destroy();
    OwnedDescriptor od(&m);
    m.add_emitter(&od.d);
    ParticleEmitter* e = m.spawn_emitter(&od.d, Vector4(0, 0, 0, 0));
    m.update(0.35f);
    EXPECT_EQ(e->particle_count, 3);
    // Shut down while od still exists: it is declared after the manager and would otherwise be
    // gone first.
    m.deinit();
  }
}
