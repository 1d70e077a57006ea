/*
 * Multiplies chains of 4x4 matrices on a small stack and uses it to bake a track's matrix for each
 * key. Each entry holds the full product up to its level, so the top is the finished result and
 * popping needs no inverse. Baking relies on the parent track being baked first.
 */
#include "engine/animation/transformer.h"

#include "engine/animation/anim_check.h"
#include "engine/animation/skeletal.h"

void Transformer::clear() {
  top = nullptr;
  nmatrices = 0;
}

void Transformer::push(const Matrix4& m) {
  if (!ANIM_CHECK("transformer", nmatrices < TRANSFORMER_MAX_MATRICES,
                  "nmatrices < TRANSFORMER_MAX_MATRICES"))
    return;
  TransformerEntry& e = entries[nmatrices];
  e.matrix = top ? top->matrix * m : m;
  // The links point into this object's own entries array.
  e.below = top;
  top = &e;
  ++nmatrices;
}

void Transformer::pop() {
  if (!ANIM_CHECK("transformer", nmatrices > 0, "nmatrices > 0")) return;
  top = top->below;
  --nmatrices;
}

void Transformer::push_pivot_rotation(const Matrix3& r, const Vector3& pivot, const Vector3& offset) {
  // Applied right to left: with pivot (1, 0, 0), no offset and a half turn about z, the origin
  // goes to (-1, 0, 0), then (1, 0, 0), then (2, 0, 0).
  Matrix4 to;
  to.set_translation(pivot + offset);
  Matrix4 rot(r);
  Matrix4 back;
  back.set_translation(-pivot);
  push(to * rot * back);
}

void Transformer::push_quaternion(const Quaternion& q, const Vector3& t) {
  Matrix3 r;
  r.from_quaternion(q);
  push_pivot_rotation(r, Vector3(), t);
}

void matrix4_translate(Matrix4& m, float x, float y, float z) {
  m.m[0][3] += x;
  m.m[1][3] += y;
  m.m[2][3] += z;
}

void bake_node_matrices(Animation& animation, AnimationTrack& track, int node_index,
                        const Matrix4* local_matrices) {
  auto* skeletal = dynamic_cast<SkeletalAnimation*>(&animation);
  if (!skeletal || !local_matrices || node_index < 0 || node_index >= animation.get_num_nodes()) return;
  const int parent = animation.node_parent_indices[node_index];
  // Only an earlier node counts as a parent; anything else is baked as a root.
  AnimationTrack* parent_track = parent >= 0 && parent < node_index ? &skeletal->tracks[parent] : nullptr;
  if (!track.baked_matrices && track.num_keys > 0)
    track.baked_matrices = new Matrix4[static_cast<std::size_t>(track.num_keys)];
  Transformer t;
  for (int i = 0; i < track.num_keys; ++i) {
    t.clear();
    t.push(Matrix4::IDENTITY);
    // Where the parent has no baked matrix for this key, the local matrix stands alone.
    if (parent_track && parent_track->baked_matrices && i < parent_track->num_keys)
      t.push(parent_track->baked_matrices[i]);
    t.push(local_matrices[i]);
    track.baked_matrices[i] = t.top->matrix;
  }
  track.depth = parent_track ? parent_track->depth + 1 : 0;
}
