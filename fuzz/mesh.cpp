// The ".ABM" mesh reader on damaged files; a mesh it accepts is bound,
// animated and skinned.
#include <cstring>
#include <memory>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/util/mem_stream.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/anim_writer.h"
#include "tools/assetkit/mesh_writer.h"

namespace {

// A small file that uses the optional parts named in flags, so damage can land in each of them.
// Every per-vertex list has four entries, and both faces index only vertices 0 to 3.
std::vector<std::uint8_t> valid_mesh() {
  using namespace assetkit;
  MeshFileData m;
  m.flags = ABM_FLAG_COLOURS | ABM_FLAG_REMAP | ABM_FLAG_BIND_MATRICES | ABM_FLAG_MATERIAL_PARAM;
  m.materials = {{"coat.dds", "", 1.0f}, {"mane", "", 0.0f}};
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  m.colours.assign(4, {1, 2, 3, 4});
  m.uvs.assign(4, {0.5f, 0.5f});
  m.remap = {0, 1, 2, 3};
  m.faces = {{0, 1, 2}, {1, 3, 2}};
  m.face_materials = {0, 1};
  m.index_lists = {{1, {0, 1}}};
  m.bones = {{"root", {}}, {"leg", {}}};
  // One list per vertex. The second vertex has two influences whose last values, 0.5 and 0.5, add
  // up to the same 1 that the other vertices give to a single influence.
  m.influences = {
      {{0, 0, 0, 0, 1}}, {{1, 1, 0, 0, 0.5f}, {0, 0, 0, 0, 0.5f}}, {{1, 0, 0, 0, 1}}, {{0, 0, 0, 0, 1}}};
  return write_mesh_file(m);
}

SkeletalAnimation* two_node_animation() {
  using namespace assetkit;
  // The two nodes carry the names of valid_mesh's bones, "root" and "leg".
  Ab3Node root{"root",
               "",
               0,
               AB_AUTO,
               {{0, 0, 0}},
               {{1, 1, 1}},
               {pack_rotation(0, 0, 0, 1), pack_rotation(0, 0, 1, 0)}};
  Ab3Node leg{"leg",
              "root",
              0,
              AB_AUTO,
              {{0, 0, 1}},
              {{1, 1, 1}},
              {pack_rotation(0, 0, 0, 1), pack_rotation(0, 0, 0, 1)}};
  const std::vector<std::uint8_t> bytes = write_ab3(AnimFileHeader{}, {root, leg});
  auto* copy = new unsigned char[bytes.size()];
  std::memcpy(copy, bytes.data(), bytes.size());
  MemStream s(copy, static_cast<std::uint32_t>(bytes.size()), true);
  auto* a = new SkeletalAnimation();
  // These bytes come from the writer and not from the input, so a refusal here means that writer
  // and reader disagree.
  if (!read_ab3(s, *a)) __builtin_trap();
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = valid_mesh();
  // Built on the first call and shared by later runs; only the mesh changes with the input.
  static SkeletalAnimation* anim = two_node_animation();
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, valid);
  // The extra byte keeps the allocation non-empty when there are no file bytes, as for the
  // one-byte input 0x00. The stream is still told the real length, so the spare byte is not part
  // of the file.
  auto* copy = new unsigned char[bytes.size() + 1];
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  MemStream stream(copy, static_cast<std::uint32_t>(bytes.size()), true);
  Mesh mesh;
  if (!read_mesh(stream, mesh)) return 0;
  const char* names[] = {"coat", "mane"};
  mesh.bind_materials(names, 2);
  AnimationPlayer player;
  player.set_mesh(&mesh);
  player.play(anim, 0, 0.0f);
  player.update(0.25f, 0.0f, 0, nullptr);
  player.skin();
  check_mesh_node_map(mesh, *anim);
  return 0;
}
