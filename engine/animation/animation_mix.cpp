// Channel mixing, the foot-plant search and root motion of the animation
// player.

#include <algorithm>

#include "engine/animation/anim_check.h"
#include "engine/animation/animation_player.h"
#include "engine/math/affine.h"

namespace {

const char SOURCE[] = "skeletal";
const char LEFT_FOOT[] = "LtLegFtH5";
const char RIGHT_FOOT[] = "RtLegFtH5";
constexpr float FOOT_DISTANCE_MARGIN = 50.0f;
constexpr float ROOT_DIRECTION_MIN = 1.0f;

int nodes_of(const AnimationChannel& c) {
  return c.animation ? std::min(c.animation->get_num_nodes(), MAX_ANIMATION_NODES) : 0;
}

// (p + R(conj q) T, Q q): a child's local pose (p, q) under its parent's (T, Q).
NodePose compose(const NodePose& parent, const NodePose& local) {
  // A pose stands for R(q) x translation(p), so its position is stored as seen before the
  // rotation. The parent's position must be turned back by the child's rotation before the two can
  // be added. With identity rotations, parent (10, 0, 0) and child (0, 5, 0) give (10, 5, 0).
  NodePose out;
  out.position = local.position + local.rotation.conjugate().rotate_vector(parent.position);
  out.rotation = parent.rotation * local.rotation;
  return out;
}

Vector3 origin(const NodePose& p) { return p.rotation.rotate_vector(p.position); }

// R(q) x translation(p).
Matrix4 pose_matrix(const NodePose& p) {
  Matrix4 m;
  m.set_rotation(p.rotation);
  m.set_translation(origin(p));
  return m;
}

// Origins of nodes 0..last into the matrix set.
void node_origins(const Animation& anim, const NodePose* pose, int last, Matrix4* out) {
  const bool keep_root = (anim.flags & ANIM_FLAG_KEEP_ROOT_TRANSLATION) != 0;
  for (int i = 0; i <= last; ++i) {
    const Matrix4 local = (i == 0 && !keep_root) ? Matrix4::IDENTITY : pose_matrix(pose[i]);
    const int parent = anim.node_parent_indices[i];
    // One forward pass is enough because a parent comes before its children; a parent index that
    // is negative or not below i makes the node a root.
    if (parent >= 0 && parent < i) out[i] = out[parent] * local;
    else out[i] = local;
  }
}

}  // namespace

// ---- root motion -----------------------------------------------------------

NodePose AnimationChannel::sample_root(float t) const {
  NodePose p;
  p.position = Vector3();
  p.rotation = Quaternion::IDENTITY;
  if (animation && animation->get_num_nodes() > 0) animation->sample(t, &p, nullptr, 0);
  return p;
}

// Root motion is the change since the last reference, which then moves up to this sample, so a
// second call at the same time yields a zero position delta. A jump in time without
// restart_root_motion() comes out as motion.
void AnimationChannel::sample_pose() {
  if (!animation) return;
  animation->sample(time, poses, scales, -1);
  const NodePose& root = poses[0];
  const Vector3 o = origin(root);
  root_delta_position = o - root_ref_position;
  root_delta_rotation = root.rotation * root_ref_rotation.conjugate();
  root_ref_position = o;
  root_ref_rotation = root.rotation;
  root_rotation = root.rotation;
}

// Sets the reference the next sample_pose() measures from. A plain start refers to the start pose
// itself, so the jump to it adds no motion; a wrap refers to a point before the seam, so a loop
// keeps moving.
void AnimationChannel::restart_root_motion(bool foot_request, bool wrap, float dt) {
  if (!animation) return;
  float t = time;
  if (foot_request && !(animation->flags & ANIM_FLAG_NO_FOOT_SYNC)) {
    t = find_foot_plant_time(time);
    time = std::max(t, time);
  }
  const NodePose start = sample_root(t);
  const Vector3 start_origin = origin(start);
  if (!wrap) {
    root_ref_position = start_origin;
    root_ref_rotation = start.rotation;
  } else {
    float s = time - dt;
    if (s > 0.0f) {
      const NodePose ps = sample_root(s);
      root_ref_position = origin(ps);
      root_ref_rotation = ps.rotation;
    } else {
      s += animation->duration;
      const NodePose a = sample_root(s);
      const NodePose b = sample_root(animation->duration);
      const NodePose c = sample_root(0.0f);
      // Shifts the late sample into the new cycle. With duration 1.0, time 0.02, dt 0.05 and a
      // root moving evenly from x = 0 to 100, s becomes 0.97 and the reference 97 - 100 + 0 = -3.
      // The next sample at x = 2 gives a delta of 5 instead of a jump back by 95.
      root_ref_position = origin(a) - origin(b) + origin(c);
      root_ref_rotation = b.rotation;
    }
  }
  Vector3 d = origin(sample_root(animation->duration)) - start_origin;
  if (d.length() < ROOT_DIRECTION_MIN) {
    root_direction = Vector3();
  } else {
    d.normalize(1e-6f);
    root_direction = d;
  }
}

// ---- foot sync -------------------------------------------------------------

float AnimationChannel::foot_distance(const NodePose* a_pose, const NodePose* b_pose, int left, int right) {
  const int last = std::max(left, right);
  node_origins(*animation, a_pose, last, foot_matrices_a);
  node_origins(*animation, b_pose, last, foot_matrices_b);
  const Vector3 dl = foot_matrices_a[left].get_translation() - foot_matrices_b[left].get_translation();
  const Vector3 dr = foot_matrices_a[right].get_translation() - foot_matrices_b[right].get_translation();
  return dl.length() + dr.length();
}

// Halves the interval rounds - 1 times, each time moving the end with the greater foot distance to
// the midpoint. The lower bound is returned, while last_distance belongs to the last midpoint, so
// the two can refer to different times. From 0 to 0.4 with distances 80 and 20, the result is 0.2;
// with 20 and 80 it stays 0.
float AnimationChannel::foot_plant_search(int rounds, float lo, float hi, float d_lo, float d_hi,
                                          float& last_distance, int left, int right, const NodePose* a_pose) {
  NodePose b[MAX_ANIMATION_NODES];
  for (int r = 0; r < rounds - 1; ++r) {
    const float mid = (lo + hi) * 0.5f;
    animation->sample(mid, b, nullptr, -1);
    const float d = foot_distance(a_pose, b, left, right);
    if (d_lo >= d && d_lo >= d_hi) {
      lo = mid;
      d_lo = d;
    } else if (d_hi >= d_lo && d_hi >= d) {
      hi = mid;
      d_hi = d;
    } else if (d_lo <= d_hi) {
      hi = mid;
      d_hi = d;
    } else {
      lo = mid;
      d_lo = d;
    }
    last_distance = d;
  }
  return lo;
}

float AnimationChannel::find_foot_plant_time(float a) {
  if (!animation || !owner) return a;
  // The feet are looked up in the animation of the channel being started;
  // without both feet there is nothing to match and the time stays.
  const int left = animation->find_node(LEFT_FOOT);
  const int right = animation->find_node(RIGHT_FOOT);
  if (left < 0 || right < 0) return a;

  NodePose pose_a[MAX_ANIMATION_NODES];
  const int have = std::min<int>(owner->node_count, MAX_ANIMATION_NODES);
  // local_poses still holds the last blended pose, so the match is made against the pose the new
  // animation takes over from. Nodes the player lacks become identity.
  for (int i = 0; i < MAX_ANIMATION_NODES; ++i) {
    if (i < have) {
      pose_a[i] = owner->local_poses[i];
    } else {
      pose_a[i].position = Vector3();
      pose_a[i].rotation = Quaternion::IDENTITY;
    }
  }

  const std::uint16_t flags = animation->flags;
  float factor = 0.5f;
  // The factor sets how far the earlier part reaches. With a = 0 and duration 2, factor 0.5 puts m
  // at 1, while 0.2 puts it at 0.4, and one halving then gives a start of 0 or 0.2.
  if (flags & ANIM_FLAG_NO_INTERRUPT) {
    if (flags & ANIM_FLAG_FOOT_SEARCH_30) factor = 0.3f;
    else if (flags & ANIM_FLAG_FOOT_SEARCH_10) factor = 0.1f;
    else factor = 0.2f;
  }
  const float dur = animation->duration;
  const float m = a + factor * (dur - a);

  NodePose b[MAX_ANIMATION_NODES];
  auto distance_at = [&](float t) {
    for (NodePose& p : b) {
      p.position = Vector3();
      p.rotation = Quaternion::IDENTITY;
    }
    animation->sample(t, b, nullptr, -1);
    return foot_distance(pose_a, b, left, right);
  };
  const float d_a = distance_at(a);
  const float d_m = distance_at(m);
  const float d_d = distance_at(dur);

  float e1 = 0.0f, e2 = 0.0f;
  const float r1 = foot_plant_search(2, a, m, d_a, d_m, e1, left, right, pose_a);
  const float r2 = foot_plant_search(2, m, dur, d_m, d_d, e2, left, right, pose_a);
  float result = r1;
  // The later part wins only if its midpoint is closer by more than the margin: 120 against 60
  // switches, 100 against 60 does not.
  if (!(flags & ANIM_FLAG_NO_INTERRUPT) && e1 - FOOT_DISTANCE_MARGIN > e2) result = r2;
  if (!ANIM_CHECK(SOURCE, result >= 0.0f, "result >= 0")) result = 0.0f;
  if (!ANIM_CHECK(SOURCE, result <= dur, "result <= animation->duration")) result = dur;
  return result;
}

// ---- mixing ----------------------------------------------------------------

void AnimationPlayer::mix_channels() {
  // sample_pose() must have run on the channels first. Channel 1 goes over channel 0 by node
  // weight, then channels 3 and 2 replace whole nodes.
  AnimationChannel& c0 = channels[0];
  AnimationChannel& c1 = channels[1];
  const int limit = std::min<int>(MAX_ANIMATION_NODES, node_count);
  if (!c1.animation) {
    const int n0 = std::min(nodes_of(c0), limit);
    for (int i = 0; i < n0; ++i) {
      local_poses[i] = c0.poses[i];
      node_scales[i] = c0.scales[i];
    }
    return;
  }
  const int k1 = std::min(nodes_of(c1), limit);
  for (int i = 0; i < k1; ++i) {
    const float w = c1.mix.weights[i];
    if (w >= 1.0f) {
      local_poses[i] = c1.poses[i];
      node_scales[i] = c1.scales[i];
    } else if (w <= 0.0f) {
      local_poses[i] = c0.poses[i];
      node_scales[i] = c0.scales[i];
    }
  }

  // Partial weights are blended along one chain, in the space of its top node, so the chain's end
  // follows the blend of its two positions. With chain_start 5, chain_end 0 and parents 3, 1, 0
  // above it, the reversed chain is 0, 1, 3, 5.
  if (c1.mix.chain_start >= 0 && c1.mix.chain_start < k1) {
    // From the chain start up to the chain end or a root, then reversed.
    int chain[MAX_ANIMATION_NODES];
    int c = 0;
    int node = c1.mix.chain_start;
    while (node >= 0 && node < k1 && c < MAX_ANIMATION_NODES) {
      chain[c++] = node;
      const int parent = c1.animation->node_parent_indices[node];
      if (node == c1.mix.chain_end || parent < 0 || parent >= node) break;
      node = parent;
    }
    std::reverse(chain, chain + c);

    NodePose cp1[MAX_ANIMATION_NODES], cp0[MAX_ANIMATION_NODES];
    AnimationChannel* sources[2] = {&c1, &c0};
    NodePose* outs[2] = {cp1, cp0};
    for (int s = 0; s < 2 && c > 0; ++s) {
      const AnimationChannel& ch = *sources[s];
      NodePose* out = outs[s];
      out[0] = ch.poses[chain[0]];
      const bool keep = ch.animation && (ch.animation->flags & ANIM_FLAG_KEEP_ROOT_TRANSLATION);
      if (!keep) out[0].position = Vector3();
      for (int j = 1; j < c; ++j) out[j] = compose(out[j - 1], ch.poses[chain[j]]);
    }

    // Poses are rewritten from the third chain node on; the first two keep the result of the
    // weight loop, and channel 0's second node is the frame the third is measured in.
    if (c >= 3) {
      NodePose frame = cp0[1];
      for (int j = 2; j < c; ++j) {
        const int m = chain[j];
        const float w = c1.mix.weights[m];
        NodePose target;
        target.position = cp0[j].position + (cp1[j].position - cp0[j].position) * w;
        skeletal_slerp(cp0[j].rotation, cp1[j].rotation, w, target.rotation);

        // The target is relative to the chain's top, but local_poses holds poses relative to the
        // parent, hence the inverse of the parent's frame.
        Matrix4 frame_inverse;
        if (!pose_matrix(frame).inverse(frame_inverse, 1e-6f)) frame_inverse = Matrix4::IDENTITY;
        const Matrix4 rel = frame_inverse * pose_matrix(target);
        AffineParts parts;
        rel.decompose_affine(parts);
        NodePose local;
        local.rotation = parts.q;
        // The matrix yields the origin t; turning it back by q gives the position as a NodePose
        // stores it, the reverse of origin().
        local.position = parts.q.conjugate().rotate_vector(parts.t);
        ANIM_CHECK(SOURCE, c1.animation->node_parent_indices[m] == chain[j - 1],
                   "channel->animation->node_parent_indices[put_index] == parent_index");
        local_poses[m] = local;
        node_scales[m] = c0.scales[m] + (c1.scales[m] - c0.scales[m]) * w;
        // The next node hangs on the pose just written, not on either channel's own, or it would
        // miss its target.
        frame = compose(frame, local);
      }
    }
  }

  // Channel 2 comes last, so it wins where both overlays have full weight; a weight below 1 leaves
  // the node alone.
  static const int OVERLAYS[2] = {3, 2};
  for (int ch : OVERLAYS) {
    const AnimationChannel& over = channels[ch];
    if (!over.animation) continue;
    for (int i = 0; i < k1; ++i) {
      if (over.mix.weights[i] >= 1.0f) {
        local_poses[i] = over.poses[i];
        node_scales[i] = over.scales[i];
      }
    }
  }
}

// Used by blend() when some but not all of the playing channels forbid blending. Channel 1, if it
// plays, supplies its pose whatever its weights; otherwise channel 0 does.
void AnimationPlayer::override_channels() {
  const int limit = std::min<int>(MAX_ANIMATION_NODES, node_count);
  const AnimationChannel& base = channels[1].animation ? channels[1] : channels[0];
  const int nb = std::min(nodes_of(base), limit);
  for (int i = 0; i < nb; ++i) {
    local_poses[i] = base.poses[i];
    node_scales[i] = base.scales[i];
  }
  const int n0 = std::min(nodes_of(channels[0]), limit);
  static const int OVERLAYS[2] = {3, 2};
  for (int ch : OVERLAYS) {
    const AnimationChannel& over = channels[ch];
    if (!over.animation) continue;
    for (int i = 0; i < n0; ++i) {
      if (over.mix.weights[i] >= 1.0f) {
        local_poses[i] = over.poses[i];
        node_scales[i] = over.scales[i];
      }
    }
  }
}
