#pragma once
// Kd-tree of faces: axis-aligned split planes, leaves holding face arrays.
// Nodes and faces live in one buffer and link by 32-bit byte offsets from its
// start, so a node is 48 bytes and a face 52 whatever the pointer size. The
// tree only reads, saves and traverses faces; callbacks look inside them.

#include "engine/math/vector4.h"

#include <cstdint>

class MemStream;

inline constexpr std::uint32_t KDTREE_MAGIC = 0xFEFEFEFEu;
inline constexpr std::uint32_t KDTREE_VERSION = 2;
inline constexpr std::uint8_t KDTREE_END_MARK = 0xAA;
inline constexpr std::uint32_t KDTREE_HEADER_SIZE = 44;
inline constexpr std::uint32_t KDTREE_RECORD_SIZE = 36;
inline constexpr std::uint32_t KDTREE_NODE_SIZE = 48;
inline constexpr std::uint32_t KDTREE_FACE_STRIDE = 52;
// Deepest node a loaded tree may hold (the root is depth 0).
inline constexpr std::uint32_t KDTREE_MAX_DEPTH = 64;

enum : std::uint8_t { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };

// 1: the face is a hit; 0: no hit; -1: stop the whole query.
// Box: (centre, half extent); segment: (start, delta); ray: (origin, direction).
using KDTreeFaceCallback = std::int32_t (*)(const Vector4& a, const Vector4& b, const void* face,
                                            void* user_data);
using KDTreeObbCallback = std::int32_t (*)(const Vector4& centre, const Vector4& half,
                                           const Vector4* axes, const void* face,
                                           void* user_data);
// Bytes of the stream consumed or produced.
using KDTreeFaceReader = std::uint32_t (*)(void* face, MemStream& stream);
using KDTreeFaceWriter = std::uint32_t (*)(const void* face, MemStream& stream);

struct KDTreeNode {
  std::int16_t reserved;
  std::uint8_t is_leaf;
  std::uint8_t plane_axis;
  float split;  // the plane is coordinate[plane_axis] + split = 0
  Vector4 centre;
  Vector4 half_extent;
  // Inner node: offset of the child where coordinate + split >= 0 (0: none).
  // Leaf: the face count.
  std::uint32_t child_pos;
  // Inner node: offset of the child where coordinate + split <= 0 (0: none).
  // Leaf: offset of the first face.
  std::uint32_t child_neg;
};
static_assert(sizeof(KDTreeNode) == KDTREE_NODE_SIZE);

class KDTree {
 public:
  KDTree() = default;
  ~KDTree() { free(); }
  KDTree(const KDTree&) = delete;
  KDTree& operator=(const KDTree&) = delete;

  // Replaces the content with the block at the stream's cursor. Returns the
  // bytes consumed, 0 on failure (the tree is then empty). A caller buffer
  // must be exactly faces x 52 + nodes x 48 + 1 bytes.
  std::uint32_t load(MemStream& stream, KDTreeFaceCallback ray, KDTreeFaceCallback segment,
                     KDTreeFaceCallback box, KDTreeObbCallback obb, KDTreeFaceReader reader,
                     void* caller_buffer = nullptr, std::uint32_t caller_size = 0);
  // Block size; with a stream also writes it (a stream of size 0 is first
  // allocated to the block size). 0 on failure.
  std::uint32_t save(MemStream* stream, std::uint32_t face_size, KDTreeFaceWriter writer) const;

  bool query_aabb(const Vector4& centre, const Vector4& half, void* user_data,
                  KDTreeFaceCallback callback = nullptr);
  bool query_obb(const Vector4& centre, const Vector4& half, const Vector4* axes, void* user_data,
                 KDTreeObbCallback callback = nullptr);
  // With nearest_t (the caller's best hit parameter so far, which the
  // callback lowers), a hit ends the walk only when no later leaf along the
  // segment can hold a nearer one; without it, the first leaf with a hit ends
  // the walk.
  bool query_segment(const Vector4& start, const Vector4& delta, void* user_data,
                     KDTreeFaceCallback callback = nullptr, const float* nearest_t = nullptr);
  bool query_ray(const Vector4& origin, const Vector4& direction, void* user_data,
                 KDTreeFaceCallback callback = nullptr, const float* nearest_t = nullptr);

  void count_nodes(const KDTreeNode* node, std::uint32_t& nodes, std::uint32_t& leaves,
                   std::uint32_t& faces) const;
  bool has_root() const { return root_ != nullptr; }
  const KDTreeNode* get_root() const { return root_; }
  const KDTreeNode* child_pos(const KDTreeNode& n) const { return at(n.child_pos); }
  const KDTreeNode* child_neg(const KDTreeNode& n) const { return at(n.child_neg); }
  const unsigned char* faces(const KDTreeNode& leaf) const {
    return leaf.child_neg == 0 ? nullptr : buffer_ + leaf.child_neg;
  }
  std::uint32_t buffer_size() const { return buffer_size_; }
  const Vector4& centre() const { return centre_; }
  const Vector4& half_extent() const { return half_extent_; }

  // Forgets the storage without releasing it; the default callbacks stay.
  void clear();
  // Releases the storage (unless the caller's) and empties the tree.
  void free();

 private:
  const KDTreeNode* at(std::uint32_t offset) const {
    return offset == 0 ? nullptr : reinterpret_cast<const KDTreeNode*>(buffer_ + offset);
  }
  std::int32_t visit_leaf_faces(const KDTreeNode& leaf, const Vector4& a, const Vector4& b);
  std::int32_t visit_aabb(const KDTreeNode& n, const Vector4& c, const Vector4& h);
  std::int32_t visit_obb(const KDTreeNode& n, const Vector4& c, const Vector4& h,
                         const Vector4* axes);
  std::int32_t visit_linear(const KDTreeNode& n, const Vector4& s, const Vector4& e, float ts,
                            float te);
  bool query_linear(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                    KDTreeFaceCallback callback, const float* nearest_t);

  std::uint8_t caller_buffer_ = 0;
  unsigned char* buffer_ = nullptr;
  std::uint32_t buffer_size_ = 0;
  const KDTreeNode* root_ = nullptr;
  KDTreeFaceCallback ray_callback_ = nullptr;
  KDTreeFaceCallback segment_callback_ = nullptr;
  KDTreeFaceCallback box_callback_ = nullptr;
  KDTreeObbCallback obb_callback_ = nullptr;
  Vector4 centre_;
  Vector4 half_extent_;
  // The query in progress.
  KDTreeFaceCallback callback_ = nullptr;
  KDTreeObbCallback obb_query_callback_ = nullptr;
  void* user_data_ = nullptr;
  Vector4 query_a_, query_b_;
  const float* nearest_t_ = nullptr;
};
