// Descriptor records, the dictionary reader and writer, the name helpers
// and ramp sampling.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "tests/engine/particles/particle_fixture.h"
#include "tests/support/cuts.h"
#include "tools/assetkit/particle_writer.h"

using assetkit::EffectRecord;
using assetkit::EmitterRecord;
namespace vfx = assetkit::vfx;
using particle_test::MemFile;
using particle_test::TempDir;

namespace {

// The tag becomes the speed, the only field that differs, so a test can tell which record it is
// looking at.
EmitterRecord sample_emitter(float tag) {
  EmitterRecord r;
  r.v4(vfx::ACCELERATION, {0, 0, -9.8f, 0.5f})
      .v4(vfx::DIRECTION, {1, 0, 0, 0})
      .v4(vfx::COLOUR_SPREAD, {0.1f, 0.2f, 0.3f, 0.4f})
      .ramp(vfx::SIZE_RAMP, 0.25f, {256, 512, 0, 0}, {1024, 1024, 0, 0}, {0, 0, 0, 0})
      .ramp(vfx::COLOUR_RAMP, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f}, {0.4f, 0.4f, 0.4f, 0.3f}, {0, 0, 0, 0})
      .f32(vfx::SPEED, tag)
      .f32(vfx::EMISSION_RATE, 4)
      .f32(vfx::EMISSION_INTERVAL, 0.25f)
      .f32(vfx::DRAG, 0.9f)
      .f32(vfx::EMITTER_LIFETIME, 2)
      .f32(vfx::PARTICLE_LIFETIME, 1)
      .u32(vfx::SHAPE, 2)
      .u32(vfx::MAX_PARTICLES, static_cast<uint32_t>(-1))
      .u32(vfx::ATTACHED_EFFECT, 0)
      .u32(vfx::EMITTER_RAMP, 0)
      .texture("dust.tga");
  return r;
}

std::vector<uint8_t> sample_dictionary() {
  // Two emitters, at indices 0 and 2. Skipping 1 shows that the reader follows the stored indices
  // instead of taking emitters in sequence.
  EffectRecord fx{0x1234, 2, {0, 2, 0, 0, 0, 0, 0, 0}, "dust_burst"};
  return assetkit::dictionary_bytes({sample_emitter(1), sample_emitter(2), sample_emitter(3)}, {fx});
}

}  // namespace

TEST(ParticleDictionary, ReadsEveryFieldAndWritesTheSameBytesBack) {
  std::vector<uint8_t> file = sample_dictionary();
  // Stale pointer slots on file mean nothing and are written back as 0.
  std::vector<uint8_t> stale = file;
  // The 16 steps over the dictionary header, so the bytes land in the first emitter record.
  for (uint32_t slot : {vfx::TEXTURE_SLOT, vfx::POOL_SLOT, vfx::MANAGER_SLOT})
    std::memset(stale.data() + 16 + slot, 0xAB, 4);

  ParticleManager m;
  MemFile in(stale);
  m.read_dictionary(in);
  ASSERT_EQ(m.emitter_count, 3);
  ASSERT_EQ(m.effect_count, 1);
  const ParticleEmitterDescriptor& e = m.emitter_table[1];
  // The second record was built with tag 2.
  EXPECT_EQ(e.speed, 2.0f);
  EXPECT_EQ(e.acceleration, Vector4(0, 0, -9.8f, 0.5f));
  EXPECT_EQ(e.size_ramp.start, Vector4(256, 512, 0, 0));
  EXPECT_EQ(e.size_ramp.mid_fraction, 0.25f);
  EXPECT_EQ(e.emission_interval, 0.25f);
  EXPECT_EQ(e.shape, 2u);
  // Stored as 0xFFFFFFFF and read back as a signed value.
  EXPECT_EQ(e.max_particles, -1);
  EXPECT_STREQ(e.texture_name, "dust.tga");
  EXPECT_EQ(e.texture, nullptr);
  EXPECT_EQ(e.emitter_pool, nullptr);
  EXPECT_EQ(e.manager, nullptr);

  const ParticleEffectDescriptor& fx = m.effect_table[0];
  EXPECT_EQ(fx.key, 0x1234u);
  EXPECT_STREQ(fx.name, "dust_burst");
  // The file holds indices; after reading, the effect holds pointers into the manager's own
  // emitter table.
  EXPECT_EQ(fx.emitters[0], &m.emitter_table[0]);
  EXPECT_EQ(fx.emitters[1], &m.emitter_table[2]);

  MemFile out;
  ASSERT_TRUE(m.write_dictionary(out));
  // Compared with the clean file, not with the stale one that was read, so the pointer slots must
  // come out as 0.
  EXPECT_EQ(out.bytes, file);
  EXPECT_EQ(fx.emitters[1], &m.emitter_table[2]);  // the pointers stay
}

TEST(ParticleDictionary, WrongRecordSizePrintsThreeLinesAndStaysEmpty) {
  // The last argument is the emitter record size put in the header, one less than the 528 the
  // reader expects. The effect size still matches, yet both are printed.
  auto bytes = assetkit::dictionary_bytes({sample_emitter(1)}, {}, 527);
  ParticleManager m;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m.read_dictionary(bytes.data(), bytes.size()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "header.emitterDescriptorSize (527), sizeof(ParticleEmitterDescriptor) (528)\n"
            "header.effectDescriptorSize (104), sizeof(ParticleEffectDescriptor) (104)\n"
            "failed to read the particle descriptor dictionary\n");
  EXPECT_EQ(m.emitter_count, 0);
  EXPECT_EQ(m.effect_count, 0);
}

TEST(ParticleDictionary, MissingFileIsSilentAndEmptyFileIsValid) {
  TempDir dir;
  ParticleManager m;
  testing::internal::CaptureStdout();
  // This load has to come before the file is created below.
  m.load_dictionary("particles/global.dvfx");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(m.emitter_count, 0);

  std::filesystem::create_directories("particles");
  // A dictionary with no emitters and no effects is just its header, and that is valid.
  ASSERT_TRUE(assetkit::write_bytes("particles/global.dvfx", assetkit::dictionary_bytes({}, {})));
  testing::internal::CaptureStdout();
  m.load_dictionary("particles/global");  // the extension is supplied
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(m.emitter_count, 0);
  EXPECT_EQ(m.effect_count, 0);
}

// Each case breaks one thing in an otherwise well-formed file, and nothing of it may be kept: both
// counts stay 0 and the emitter table stays null.
TEST(ParticleDictionary, DamagedDictionariesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Two emitters, so 0 and 1 are the only valid indices, and an effect has room for eight.
  auto with_effect = [](int32_t count, std::array<uint32_t, 8> idx) {
    return assetkit::dictionary_bytes({sample_emitter(1), sample_emitter(2)},
                                      {EffectRecord{1, count, idx, "x"}});
  };
  std::vector<uint8_t> huge = assetkit::dictionary_bytes({sample_emitter(1)}, {});
  huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // 4294967295 emitters in a short file
  std::vector<uint8_t> many_effects = assetkit::dictionary_bytes({}, {});
  // Bytes 8 to 11 are the effect count, low byte first, here 0x80000000. Times the record size of
  // 104 this is a multiple of 2^32, so a size check done in 32 bits would see 0 and let it pass.
  many_effects[8] = 0x00;
  many_effects[9] = 0x00;
  many_effects[10] = 0x00;
  many_effects[11] = 0x80;
  const Case cases[] = {
      {"nine emitters in an effect", with_effect(9, {0, 0, 0, 0, 0, 0, 0, 0})},
      {"negative emitter count", with_effect(-1, {})},
      {"index equal to the emitter count", with_effect(2, {0, 2})},
      {"index far out of range", with_effect(1, {0xFFFFFFFFu})},
      {"emitter count beyond the file", huge},
      {"effect count beyond the file", many_effects},
      {"shorter than the header", {0x01, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    ParticleManager m;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m.read_dictionary(c.bytes.data(), c.bytes.size())) << c.what;
    // Only the refusal matters here; the text printed on the way is dropped.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.emitter_count, 0) << c.what;
    EXPECT_EQ(m.effect_count, 0) << c.what;
    EXPECT_EQ(m.emitter_table, nullptr) << c.what;
  }
}

TEST(ParticleDictionary, EveryCutOfAValidFileIsRefused) {
  const std::vector<uint8_t> full = sample_dictionary();
  // One manager takes every cut and then the full file, so a refusal must also leave it able to
  // load afterwards.
  ParticleManager m;
  test_support::for_each_cut(full, [&](const std::vector<uint8_t>& cut, size_t n) {
    testing::internal::CaptureStdout();
    bool ok = m.read_dictionary(cut.data(), cut.size());
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(ok) << n;
    ASSERT_EQ(m.emitter_count + m.effect_count, 0) << n;
  });
  EXPECT_TRUE(m.read_dictionary(full.data(), full.size()));
}

TEST(ParticleDictionary, UnterminatedNamesAreCutInside) {
  EmitterRecord e = sample_emitter(1);
  // Fills the whole 128-byte name field, leaving no terminator.
  std::memset(e.bytes.data() + vfx::TEXTURE_NAME, 'a', 128);
  auto bytes = assetkit::dictionary_bytes({e}, {EffectRecord{5, 0, {}, std::string(64, 'b')}});
  // The effect's name is the last 64 bytes of the file. It is overwritten in the finished bytes so
  // that no terminator is left there either.
  std::memset(bytes.data() + bytes.size() - 64, 'b', 64);
  ParticleManager m;
  ASSERT_TRUE(m.read_dictionary(bytes.data(), bytes.size()));
  // The last byte of each field becomes the terminator: 127 characters of 128 and 63 of 64 remain.
  EXPECT_EQ(std::strlen(m.emitter_table[0].texture_name), 127u);
  EXPECT_EQ(std::strlen(m.effect_table[0].name), 63u);
}

TEST(ParticleNames, ExtensionReplacedFromTheLastDot) {
  struct Case {
    const char* in;
    const char* dvfx;
    const char* vfx;
  };
  // Only the last dot counts, so "a.b.c" keeps "a.b". A dot at the very start belongs to the name:
  // ".hidden" gains an extension instead of losing everything.
  const Case cases[] = {
      {"particles/global.dvfx", "particles/global.dvfx", "particles/global.vfx"},
      {"a.b.c", "a.b.dvfx", "a.b.vfx"},
      {"noext", "noext.dvfx", "noext.vfx"},
      {".hidden", ".hidden.dvfx", ".hidden.vfx"},
      {"", ".dvfx", ".vfx"},
  };
  // The helpers fill up to 1024 bytes, terminator included, so a caller's buffer must be this
  // large.
  char out[1024];
  for (const Case& c : cases) {
    make_dvfx_name(out, c.in);
    EXPECT_STREQ(out, c.dvfx) << c.in;
    make_vfx_name(out, c.in);
    EXPECT_STREQ(out, c.vfx) << c.in;
  }
  std::string long_name(3000, 'n');
  // With no zero bytes in the buffer, a missing terminator would show in the length.
  std::memset(out, 0x55, sizeof out);
  make_dvfx_name(out, long_name.c_str());
  ASSERT_EQ(std::strlen(out), 1023u);
  // The name is cut to 1018 characters so that the five of ".dvfx" still fit: 1018 + 5 = 1023.
  EXPECT_STREQ(out + 1018, ".dvfx");
}

TEST(ParticleDescriptor, PrepareRateAndCopy) {
  ParticleEmitterDescriptor d;
  d.size_ramp.start = Vector4(256, 512, 0, 0);
  d.size_ramp.mid = Vector4(128, 0, 0, 1024);
  // prepare divides the size ramp by 256: 256 becomes 1, 128 becomes 0.5 and 1024 becomes 4.
  d.prepare();
  EXPECT_EQ(d.size_ramp.start, Vector4(1, 2, 0, 0));
  EXPECT_EQ(d.size_ramp.mid, Vector4(0.5f, 0, 0, 4));
  d.set_emission_rate(4);
  EXPECT_EQ(d.emission_rate, 4.0f);
  // The interval is the inverse of the rate: 1 / 4 = 0.25 seconds.
  EXPECT_EQ(d.emission_interval, 0.25f);

  uint8_t a[EMITTER_RECORD_SIZE], b[EMITTER_RECORD_SIZE];
  ParticleEmitterDescriptor zero;
  encode_emitter_record(zero, a);
  // A default descriptor encodes to zeros throughout, with no stray bytes in unused parts of the
  // record.
  for (uint8_t x : a) ASSERT_EQ(x, 0);
  ParticleEmitterDescriptor copy;
  // Gives the target a texture of its own, so the assignment has something to drop.
  copy.texture = std::make_unique<Texture>();
  d.texture = std::make_unique<Texture>();
  Texture* own = d.texture.get();
  copy = d;
  encode_emitter_record(d, a);
  encode_emitter_record(copy, b);
  // The records match although only one side holds a texture, because the pointer is not part of
  // what is encoded.
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // The texture keeps its one owner: the copy's own went with the copy.
  EXPECT_EQ(copy.texture, nullptr);
  EXPECT_EQ(d.texture.get(), own);
  ParticleEmitterDescriptor made(d);
  EXPECT_EQ(made.texture, nullptr);
  EXPECT_EQ(made.emission_rate, 4.0f);
}

TEST(ParticleDescriptor, VfxFileRoundTripAndShortFile) {
  TempDir dir;
  PltFileSystem fs;
  // The global points at a local object, so it is reset at the end of the test before that object
  // goes away.
  Engine::file_system = &fs;
  ParticleEmitterDescriptor d;
  d.speed = 3.5f;
  d.shape = EMITTER_SHAPE_SPHERE;
  std::strcpy(d.texture_name, "glow.tga");
  // The extension is replaced, so the file is written as glow.vfx. It holds one bare record with
  // no header.
  ASSERT_TRUE(d.save("glow.whatever"));
  EXPECT_EQ(std::filesystem::file_size("glow.vfx"), EMITTER_RECORD_SIZE);
  ParticleEmitterDescriptor back;
  ASSERT_TRUE(back.load("glow.vfx"));
  EXPECT_EQ(back.speed, 3.5f);
  EXPECT_EQ(back.shape, 1u);
  EXPECT_STREQ(back.texture_name, "glow.tga");

  // 100 bytes are less than one record. The 0xFF filling would change the speed if any of it were
  // taken over.
  ASSERT_TRUE(assetkit::write_bytes("short.vfx", std::vector<uint8_t>(100, 0xFF)));
  EXPECT_FALSE(back.load("short"));
  EXPECT_EQ(back.speed, 3.5f);  // unchanged
  Engine::file_system = nullptr;
}

TEST(ParticleRamp, ZeroSpreadGivesTheClampedKey) {
  ParticleRamp r;
  r.start = Vector4(-5, 50, 200, 1);
  random_seed(7);
  // The last two arguments are the clamp range: -5 rises to 0, 200 drops to 127, and 50 and 1
  // stay.
  EXPECT_EQ(r.sample_start(Vector4(0, 0, 0, 0), 0, 127), Vector4(0, 50, 127, 1));
}

// The draw order is part of the result: with the same seed, another order would give each
// component a different value.
TEST(ParticleRamp, SpreadDrawsZThenYThenXThenW) {
  random_seed(99);
  float u[4];
  // Dividing by 2^32 scales the draw to the range 0 to 1. Reseeding with 99 below makes the
  // sampler use these same four draws.
  for (float& v : u) v = static_cast<float>(random_next()) * (1.0f / 4294967296.0f);
  ParticleRamp r;
  r.mid = Vector4(10, 20, 30, 40);
  const Vector4 s(1, 2, 3, 4);
  random_seed(99);
  Vector4 got = r.sample_mid(s, 0, 127);
  // Each component is key - spread + 2 * spread * u, so z lies between 27 and 33.
  EXPECT_FLOAT_EQ(got.z, 30 - 3 + 6 * u[0]);
  EXPECT_FLOAT_EQ(got.y, 20 - 2 + 4 * u[1]);
  EXPECT_FLOAT_EQ(got.x, 10 - 1 + 2 * u[2]);
  EXPECT_FLOAT_EQ(got.w, 40 - 4 + 8 * u[3]);
}

TEST(ParticleRamp, RatesOverTheRampPhases) {
  ParticleRamp r;
  r.mid_fraction = 0.25f;
  r.start = Vector4(0, 0, 0, 0);
  r.mid = Vector4(1, 2, 3, 4);
  r.end = Vector4(4, 2, 0, 1);
  const Vector4 none(0, 0, 0, 0);
  Vector4 out;
  // A quarter of the 2 second life is 0.5 s, so a change of 1 in x becomes a rate of 2 per second.
  r.rate_to_mid(out, 2.0f, none, 0, 127);  // over 0.5 s
  EXPECT_EQ(out, Vector4(2, 4, 6, 8));
  // The other three quarters take 1.5 s: x goes from 1 to 4, which is 3 / 1.5 = 2, and z from 3 to
  // 0, which is -2.
  r.rate_to_end(out, 2.0f, none, 0, 127);  // over 1.5 s
  EXPECT_EQ(out, Vector4(2, 0, -2, -2));
  // No time to get there: no rate at all rather than an infinite one.
  r.rate_to_mid(out, 0.0f, none, 0, 127);
  EXPECT_EQ(out, Vector4(0, 0, 0, 0));
  // The middle key now falls at the end of the life, which leaves (1 - 1) * 2 = 0 seconds for the
  // second phase.
  r.mid_fraction = 1.0f;
  r.rate_to_end(out, 2.0f, none, 0, 127);
  EXPECT_EQ(out, Vector4(0, 0, 0, 0));
}
