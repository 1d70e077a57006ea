// The ".materials" reader on arbitrary bytes: an accepted list holds no more
// records than the bytes carry, each name shorter than its record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/renderobject.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/materials_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
  if (input_size == 0 || input_size > 0xFFFFFFu) return 0;
  static const std::vector<std::uint8_t> valid = assetkit::encode_materials({"grass", "", "wood"}, true);
  const std::vector<std::uint8_t> file = fuzz_file_bytes(input, input_size, valid);
  const std::uint8_t* data = file.data();
  const std::size_t size = file.size();
  std::vector<std::string> names;
  if (!parse_material_list(data, static_cast<std::uint32_t>(size), &names)) return 0;
  if (names.size() * MATERIAL_RECORD_SIZE + 4 > size) __builtin_trap();
  for (const std::string& name : names)
    if (name.size() >= MATERIAL_RECORD_SIZE || name.find('\0') != std::string::npos) __builtin_trap();
  return 0;
}
