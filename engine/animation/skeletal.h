#pragma once
// Keyframed skeletal animations: one track per node, sampled at a time into
// per-node poses. A pose (p, q) is the transform x -> R(q)(x + p).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/util/linked_list.h"

class MemStream;

constexpr int MAX_ANIMATION_NODES = 75;
constexpr std::uint32_t AB2_MAGIC = 0x0D0C0B0Au;
constexpr std::uint32_t AB2_CURRENT_VER = 1;
constexpr int ANIM_EVENT_TAG_NONE = 14;

constexpr std::uint16_t ANIM_FLAG_NO_FOOT_SYNC = 0x0001;
constexpr std::uint16_t ANIM_FLAG_NO_BLEND = 0x0002;
constexpr std::uint16_t ANIM_FLAG_NO_INTERRUPT = 0x0004;
constexpr std::uint16_t ANIM_FLAG_HOLD_END = 0x0008;
constexpr std::uint16_t ANIM_FLAG_KEEP_ROOT_TRANSLATION = 0x0010;
constexpr std::uint16_t ANIM_FLAG_FOOT_SEARCH_30 = 0x0020;
constexpr std::uint16_t ANIM_FLAG_FOOT_SEARCH_10 = 0x0040;
constexpr std::uint16_t ANIM_FLAG_FROZEN = 0x0100;
constexpr std::uint16_t ANIM_FLAG_CLEAR_AT_END = 0x0200;
constexpr std::uint16_t ANIM_FLAG_LOOP = 0x0400;
constexpr std::uint16_t ANIM_FLAG_MARKED = 0x0800;
constexpr std::uint16_t ANIM_FLAG_NO_ROOT_MOTION = 0x4000;

extern const char ANIM_EVENT_TAG_NAMES[15][64];

struct PackedRotation {
  std::int16_t x, y, z, w;
  Quaternion unpack() const {
    const float k = 1.0f / 32767.0f;
    return Quaternion(static_cast<float>(x) * k, static_cast<float>(y) * k, static_cast<float>(z) * k,
                      static_cast<float>(w) * k);
  }
};

struct NodePose {
  Vector3 position;
  Quaternion rotation;
};

struct AnimationSoundCue {
  char* name;
  float time;
};

struct AnimationEvent {
  std::int32_t tag_index;
  char tag[32];
  std::int32_t node_index;
  std::int32_t frame;
  float time;
  float value;
  Vector3 vector;

  void write(std::FILE* file) const;
};

class Animation {
 public:
  Animation() = default;
  virtual ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  virtual void sample(float time, NodePose* poses, Vector3* scales, int last_node) const = 0;
  virtual int find_node(const char* name) const = 0;
  virtual void add_sound_cue(const char* name, float time);

  int get_num_nodes() const { return num_nodes; }
  void set_duration(float seconds) { duration = seconds; }
  std::uint16_t* get_flags() { return &flags; }
  void write_sound_cues(std::FILE* file) const;

  float duration = 0.0f;
  std::int32_t fps = 0;
  std::int32_t num_frames = 0;
  std::uint16_t flags = 0;
  std::int32_t* node_parent_indices = nullptr;
  Vector3* node_offsets = nullptr;
  LinkedList sound_cues;  // of AnimationSoundCue*
  LinkedList events;      // of AnimationEvent*
  std::uint16_t num_nodes = 0;
};

struct AnimationTrack {
  AnimationTrack();
  ~AnimationTrack();
  AnimationTrack(const AnimationTrack&) = delete;
  AnimationTrack& operator=(const AnimationTrack&) = delete;

  // Keys past the stored arrays give the last stored key.
  Vector3 position(int i) const {
    if (!positions) return Vector3();
    if (one_position || i < 0) return positions[0];
    return positions[i < key_count ? i : key_count - 1];
  }
  Vector3 scale(int i) const {
    if (!scales) return Vector3(1.0f, 1.0f, 1.0f);
    if (one_scale || i < 0) return scales[0];
    return scales[i < key_count ? i : key_count - 1];
  }
  Quaternion rotation(int i) const {
    if (!rotations || key_count == 0) return Quaternion::IDENTITY;
    if (i < 0) i = 0;
    return rotations[i < key_count ? i : key_count - 1].unpack();
  }

  char name[32];
  char parent_name[32];
  std::int32_t num_keys = 0;
  std::int32_t depth = 0;
  std::uint8_t one_position = 0;
  std::uint8_t one_scale = 0;
  Vector3* positions = nullptr;
  PackedRotation* rotations = nullptr;
  Vector3* scales = nullptr;
  std::uint16_t key_count = 0;  // keys held by the arrays
  Matrix4* baked_matrices = nullptr;
};

class SkeletalAnimation : public Animation {
 public:
  SkeletalAnimation() = default;
  ~SkeletalAnimation() override;

  void sample(float time, NodePose* poses, Vector3* scales, int last_node) const override;
  int find_node(const char* name) const override;
  void truncate_keys(int max);

  // The node tables and tracks for n nodes, made once.
  bool make_nodes(int n);

  AnimationTrack* tracks = nullptr;
};

SkeletalAnimation* load_skeletal_animation(const char* file_name, float rate);
// False for damaged input, with the reason in error when given.
bool read_ab3(MemStream& stream, SkeletalAnimation& animation, std::string* error = nullptr);
bool read_ab2(MemStream& stream, SkeletalAnimation& animation, std::string* error = nullptr);

int find_anim_event_tag(const char* tag);
// skeletal_slerp up to its last step: true when the result is the lerp
// p + (q - p) t still to be divided by its length, false when it is final.
inline bool skeletal_slerp_unnormalised(const Quaternion& p_in, const Quaternion& q, float t,
                                        Quaternion& out) {
  Quaternion p = p_in;
  float d = p.dot(q);
  if (d < 0.0f) {
    p = -p;
    d = -d;
  }
  if (d > 0.9985f) {
    out = p + (q - p) * t;
    return true;
  }
  Quaternion::slerp(out, p, q, t);
  return false;
}

// Rotation interpolation of sampling and easing: the shorter arc; nearly
// equal rotations are lerped and normalised.
inline void skeletal_slerp(const Quaternion& p, const Quaternion& q, float t, Quaternion& out) {
  if (skeletal_slerp_unnormalised(p, q, t, out)) {
    const float len = std::sqrt(out.norm());
    out = Quaternion(out.x / len, out.y / len, out.z / len, out.w / len);
  }
}
// The part after the last '/', cut at its first '.'; free() it.
char* base_name(const char* path);
