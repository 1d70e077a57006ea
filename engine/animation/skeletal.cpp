/*
 * Holds keyframed animations in memory and samples them into per-node poses. Sampling turns a time
 * into a key and a fraction shared by all nodes, then interpolates each track; rotations that were
 * only lerped are left at their raw length and normalised together in a second pass. The node
 * tables must be made before sampling or looking up names, and the animation owns them along with
 * its sound cues and events. The remaining functions write cues and events as text, look up event
 * tags and shorten paths.
 */
#include "engine/animation/skeletal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

const char TRACK_PLACEHOLDER_NAME[] = "__unread_node__";

// The name comes from strdup and the cue from new, so each needs its own way of release.
void delete_cue(void* data) {
  auto* cue = static_cast<AnimationSoundCue*>(data);
  std::free(cue->name);
  delete cue;
}

void delete_event(void* data) { delete static_cast<AnimationEvent*>(data); }

using Lanes4 = float __attribute__((vector_size(16)));
using Short4 = std::int16_t __attribute__((vector_size(8)));

// A packed rotation as PackedRotation::unpack gives it, in four lanes.
Lanes4 unpack_lanes(const PackedRotation& r) {
  Short4 packed;
  std::memcpy(&packed, &r, sizeof(packed));
  return __builtin_convertvector(packed, Lanes4) * (1.0f / 32767.0f);
}

// skeletal_slerp_unnormalised of the track's rotation keys k and k + 1
// (k >= 0), with the products and sums of the quaternion form.
bool sample_rotation(const AnimationTrack& tr, int k, float f, Quaternion& out) {
  if (!tr.rotations || tr.key_count == 0)
    return skeletal_slerp_unnormalised(tr.rotation(k), tr.rotation(k + 1), f, out);
  // Both key indices are clamped as in AnimationTrack::rotation: with 3 stored keys and k = 2, p
  // and q are both key 2.
  const int last = tr.key_count - 1;
  Lanes4 p = unpack_lanes(tr.rotations[k < last ? k : last]);
  const Lanes4 q = unpack_lanes(tr.rotations[k + 1 < last ? k + 1 : last]);
  const Lanes4 m = p * q;
  float d = ((m[0] + m[1]) + m[2]) + m[3];
  // A quaternion and its negative are the same rotation, so flipping p takes the shorter arc
  // without changing the start.
  if (d < 0.0f) {
    p = -p;
    d = -d;
  }
  if (d > 0.9985f) {
    const Lanes4 r = p + (q - p) * f;
    out = Quaternion(r[0], r[1], r[2], r[3]);
    return true;
  }
  Quaternion::slerp(out, Quaternion(p[0], p[1], p[2], p[3]), Quaternion(q[0], q[1], q[2], q[3]), f);
  return false;
}

// poses[i].rotation / sqrt(norms[i]) for every flagged node.
void normalise_lerped(NodePose* poses, float* norms, const bool* lerped, int count) {
  int i = 0;
#if defined(__SSE__)
  for (; i + 4 <= count; i += 4) {
    float lengths[4];
    // All four roots are taken, flagged or not, so every norm in the group must have been written.
    _mm_storeu_ps(lengths, _mm_sqrt_ps(_mm_loadu_ps(norms + i)));
    for (int j = 0; j < 4; ++j)
      if (lerped[i + j]) {
        Quaternion& r = poses[i + j].rotation;
        const float len = lengths[j];
        r = Quaternion(r.x / len, r.y / len, r.z / len, r.w / len);
      }
  }
#endif
  // Takes what the groups of four left over, such as nodes 8 and 9 of 10, or every node without
  // SSE.
  for (; i < count; ++i)
    if (lerped[i]) {
      Quaternion& r = poses[i].rotation;
      const float len = std::sqrt(norms[i]);
      r = Quaternion(r.x / len, r.y / len, r.z / len, r.w / len);
    }
}

}  // namespace

// Row order matters: find_anim_event_tag returns row numbers, and the last row ends its search.
const char ANIM_EVENT_TAG_NAMES[15][64] = {
    "FX_DUST",      "FX_SPLASH",  "FX_SPARKS",   "FX_SMOKE",    "FX_TRAIL_ON",
    "FX_TRAIL_OFF", "FX_DECAL",   "FX_FLASH",    "FX_SHAKE",    "CHAR_FOOTSTEP",
    "CHAR_SOUND",   "CHAR_VOICE", "CHAR_ATTACH", "CHAR_DETACH", "---LAST_TAG_NAME---",
};

void AnimationEvent::write(std::FILE* file) const {
  std::fprintf(file, "# Here is one extra info array.\n");
  std::fprintf(file, "%s\n", tag);
  std::fprintf(file, "%d\n", node_index);
  std::fprintf(file, "%f\n", static_cast<double>(time));
  std::fprintf(file, "%f %f %f\n", static_cast<double>(vector.x), static_cast<double>(vector.y),
               static_cast<double>(vector.z));
}

Animation::~Animation() {
  delete[] node_parent_indices;
  delete[] node_offsets;
  sound_cues.clear(delete_cue);
  events.clear(delete_event);
}

void Animation::add_sound_cue(const char* name, float time) {
  // A null name is stored as an empty string, since write_sound_cues prints the name with %s.
  auto* cue = new AnimationSoundCue{strdup(name ? name : ""), time};
  sound_cues.push_back(cue);
}

void Animation::write_sound_cues(std::FILE* file) const {
  std::fprintf(file, "\n# Here come the sound effects.\n\n");
  std::fprintf(file, "%d\n", static_cast<int>(sound_cues.count()));
  for (ListNode* n = sound_cues.head(); n; n = n->next) {
    const auto* cue = static_cast<const AnimationSoundCue*>(n->data);
    std::fprintf(file, "%s\n", cue->name);
    std::fprintf(file, "%f\n", static_cast<double>(cue->time));
  }
}

AnimationTrack::AnimationTrack() {
  std::memset(name, 0, sizeof(name));
  std::memset(parent_name, 0, sizeof(parent_name));
  std::strcpy(name, TRACK_PLACEHOLDER_NAME);
}

AnimationTrack::~AnimationTrack() {
  delete[] positions;
  delete[] rotations;
  delete[] scales;
  delete[] baked_matrices;
}

SkeletalAnimation::~SkeletalAnimation() { delete[] tracks; }

// Refuses a second call, a negative n, and n of MAX_ANIMATION_NODES or more, leaving the animation
// unchanged. Zero nodes still allocate one element per table, so tracks becomes non-null and later
// calls are refused too.
bool SkeletalAnimation::make_nodes(int n) {
  if (tracks || n < 0 || n >= MAX_ANIMATION_NODES) return false;
  const auto count = static_cast<std::size_t>(n);
  node_parent_indices = new std::int32_t[count ? count : 1];
  node_offsets = new Vector3[count ? count : 1];
  tracks = new AnimationTrack[count ? count : 1];
  for (std::size_t i = 0; i < count; ++i) node_parent_indices[i] = -1;
  num_nodes = static_cast<std::uint16_t>(n);
  return true;
}

int SkeletalAnimation::find_node(const char* name) const {
  if (!name || !tracks) return -1;
  for (int i = 0; i < num_nodes; ++i)
    if (std::strcmp(tracks[i].name, name) == 0) return i;
  return -1;
}

// Lowers only num_keys. The arrays and key_count stay, and sample goes by num_frames and
// key_count.
void SkeletalAnimation::truncate_keys(int max) {
  if (!tracks) return;
  for (int i = 0; i < num_nodes; ++i)
    if (tracks[i].num_keys > max) tracks[i].num_keys = max;
}

void SkeletalAnimation::sample(float t, NodePose* poses, Vector3* scales, int last) const {
  if (!tracks || num_nodes == 0 || !poses) return;
  const int count = num_nodes;
  // last is inclusive; -1 or a value past the end means every node.
  if (last == -1 || last > count - 1) last = count - 1;
  const int n = num_frames;
  const float u = t / duration;
  int k;
  // With 5 frames, duration 2 and t = 0.75, u is 0.375 and kf is 1.5, so k = 1 and f = (0.375 -
  // 0.25) / 0.25 = 0.5.
  const float kf = u * static_cast<float>(n - 1);
  // Written as a negation so that NaN, as from 0 / 0 when time and duration are both zero, also
  // selects key 0.
  if (!(kf >= 0.0f)) k = 0;
  else if (kf >= static_cast<float>(n - 1)) k = n - 1;
  else k = static_cast<int>(kf);
  // With num_frames 0, n - 1 is -1 and the branches above can pick it.
  if (k < 0) k = 0;
  float f = 0.0f;
  if (n >= 2) {
    const float step = 1.0f / static_cast<float>(n - 1);
    f = (u - static_cast<float>(k) * step) / step;
    // Rounding, or a time before the start, can put f outside 0 to 1; NaN becomes 0 here.
    if (!(f > 0.0f)) f = 0.0f;
    else if (f > 1.0f) f = 1.0f;
  }
  // Rotations on the lerp path of skeletal_slerp are normalised in a second
  // pass, four square roots at a time.
  float norms[MAX_ANIMATION_NODES];
  bool lerped[MAX_ANIMATION_NODES];
  for (int i = 0; i <= last; ++i) {
    const AnimationTrack& tr = tracks[i];
    Vector3 p, s;
    Quaternion q;
    lerped[i] = false;
    // The last key has no successor, so it is copied without interpolation and norms[i] stays
    // unset.
    if (k >= n - 1) {
      p = tr.position(k);
      q = tr.rotation(k);
      s = tr.scale(k);
    } else {
      const Vector3 p0 = tr.position(k), p1 = tr.position(k + 1);
      const Vector3 s0 = tr.scale(k), s1 = tr.scale(k + 1);
      p = p0 + (p1 - p0) * f;
      s = s0 + (s1 - s0) * f;
      lerped[i] = sample_rotation(tr, k, f, q);
      // norm() is the squared length, whose root the second pass divides by.
      norms[i] = q.norm();
    }
    poses[i].position = p;
    poses[i].rotation = q;
    if (scales) scales[i] = s;
  }
  // The same test as in the loop, so norms is read only when the loop has filled it.
  if (k < n - 1) normalise_lerped(poses, norms, lerped, last + 1);
}

int find_anim_event_tag(const char* tag) {
  if (!tag) return ANIM_EVENT_TAG_NONE;
  for (int row = 0;; ++row) {
    // Only rows 9 to 11 give their own number. FX_DUST matches row 0 yet returns
    // ANIM_EVENT_TAG_NONE, just as an unknown tag does.
    if (std::strcmp(ANIM_EVENT_TAG_NAMES[row], tag) == 0)
      return (row == 9 || row == 10 || row == 11) ? row : ANIM_EVENT_TAG_NONE;
    if (std::strcmp(ANIM_EVENT_TAG_NAMES[row], "---LAST_TAG_NAME---") == 0) return ANIM_EVENT_TAG_NONE;
  }
}

// Null gives an allocated empty string, so the result can be freed the same way. The dot is sought
// after the directories are dropped: "a.b/walk.fast.ab3" gives "walk".
char* base_name(const char* path) {
  if (!path) return strdup("");
  const char* slash = std::strrchr(path, '/');
  char* out = strdup(slash ? slash + 1 : path);
  if (char* dot = std::strchr(out, '.')) *dot = '\0';
  return out;
}
