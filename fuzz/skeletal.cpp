// The AB3 and AB2 readers on damaged files; an animation they accept is
// sampled and played.
#include <cstring>

#include "engine/animation/animation_player.h"
#include "engine/animation/skeletal.h"
#include "engine/util/mem_stream.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/anim_writer.h"

namespace {

// Builds the undamaged AB2 or AB3 file. Both hold a "root" node and a foot node whose parent is
// "root".
std::vector<std::uint8_t> valid_file(bool ab2) {
  using namespace assetkit;
  AnimFileHeader h;
  h.fps = 4;
  if (ab2) {
    Ab2Node root{"root", "", 0, {{{0, 0, 0}, {0, 0, 0, 1}}, {{1, 0, 0}, {0, 0, 0.7f, 0.7f}}}};
    Ab2Node foot{"LtLegFtH5", "root", 1, {{{0, 0, 1}, {0, 0, 0, 1}}, {{0, 0, 1}, {0, 0, 0, 1}}}};
    return write_ab2(h, {root, foot}, {{1, 3, {1, 2, 3}, "root", "CHAR_SOUND"}});
  }
  // Tracks in one node may differ in length: root has three positions and one scale, while foot
  // below has one position and three scales.
  Ab3Node root{"root", "", 0, AB_AUTO, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 1, 1}}, {}};
  root.rotations.assign(3, pack_rotation(0, 0, 0, 1));
  Ab3Node foot{"LtLegFtH5", "root", 1, AB_AUTO, {{0, 0, 1}}, {{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}, {}};
  // The rotation has unit length: 0.6 * 0.6 + 0.8 * 0.8 = 1.
  foot.rotations.assign(3, pack_rotation(0, 0.6f, 0, 0.8f));
  Ab3Node other{"RtLegFtH5", "root", 1, AB_AUTO, {{0, 1, 1}}, {{1, 1, 1}}, {}};
  other.rotations.assign(3, pack_rotation(0, 0, 0, 1));
  return write_ab3(h, {root, foot, other});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> ab3 = valid_file(false);
  static const std::vector<std::uint8_t> ab2 = valid_file(true);
  if (size < 1) return 0;
  // Bit 1 picks the reader, while fuzz_file_bytes uses bit 0 of the same byte. So 0 is raw AB3, 1
  // damaged AB3, 2 raw AB2 and 3 damaged AB2.
  const bool use_ab2 = (data[0] & 2) != 0;
  const std::vector<std::uint8_t> bytes = fuzz_file_bytes(data, size, use_ab2 ? ab2 : ab3);
  // One spare byte keeps the allocation non-empty for an empty file; the length given to the
  // stream leaves it out.
  auto* copy = new unsigned char[bytes.size() + 1];
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  MemStream stream(copy, static_cast<std::uint32_t>(bytes.size()), true);
  SkeletalAnimation anim;
  if (!(use_ab2 ? read_ab2(stream, anim) : read_ab3(stream, anim))) return 0;
  NodePose poses[MAX_ANIMATION_NODES];
  Vector3 scales[MAX_ANIMATION_NODES];
  // Covers a time before the start, the start itself, a time between keys, the exact end and one
  // far past the undamaged file's length.
  for (float t : {-1.0f, 0.0f, 0.3f, anim.duration, 100.0f}) anim.sample(t, poses, scales, -1);
  AnimationPlayer player;
  player.play(&anim, 0, 0.0f);
  player.play(&anim, 1, 0.0f);
  ChannelMix mix;
  // The chain runs from the last node to node 0, with every weight at one half, so the second
  // channel is mixed with the first.
  mix.chain_start = anim.get_num_nodes() - 1;
  mix.chain_end = 0;
  for (float& w : mix.weights) w = 0.5f;
  player.channels[1].set_mix(mix);
  for (int i = 0; i < 4; ++i) player.update(0.2f, 0.0f, 0, nullptr);
  Matrix4 m;
  player.get_chain_inverse_rotation(anim.get_num_nodes() - 1, 0, m);
  return 0;
}
