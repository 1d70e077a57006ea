#pragma once
// The skinning kernel: one 3x4 matrix per mesh joint and the mesh's
// influences packed once per mesh, so an influence costs three vector
// multiplies and three adds.

#include <cstdint>
#include <vector>

#include "engine/animation/skeletal.h"

class Mesh;
class Vector4;

using Float4 = float __attribute__((vector_size(16)));

// Slot of the zero matrix: joints outside the table or mapped to no node.
constexpr int SKIN_ZERO_SLOT = MAX_ANIMATION_NODES;
constexpr int SKIN_MATRIX_SLOTS = MAX_ANIMATION_NODES + 1;

// The node transform x -> R(Q) (x * s + T) of a model-space pose, as the rows
// of [R(Q) diag(s) | R(Q) T].
struct alignas(16) SkinMatrix {
  Float4 row[3];

  SkinMatrix() : row{} {}
  SkinMatrix(const NodePose& pose, const Vector3& s);
};

// The influences of one mesh, last influence of a vertex first, each as its
// joint slot's matrix offset and (w o, w), so that w (M o) = rows of M dotted
// with it.
class SkinBinding {
 public:
  // True when bound to this mesh's current skin and vertex arrays.
  bool matches(const Mesh& mesh) const;
  void bind(const Mesh& mesh);
  // out[i] = (sum of w M_slot o, 1) for each of the first n vertices; a
  // vertex whose remap names an earlier one copies it.
  void run(const SkinMatrix* matrices, Vector4* out, int n) const;

 private:
  const Mesh* mesh_ = nullptr;
  const void* skin_ = nullptr;
  const std::int32_t* remap_ = nullptr;
  int vertices_ = 0;
  std::vector<std::int32_t> first_;     // vertices_ + 1 entries
  std::vector<std::uint16_t> offsets_;  // byte offset of each joint slot's matrix
  std::vector<Float4> weighted_;
};
