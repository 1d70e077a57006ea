#include "engine/util/kdtree_code.h"

#include "engine/math/isect_prim.h"
#include "engine/util/mem_stream.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float get_f32(const unsigned char* p) {
  const std::uint32_t u = get_u32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
void put_u32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
void put_f32(unsigned char* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_u32(p, u);
}
bool put_bytes(MemStream& s, const unsigned char* p, std::uint32_t n) {
  return s.write(p, 1, n) == 1;
}

float param_of(const Vector4& p, const Vector4& o, const Vector4& d) {
  const float dd = d.dot(d);
  return dd == 0.0f ? 0.0f : (p - o).dot(d) / dd;
}

}  // namespace

void KDTree::clear() {
  caller_buffer_ = 0;
  buffer_ = nullptr;
  buffer_size_ = 0;
  root_ = nullptr;
}

void KDTree::free() {
  if (buffer_ != nullptr && caller_buffer_ == 0) ::operator delete(buffer_);
  clear();
}

std::uint32_t KDTree::load(MemStream& stream, KDTreeFaceCallback ray, KDTreeFaceCallback segment,
                           KDTreeFaceCallback box, KDTreeObbCallback obb, KDTreeFaceReader reader,
                           void* caller_buffer, std::uint32_t caller_size) {
  free();
  ray_callback_ = ray;
  segment_callback_ = segment;
  box_callback_ = box;
  obb_callback_ = obb;
  if (reader == nullptr) return 0;

  const std::uint32_t start_remaining = stream.remaining();
  const unsigned char* h = stream.take(KDTREE_HEADER_SIZE);
  if (h == nullptr || get_u32(h) != KDTREE_MAGIC || get_u32(h + 4) != KDTREE_VERSION) return 0;
  const std::uint32_t node_count = get_u32(h + 8);
  const std::uint32_t face_count = get_u32(h + 12);
  const std::uint32_t face_size = get_u32(h + 16);
  centre_.set(get_f32(h + 20), get_f32(h + 24), get_f32(h + 28), 0.0f);
  half_extent_.set(get_f32(h + 32), get_f32(h + 36), get_f32(h + 40), 0.0f);

  const std::uint64_t needed = std::uint64_t{face_count} * KDTREE_FACE_STRIDE +
                               std::uint64_t{node_count} * KDTREE_NODE_SIZE + 1;
  // The stream must hold every record and face the header announces, which
  // also bounds the allocation by the input.
  const std::uint64_t announced =
      std::uint64_t{node_count} * KDTREE_RECORD_SIZE + std::uint64_t{face_count} * face_size;
  // A face size of 0 would take a failed read (0 bytes) for a whole face.
  if (face_size == 0 || needed > UINT32_MAX || announced > stream.remaining()) return 0;
  const std::uint32_t n = static_cast<std::uint32_t>(needed);

  if (caller_buffer != nullptr) {
    if (caller_size != n) return 0;
    buffer_ = static_cast<unsigned char*>(caller_buffer);
    caller_buffer_ = 1;
  } else {
    buffer_ = static_cast<unsigned char*>(::operator new(n, std::nothrow));
    if (buffer_ == nullptr) return 0;
  }
  buffer_size_ = n;
  std::memset(buffer_, 0, n);

  struct Slot {
    std::uint32_t* link;  // null: the root
    std::uint32_t depth;
  };
  std::vector<Slot> queue;
  queue.reserve(node_count < 1024 ? node_count + 1 : 1024);
  queue.push_back({nullptr, 0});
  std::uint32_t cursor = 0;
  bool ok = true;
  for (std::size_t q = 0; ok && q < queue.size(); ++q) {
    const Slot slot = queue[q];
    if (std::uint64_t{cursor} + KDTREE_NODE_SIZE > n - 1) { ok = false; break; }
    KDTreeNode* node = reinterpret_cast<KDTreeNode*>(buffer_ + cursor);
    if (slot.link == nullptr) root_ = node;
    else *slot.link = cursor;
    cursor += KDTREE_NODE_SIZE;

    const unsigned char* r = stream.take(KDTREE_RECORD_SIZE);
    if (r == nullptr) { ok = false; break; }
    node->reserved = 0;
    node->is_leaf = r[0];
    node->plane_axis = r[1];
    node->split = get_f32(r + 4);
    node->centre.set(get_f32(r + 8), get_f32(r + 12), get_f32(r + 16), 0.0f);
    node->half_extent.set(get_f32(r + 20), get_f32(r + 24), get_f32(r + 28), 0.0f);
    if (node->is_leaf == 0) {
      if (node->plane_axis > Z_AXIS) { ok = false; break; }
      const bool has_pos = r[32] != 0, has_neg = r[33] != 0;
      if ((has_pos || has_neg) && slot.depth + 1 > KDTREE_MAX_DEPTH) { ok = false; break; }
      if (has_pos) queue.push_back({&node->child_pos, slot.depth + 1});
      if (has_neg) queue.push_back({&node->child_neg, slot.depth + 1});
      continue;
    }
    const unsigned char* c = stream.take(4);
    if (c == nullptr) { ok = false; break; }
    const std::uint32_t count = get_u32(c);
    const std::uint64_t bytes = std::uint64_t{count} * KDTREE_FACE_STRIDE;
    if (count == 0 || std::uint64_t{cursor} + bytes > n - 1) { ok = false; break; }
    node->child_pos = count;
    node->child_neg = cursor;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (reader(buffer_ + cursor, stream) != face_size) { ok = false; break; }
      cursor += KDTREE_FACE_STRIDE;
    }
  }
  if (!ok) {
    free();
    return 0;
  }
  stream.take(1);  // the end mark, neither checked nor required
  return start_remaining - stream.remaining();
}

void KDTree::count_nodes(const KDTreeNode* node, std::uint32_t& nodes, std::uint32_t& leaves,
                         std::uint32_t& faces) const {
  while (node != nullptr) {
    ++nodes;
    if (node->is_leaf != 0) {
      ++leaves;
      faces += node->child_pos;
      return;
    }
    count_nodes(child_pos(*node), nodes, leaves, faces);
    node = child_neg(*node);
  }
}

std::uint32_t KDTree::save(MemStream* stream, std::uint32_t face_size,
                           KDTreeFaceWriter writer) const {
  if (root_ == nullptr) return 0;
  std::uint32_t nodes = 0, leaves = 0, face_total = 0;
  count_nodes(root_, nodes, leaves, face_total);
  const std::uint64_t size64 = std::uint64_t{face_total} * face_size +
                               std::uint64_t{nodes} * KDTREE_RECORD_SIZE +
                               std::uint64_t{leaves} * 4 + KDTREE_HEADER_SIZE + 1;
  if (size64 > UINT32_MAX) return 0;
  const std::uint32_t size = static_cast<std::uint32_t>(size64);
  if (stream == nullptr) return size;
  if (writer == nullptr) return 0;
  if (stream->size() == 0 && !stream->allocate(size)) return 0;

  unsigned char h[KDTREE_HEADER_SIZE];
  put_u32(h, KDTREE_MAGIC);
  put_u32(h + 4, KDTREE_VERSION);
  put_u32(h + 8, nodes);
  put_u32(h + 12, face_total);
  put_u32(h + 16, face_size);
  put_f32(h + 20, centre_.x);
  put_f32(h + 24, centre_.y);
  put_f32(h + 28, centre_.z);
  put_f32(h + 32, half_extent_.x);
  put_f32(h + 36, half_extent_.y);
  put_f32(h + 40, half_extent_.z);
  if (!put_bytes(*stream, h, sizeof h)) return 0;

  std::vector<const KDTreeNode*> queue;
  queue.reserve(nodes);
  queue.push_back(root_);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const KDTreeNode& n = *queue[q];
    const KDTreeNode* pos = n.is_leaf ? nullptr : child_pos(n);
    const KDTreeNode* neg = n.is_leaf ? nullptr : child_neg(n);
    unsigned char r[KDTREE_RECORD_SIZE] = {};
    r[0] = n.is_leaf;
    r[1] = n.plane_axis;
    put_f32(r + 4, n.split);
    put_f32(r + 8, n.centre.x);
    put_f32(r + 12, n.centre.y);
    put_f32(r + 16, n.centre.z);
    put_f32(r + 20, n.half_extent.x);
    put_f32(r + 24, n.half_extent.y);
    put_f32(r + 28, n.half_extent.z);
    r[32] = pos != nullptr;
    r[33] = neg != nullptr;
    if (!put_bytes(*stream, r, sizeof r)) return 0;
    if (n.is_leaf) {
      const unsigned char* f = faces(n);
      if (n.child_pos == 0 || f == nullptr) return 0;
      unsigned char c[4];
      put_u32(c, n.child_pos);
      if (!put_bytes(*stream, c, 4)) return 0;
      for (std::uint32_t i = 0; i < n.child_pos; ++i)
        if (writer(f + std::size_t{i} * KDTREE_FACE_STRIDE, *stream) != face_size) return 0;
    } else {
      if (pos != nullptr) queue.push_back(pos);
      if (neg != nullptr) queue.push_back(neg);
    }
  }
  const unsigned char end = KDTREE_END_MARK;
  if (!put_bytes(*stream, &end, 1)) return 0;
  return size;
}

std::int32_t KDTree::visit_leaf_faces(const KDTreeNode& leaf, const Vector4& a, const Vector4& b) {
  const unsigned char* f = faces(leaf);
  if (f == nullptr) return 0;
  std::int32_t result = 0;
  for (std::uint32_t i = 0; i < leaf.child_pos; ++i) {
    const std::int32_t r = callback_(a, b, f + std::size_t{i} * KDTREE_FACE_STRIDE, user_data_);
    if (r == -1) return -1;
    if (r != 0) result = 1;
  }
  return result;
}

std::int32_t KDTree::visit_aabb(const KDTreeNode& n, const Vector4& c, const Vector4& h) {
  if (n.is_leaf) return visit_leaf_faces(n, c, h);
  const int k = n.plane_axis;
  const float lo = c.data()[k] - h.data()[k] + n.split;
  const float hi = c.data()[k] + h.data()[k] + n.split;
  const KDTreeNode* pos = child_pos(n);
  const KDTreeNode* neg = child_neg(n);
  if ((lo >= 0.0f || hi >= 0.0f) && pos != nullptr) {
    const std::int32_t r = visit_aabb(*pos, c, h);
    if (r != 0) return r;
  }
  if ((lo <= 0.0f || hi <= 0.0f) && neg != nullptr) return visit_aabb(*neg, c, h);
  return 0;
}

std::int32_t KDTree::visit_obb(const KDTreeNode& n, const Vector4& c, const Vector4& h,
                               const Vector4* axes) {
  if (n.is_leaf) {
    const unsigned char* f = faces(n);
    if (f == nullptr) return 0;
    std::int32_t result = 0;
    for (std::uint32_t i = 0; i < n.child_pos; ++i) {
      const std::int32_t r =
          obb_query_callback_(c, h, axes, f + std::size_t{i} * KDTREE_FACE_STRIDE, user_data_);
      if (r == -1) return -1;
      if (r != 0) result = 1;
    }
    return result;
  }
  const KDTreeNode* neg = child_neg(n);
  const KDTreeNode* pos = child_pos(n);
  if (neg != nullptr && isect_aabb_obb(c, h, axes, neg->centre, neg->half_extent)) {
    const std::int32_t r = visit_obb(*neg, c, h, axes);
    if (r != 0) return r;
  }
  if (pos != nullptr && isect_aabb_obb(c, h, axes, pos->centre, pos->half_extent))
    return visit_obb(*pos, c, h, axes);
  return 0;
}

std::int32_t KDTree::visit_linear(const KDTreeNode& n, const Vector4& s, const Vector4& e,
                                  float ts, float te) {
  if (n.is_leaf) return visit_leaf_faces(n, query_a_, query_b_);
  const int k = n.plane_axis;
  const float ds = s.data()[k] + n.split;
  const float de = e.data()[k] + n.split;
  const KDTreeNode* pos = child_pos(n);
  const KDTreeNode* neg = child_neg(n);
  if (ds > 0.0f && de > 0.0f) return pos != nullptr ? visit_linear(*pos, s, e, ts, te) : 0;
  if (ds < 0.0f && de < 0.0f) return neg != nullptr ? visit_linear(*neg, s, e, ts, te) : 0;

  const KDTreeNode* near_child;
  const KDTreeNode* far_child;
  Vector4 ns = s, ne = e, fs = s, fe = e;
  float nts = ts, nte = te, fts = ts, fte = te;
  if (ds == 0.0f && de == 0.0f) {
    near_child = pos;
    far_child = neg;
  } else {
    const float t = ds / (ds - de);
    const Vector4 m = s + (e - s) * t;
    const float tm = ts + (te - ts) * t;
    ne = m;
    nte = tm;
    fs = m;
    fts = tm;
    near_child = ds <= 0.0f ? neg : pos;
    far_child = ds <= 0.0f ? pos : neg;
  }
  std::int32_t r = 0;
  if (near_child != nullptr) {
    r = visit_linear(*near_child, ns, ne, nts, nte);
    if (r == -1) return -1;
    // A hit beyond the start of the far piece may be beaten there.
    if (r != 0 && (nearest_t_ == nullptr || !(*nearest_t_ > fts))) return r;
  }
  if (far_child != nullptr) {
    const std::int32_t rf = visit_linear(*far_child, fs, fe, fts, fte);
    if (rf != 0) return rf;
  }
  return r;
}

bool KDTree::query_aabb(const Vector4& centre, const Vector4& half, void* user_data,
                        KDTreeFaceCallback callback) {
  callback_ = callback != nullptr ? callback : box_callback_;
  if (root_ == nullptr || callback_ == nullptr) return false;
  if (!isect_aabb_aabb(centre, half, centre_, half_extent_)) return false;
  user_data_ = user_data;
  return visit_aabb(*root_, centre, half) != 0;
}

bool KDTree::query_obb(const Vector4& centre, const Vector4& half, const Vector4* axes,
                       void* user_data, KDTreeObbCallback callback) {
  obb_query_callback_ = callback != nullptr ? callback : obb_callback_;
  if (root_ == nullptr || obb_query_callback_ == nullptr) return false;
  if (!isect_aabb_obb(centre, half, axes, centre_, half_extent_)) return false;
  user_data_ = user_data;
  return visit_obb(*root_, centre, half, axes) != 0;
}

bool KDTree::query_linear(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                          KDTreeFaceCallback callback, const float* nearest_t) {
  callback_ = callback != nullptr ? callback : (ray ? ray_callback_ : segment_callback_);
  if (root_ == nullptr || callback_ == nullptr) return false;
  Vector4 entry, exit;
  const bool overlap = ray ? clip_ray_aabb(centre_, half_extent_, o, d, &entry, &exit)
                           : clip_seg_aabb(centre_, half_extent_, o, d, &entry, &exit);
  if (!overlap) return false;
  user_data_ = user_data;
  query_a_ = o;
  query_b_ = d;
  nearest_t_ = nearest_t;
  const std::int32_t r = visit_linear(*root_, entry, exit, param_of(entry, o, d),
                                      param_of(exit, o, d));
  nearest_t_ = nullptr;
  return r != 0;
}

bool KDTree::query_segment(const Vector4& start, const Vector4& delta, void* user_data,
                           KDTreeFaceCallback callback, const float* nearest_t) {
  return query_linear(false, start, delta, user_data, callback, nearest_t);
}

bool KDTree::query_ray(const Vector4& origin, const Vector4& direction, void* user_data,
                       KDTreeFaceCallback callback, const float* nearest_t) {
  return query_linear(true, origin, direction, user_data, callback, nearest_t);
}
