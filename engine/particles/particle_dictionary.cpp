// The particle dictionary: descriptor tables read from and written to
// .dvfx files, and effect look-up by key.

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/file/file.h"
#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/platform/console.h"
#include "engine/platform/host_path.h"
#include "engine/render/texture.h"
#include "engine/util/byte_order.h"

namespace {

// A File over a host file opened straight from the current folder.
class HostFile : public File {
 public:
  ~HostFile() override { close(); }
  bool open(const char* name, const char* mode) override {
    close();
    if (!name || !mode) return false;
    handle_ = std::fopen(plt::host_path(name).c_str(), mode);
    return handle_ != nullptr;
  }
  void close() override {
    if (handle_) std::fclose(handle_);
    handle_ = nullptr;
  }
  uint32_t read(void* b, uint32_t n) override {
    return handle_ && b ? static_cast<uint32_t>(std::fread(b, 1, n, handle_)) : 0;
  }
  uint32_t write(const void* b, uint32_t n) override {
    return handle_ && b ? static_cast<uint32_t>(std::fwrite(b, 1, n, handle_)) : 0;
  }
  int32_t seek(int whence, int32_t offset) override {
    if (!handle_) return -1;
    std::fseek(handle_, offset, whence);
    return static_cast<int32_t>(std::ftell(handle_));
  }
  bool is_open() override { return handle_ != nullptr; }

 private:
  std::FILE* handle_ = nullptr;
};

}  // namespace

void ParticleManager::clear_dictionary() {
  for (int32_t i = 0; i < emitter_count; ++i) {
    ParticleEmitterDescriptor& d = emitter_table[i];
    if (d.emitter_pool) {
      while (void* b = d.emitter_pool->first()) static_cast<ParticleEmitter*>(b)->destroy();
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
  }
  delete[] emitter_table;
  delete[] effect_table;
  emitter_table = nullptr;
  effect_table = nullptr;
  emitter_count = effect_count = 0;
}

void ParticleManager::sort_effects() {
  if (effect_count > 1)
    std::sort(
        effect_table, effect_table + effect_count,
        [](const ParticleEffectDescriptor& a, const ParticleEffectDescriptor& b) { return a.key < b.key; });
}

ParticleEffectDescriptor* ParticleManager::find_effect(uint32_t key) {
  for (int32_t i = 0; i < effect_count; ++i)
    if (effect_table[i].key == key) return &effect_table[i];
  return nullptr;
}

void ParticleManager::prepare_dictionary() {
  for (int32_t i = 0; i < emitter_count; ++i) emitter_table[i].prepare();
}

// Dictionary files.

void ParticleManager::load_dictionary(const char* name) {
  char path[PARTICLE_NAME_BUFFER];
  make_dvfx_name(path, name);
  HostFile file;
  if (!file.open(path, "rb")) return;
  read_dictionary(file);
  file.close();
}

void ParticleManager::read_dictionary(File& file) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    uint32_t n = file.read(chunk, sizeof chunk);
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > (size_t{1} << 31)) break;  // no dictionary is this large
  }
  read_dictionary(bytes.data(), bytes.size());
}

bool ParticleManager::read_dictionary(const uint8_t* bytes, size_t size) {
  clear_dictionary();
  auto fail = [this] {
    clear_dictionary();
    plt::console_write("failed to read the particle descriptor dictionary\n");
    return false;
  };
  if (!bytes || size < DICTIONARY_HEADER_SIZE) return fail();
  ParticleDictionaryHeader h;
  h.emitterDescriptorCount = read_le32(bytes);
  h.emitterDescriptorSize = read_le32(bytes + 4);
  h.effectDescriptorCount = read_le32(bytes + 8);
  h.effectDescriptorSize = read_le32(bytes + 12);
  if (h.emitterDescriptorSize != EMITTER_RECORD_SIZE || h.effectDescriptorSize != EFFECT_RECORD_SIZE) {
    plt::console_printf("header.emitterDescriptorSize (%d), sizeof(ParticleEmitterDescriptor) (%d)\n",
                        static_cast<int>(h.emitterDescriptorSize), static_cast<int>(EMITTER_RECORD_SIZE));
    plt::console_printf("header.effectDescriptorSize (%d), sizeof(ParticleEffectDescriptor) (%d)\n",
                        static_cast<int>(h.effectDescriptorSize), static_cast<int>(EFFECT_RECORD_SIZE));
    plt::console_write("failed to read the particle descriptor dictionary\n");
    return false;
  }
  const uint64_t emitter_bytes = uint64_t{h.emitterDescriptorCount} * EMITTER_RECORD_SIZE;
  const uint64_t effect_bytes = uint64_t{h.effectDescriptorCount} * EFFECT_RECORD_SIZE;
  // Counts must fit the bytes present (and a signed count).
  if (h.emitterDescriptorCount > INT32_MAX || h.effectDescriptorCount > INT32_MAX ||
      DICTIONARY_HEADER_SIZE + emitter_bytes + effect_bytes > size)
    return fail();

  const int32_t ne = static_cast<int32_t>(h.emitterDescriptorCount);
  const int32_t nf = static_cast<int32_t>(h.effectDescriptorCount);
  ParticleEmitterDescriptor* emitters = nullptr;
  ParticleEffectDescriptor* fx = nullptr;
  if (ne > 0) {
    emitters = new (std::nothrow) ParticleEmitterDescriptor[static_cast<size_t>(ne)];
    if (!emitters)
      plt::console_printf("failed to allocate the particle emitter descriptor table (%d bytes)\n",
                          static_cast<int>(emitter_bytes));
  }
  if (nf > 0) {
    fx = new (std::nothrow) ParticleEffectDescriptor[static_cast<size_t>(nf)];
    if (!fx)
      plt::console_printf("failed to allocate the particle effect descriptor table (%d bytes)\n",
                          static_cast<int>(effect_bytes));
  }
  const int32_t have_emitters = emitters ? ne : 0;
  for (int32_t i = 0; i < have_emitters; ++i)
    decode_emitter_record(bytes + DICTIONARY_HEADER_SIZE + size_t(i) * EMITTER_RECORD_SIZE, emitters[i]);
  bool bad = false;
  if (fx) {
    const uint8_t* base = bytes + DICTIONARY_HEADER_SIZE + emitter_bytes;
    for (int32_t i = 0; i < nf && !bad; ++i) {
      uint32_t idx[8];
      ParticleEffectDescriptor& e = fx[i];
      decode_effect_record(base + size_t(i) * EFFECT_RECORD_SIZE, &e.key, &e.emitter_count, idx, e.name);
      if (e.emitter_count < 0 || e.emitter_count > MAX_EFFECT_EMITTERS) bad = true;
      for (int32_t k = 0; k < e.emitter_count && !bad; ++k) {
        // Without an emitter table no index can be resolved.
        if (idx[k] >= static_cast<uint32_t>(have_emitters)) bad = true;
        else e.emitters[k] = &emitters[idx[k]];
      }
    }
  }
  if (bad) {
    delete[] emitters;
    delete[] fx;
    return fail();
  }
  emitter_table = emitters;
  emitter_count = have_emitters;
  effect_table = fx;
  effect_count = fx ? nf : 0;
  return true;
}

bool ParticleManager::write_dictionary(File& file) {
  uint8_t header[DICTIONARY_HEADER_SIZE];
  write_le32(header, static_cast<uint32_t>(emitter_count));
  write_le32(header + 4, EMITTER_RECORD_SIZE);
  write_le32(header + 8, static_cast<uint32_t>(effect_count));
  write_le32(header + 12, EFFECT_RECORD_SIZE);
  bool ok = file.write(header, sizeof header) == sizeof header;
  uint8_t rec[EMITTER_RECORD_SIZE];
  for (int32_t i = 0; i < emitter_count && ok; ++i) {
    encode_emitter_record(emitter_table[i], rec);
    ok = file.write(rec, EMITTER_RECORD_SIZE) == EMITTER_RECORD_SIZE;
  }
  for (int32_t i = 0; i < effect_count && ok; ++i) {
    const ParticleEffectDescriptor& e = effect_table[i];
    uint32_t idx[8] = {};
    for (int32_t k = 0; k < e.emitter_count && k < MAX_EFFECT_EMITTERS; ++k) {
      const ParticleEmitterDescriptor* p = e.emitters[k];
      if (p && p >= emitter_table && p < emitter_table + emitter_count)
        idx[k] = static_cast<uint32_t>(p - emitter_table);
    }
    encode_effect_record(e.key, e.emitter_count, idx, e.name, rec);
    ok = file.write(rec, EFFECT_RECORD_SIZE) == EFFECT_RECORD_SIZE;
  }
  return ok;
}

void ParticleManager::save_dictionary(const char* name) {
  char path[PARTICLE_NAME_BUFFER];
  make_dvfx_name(path, name);
  HostFile file;
  if (!file.open(path, "wb")) return;
  write_dictionary(file);
  file.close();
}
