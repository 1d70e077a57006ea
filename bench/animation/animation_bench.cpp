// One animated character per iteration: a 74-node skeleton (the most a file
// may hold) sampled, four channels blended, and a 4000-vertex mesh with
// four influences per vertex skinned. Times are per character-frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/animation/pose_blend.h"

namespace {

// One below the constant, so each pose, scale and weight array here, sized by MAX_ANIMATION_NODES,
// has one slot more than the loops fill.
constexpr int NODES = MAX_ANIMATION_NODES - 1;
constexpr int KEYS = 31;
constexpr int VERTICES = 4000;
constexpr int INFLUENCES = 4;

// A looping one-second cycle: every node swings about its own axis.
std::unique_ptr<SkeletalAnimation> make_cycle(float phase, std::uint16_t flags) {
  auto a = std::make_unique<SkeletalAnimation>();
  a->make_nodes(NODES);
  for (int i = 0; i < NODES; ++i) {
    AnimationTrack& t = a->tracks[i];
    std::snprintf(t.name, sizeof(t.name), "node%02d", i);
    if (i > 0) std::snprintf(t.parent_name, sizeof(t.parent_name), "node%02d", (i - 1) / 2);
    // The nodes form a binary tree in heap order: nodes 5 and 6 both hang from node 2, and node 0
    // is the root with -1. A parent's index is below its children's.
    a->node_parent_indices[i] = i > 0 ? (i - 1) / 2 : -1;
    t.num_keys = KEYS;
    t.key_count = KEYS;
    t.positions = new Vector3[KEYS];
    t.scales = new Vector3[1];
    t.scales[0] = Vector3(1, 1, 1);
    t.one_scale = 1;
    t.rotations = new PackedRotation[KEYS];
    for (int k = 0; k < KEYS; ++k) {
      // The phase counts whole turns, so 0.25 starts a quarter cycle later. Key 30 lies one full
      // turn past key 0, which makes the swing end at the angle where it began.
      const float angle =
          0.5f * std::sin(6.2831853f * (static_cast<float>(k) / (KEYS - 1) + phase + 0.1f * i));
      t.positions[k] = Vector3(0.1f * static_cast<float>(k), 1.0f, 0.0f);
      // A unit quaternion in 16-bit fixed point, with the half angle's sine third and its cosine
      // fourth. The largest swing, 0.5 radians, gives about 8106 and 31748, well within the type's
      // range.
      t.rotations[k] = {0, 0, static_cast<std::int16_t>(std::sin(angle * 0.5f) * 32767.0f),
                        static_cast<std::int16_t>(std::cos(angle * 0.5f) * 32767.0f)};
    }
  }
  a->fps = 30;
  a->num_frames = KEYS;
  // 31 keys enclose 30 intervals, hence exactly one second at 30 fps; dividing KEYS itself would
  // add a frame.
  a->duration = static_cast<float>(KEYS - 1) / 30.0f;
  *a->get_flags() = flags | ANIM_FLAG_LOOP | ANIM_FLAG_NO_FOOT_SYNC;
  return a;
}

std::unique_ptr<Mesh> make_mesh() {
  auto m = std::make_unique<Mesh>();
  m->alloc_vertices(VERTICES);
  for (int i = 0; i < NODES; ++i) {
    char* name = new char[32];
    std::snprintf(name, 32, "node%02d", i);
    // The names repeat those of the tracks in make_cycle, index for index.
    m->skeleton_node_names.push_back(name);
  }
  for (int v = 0; v < VERTICES; ++v) {
    SkinInfluences& s = m->skin[v];
    s.count = INFLUENCES;
    for (int k = 0; k < INFLUENCES; ++k) {
      // The steps of 13 keep the four bones of a vertex distinct: vertex 0 takes 0, 13, 26 and 39.
      // Consecutive vertices start 7 bones apart, which spreads the reads over the whole skeleton.
      s.bone[k] = (v * 7 + k * 13) % NODES;
      s.offset[k] = Vector3(0.01f * static_cast<float>(v % 17), 0.02f * static_cast<float>(k), 0.5f);
      // The weights add up to one: 0.4 + 3 * 0.2.
      s.weight[k] = k == 0 ? 0.4f : 0.2f;
    }
  }
  delete[] m->positions;
  m->positions = nullptr;
  return m;
}

// The player gets raw pointers to the mesh and the cycles. It is declared last, so it is destroyed
// first, while both still exist.
struct Character {
  Character() : mesh(make_mesh()) {
    for (int c = 0; c < ANIMATION_CHANNEL_COUNT; ++c) anims.push_back(make_cycle(0.25f * c, 0));
    player.set_mesh(mesh.get());
    for (int c = 0; c < ANIMATION_CHANNEL_COUNT; ++c) player.play(anims[c].get(), c, 0.1f * c);
    ChannelMix mix;
    for (int i = 0; i < MAX_ANIMATION_NODES; ++i)
      mix.weights[i] = (i % 3 == 0) ? 0.5f : (i % 3 == 1 ? 1.0f : 0.0f);
    // By the parent rule of make_cycle, the path from this last node to the root runs 73, 36, 17,
    // 8, 3, 1, 0.
    mix.chain_start = NODES - 1;
    mix.chain_end = 0;
    player.channels[1].set_mix(mix);
    ChannelMix overlay;
    for (int i = 0; i < MAX_ANIMATION_NODES; ++i) overlay.weights[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    player.channels[2].set_mix(overlay);
    player.channels[3].set_mix(overlay);
    // One update before any timing gives BM_SkinMesh, which never updates, a pose to skin.
    player.update(1.0f / 60.0f, 0.0f, 0, nullptr);
  }
  std::unique_ptr<Mesh> mesh;
  std::vector<std::unique_ptr<SkeletalAnimation>> anims;
  AnimationPlayer player;
};

void BM_SampleSkeleton(benchmark::State& state) {
  auto a = make_cycle(0.0f, 0);
  NodePose poses[MAX_ANIMATION_NODES];
  Vector3 scales[MAX_ANIMATION_NODES];
  float t = 0.0f;
  for (auto _ : state) {
    a->sample(t, poses, scales, -1);
    benchmark::DoNotOptimize(poses);
    t += 1.0f / 60.0f;
    // Subtracting the duration keeps the remainder, where a reset to zero would lose it. The step
    // is far shorter than the cycle, so one subtraction is enough.
    if (t > a->duration) t -= a->duration;
  }
}
BENCHMARK(BM_SampleSkeleton);

// A transition between two poses of the skeleton (two cycles a quarter
// apart), every node eased at its own weight.
void BM_BlendTwoPoses(benchmark::State& state) {
  auto a = make_cycle(0.0f, 0);
  auto b = make_cycle(0.25f, 0);
  NodePose from[MAX_ANIMATION_NODES], to[MAX_ANIMATION_NODES], out[MAX_ANIMATION_NODES];
  a->sample(0.3f, from, nullptr, -1);
  b->sample(0.6f, to, nullptr, -1);
  float weights[MAX_ANIMATION_NODES];
  // The weights climb from 0.05 to about 0.94, so no node sits at either pure pose.
  for (int i = 0; i < NODES; ++i) weights[i] = 0.05f + 0.9f * static_cast<float>(i) / NODES;
  for (auto _ : state) {
    // The blend writes its result over its second pose, so out is refilled each time; the copy is
    // part of the measured time.
    std::copy(to, to + NODES, out);
    blend_poses(from, out, weights, NODES);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BlendTwoPoses);

void BM_BlendFourChannels(benchmark::State& state) {
  Character c;
  for (auto _ : state) {
    c.player.update(1.0f / 60.0f, 0.0f, 0, nullptr);
    benchmark::DoNotOptimize(c.player.model_poses.data());
  }
}
BENCHMARK(BM_BlendFourChannels);

void BM_SkinMesh(benchmark::State& state) {
  Character c;
  for (auto _ : state) {
    c.player.skin();
    benchmark::DoNotOptimize(c.player.get_skinned_vertices());
  }
  // Counting vertices as items makes the reported rate vertices per second.
  state.SetItemsProcessed(state.iterations() * VERTICES);
}
BENCHMARK(BM_SkinMesh);

void BM_CharacterFrame(benchmark::State& state) {
  Character c;
  for (auto _ : state) {
    c.player.update(1.0f / 60.0f, 0.0f, 0, nullptr);
    c.player.skin();
    benchmark::DoNotOptimize(c.player.get_skinned_vertices());
  }
}
BENCHMARK(BM_CharacterFrame);

}  // namespace

BENCHMARK_MAIN();
