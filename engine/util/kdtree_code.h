#pragma once
// Kd-tree of faces: axis-aligned split planes, leaves holding face arrays.
// A tree comes in one of two forms. Loaded from a block, its nodes sit in
// their own compact array in depth-first order and its leaves name their
// faces by index into a face array of their own, in leaf order. Built
// node by node, it is a graph of separately allocated KDTreeNodes whose
// leaves own their face arrays. Both answer the same queries and save the
// same block. The tree only reads, saves and traverses faces; callbacks
// look inside them.

#include "engine/math/vector4.h"

#include <climits>
#include <cstdint>
#include <vector>

class MemStream;

inline constexpr std::uint32_t KDTREE_MAGIC = 0xFEFEFEFEu;
inline constexpr std::uint32_t KDTREE_VERSION = 2;
inline constexpr std::uint8_t KDTREE_END_MARK = 0xAA;
inline constexpr std::uint32_t KDTREE_HEADER_SIZE = 44;
inline constexpr std::uint32_t KDTREE_RECORD_SIZE = 36;
// Bytes per node and per face in the load buffer's size: faces x 52 +
// nodes x 48 + 1.
inline constexpr std::uint32_t KDTREE_NODE_SIZE = 48;
inline constexpr std::uint32_t KDTREE_FACE_STRIDE = 52;
// Deepest node a loaded tree may hold (the root is depth 0).
inline constexpr std::uint32_t KDTREE_MAX_DEPTH = 64;

enum : std::uint8_t { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };

// 1: the face is a hit; 0: no hit; -1: stop the whole query.
// Box: (centre, half extent); segment: (start, delta); ray: (origin, direction).
using KDTreeFaceCallback = std::int32_t (*)(const Vector4& a, const Vector4& b, const void* face,
                                            void* user_data);
using KDTreeObbCallback = std::int32_t (*)(const Vector4& centre, const Vector4& half, const Vector4* axes,
                                           const void* face, void* user_data);
// Bytes of the stream consumed or produced.
using KDTreeFaceReader = std::uint32_t (*)(void* face, MemStream& stream);
using KDTreeFaceWriter = std::uint32_t (*)(const void* face, MemStream& stream);
// A whole leaf for a segment or ray: its count faces at a stride of 52
// bytes. 1: a hit in the leaf; 0: none; -1: stop the query.
using KDTreeLeafCallback = std::int32_t (*)(const Vector4& a, const Vector4& b, const unsigned char* faces,
                                            std::uint32_t count, void* user_data);

// A face's bounds for the ray hierarchy: low x, y, z, then high x, y, z.
using KDTreeFaceBounds = void (*)(const void* face, float* bounds);

// A node allocated on its own (the node-by-node form).
struct KDTreeNode {
  std::int16_t reserved = 0;
  std::uint8_t is_leaf = 0;
  std::uint8_t plane_axis = 0;
  float split = 0.0f;  // the plane is coordinate[plane_axis] + split = 0
  Vector4 centre;
  Vector4 half_extent;
  // Inner node: the child where coordinate + split >= 0, and the one where
  // it is <= 0; either may be null.
  KDTreeNode* child_pos = nullptr;
  KDTreeNode* child_neg = nullptr;
  // Leaf: face_count faces at a stride of 52 bytes, owned.
  std::uint32_t face_count = 0;
  unsigned char* faces = nullptr;

  // A zero-filled array for count faces in place of the present one; false
  // when the heap is exhausted.
  bool allocate_faces(std::uint32_t count);
  // Releases the face array.
  void free_faces();
};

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
  // Replaces the content with a node-by-node tree, which the tree then owns,
  // bounded by the box (centre, half extent). A tree deeper than
  // KDTREE_MAX_DEPTH, an axis above 2 or a leaf without faces is released
  // and refused (false).
  bool set_nodes(KDTreeNode* root, const Vector4& centre, const Vector4& half);
  void set_callbacks(KDTreeFaceCallback ray, KDTreeFaceCallback segment, KDTreeFaceCallback box,
                     KDTreeObbCallback obb);
  // Block size; with a stream also writes it (a stream of size 0 is first
  // allocated to the block size). 0 on failure.
  std::uint32_t save(MemStream* stream, std::uint32_t face_size, KDTreeFaceWriter writer) const;

  // Box queries hand every face they meet to the callback once, however
  // many leaves hold the face.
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
  // Builds, for a loaded block, a four-wide box hierarchy over its
  // distinct faces, each box `margin` wider than its faces' bounds, which
  // the leaf walks then use in place of the kd nodes. False for a
  // node-by-node tree or when the heap is exhausted.
  bool prepare_ray_hierarchy(KDTreeFaceBounds bounds, float margin);
  bool has_ray_hierarchy() const { return !wide_.empty() || wide_root_ != WIDE_NONE; }
  // The segment and ray walks handing the callback a leaf at a time: with
  // the ray hierarchy, leaves of up to four faces in its own face array,
  // each leaf whose box the line passes, nearest box first (of equal hits
  // the callback keeps the first it meets, in this order); otherwise the kd
  // leaves.
  bool query_segment_leaves(const Vector4& start, const Vector4& delta, void* user_data,
                            KDTreeLeafCallback callback, const float* nearest_t = nullptr);
  bool query_ray_leaves(const Vector4& origin, const Vector4& direction, void* user_data,
                        KDTreeLeafCallback callback, const float* nearest_t = nullptr);

  // Adds the nodes, leaves and leaf face counts of a node-by-node subtree.
  void count_nodes(const KDTreeNode* node, std::uint32_t& nodes, std::uint32_t& leaves,
                   std::uint32_t& faces) const;
  // The same for the whole tree, in either form.
  void count_nodes(std::uint32_t& nodes, std::uint32_t& leaves, std::uint32_t& faces) const;
  bool has_root() const { return root_ != nullptr || node_count_ != 0; }
  // The root of a node-by-node tree; null for a loaded block.
  const KDTreeNode* get_root() const { return root_; }
  // Load buffer size of a loaded block (0 otherwise) and its distinct faces.
  std::uint32_t buffer_size() const { return buffer_size_; }
  std::uint32_t distinct_faces() const { return unique_count_; }
  const Vector4& centre() const { return centre_; }
  const Vector4& half_extent() const { return half_extent_; }

  // Forgets the storage without releasing it; the default callbacks stay.
  void clear();
  // Releases the storage (unless the caller's) and empties the tree.
  void free();

  // A loaded block's node: the low two bits of `bits` are the split axis,
  // or 3 for a leaf. Inner: `a` holds the split's bits, bit 2 of `bits` is
  // set when child_pos exists and bit 3 when child_neg does; the first of
  // them follows the node, the second is at index bits >> 4. Leaf: `a` is
  // the first entry of the face index, bits >> 2 the face count.
  struct Flat {
    std::uint32_t a;
    std::uint32_t bits;
  };

 private:
  template <class View>
  friend struct KDTreeWalk;
  friend struct KDTreeBlockView;
  friend struct KDTreeNodeView;

  std::uint8_t caller_buffer_ = 0;
  unsigned char* buffer_ = nullptr;
  std::uint32_t buffer_size_ = 0;
  KDTreeNode* root_ = nullptr;  // node-by-node form
  // Loaded block, inside buffer_.
  const Flat* flat_ = nullptr;
  const float* boxes_ = nullptr;  // per node: centre x, y, z, half x, y, z
  const std::uint32_t* face_index_ = nullptr;
  const unsigned char* faces_ = nullptr;
  std::uint32_t node_count_ = 0, face_count_ = 0, unique_count_ = 0;
  std::vector<std::uint32_t> index_storage_;
  // Per distinct face, the query that last met it.
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
  KDTreeLeafCallback leaf_callback_ = nullptr;
  // The ray hierarchy: per node four child boxes (lanes of low x, y, z,
  // high x, y, z) and four child codes: a node index, ~(first face << 3 |
  // count) for a leaf, or WIDE_NONE.
  struct alignas(64) Wide {
    float box[6][4];
    std::int32_t child[4];
  };
  static constexpr std::int32_t WIDE_NONE = INT32_MIN;
  std::vector<Wide> wide_;
  std::vector<unsigned char> wide_faces_;
  std::int32_t wide_root_ = WIDE_NONE;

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

  std::uint32_t next_stamp();
  bool query_linear(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                    KDTreeFaceCallback callback, const float* nearest_t);
  bool query_leaves(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                    KDTreeLeafCallback callback, const float* nearest_t);
  bool walk_linear(bool ray, const Vector4& o, const Vector4& d, const float* nearest_t);
  bool walk_wide(bool ray, const Vector4& o, const Vector4& d, const float* nearest_t);
};
