/*
 * Plays skeletal animation one frame at a time: time first, then the pose, then the vertices.
 * advance() moves each channel's time, which can fire callbacks, post events and bring in a queued
 * animation. blend() samples the channels at those times and fills local_poses, then model_poses,
 * which skin() and the node getters read. update() runs these two, so skin() is a separate call
 * that belongs after it. Channel 0 is the base: while it is idle, blend() and skin() do nothing. A
 * channel announces a new or ended animation through its changed flag, which the next working
 * blend() clears to start a transition.
 */
#include "engine/animation/animation_player.h"

#include <algorithm>
#include <cstring>

#include "engine/animation/anim_check.h"
#include "engine/animation/mesh.h"
#include "engine/animation/pose_blend.h"
#include "engine/animation/skin_matrix.h"
#include "engine/math/cubic_segment.h"
#include "engine/math/matrix3.h"
#include "engine/system/base/engine.h"
#include "engine/util/linked_list.h"

namespace {

const char SOURCE[] = "skeletal";

int channel_nodes(const AnimationChannel& c) {
  if (!c.animation) return 0;
  return std::min(c.animation->get_num_nodes(), MAX_ANIMATION_NODES);
}

}  // namespace

ChannelMix::ChannelMix() {
  for (float& w : weights) w = 1.0f;
}

// ---- channel ---------------------------------------------------------------

AnimationChannel::AnimationChannel() {
  for (int i = 0; i < MAX_ANIMATION_NODES; ++i) {
    poses[i].position = Vector3();
    poses[i].rotation = Quaternion::IDENTITY;
    scales[i] = Vector3(1.0f, 1.0f, 1.0f);
  }
}

// A null animation ends the current one, and does nothing on an idle channel. The old end callback
// is unhooked before it is called, so one it registers itself stays and serves the new animation,
// while a fraction callback set there is dropped below.
void AnimationChannel::play(Animation* anim, float start_time) {
  if (!anim && !animation) return;
  ++play_count;
  if (end_callback) {
    AnimEndCallback cb = end_callback;
    void* arg = end_callback_arg;
    end_callback = nullptr;
    end_callback_arg = nullptr;
    cb(owner, arg, ANIM_END_REPLACED);
  }
  items_in_queue = 0;
  fraction_callback = nullptr;
  fraction_callback_arg = nullptr;
  changed = 1;
  animation = anim;
  speed = 1.0f;
  time = start_time;
  previous_time = start_time;
  // Only a start at exactly 0 asks for foot sync, which may move time forward. previous_time stays
  // at the start, so sound cues in the skipped stretch are still collected.
  restart_root_motion(start_time == 0.0f, false, 0.0f);
}

void AnimationChannel::play_if_different(Animation* anim, float start_time) {
  if (anim != animation) play(anim, start_time);
}

void AnimationChannel::queue(Animation* anim) {
  if (!animation) {
    play(anim, 0.0f);
    return;
  }
  if (!anim) return;
  if (items_in_queue > 0 && queue_slots[items_in_queue - 1] == anim) return;
  // A full queue takes nothing more.
  if (items_in_queue >= MAX_ANIMATION_QUEUE_LENGTH) return;
  queue_slots[items_in_queue++] = anim;
  // The eighth entry is already stored when it makes this condition false, and the result is not
  // used, so the entry stays queued.
  ANIM_CHECK(SOURCE, items_in_queue < MAX_ANIMATION_QUEUE_LENGTH,
             "items_in_queue < MAX_ANIMATION_QUEUE_LENGTH");
}

// The animation is cleared before the callback runs, so is_playing() is already false inside it.
void AnimationChannel::stop() {
  animation = nullptr;
  time = 0.0f;
  items_in_queue = 0;
  play_count = 0;
  changed = 1;
  speed = 1.0f;
  if (end_callback) end_callback(owner, end_callback_arg, ANIM_END_STOPPED);
  end_callback = nullptr;
  end_callback_arg = nullptr;
  fraction_callback = nullptr;
  fraction_callback_arg = nullptr;
}

// Unlike stop(), this drops the callbacks without calling them and also restores the default
// weights and turns the chain off.
void AnimationChannel::reset() {
  animation = nullptr;
  end_callback = nullptr;
  end_callback_arg = nullptr;
  fraction_callback = nullptr;
  fraction_callback_arg = nullptr;
  time = 0.0f;
  for (NodePose& p : poses) {
    p.position = Vector3();
    p.rotation = Quaternion::ZERO;
  }
  mix.chain_start = -1;
  for (float& w : mix.weights) w = 1.0f;
  items_in_queue = 0;
  play_count = 0;
  changed = 1;
  speed = 1.0f;
}

void AnimationChannel::set_end_callback(AnimEndCallback callback, void* arg) {
  end_callback = callback;
  end_callback_arg = arg;
}

// Must follow play(), which clears the callback, and needs the duration to turn seconds into a
// fraction: 0.5 in an animation of length 2 is stored as 0.25, and advance() fires once time /
// duration exceeds that.
void AnimationChannel::set_fraction_callback(AnimFractionCallback callback, float seconds, void* arg) {
  if (!ANIM_CHECK(SOURCE, animation != nullptr, "animation != NULL")) return;
  fraction_callback = callback;
  fraction_callback_arg = arg;
  callback_fraction = seconds / animation->duration;
}

// Unhooking before the call makes the callback fire once, even if it starts another animation:
// play() then finds nothing to report as replaced. What the callback registers is kept.
void AnimationChannel::fire_end_callback() {
  if (!end_callback) return;
  AnimEndCallback cb = end_callback;
  void* arg = end_callback_arg;
  end_callback = nullptr;
  end_callback_arg = nullptr;
  cb(owner, arg, ANIM_END_FINISHED);
}

void AnimationChannel::fire_fraction_callback() {
  if (!fraction_callback) return;
  AnimFractionCallback cb = fraction_callback;
  void* arg = fraction_callback_arg;
  fraction_callback = nullptr;
  fraction_callback_arg = nullptr;
  cb(owner, arg);
}

int AnimationChannel::get_parent(int node) const {
  if (!animation || node < 0 || node >= animation->get_num_nodes()) return -1;
  return animation->node_parent_indices[node];
}

// The interval includes its start but not its end, so a cue at 0.3 is left out of a call covering
// 0.2 to 0.3 and found by the next one. The list receives pointers to the animation's own cues,
// not copies.
void AnimationChannel::collect_sound_cues(LinkedList& list) {
  if (animation) {
    for (ListNode* n = animation->sound_cues.head(); n; n = n->next) {
      auto* cue = static_cast<AnimationSoundCue*>(n->data);
      if (previous_time <= cue->time && cue->time < time) list.push_back(cue);
    }
  }
  previous_time = time;
}

void AnimationChannel::advance(float dt, std::uint32_t event_key, void* listener) {
  if (!animation || (animation->flags & ANIM_FLAG_FROZEN)) return;
  const float old = time;
  time += dt * speed;
  if (fraction_callback && time / animation->duration > callback_fraction) fire_fraction_callback();
  if (owner) owner->post_animation_events(old, time, event_key, listener);
  // The fraction callback may have stopped the channel, so the animation is tested again before
  // its duration is read.
  if (!animation || time <= animation->duration) return;

  // Time is clamped to the end on every later step too, but the end callback is already unhooked
  // and fires only once. A queued animation takes priority over holding.
  if ((animation->flags & ANIM_FLAG_HOLD_END) && items_in_queue == 0) {
    time = animation->duration;
    fire_end_callback();
    return;
  }
  time -= animation->duration;
  const Animation* before = animation;
  // Comparing the pointer alone would miss a callback that plays the same animation again;
  // play_count shows that case.
  const std::int32_t plays_before = play_count;
  fire_end_callback();
  const bool replaced = animation != before || play_count != plays_before;
  if (!replaced) {
    // The queue comes first, then the clear flag, then looping; with none of them the channel goes
    // idle. The overshoot carries over, so ending 0.02 late starts the next animation at 0.02.
    if (items_in_queue > 0) {
      animation = queue_slots[0];
      for (int i = 1; i < items_in_queue; ++i) queue_slots[i - 1] = queue_slots[i];
      --items_in_queue;
      changed = 1;
      if (time > animation->duration) time = 0.0f;
      restart_root_motion(false, false, dt);
    } else if (animation->flags & ANIM_FLAG_CLEAR_AT_END) {
      animation = nullptr;
      time = 0.0f;
      changed = 1;
      return;
    } else if (loop || (animation->flags & ANIM_FLAG_LOOP)) {
      restart_root_motion(false, true, dt);
    } else {
      animation = nullptr;
      time = 0.0f;
      changed = 1;
      return;
    }
  }
  // The duration is subtracted only once per call. After a large step, such as time 3.5 with
  // duration 1, the remaining 2.5 is still past the end and becomes 0.
  if (animation && time > animation->duration) time = 0.0f;
}

// With a min_duration of 0 or more, the early return also keeps a zero duration out of the
// division.
float AnimationChannel::get_progress(float min_duration) const {
  if (!animation) return 0.0f;
  if (animation->duration <= min_duration) return 1.0f;
  return time / animation->duration;
}

// Moves time only. The root reference stays, so the next sample_pose() reports the jump as root
// motion.
Animation* AnimationChannel::set_fraction(float fraction) {
  if (!ANIM_CHECK(SOURCE, fraction >= 0.0f, "fraction >= 0")) fraction = 0.0f;
  if (!ANIM_CHECK(SOURCE, fraction <= 1.0f, "fraction <= 1")) fraction = 1.0f;
  if (animation) time = fraction * animation->duration;
  return animation;
}

// ---- player ----------------------------------------------------------------

AnimationPlayer::AnimationPlayer(int count) {
  // node_count is 16 bits wide, so a larger value would wrap: 70000 would become 4464 without the
  // clamp.
  if (count < 0) count = 0;
  if (count > 65535) count = 65535;
  node_count = static_cast<std::uint16_t>(count);
  const std::size_t n = node_count;
  NodePose identity;
  identity.position = Vector3();
  identity.rotation = Quaternion::IDENTITY;
  node_remap.assign(n, -1);
  local_poses.assign(n, identity);
  previous_poses.assign(n, identity);
  model_poses.assign(n, identity);
  node_scales.assign(n, Vector3(1.0f, 1.0f, 1.0f));
  blending.assign(n, 0);
  blend_from.assign(n, identity);
  blend_start.assign(n, 0.0f);
  blend_length.assign(n, ANIMATION_TRANSITION_LENGTH);
  node_matrices.assign(n, Matrix4::IDENTITY);
  root_rotation = Quaternion::IDENTITY;
  for (int c = 0; c < ANIMATION_CHANNEL_COUNT; ++c) {
    channels[c].index = c;
    channels[c].owner = this;
    channels[c].loop = c == 0 ? 1 : 0;
  }
}

AnimationPlayer::~AnimationPlayer() { delete[] skinned_vertices; }

void AnimationPlayer::set_mesh(Mesh* m) {
  mesh = m;
  if (m) skin_binding.bind(*m);
  // The buffer only grows; a smaller or null mesh keeps the old one. Growing replaces it, so
  // pointers from get_skinned_vertices() must be fetched again.
  if (m && capacity < m->num_vertices) {
    delete[] skinned_vertices;
    skinned_vertices = new Vector4[static_cast<std::size_t>(m->num_vertices)];
    for (int i = 0; i < m->num_vertices; ++i) skinned_vertices[i] = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    capacity = m->num_vertices;
  }
}

// Also rebuilds node_remap, which leads from a mesh joint to the animation node of the same name,
// or to node 0 if there is none. The channels share this one map, so the animation last started
// here decides it. Without a mesh it is one to one, so call set_mesh() first.
void AnimationPlayer::play(Animation* anim, int channel, float start_time) {
  if (channel < 0 || channel >= ANIMATION_CHANNEL_COUNT) return;
  if (mesh) {
    ANIM_CHECK(SOURCE, mesh->skeleton_node_names.count() > 0, "mesh->skeleton_node_names.items > 0");
    if (anim) {
      std::fill(node_remap.begin(), node_remap.end(), 0);
      int i = 0;
      for (ListNode* n = mesh->skeleton_node_names.head(); n && i < node_count; n = n->next, ++i) {
        const int r = anim->find_node(static_cast<const char*>(n->data));
        node_remap[i] = r < 0 ? 0 : r;
      }
    }
  } else {
    for (int i = 0; i < node_count; ++i) node_remap[i] = i;
  }
  channels[channel].play(anim, start_time);
}

void AnimationPlayer::queue(Animation* anim, int channel) {
  if (channel >= 0 && channel < ANIMATION_CHANNEL_COUNT) channels[channel].queue(anim);
}

// Goes straight to the channel, as queue() does, and leaves node_remap as it is.
void AnimationPlayer::play_if_different(Animation* anim, int channel, float start_time) {
  if (channel >= 0 && channel < ANIMATION_CHANNEL_COUNT)
    channels[channel].play_if_different(anim, start_time);
}

bool AnimationPlayer::try_play(Animation* anim, int channel) {
  if (channel < 0 || channel >= ANIMATION_CHANNEL_COUNT) return false;
  const Animation* current = channels[channel].animation;
  if (anim == current || (current && (current->flags & ANIM_FLAG_NO_INTERRUPT))) return false;
  play(anim, channel, 0.0f);
  return true;
}

void AnimationPlayer::update(float dt, float /*ignored*/, std::uint32_t event_key, void* listener) {
  advance(dt, event_key, listener);
  blend();
}

void AnimationPlayer::advance(float dt, std::uint32_t event_key, void* listener) {
  for (AnimationChannel& c : channels) c.advance(dt, event_key, listener);
  clock += dt;
  last_dt = dt;
}

void AnimationPlayer::post_animation_events(float old_time, float now, std::uint32_t event_key,
                                            void* listener) {
  AnimEventDispatcher* d = Engine::anim_events;
  if (!event_records || event_count <= 0 || event_key == 0 || !listener || !d) return;
  for (int i = 0; i < event_count; ++i) {
    const AnimEventRecord& r = event_records[i];
    // The start is excluded and the end included, so consecutive steps don't post a record twice:
    // one at 0.5 is posted by the step 0.4 to 0.5, not by 0.5 to 0.6.
    if (r.key != event_key || !(old_time < r.time && r.time <= now)) continue;
    AnimEventPayload* p = d->alloc_payload(sizeof(AnimEventPayload));
    if (!p) return;
    p->marker = -1;
    p->record = r;
    p->record.listener = listener;
    // A payload that reached no queue goes straight back.
    if (d->post_to(listener, r.event_id, p) == 0) d->release_payload(p);
  }
}

void AnimationPlayer::blend() {
  AnimationChannel& c0 = channels[0];
  if (!c0.animation) return;
  const int n = std::min<int>(channel_nodes(c0), node_count);

  static const int ORDER[4] = {0, 1, 3, 2};
  for (int c : ORDER) channels[c].sample_pose();

  int playing = 0, no_blend = 0;
  for (const AnimationChannel& c : channels) {
    if (c.animation) {
      ++playing;
      if (c.is_no_blend()) ++no_blend;
    }
  }
  // One no-blend channel among two playing switches to overriding; if both carry the flag, or
  // neither does, they are mixed.
  if (no_blend > 0 && no_blend < playing) override_channels();
  else mix_channels();

  if (update_count == 0)
    for (int i = 0; i < n; ++i) previous_poses[i] = local_poses[i];

  for (int c = 0; c < ANIMATION_CHANNEL_COUNT; ++c) {
    AnimationChannel& ch = channels[c];
    if (!ch.changed) continue;
    ch.changed = 0;
    for (int i = 0; i < n; ++i) {
      // The transition starts from the pose last shown, so an animation interrupted halfway
      // doesn't snap. Channel 0 affects all its nodes, the others only those they have weight on.
      // Stopping a channel sets changed too, so its end is eased as well.
      if (c == 0 || ch.mix.weights[i] > 0.0f) {
        blending[i] = 1;
        blend_from[i] = previous_poses[i];
        blend_start[i] = clock;
        blend_length[i] = ANIMATION_TRANSITION_LENGTH;
      }
    }
  }

  if (update_count != 0) {
    CubicSegment ease;
    ease.set_hermite(0.0f, 0.25f, 1.0f, 0.05f, 1.0f);
    // The nodes still in transition, packed for blend_poses.
    int nodes[MAX_ANIMATION_NODES];
    NodePose from[MAX_ANIMATION_NODES], to[MAX_ANIMATION_NODES];
    float weights[MAX_ANIMATION_NODES];
    int m = 0;
    // blend_poses leaves its result in to, which is copied back by node index. A batch can fill up
    // only at the last node, and the closing flush then runs with m = 0.
    auto flush = [&] {
      blend_poses(from, to, weights, m);
      for (int j = 0; j < m; ++j) local_poses[nodes[j]] = to[j];
      m = 0;
    };
    for (int i = 0; i < n; ++i) {
      if (!blending[i]) continue;
      // With a length of 0.15, a node 0.03 into its transition has x = 0.2. From 1 on, the node
      // keeps its mixed pose and leaves the transition.
      float x = (clock - blend_start[i]) / blend_length[i];
      if (x < 0.0f) x = 0.0f;
      if (x >= 1.0f) {
        blending[i] = 0;
        continue;
      }
      nodes[m] = i;
      from[m] = blend_from[i];
      to[m] = local_poses[i];
      weights[m] = ease.evaluate(x);
      if (++m == MAX_ANIMATION_NODES) flush();
    }
    flush();
  }

  // Must follow the easing so that model space includes it, and uses channel 0's hierarchy.
  compute_model_pose();
  for (int i = 0; i < n; ++i) previous_poses[i] = local_poses[i];

  // Positions add up over the frames, while root_rotation holds just this frame's change. Only
  // channel 0 contributes.
  if (!(c0.animation->flags & ANIM_FLAG_NO_ROOT_MOTION)) {
    root_position += c0.root_delta_position;
    root_rotation = c0.root_delta_rotation;
  }
  ++update_count;
}

void AnimationPlayer::compute_model_pose() {
  const Animation* anim = channels[0].animation;
  if (!anim) return;
  const int n = std::min<int>(channel_nodes(channels[0]), node_count);
  const bool keep_root = (anim->flags & ANIM_FLAG_KEEP_ROOT_TRANSLATION) != 0;
  for (int i = 0; i < n; ++i) {
    const int parent = anim->node_parent_indices[i];
    // Rising order guarantees that a parent's model pose is ready before its children need it. A
    // root without the flag is pinned to the identity pose.
    if (parent < 0 || parent >= i) {
      if (keep_root) {
        model_poses[i] = local_poses[i];
      } else {
        model_poses[i].position = Vector3();
        model_poses[i].rotation = Quaternion::IDENTITY;
      }
      continue;
    }
    const NodePose& pm = model_poses[parent];
    const NodePose& local = local_poses[i];
    // R(conj(q)) T, as Quaternion::rotate_vector computes it.
    Matrix3 r;
    r.set_unit_rotation(-local.rotation.x, -local.rotation.y, -local.rotation.z, local.rotation.w);
    model_poses[i].position = local.position + r * pm.position;
    model_poses[i].rotation = pm.rotation * local.rotation;
  }
}

// Needs a blend() for current poses. Joints without a valid node keep the default SkinMatrix, and
// the vertex count is capped by capacity because the mesh may have grown since set_mesh().
void AnimationPlayer::skin() {
  if (!channels[0].animation || !mesh || !mesh->skin || !skinned_vertices) return;
  if (!skin_binding.matches(*mesh)) skin_binding.bind(*mesh);
  // One matrix per mesh joint, from its node's model pose and scale.
  const int joints = std::min<int>(node_count, MAX_ANIMATION_NODES);
  SkinMatrix matrices[SKIN_MATRIX_SLOTS];
  for (int j = 0; j < joints; ++j) {
    const int b = node_remap[j];
    if (b >= 0 && b < joints) matrices[j] = SkinMatrix(model_poses[b], node_scales[b]);
  }
  skin_binding.run(matrices, skinned_vertices, std::min(mesh->num_vertices, capacity));
}

int AnimationPlayer::find_node(const char* name) const {
  return channels[0].animation ? channels[0].animation->find_node(name) : -1;
}

// Gives the stored pose, whose position still has to be turned by the rotation to be the node's
// origin, as get_node_position() does. A bad index leaves both outputs untouched.
void AnimationPlayer::get_node_transform(Vector3& position, Quaternion& rotation, int node) const {
  if (node < 0 || node >= node_count) return;
  position = model_poses[node].position;
  rotation = model_poses[node].rotation;
}

void AnimationPlayer::get_node_position(Vector3& out, int node) const {
  if (node < 0 || node >= node_count || !channels[0].animation) {
    out = Vector3();
    return;
  }
  out = model_poses[node].rotation.rotate_vector(model_poses[node].position);
}

void AnimationPlayer::get_node_position(Vector3& out, const char* name) const {
  get_node_position(out, find_node(name));
}

// The array belongs to the player and is rewritten by each call.
const Matrix4* AnimationPlayer::get_node_matrices() {
  for (int i = 0; i < node_count; ++i) {
    Matrix4 m;
    m.set_rotation(model_poses[i].rotation);
    Vector3 t = model_poses[i].rotation.rotate_vector(model_poses[i].position);
    m.set_translation(t);
    node_matrices[i] = m;
  }
  return node_matrices.data();
}

// Joints with unknown names map to node 0, so asking for node 0 may return one of those.
int AnimationPlayer::find_mesh_joint(int node) const {
  if (!mesh) return -1;
  const int joints = std::min<int>(static_cast<int>(mesh->skeleton_node_names.count()), node_count);
  for (int j = 0; j < joints; ++j)
    if (node_remap[j] == node) return j;
  return -1;
}

void AnimationPlayer::stop_all() {
  for (AnimationChannel& c : channels) c.stop();
}

void AnimationPlayer::clear_all_queues() {
  for (AnimationChannel& c : channels) c.clear_queue();
}

void AnimationPlayer::set_fraction_all(float fraction) {
  for (AnimationChannel& c : channels) c.set_fraction(fraction);
}

bool AnimationPlayer::has_flagged_channel() const {
  for (const AnimationChannel& c : channels)
    if (c.animation && (c.animation->flags & ANIM_FLAG_MARKED)) return true;
  return false;
}

// Multiplies inverse local rotations from node up to, but not including, ancestor. With ancestor 1
// above 3 above 5, node 5 gives inverse(q5) * inverse(q3), which undoes q3 * q5. If ancestor isn't
// above node, the walk ends at a root.
void AnimationPlayer::get_chain_inverse_rotation(int node, int ancestor, Matrix4& out) const {
  out = Matrix4::IDENTITY;
  if (!ANIM_CHECK(SOURCE, ancestor > -1 && ancestor < node_count, "parent > -1 && parent < max_num_of_bones"))
    return;
  const AnimationChannel& c0 = channels[0];
  for (int steps = 0; node >= 0 && node < node_count && node != ancestor && steps < node_count; ++steps) {
    Matrix4 r;
    r.set_rotation(local_poses[node].rotation.conjugate());
    out = out * r;
    const int parent = c0.get_parent(node);
    if (parent >= node) break;
    node = parent;
  }
}

// Returns one shared static matrix, so copy the result before the next call. Elements are blended
// singly, so two rotations don't generally give a rotation.
Matrix4& lerp_matrix(const Matrix4& a, const Matrix4& b, float t) {
  static Matrix4 result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) result.m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * t;
  return result;
}

void rotate_vectors_about_z(Vector3* array, int count) {
  if (!array) return;
  Matrix3 r;
  r.from_principal_axis_degrees(-90.0f, 2);
  for (int i = 0; i < count; ++i) array[i] = r * array[i];
}

// Names missing from the animation map to 0 and pass; what fails is a joint index outside the
// mesh's name list, such as 25 with 20 names, or a list that is too long. Each check stands before
// && ok so it still runs after an earlier failure.
bool check_mesh_node_map(const Mesh& mesh, const Animation& animation) {
  std::int32_t remap[MAX_ANIMATION_NODES];
  int i = 0;
  bool ok = true;
  for (ListNode* n = mesh.skeleton_node_names.head(); n; n = n->next, ++i) {
    if (!ANIM_CHECK(SOURCE, i < MAX_ANIMATION_NODES, "i < MAX_ANIMATION_NODES")) return false;
    const int r = animation.find_node(static_cast<const char*>(n->data));
    remap[i] = r < 0 ? 0 : r;
  }
  if (!mesh.skin) return ok;
  for (int v = 0; v < mesh.num_vertices; ++v) {
    const SkinInfluences& inf = mesh.skin[v];
    for (int k = 0; k < inf.count && k < MESH_MAX_INFLUENCES; ++k) {
      const int joint = inf.bone[k];
      const int xref = (joint >= 0 && joint < i) ? remap[joint] : -1;
      ok = ANIM_CHECK(SOURCE, xref >= 0, "xref >= 0") && ok;
      ok = ANIM_CHECK(SOURCE, xref < MAX_ANIMATION_NODES, "xref < MAX_ANIMATION_NODES") && ok;
    }
  }
  return ok;
}
