#pragma once
// A fixed-depth stack of 4x4 matrices: each push holds the top times the
// pushed matrix. Also the baking of per-key node matrices from the parent's.

#include <cstdint>

#include "engine/math/matrix3.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

class Animation;
struct AnimationTrack;

constexpr int TRANSFORMER_MAX_MATRICES = 32;

struct TransformerEntry {
  Matrix4 matrix;
  TransformerEntry* below;
};

class Transformer {
 public:
  Transformer() { clear(); }

  void clear();
  void push(const Matrix4& m);
  void pop();
  void push_pivot_rotation(const Matrix3& r, const Vector3& pivot, const Vector3& offset);
  void push_quaternion(const Quaternion& q, const Vector3& t);

  TransformerEntry* top = nullptr;
  TransformerEntry entries[TRANSFORMER_MAX_MATRICES];
  std::int32_t nmatrices = 0;
};

// Adds (x, y, z) to the translation column.
void matrix4_translate(Matrix4& m, float x, float y, float z);

// Baked matrix i of the track = (parent's baked matrix i) x local_matrices[i];
// the track's depth becomes the parent's + 1 (0 for a root). Allocates the
// track's baked matrices when it has none.
void bake_node_matrices(Animation& animation, AnimationTrack& track, int node_index,
                        const Matrix4* local_matrices);
