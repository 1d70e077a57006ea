/*
 * Computes skinned vertex positions from joint poses. A pose and a scale become a 3x4 matrix; bind
 * flattens a mesh's influences into parallel arrays of matrix offsets and weighted offsets, with
 * an index of where each vertex starts. run then goes through those arrays with the matrices of
 * the current pose and writes one vector per vertex. bind has to come before run, and again
 * whenever matches returns false; between binds only the matrices need to change.
 */
#include "engine/animation/skin_matrix.h"

#include <algorithm>
#include <cstring>

#include "engine/animation/mesh.h"
#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

SkinMatrix::SkinMatrix(const NodePose& pose, const Vector3& s) {
  const Quaternion& q = pose.rotation;
  Matrix3 r;
  r.set_unit_rotation(q.x, q.y, q.z, q.w);
  // The position is added before the rotation, so it must be rotated itself: a half turn about z
  // with position (1, 0, 0) gives the translation (-1, 0, 0).
  const Vector3 t = r * pose.position;
  // Scale multiplies columns, not rows, because it acts on the input before the rotation.
  row[0] = Float4{r.m[0][0] * s.x, r.m[0][1] * s.y, r.m[0][2] * s.z, t.x};
  row[1] = Float4{r.m[1][0] * s.x, r.m[1][1] * s.y, r.m[1][2] * s.z, t.y};
  row[2] = Float4{r.m[2][0] * s.x, r.m[2][1] * s.y, r.m[2][2] * s.z, t.z};
}

bool SkinBinding::matches(const Mesh& mesh) const {
  // Compares addresses and the vertex count, not contents. Weights edited in place go unnoticed
  // and need an explicit bind.
  return mesh_ == &mesh && skin_ == mesh.skin && remap_ == mesh.vertex_remap &&
         vertices_ == mesh.num_vertices;
}

void SkinBinding::bind(const Mesh& mesh) {
  mesh_ = &mesh;
  skin_ = mesh.skin;
  remap_ = mesh.vertex_remap;
  vertices_ = mesh.skin ? std::max(mesh.num_vertices, 0) : 0;
  // The extra entry lets vertex i always own the range first_[i] to first_[i + 1]. Two vertices
  // with 2 and 3 influences give 0, 2, 5.
  first_.assign(static_cast<std::size_t>(vertices_) + 1, 0);
  offsets_.clear();
  weighted_.clear();
  for (int i = 0; i < vertices_; ++i) {
    first_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(offsets_.size());
    const SkinInfluences& inf = mesh.skin[i];
    for (int k = std::min(inf.count, MESH_MAX_INFLUENCES) - 1; k >= 0; --k) {
      const std::int32_t joint = inf.bone[k];
      const float w = inf.weight[k];
      const Vector3& o = inf.offset[k];
      // A joint outside the table is redirected, not dropped, so the matrix array given to run
      // must include the zero slot.
      const int slot = joint >= 0 && joint < SKIN_ZERO_SLOT ? joint : SKIN_ZERO_SLOT;
      // A matrix is 48 bytes, so slot 3 is stored as 144. Sixteen bits reach slot 1365 at most,
      // which bounds how far MAX_ANIMATION_NODES may grow.
      offsets_.push_back(static_cast<std::uint16_t>(slot * sizeof(SkinMatrix)));
      // Keeping the weight in the fourth lane weights the translation too: w = 0.5 and o = (2, 0,
      // 0) give (1, 0, 0, 0.5).
      weighted_.push_back(Float4{o.x * w, o.y * w, o.z * w, w});
    }
  }
  first_[static_cast<std::size_t>(vertices_)] = static_cast<std::int32_t>(offsets_.size());
}

namespace {

// Sums of one vertex, two influences added to them at a time.
struct VertexSums {
  // Each holds the four unsummed products of one matrix row; adding across the lanes is left to
  // store, once per vertex.
  Float4 x, y, z;

  VertexSums() : x{}, y{}, z{} {}
  void add(const SkinMatrix& a, const Float4& ha, const SkinMatrix& b, const Float4& hb) {
    x += a.row[0] * ha + b.row[0] * hb;
    y += a.row[1] * ha + b.row[1] * hb;
    z += a.row[2] * ha + b.row[2] * hb;
  }
  void add(const SkinMatrix& a, const Float4& ha) {
    x += a.row[0] * ha;
    y += a.row[1] * ha;
    z += a.row[2] * ha;
  }
  // (x, y, z, 1) from the lane sums; w comes out as four quarters added.
  void store(Vector4& out) const {
    const Float4 quarters = {0.25f, 0.25f, 0.25f, 0.25f};
    // Gives (x0+x2, y0+y2, x1+x3, y1+y3); the final step adds its two halves, so each output lane
    // is a full sum.
    const Float4 xy = __builtin_shufflevector(x, y, 0, 4, 1, 5) + __builtin_shufflevector(x, y, 2, 6, 3, 7);
    const Float4 zw =
        __builtin_shufflevector(z, quarters, 0, 4, 1, 5) + __builtin_shufflevector(z, quarters, 2, 6, 3, 7);
    const Float4 v =
        __builtin_shufflevector(xy, zw, 0, 1, 4, 5) + __builtin_shufflevector(xy, zw, 2, 3, 6, 7);
    std::memcpy(out.data(), &v, sizeof(v));
  }
};

struct SkinJob {
  const SkinMatrix* matrices;
  const std::int32_t* first;
  const std::uint16_t* offsets;
  const Float4* weighted;

  const SkinMatrix& matrix(std::int32_t e) const {
    return *reinterpret_cast<const SkinMatrix*>(reinterpret_cast<const char*>(matrices) + offsets[e]);
  }
  void add_pair(VertexSums& v, std::int32_t e) const {
    v.add(matrix(e), weighted[e], matrix(e + 1), weighted[e + 1]);
  }
  // Influences [e, end) of one vertex.
  void finish(VertexSums& v, std::int32_t e, std::int32_t end) const {
    for (; e + 1 < end; e += 2) add_pair(v, e);
    if (e < end) v.add(matrix(e), weighted[e]);
  }
};

// Two vertices at a time where neither copies another, so the work of one
// overlaps the other's adds.
void skin_vertices(const SkinJob& job, const std::int32_t* remap, Vector4* out, int n) {
  int i = 0;
  while (i < n) {
    if (remap) {
      const int r = remap[i];
      // Only an earlier vertex can be copied, as its output is already written. A negative, own or
      // later index means the vertex is computed.
      if (r >= 0 && r < i) {
        out[i] = out[r];
        ++i;
        continue;
      }
    }
    // The next vertex may copy this very one, whose result is not stored yet, so such a neighbour
    // is left for the next turn.
    const bool pair = i + 1 < n && (!remap || !(remap[i + 1] >= 0 && remap[i + 1] < i + 1));
    if (!pair) {
      VertexSums v;
      job.finish(v, job.first[i], job.first[i + 1]);
      v.store(out[i]);
      ++i;
      continue;
    }
    VertexSums a, b;
    std::int32_t ea = job.first[i], eb = job.first[i + 1];
    const std::int32_t enda = eb, endb = job.first[i + 2];
    // Both vertices advance in steps of two from their start, the same grouping finish uses, so a
    // vertex sums identically whether it is handled alone or in a pair.
    for (; ea + 1 < enda && eb + 1 < endb; ea += 2, eb += 2) {
      job.add_pair(a, ea);
      job.add_pair(b, eb);
    }
    job.finish(a, ea, enda);
    job.finish(b, eb, endb);
    a.store(out[i]);
    b.store(out[i + 1]);
    i += 2;
  }
}

}  // namespace

void SkinBinding::run(const SkinMatrix* matrices, Vector4* out, int n) const {
  const SkinJob job{matrices, first_.data(), offsets_.data(), weighted_.data()};
  // The clamp keeps first[i + 1] inside the index; outputs past the bound vertices are left
  // untouched. remap_ is read from the mesh's own array, which must still exist.
  skin_vertices(job, remap_, out, std::min(n, vertices_));
}
