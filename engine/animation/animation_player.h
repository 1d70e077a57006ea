/*
 * Divides playback between AnimationChannel, which holds one animation with its time, queue,
 * callbacks and sampled poses, and AnimationPlayer, which contains the channels and the per-node
 * arrays they are merged into. Each channel points back to its player through owner, to hand it to
 * callbacks, post events and read the current pose for foot sync. Copying is disabled because
 * those pointers would still lead to the old player and the vertex buffer would be deleted twice.
 * Per frame, advance() comes first, then blend(), then skin().
 */
#pragma once
// The animation player: four channels of skeletal animation mixed into one
// local pose per node, eased into newly started animations, composed into
// model space and skinned onto a mesh.

#include <cstdint>
#include <vector>

#include "engine/animation/anim_events.h"
#include "engine/animation/skeletal.h"
#include "engine/animation/skin_matrix.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

class Mesh;
class AnimationPlayer;
class LinkedList;

constexpr int ANIMATION_CHANNEL_COUNT = 4;
constexpr int MAX_ANIMATION_QUEUE_LENGTH = 8;
constexpr float ANIMATION_TRANSITION_LENGTH = 0.15f;
// Passed to the end callback: FINISHED when time runs past the end, including a held end, REPLACED
// from play() and STOPPED from stop().
constexpr int ANIM_END_FINISHED = 0;
constexpr int ANIM_END_REPLACED = 1;
constexpr int ANIM_END_STOPPED = 2;

using AnimEndCallback = void (*)(AnimationPlayer* owner, void* arg, int reason);
using AnimFractionCallback = void (*)(AnimationPlayer* owner, void* arg);

// On channel 1, a weight of 1 takes its node, 0 keeps channel 0's, and values between are blended
// along the chain. On channels 2 and 3 only a full weight replaces a node. The chain climbs from
// chain_start to chain_end; a start of -1 turns it off, an end of -1 lets it run to a root.
struct ChannelMix {
  std::int32_t chain_start = -1;
  std::int32_t chain_end = -1;
  std::int32_t reserved = 0;
  float weights[MAX_ANIMATION_NODES];
  ChannelMix();
};

class AnimationChannel {
 public:
  AnimationChannel();

  void play(Animation* animation, float start_time);
  void play_if_different(Animation* animation, float start_time);
  void queue(Animation* animation);
  void stop();
  void reset();
  void set_speed(float s) { speed = s; }
  void set_mix(const ChannelMix& m) { mix = m; }
  void set_end_callback(AnimEndCallback callback, void* arg);
  void set_fraction_callback(AnimFractionCallback callback, float seconds, void* arg);
  void fire_end_callback();
  void fire_fraction_callback();
  bool is_playing() const { return animation != nullptr; }
  bool is_no_blend() const { return animation && (animation->flags & ANIM_FLAG_NO_BLEND); }
  int get_parent(int node) const;
  void collect_sound_cues(LinkedList& list);
  void advance(float dt, std::uint32_t event_key, void* listener);
  float get_progress(float min_duration) const;
  Animation* set_fraction(float fraction);
  void clear_queue() { items_in_queue = 0; }

  // Samples the animation at the channel's time and updates the root motion.
  void sample_pose();
  void restart_root_motion(bool foot_request, bool wrap, float dt);
  float find_foot_plant_time(float a);

  Animation* animation = nullptr;
  Animation* queue_slots[MAX_ANIMATION_QUEUE_LENGTH] = {};
  std::int32_t items_in_queue = 0;
  // Lets advance() notice that an end callback has restarted the channel; stop() and reset() set
  // it back to 0.
  std::int32_t play_count = 0;
  std::int32_t index = 0;
  float speed = 1.0f;
  std::uint8_t loop = 0;
  // Set when the animation starts, changes or ends; blend() clears it and begins a transition.
  std::uint8_t changed = 0;
  AnimEndCallback end_callback = nullptr;
  void* end_callback_arg = nullptr;
  AnimFractionCallback fraction_callback = nullptr;
  void* fraction_callback_arg = nullptr;
  float callback_fraction = 0.0f;
  ChannelMix mix;
  NodePose poses[MAX_ANIMATION_NODES];
  Vector3 scales[MAX_ANIMATION_NODES];
  // Scratch space for foot_distance(), overwritten by each comparison.
  Matrix4 foot_matrices_a[MAX_ANIMATION_NODES];
  Matrix4 foot_matrices_b[MAX_ANIMATION_NODES];
  float time = 0.0f;
  AnimationPlayer* owner = nullptr;
  // Change since the reference below, valid after sample_pose().
  Vector3 root_delta_position;
  Quaternion root_delta_rotation;
  Quaternion root_rotation;
  Vector3 root_ref_position;
  Quaternion root_ref_rotation;
  Vector3 root_direction;
  // Time of the last collect_sound_cues() call or of the start, not of the last advance().
  float previous_time = 0.0f;

 private:
  float foot_distance(const NodePose* a_pose, const NodePose* b_pose, int left, int right);
  float foot_plant_search(int rounds, float lo, float hi, float d_lo, float d_hi, float& last_distance,
                          int left, int right, const NodePose* a_pose);
  NodePose sample_root(float t) const;
};

class AnimationPlayer {
 public:
  explicit AnimationPlayer(int node_count = MAX_ANIMATION_NODES);
  ~AnimationPlayer();
  AnimationPlayer(const AnimationPlayer&) = delete;
  AnimationPlayer& operator=(const AnimationPlayer&) = delete;

  // Binds the mesh and takes its influences for skinning.
  void set_mesh(Mesh* mesh);
  void play(Animation* animation, int channel, float start_time);
  void queue(Animation* animation, int channel);
  void play_if_different(Animation* animation, int channel, float start_time);
  bool try_play(Animation* animation, int channel);
  void update(float dt, float ignored, std::uint32_t event_key, void* listener);
  void advance(float dt, std::uint32_t event_key, void* listener);
  void blend();
  void skin();

  int find_node(const char* name) const;
  void get_node_transform(Vector3& position, Quaternion& rotation, int node) const;
  void get_node_position(Vector3& out, int node) const;
  void get_node_position(Vector3& out, const char* name) const;
  const Matrix4* get_node_matrices();
  int find_mesh_joint(int node) const;
  void stop_all();
  void clear_all_queues();
  void set_fraction_all(float fraction);
  bool has_flagged_channel() const;
  Vector4* get_skinned_vertices() const { return skinned_vertices; }
  void get_chain_inverse_rotation(int node, int ancestor, Matrix4& out) const;

  void mix_channels();
  void override_channels();
  void compute_model_pose();
  // Posts the event records of the key passed in (old, now].
  void post_animation_events(float old_time, float now, std::uint32_t event_key, void* listener);

  AnimationChannel channels[ANIMATION_CHANNEL_COUNT];
  Mesh* mesh = nullptr;
  Vector4* skinned_vertices = nullptr;
  // Vertices allocated in skinned_vertices, which can exceed the current mesh's count.
  std::int32_t capacity = 0;
  // Sum of the dt values, unaffected by channel speed; transitions are timed by it.
  float clock = 0.0f;
  float last_dt = 0.0f;
  std::vector<std::int32_t> node_remap;
  // Relative to the parent, while model_poses is relative to the model; previous_poses keeps the
  // last eased local poses.
  std::vector<NodePose> local_poses;
  std::vector<NodePose> previous_poses;
  std::vector<NodePose> model_poses;
  std::vector<Vector3> node_scales;
  std::vector<std::uint8_t> blending;
  std::vector<NodePose> blend_from;
  std::vector<float> blend_start;
  std::vector<float> blend_length;
  Vector3 root_position;
  Quaternion root_rotation;
  std::uint32_t update_count = 0;
  // Not deleted by the player, so the array must stay alive while channels advance.
  AnimEventRecord* event_records = nullptr;
  std::int32_t event_count = 0;
  // Fixed by the constructor, which sizes the per-node vectors to it; raising it alone would index
  // past their ends.
  std::uint16_t node_count = 0;
  std::vector<Matrix4> node_matrices;
  // The mesh's influences as skin() reads them: taken at set_mesh, and again
  // when the mesh's skin or vertex arrays are replaced.
  SkinBinding skin_binding;
};

Matrix4& lerp_matrix(const Matrix4& a, const Matrix4& b, float t);
void rotate_vectors_about_z(Vector3* array, int count);
bool check_mesh_node_map(const Mesh& mesh, const Animation& animation);
