#include "engine/animation/skin_matrix.h"

#include <algorithm>
#include <cstring>

#include "engine/animation/mesh.h"
#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

SkinMatrix::SkinMatrix(const NodePose& pose, const Vector3& s) {
  Matrix3 r;
  pose.rotation.to_matrix3(r);
  const Vector3 t = r * pose.position;
  row[0] = Float4{r.m[0][0] * s.x, r.m[0][1] * s.y, r.m[0][2] * s.z, t.x};
  row[1] = Float4{r.m[1][0] * s.x, r.m[1][1] * s.y, r.m[1][2] * s.z, t.y};
  row[2] = Float4{r.m[2][0] * s.x, r.m[2][1] * s.y, r.m[2][2] * s.z, t.z};
}

bool SkinBinding::matches(const Mesh& mesh) const {
  return mesh_ == &mesh && skin_ == mesh.skin && remap_ == mesh.vertex_remap && vertices_ == mesh.num_vertices;
}

void SkinBinding::bind(const Mesh& mesh) {
  mesh_ = &mesh;
  skin_ = mesh.skin;
  remap_ = mesh.vertex_remap;
  vertices_ = mesh.skin ? std::max(mesh.num_vertices, 0) : 0;
  first_.assign(static_cast<std::size_t>(vertices_) + 1, 0);
  slots_.clear();
  weighted_.clear();
  for (int i = 0; i < vertices_; ++i) {
    first_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(slots_.size());
    const SkinInfluences& inf = mesh.skin[i];
    for (int k = std::min(inf.count, MESH_MAX_INFLUENCES) - 1; k >= 0; --k) {
      const std::int32_t joint = inf.bone[k];
      const float w = inf.weight[k];
      const Vector3& o = inf.offset[k];
      slots_.push_back(static_cast<std::uint8_t>(joint >= 0 && joint < SKIN_ZERO_SLOT ? joint : SKIN_ZERO_SLOT));
      weighted_.push_back(Float4{o.x * w, o.y * w, o.z * w, w});
    }
  }
  first_[static_cast<std::size_t>(vertices_)] = static_cast<std::int32_t>(slots_.size());
}

void SkinBinding::run(const SkinMatrix* matrices, Vector4* out, int n) const {
  n = std::min(n, vertices_);
  const std::int32_t* first = first_.data();
  const std::uint8_t* slots = slots_.data();
  const Float4* weighted = weighted_.data();
  for (int i = 0; i < n; ++i) {
    if (remap_) {
      const int r = remap_[i];
      if (r >= 0 && r < i) {
        out[i] = out[r];
        continue;
      }
    }
    // Even and odd influences in separate sums, joined at the end.
    Float4 x0 = {0.0f, 0.0f, 0.0f, 0.0f}, y0 = x0, z0 = x0, x1 = x0, y1 = x0, z1 = x0;
    std::int32_t e = first[i];
    const std::int32_t end = first[i + 1];
    for (; e + 1 < end; e += 2) {
      const SkinMatrix& a = matrices[slots[e]];
      const SkinMatrix& b = matrices[slots[e + 1]];
      const Float4 ha = weighted[e], hb = weighted[e + 1];
      x0 += a.row[0] * ha;
      y0 += a.row[1] * ha;
      z0 += a.row[2] * ha;
      x1 += b.row[0] * hb;
      y1 += b.row[1] * hb;
      z1 += b.row[2] * hb;
    }
    if (e < end) {
      const SkinMatrix& a = matrices[slots[e]];
      const Float4 ha = weighted[e];
      x0 += a.row[0] * ha;
      y0 += a.row[1] * ha;
      z0 += a.row[2] * ha;
    }
    const Float4 x = x0 + x1, y = y0 + y1, z = z0 + z1;
    // Lane sums of x, y and z, then w = 1.
    const Float4 xy = __builtin_shufflevector(x, y, 0, 4, 1, 5) + __builtin_shufflevector(x, y, 2, 6, 3, 7);
    const Float4 zz = z + __builtin_shufflevector(z, z, 2, 3, 0, 1);
    Float4 v = __builtin_shufflevector(xy, zz, 0, 1, 4, 5) + __builtin_shufflevector(xy, zz, 2, 3, 5, 4);
    v[3] = 1.0f;
    std::memcpy(out[i].data(), &v, sizeof(v));
  }
}
