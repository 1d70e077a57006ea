/*
 * Lets particle tests set up emitters without a dictionary file and check the result from outside.
 * OwnedDescriptor ties a descriptor to the caller's manager and to a pool of its own; count_blocks
 * and particles_of then walk the block lists, so a test can compare what is allocated with
 * counters such as particle_count. TempDir changes the current folder of the whole process, so
 * relative paths land in it until it is destroyed.
 */
#pragma once
// Shared pieces of the particle tests: a file over memory, a temporary
// current folder, and a descriptor ready for the manager.

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"

namespace particle_test {

class MemFile : public File {
 public:
  MemFile() = default;
  explicit MemFile(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  bool open(const char*, const char*) override { return true; }
  void close() override {}
  // Short at the end, as with a real file: with 2 bytes left, a request for 4 returns 2, and the
  // next returns 0.
  uint32_t read(void* out, uint32_t n) override {
    size_t left = bytes.size() - pos;
    size_t k = n < left ? n : left;
    std::memcpy(out, bytes.data() + pos, k);
    pos += k;
    return static_cast<uint32_t>(k);
  }
  uint32_t write(const void* in, uint32_t n) override {
    auto* p = static_cast<const uint8_t*>(in);
    bytes.insert(bytes.end(), p, p + n);
    return n;
  }
  int32_t seek(int, int32_t) override { return static_cast<int32_t>(pos); }
  std::vector<uint8_t> bytes;
  size_t pos = 0;
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/fw_fx_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  ~TempDir() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root, old;
};

// A registered-style descriptor: its own emitter pool, the manager set,
// long-lived particles at rest, one emission every 0.1 s.
struct OwnedDescriptor {
  explicit OwnedDescriptor(ParticleManager* m) {
    pool = std::make_unique<BlockPool>(PARTICLE_EMITTER_BLOCK_SIZE, 16, 16, nullptr);
    d.emitter_pool = pool.get();
    d.manager = m;
    d.set_emission_rate(10.0f);
    d.emitter_lifetime = 100.0f;
    d.particle_lifetime = 100.0f;
    // Drag is a factor on the velocity, so 1 means none.
    d.drag = 1.0f;
    // The colour rates divide by this fraction and by the rest up to 1, so 0.5 keeps both divisors
    // away from zero.
    d.colour_ramp.mid_fraction = 0.5f;
    d.size_ramp.mid_fraction = 0.5f;
    d.emitter_ramp.mid_fraction = 0.5f;
  }
  ~OwnedDescriptor() { pool->free_chunks(); }
  std::unique_ptr<BlockPool> pool;
  ParticleEmitterDescriptor d;
};

// A null pool counts as empty.
inline int count_blocks(const BlockPool* p) {
  int n = 0;
  for (void* b = p ? p->first() : nullptr; b; b = p->next(b)) ++n;
  return n;
}

// The list is newest first. The pointers hold only until an update releases the particles.
inline std::vector<Particle*> particles_of(const ParticleEmitter* e) {
  std::vector<Particle*> out;
  for (void* b = e->particle_pool ? e->particle_pool->first() : nullptr; b; b = e->particle_pool->next(b))
    out.push_back(static_cast<Particle*>(b));
  return out;
}

}  // namespace particle_test
