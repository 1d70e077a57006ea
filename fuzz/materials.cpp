// The ".materials" reader on arbitrary bytes: an accepted list holds no more
// records than the bytes carry, each name shorter than its record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/renderobject.h"
#include "tools/assetkit/materials_writer.h"

namespace {

// The first byte picks raw bytes or a damaged copy of a valid file, whose
// bytes the rest of the input overwrites in (offset, value) triples after a
// cut of up to 65535 bytes from the end.
std::vector<std::uint8_t> damaged(const std::uint8_t* data, std::size_t size,
                                  std::vector<std::uint8_t> out) {
  std::size_t i = 1;
  if (i + 2 <= size) {
    const std::size_t cut = std::size_t{data[i]} << 8 | data[i + 1];
    if (cut < out.size()) out.resize(out.size() - cut);
    i += 2;
  }
  for (; i + 3 <= size && !out.empty(); i += 3) {
    const std::size_t off = (std::size_t{data[i]} << 8 | data[i + 1]) % out.size();
    out[off] = data[i + 2];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
  if (input_size == 0 || input_size > 0xFFFFFFu) return 0;
  static const std::vector<std::uint8_t> valid = assetkit::encode_materials({"grass", "", "wood"}, true);
  const std::vector<std::uint8_t> file = (input[0] & 1) ? damaged(input, input_size, valid)
                                                         : std::vector<std::uint8_t>(input + 1, input + input_size);
  const std::uint8_t* data = file.data();
  const std::size_t size = file.size();
  std::vector<std::string> names;
  if (!parse_material_list(data, static_cast<std::uint32_t>(size), &names)) return 0;
  if (names.size() * MATERIAL_RECORD_SIZE + 4 > size) __builtin_trap();
  for (const std::string& name : names)
    if (name.size() >= MATERIAL_RECORD_SIZE || name.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
