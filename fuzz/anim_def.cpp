// The ".anim_def" reader on damaged files; every transition of a set it
// accepts is looked up.
#include <cstring>

#include "engine/animation/animation_set.h"
#include "engine/util/mem_stream.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/anim_writer.h"

namespace {

// Three records numbered 1 to 3, since the index is taken before each push.
std::vector<std::uint8_t> valid_set() {
  assetkit::AnimDefFile f;
  for (const char* name : {"idle", "walk", "trot"}) {
    assetkit::AnimDefFileRecord r;
    r.name = name;
    r.file_name = name;
    r.index = static_cast<std::uint32_t>(f.records.size() + 1);
    f.records.push_back(r);
  }
  return assetkit::write_anim_def(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and reused as the base for later inputs.
  static const std::vector<std::uint8_t> valid = valid_set();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  // The extra byte keeps the array non-empty for an empty input. The stream owns the copy and
  // frees it with delete[].
  auto* copy = new unsigned char[bytes.size() + 1];
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  MemStream stream(copy, static_cast<std::uint32_t>(bytes.size()), true);
  AnimationSet set(0u);
  if (!set.read(stream)) return 0;
  // Covers ordered pairs, a record with itself included: three records give nine lookups.
  for (auto& from : set.records)
    for (auto& to : set.records)
      if (!set.get_transition(from.second, to.second)) __builtin_trap();
  stream.rewind();
  // The second pass loads the same bytes into a set that is already filled, so the cursor has to
  // go back to the start first.
  set.reread(stream);
  return 0;
}
