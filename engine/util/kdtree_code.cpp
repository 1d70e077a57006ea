/*
 * Answers box, oriented-box, segment and ray queries over faces in a k-d tree, and loads and saves
 * that tree as bytes. The tree is either linked nodes taken over by set_nodes or one block filled
 * by load; two view structs give both the same interface, so KDTreeWalk serves either.
 * prepare_ray_hierarchy can add a four-way box tree to a block, which the leaf queries then
 * prefer. Callbacks answer 0 for no hit, -1 to stop at once and anything else for a hit. Query
 * state sits in the tree, so one tree runs one query at a time.
 */
#include "engine/util/kdtree_code.h"

#include "engine/math/isect_prim.h"
#include "engine/system/base/check.h"
#include "engine/util/byte_order.h"
#include "engine/util/mem_stream.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace {

// Centre x, y, z, then half extent x, y, z.
void put_box(unsigned char* p, const Vector4& c, const Vector4& h) {
  const float v[6] = {c.x, c.y, c.z, h.x, h.y, h.z};
  for (int k = 0; k < 6; ++k) write_le_f32(p + 4 * k, v[k]);
}
bool put_bytes(MemStream& s, const unsigned char* p, std::uint32_t n) { return s.write(p, 1, n) == 1; }

// Parameter t of the point on o + t d nearest to p, found by projection: with o at 0, d = (2, 0,
// 0) and p = (3, 0, 0) it is 6 / 4 = 1.5. A direction of length 0 gives 0 instead of a division by
// zero.
float param_of(const Vector4& p, const Vector4& o, const Vector4& d) {
  const float dd = d.dot(d);
  return dd == 0.0f ? 0.0f : (p - o).dot(d) / dd;
}

// The source the consistency checks name.
constexpr const char* SOURCE = "util/kdtree_code";

// Layout of a compact node's bits: the low two hold the split axis 0 to 2, or 3 for a leaf. A leaf
// keeps its face count from bit 2 up. An inner node has its child flags in bits 2 and 3 and, when
// it has both children, the index of child_neg from bit 4 up.
constexpr std::uint32_t FLAT_LEAF = 3;
constexpr std::uint32_t FLAT_HAS_POS = 4;
constexpr std::uint32_t FLAT_HAS_NEG = 8;
// Deepest stack a walk needs: one pending sibling per level, and the root.
constexpr std::size_t WALK_STACK = 2 * (KDTREE_MAX_DEPTH + 2);

// Mixes in one byte at a time with an xor and a multiply. It only spreads faces over the table in
// load; equality is settled there by comparing bytes, so a collision costs time and not
// correctness.
std::uint64_t hash_face(const unsigned char* f) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t i = 0; i < KDTREE_FACE_STRIDE; ++i) h = (h ^ f[i]) * 1099511628211ull;
  return h;
}

}  // namespace

// Drops the old faces, then gives the node a zeroed block for count new ones. A count of 0 still
// allocates one byte, so faces is non-null after success; after failure the node has no faces and
// a count of 0.
bool KDTreeNode::allocate_faces(std::uint32_t count) {
  free_faces();
  const std::size_t bytes = std::size_t{count} * KDTREE_FACE_STRIDE;
  faces = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes]();
  if (faces == nullptr) return false;
  face_count = count;
  return true;
}

void KDTreeNode::free_faces() {
  delete[] faces;
  faces = nullptr;
  face_count = 0;
}

// A loaded block as the walks see it: nodes by index.
struct KDTreeBlockView {
  KDTree& t;
  using Node = std::uint32_t;
  bool root(Node& n) const {
    n = 0;
    return t.node_count_ != 0;
  }
  const KDTree::Flat& at(Node n) const { return t.flat_[n]; }
  void prefetch(Node n) const { __builtin_prefetch(&t.flat_[n]); }
  bool leaf(Node n) const { return (at(n).bits & 3u) == FLAT_LEAF; }
  int axis(Node n) const { return static_cast<int>(at(n).bits & 3u); }
  float split(Node n) const {
    float f;
    std::memcpy(&f, &at(n).a, 4);
    return f;
  }
  // Depth-first storage puts child_pos right behind its parent, so only a flag is stored for it.
  // Here and in neg, c is written even when the child is missing; use it only when the result is
  // true.
  bool pos(Node n, Node& c) const {
    c = n + 1;
    return (at(n).bits & FLAT_HAS_POS) != 0;
  }
  bool neg(Node n, Node& c) const {
    const std::uint32_t b = at(n).bits;
    // Without a child_pos, the child_neg subtree is the one right behind the parent and no index
    // is stored.
    c = (b & FLAT_HAS_POS) != 0 ? b >> 4 : n + 1;
    return (b & FLAT_HAS_NEG) != 0;
  }
  void box(Node n, Vector4& c, Vector4& h) const {
    const float* b = t.boxes_ + std::size_t{n} * 6;
    c.set(b[0], b[1], b[2], 0.0f);
    h.set(b[3], b[4], b[5], 0.0f);
  }
  std::uint32_t count(Node n) const { return at(n).bits >> 2; }
  const unsigned char* face(Node n, std::uint32_t i) const {
    return t.faces_ + (std::size_t{at(n).a} + i) * KDTREE_FACE_STRIDE;
  }
  // The face, or null when this query met it before.
  const unsigned char* first_visit(Node n, std::uint32_t i) {
    // There is one stamp per distinct face, reached through face_index_, so copies in several
    // leaves share it. A stamp equal to the current query's number means the face was already
    // handed out; next_stamp must therefore run before each walk that calls this.
    std::uint32_t& s = t.stamps_[t.face_index_[at(n).a + i]];
    if (s == t.stamp_) return nullptr;
    s = t.stamp_;
    return face(n, i);
  }
};

// A node-by-node tree: copies of a face in several leaves are one face.
struct KDTreeNodeView {
  KDTree& t;
  using Node = const KDTreeNode*;
  // Holds views into the nodes' own face bytes, so the faces must stay in place during the walk.
  // Two faces are the same when all their bytes match. Each query builds a new view and so starts
  // with an empty set.
  std::unordered_set<std::string_view> seen;
  bool root(Node& n) const {
    n = t.root_;
    return n != nullptr;
  }
  bool leaf(Node n) const { return n->is_leaf != 0; }
  void prefetch(Node n) const { __builtin_prefetch(n); }
  int axis(Node n) const { return n->plane_axis; }
  float split(Node n) const { return n->split; }
  bool pos(Node n, Node& c) const {
    c = n->child_pos;
    return c != nullptr;
  }
  bool neg(Node n, Node& c) const {
    c = n->child_neg;
    return c != nullptr;
  }
  void box(Node n, Vector4& c, Vector4& h) const {
    c = n->centre;
    h = n->half_extent;
  }
  std::uint32_t count(Node n) const { return n->faces == nullptr ? 0 : n->face_count; }
  const unsigned char* face(Node n, std::uint32_t i) const {
    return n->faces + std::size_t{i} * KDTREE_FACE_STRIDE;
  }
  const unsigned char* first_visit(Node n, std::uint32_t i) {
    const unsigned char* f = face(n, i);
    const std::string_view key(reinterpret_cast<const char*>(f), KDTREE_FACE_STRIDE);
    return seen.insert(key).second ? f : nullptr;
  }
};

template <class View>
struct KDTreeWalk {
  using Node = typename View::Node;
  KDTree& t;
  View view;

  // Box queries meet each face once; segments and rays may meet a face in
  // two leaves, and test it again rather than look up its stamp.
  std::int32_t leaf(Node n, const Vector4& a, const Vector4& b, bool once) {
    std::int32_t result = 0;
    const std::uint32_t count = view.count(n);
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* f = once ? view.first_visit(n, i) : view.face(n, i);
      if (f == nullptr) continue;
      const std::int32_t r = t.callback_(a, b, f, t.user_data_);
      // A -1 leaves at once; any other nonzero result is remembered while the remaining faces of
      // the leaf are still tested.
      if (r == -1) return -1;
      if (r != 0) result = 1;
    }
    return result;
  }

  std::int32_t leaf_linear(Node n, const Vector4& o, const Vector4& d) {
    // The leaf callback gets the whole run of faces in one call, which works because a leaf's
    // faces are contiguous. It is set only during query_leaves; otherwise each face goes to
    // callback_.
    if (t.leaf_callback_ != nullptr) {
      const std::uint32_t count = view.count(n);
      return count == 0 ? 0 : t.leaf_callback_(o, d, view.face(n, 0), count, t.user_data_);
    }
    return leaf(n, o, d, false);
  }

  std::int32_t leaf_obb(Node n, const Vector4& c, const Vector4& h, const Vector4* axes) {
    std::int32_t result = 0;
    const std::uint32_t count = view.count(n);
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* f = view.first_visit(n, i);
      if (f == nullptr) continue;
      const std::int32_t r = t.obb_query_callback_(c, h, axes, f, t.user_data_);
      if (r == -1) return -1;
      if (r != 0) result = 1;
    }
    return result;
  }

  // child_pos before child_neg; any leaf with a result ends the walk.
  bool aabb(const Vector4& c, const Vector4& h) {
    Node stack[WALK_STACK];
    std::size_t sp = 0;
    if (!view.root(stack[sp])) return false;
    ++sp;
    while (sp != 0) {
      const Node n = stack[--sp];
      if (view.leaf(n)) {
        if (leaf(n, c, h, true) != 0) return true;
        continue;
      }
      const int k = view.axis(n);
      const float s = view.split(n);
      // The split plane is where coordinate + s = 0, so lo and hi are the box's ends measured from
      // the plane. With s = -2 (plane at 2), centre 1 and half extent 0.5 they are -1.5 and -0.5,
      // and only child_neg is visited. A box that touches or straddles the plane visits both
      // children.
      const float lo = c.data()[k] - h.data()[k] + s;
      const float hi = c.data()[k] + h.data()[k] + s;
      Node pos, neg;
      if ((lo <= 0.0f || hi <= 0.0f) && view.neg(n, neg)) stack[sp++] = neg;
      if ((lo >= 0.0f || hi >= 0.0f) && view.pos(n, pos)) stack[sp++] = pos;
    }
    return false;
  }

  // child_neg before child_pos, each when the box overlaps its bounds.
  bool obb(const Vector4& c, const Vector4& h, const Vector4* axes) {
    Node stack[WALK_STACK];
    std::size_t sp = 0;
    if (!view.root(stack[sp])) return false;
    ++sp;
    Vector4 bc, bh;
    while (sp != 0) {
      const Node n = stack[--sp];
      if (view.leaf(n)) {
        if (leaf_obb(n, c, h, axes) != 0) return true;
        continue;
      }
      Node pos, neg;
      // Each child's own box is tested before it is pushed; the root's box was tested by
      // query_obb. child_pos is pushed first, so child_neg is walked first.
      if (view.pos(n, pos)) {
        view.box(pos, bc, bh);
        if (isect_aabb_obb(c, h, axes, bc, bh)) stack[sp++] = pos;
      }
      if (view.neg(n, neg)) {
        view.box(neg, bc, bh);
        if (isect_aabb_obb(c, h, axes, bc, bh)) stack[sp++] = neg;
      }
    }
    return false;
  }

  // The piece [ts, te] of o + t d through each node; the child on the
  // piece's start side first.
  bool linear(const Vector4& o, const Vector4& d, float t0, float t1, const float* nearest_t) {
    struct Item {
      Node n;
      float ts, te;
    };
    Item stack[WALK_STACK];
    std::size_t sp = 0;
    if (!view.root(stack[0].n)) return false;
    stack[0].ts = t0;
    stack[0].te = t1;
    sp = 1;
    bool hit = false;
    while (sp != 0) {
      // nearest_t is read again for each piece, so a callback that lowers the value behind it cuts
      // off later pieces. hit is set only when nearest_t is non-null, which keeps the next test
      // from reading through a null pointer.
      Item it = stack[--sp];
      // A hit at or before this piece's start cannot be beaten in it.
      if (hit && !(*nearest_t > it.ts)) continue;
      Node n = it.n;
      float ts = it.ts, te = it.te;
      bool reached = true;
      while (!view.leaf(n)) {
        const int k = view.axis(n);
        const float s = view.split(n);
        const float ok = o.data()[k], dk = d.data()[k];
        // Signed distances of the piece's two ends from the plane. Equal signs keep the whole
        // piece in one child; if that child is missing, the piece is done.
        const float ds = ok + ts * dk + s;
        const float de = ok + te * dk + s;
        Node pos, neg;
        const bool has_pos = view.pos(n, pos), has_neg = view.neg(n, neg);
        if (ds > 0.0f && de > 0.0f) {
          reached = has_pos;
          n = pos;
          if (!reached) break;
          continue;
        }
        if (ds < 0.0f && de < 0.0f) {
          reached = has_neg;
          n = neg;
          if (!reached) break;
          continue;
        }
        // A piece lying in the plane goes whole to both children; otherwise it is cut at tm below.
        Node near_n = pos, far_n = neg;
        bool has_near = has_pos, has_far = has_neg;
        float nte = te, fts = ts;
        if (!(ds == 0.0f && de == 0.0f)) {
          if (!FW_CHECK(SOURCE, (ds - de) != 0.0f, "(dotStart - dotEnd) != 0")) {
            reached = false;
            break;
          }
          // Where the signed distance crosses 0. For o = 0, d = 1 and s = -2 on the split axis and
          // the piece [0, 4], ds = -2 and de = 2, so tm = 0 + 4 * (-2 / -4) = 2: child_neg gets
          // [0, 2] first and child_pos gets [2, 4] later.
          const float tm = ts + (te - ts) * (ds / (ds - de));
          nte = tm;
          fts = tm;
          if (ds <= 0.0f) {
            near_n = neg;
            far_n = pos;
            has_near = has_neg;
            has_far = has_pos;
          }
        }
        // The far child is pushed before the near one is checked, so a missing near child does not
        // lose the rest of the piece.
        if (has_far) {
          view.prefetch(far_n);
          stack[sp++] = Item{far_n, fts, te};
        }
        reached = has_near;
        if (!reached) break;
        n = near_n;
        te = nte;
      }
      if (!reached) continue;
      const std::int32_t r = leaf_linear(n, o, d);
      if (r == -1) return true;
      if (r != 0) {
        // Without nearest_t any hit is enough. With it the walk goes on until no pending piece
        // starts before the nearest hit.
        if (nearest_t == nullptr) return true;
        hit = true;
      }
    }
    return hit;
  }
};

// Forgets everything the tree points at without releasing it, so free must have deleted the block
// or the nodes first. Callbacks and bounds are kept.
void KDTree::clear() {
  caller_buffer_ = 0;
  buffer_ = nullptr;
  buffer_size_ = 0;
  root_ = nullptr;
  flat_ = nullptr;
  boxes_ = nullptr;
  face_index_ = nullptr;
  faces_ = nullptr;
  node_count_ = face_count_ = unique_count_ = 0;
  stamps_.clear();
  stamps_.shrink_to_fit();
  wide_.clear();
  wide_.shrink_to_fit();
  wide_faces_.clear();
  wide_faces_.shrink_to_fit();
  wide_root_ = WIDE_NONE;
  index_storage_.clear();
  index_storage_.shrink_to_fit();
  stamp_ = 0;
}

// Releases either form of the tree. A block passed in by the caller is left alone; nodes from
// set_nodes are deleted one by one, so each must come from new and hang from one parent only.
void KDTree::free() {
  if (buffer_ != nullptr && caller_buffer_ == 0) ::operator delete(buffer_);
  // Node by node: inner nodes after their children, leaves with their faces.
  std::vector<KDTreeNode*> pending;
  if (root_ != nullptr) pending.push_back(root_);
  while (!pending.empty()) {
    KDTreeNode* n = pending.back();
    pending.pop_back();
    if (n->is_leaf == 0) {
      if (n->child_pos != nullptr) pending.push_back(n->child_pos);
      if (n->child_neg != nullptr) pending.push_back(n->child_neg);
    }
    n->free_faces();
    delete n;
  }
  clear();
}

void KDTree::set_callbacks(KDTreeFaceCallback ray, KDTreeFaceCallback segment, KDTreeFaceCallback box,
                           KDTreeObbCallback obb) {
  ray_callback_ = ray;
  segment_callback_ = segment;
  box_callback_ = box;
  obb_callback_ = obb;
}

// Takes ownership of the nodes, also when it fails: a refused tree is deleted and the KDTree left
// empty. The previous tree is freed first, so root must not be part of it. A null root gives an
// empty tree and true.
bool KDTree::set_nodes(KDTreeNode* root, const Vector4& centre, const Vector4& half) {
  free();
  root_ = root;
  centre_.set(centre.x, centre.y, centre.z, 0.0f);
  half_extent_.set(half.x, half.y, half.z, 0.0f);
  // The walks hold one pending node per level: refuse what a block may not
  // hold either.
  struct Item {
    const KDTreeNode* n;
    std::uint32_t depth;
  };
  std::vector<Item> pending;
  if (root != nullptr) pending.push_back({root, 0});
  while (!pending.empty()) {
    const Item it = pending.back();
    pending.pop_back();
    const KDTreeNode& n = *it.n;
    bool ok = it.depth <= KDTREE_MAX_DEPTH;
    if (n.is_leaf != 0) {
      ok = ok && FW_CHECK(SOURCE, n.face_count != 0, "i != 0") && FW_CHECK(SOURCE, n.faces != nullptr, "obj");
    } else {
      ok = ok && FW_CHECK(SOURCE, n.plane_axis <= Z_AXIS, "pnode->plane_axis == Z_AXIS");
      if (n.child_pos != nullptr) pending.push_back({n.child_pos, it.depth + 1});
      if (n.child_neg != nullptr) pending.push_back({n.child_neg, it.depth + 1});
    }
    if (!ok) {
      free();
      return false;
    }
  }
  return true;
}

std::uint32_t KDTree::next_stamp() {
  // When the number wraps to 0, which is the mark of a face never met, all stamps are cleared and
  // counting restarts at 1. Otherwise a stamp from long ago could pass for the current one.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  return stamp_;
}

// Returns the number of bytes taken from the stream, or 0 on failure. The old tree is freed before
// the header is read, so it is gone after a failure too, while the new callbacks stay set. The
// work has three steps: read the records in file order, number them depth first, then fill the
// block in that order.
std::uint32_t KDTree::load(MemStream& stream, KDTreeFaceCallback ray, KDTreeFaceCallback segment,
                           KDTreeFaceCallback box, KDTreeObbCallback obb, KDTreeFaceReader reader,
                           void* caller_buffer, std::uint32_t caller_size) {
  free();
  set_callbacks(ray, segment, box, obb);
  if (reader == nullptr) return 0;

  const std::uint32_t start_remaining = stream.remaining();
  const unsigned char* h = stream.take(KDTREE_HEADER_SIZE);
  if (h == nullptr || read_le32(h) != KDTREE_MAGIC || read_le32(h + 4) != KDTREE_VERSION) return 0;
  const std::uint32_t node_count = read_le32(h + 8);
  const std::uint32_t face_count = read_le32(h + 12);
  const std::uint32_t face_size = read_le32(h + 16);
  centre_.set(read_le_f32(h + 20), read_le_f32(h + 24), read_le_f32(h + 28), 0.0f);
  half_extent_.set(read_le_f32(h + 32), read_le_f32(h + 36), read_le_f32(h + 40), 0.0f);

  const std::uint64_t needed =
      std::uint64_t{face_count} * KDTREE_FACE_STRIDE + std::uint64_t{node_count} * KDTREE_NODE_SIZE + 1;
  // The stream must hold every record and face the header announces, which
  // also bounds the allocation by the input.
  const std::uint64_t announced =
      std::uint64_t{node_count} * KDTREE_RECORD_SIZE + std::uint64_t{face_count} * face_size;
  // A face size of 0 would take a failed read (0 bytes) for a whole face.
  if (face_size == 0 || needed > UINT32_MAX || announced > stream.remaining()) return 0;
  const std::uint32_t n = static_cast<std::uint32_t>(needed);

  if (caller_buffer != nullptr) {
    // The size must match exactly, so the caller has to work out the same sum. The buffer stays
    // the caller's and must outlive the loaded tree, which keeps pointing into it.
    if (caller_size != n) return 0;
    buffer_ = static_cast<unsigned char*>(caller_buffer);
    caller_buffer_ = 1;
  } else {
    buffer_ = static_cast<unsigned char*>(::operator new(n, std::nothrow));
    if (buffer_ == nullptr) return 0;
  }
  buffer_size_ = n;
  std::memset(buffer_, 0, n);
  // Compact nodes (8 bytes) and node boxes (24) first, then each leaf's
  // faces (52) in depth-first leaf order: never more than the buffer's
  // size. Which distinct face each stored one is has its own array.
  Flat* flat = reinterpret_cast<Flat*>(buffer_);
  float* boxes = reinterpret_cast<float*>(buffer_ + std::size_t{node_count} * sizeof(Flat));
  unsigned char* faces = buffer_ + std::size_t{node_count} * (sizeof(Flat) + 24);
  std::vector<std::uint32_t> index;  // distinct face of each stored face, file order
  index.reserve(face_count);
  std::vector<unsigned char> read_faces;  // file order, moved to leaf order below
  read_faces.reserve(std::size_t{face_count < 65536 ? face_count : 65536} * KDTREE_FACE_STRIDE);

  // Records in file (breadth-first) order; children by record number.
  struct Rec {
    std::uint8_t leaf, axis;
    float split;
    std::uint32_t pos, neg;  // record number + 1, 0 when absent
    std::uint32_t first, count, depth;
  };
  std::vector<Rec> recs;
  recs.reserve(node_count < 4096 ? node_count : 4096);
  std::vector<std::uint32_t> table;       // distinct faces by hash, index + 1
  std::vector<std::uint32_t> first_copy;  // per distinct face, its first stored copy
  // A power of two, so that a mask can replace the modulo, and at least twice the face count, so
  // probing always meets an empty slot: 10 faces give 32 slots.
  std::size_t table_size = 16;
  while (table_size < 2 * std::size_t{face_count}) table_size *= 2;
  table.assign(table_size, 0);

  // queued counts the records known so far, starting with the root, and the loop ends when all of
  // them are read. stored counts faces with their copies, unique only distinct ones.
  std::uint32_t queued = 1, stored = 0, unique = 0;
  bool ok = true;
  for (std::uint32_t i = 0; ok && i < queued; ++i) {
    const std::uint32_t depth = i == 0 ? 0 : recs[i].depth;
    const unsigned char* r = stream.take(KDTREE_RECORD_SIZE);
    if (r == nullptr) {
      ok = false;
      break;
    }
    if (i == 0) recs.push_back(Rec{});
    recs[i].depth = depth;
    recs[i].leaf = r[0] != 0;
    recs[i].axis = r[1];
    recs[i].split = read_le_f32(r + 4);
    // A copy and not a reference, because pushing the children below can move the vector's
    // elements.
    const Rec rec = recs[i];
    float* b = boxes + std::size_t{i} * 6;
    for (int k = 0; k < 6; ++k) b[k] = read_le_f32(r + 8 + 4 * k);
    if (!rec.leaf) {
      if (rec.axis > Z_AXIS) {
        ok = false;
        break;
      }
      const bool has_pos = r[32] != 0, has_neg = r[33] != 0;
      if ((has_pos || has_neg) && depth + 1 > KDTREE_MAX_DEPTH) {
        ok = false;
        break;
      }
      const std::uint32_t children = std::uint32_t{has_pos} + std::uint32_t{has_neg};
      // The header's node count sized the block, so a child beyond it would have no room for its
      // node and box.
      if (queued + children > node_count) {
        ok = false;
        break;
      }
      // Each child gets the next record number, which follows the file's breadth-first order. A
      // root with both children sets pos = 2 and neg = 3, meaning records 1 and 2, since 0 means
      // absent.
      for (int c = 0; c < 2; ++c) {
        if (!(c == 0 ? has_pos : has_neg)) continue;
        (c == 0 ? recs[i].pos : recs[i].neg) = queued + 1;
        ++queued;
        recs.push_back(Rec{});
        recs.back().depth = depth + 1;
      }
      continue;
    }
    const unsigned char* c = stream.take(4);
    if (c == nullptr) {
      ok = false;
      break;
    }
    const std::uint32_t count = read_le32(c);
    if (count == 0 || count > face_count - stored) {
      ok = false;
      break;
    }
    recs[i].first = stored;
    recs[i].count = count;
    for (std::uint32_t f = 0; ok && f < count; ++f) {
      const std::size_t at_face = read_faces.size();
      // Zeroed first, so bytes the reader leaves alone are equal in equal faces and do not spoil
      // the comparison. slot is valid only until the next resize.
      read_faces.resize(at_face + KDTREE_FACE_STRIDE, 0);
      unsigned char* slot = read_faces.data() + at_face;
      if (reader(slot, stream) != face_size) {
        ok = false;
        break;
      }
      // Linear probing stops at the same face or at an empty slot. An empty slot makes this a new
      // distinct face, and first_copy remembers where its bytes are for later comparisons.
      std::size_t at = hash_face(slot) & (table_size - 1);
      for (; table[at] != 0; at = (at + 1) & (table_size - 1)) {
        const unsigned char* other =
            read_faces.data() + std::size_t{first_copy[table[at] - 1]} * KDTREE_FACE_STRIDE;
        if (std::memcmp(other, slot, KDTREE_FACE_STRIDE) == 0) break;
      }
      if (table[at] == 0) {
        first_copy.push_back(stored);
        table[at] = ++unique;
      }
      index.push_back(table[at] - 1);
      ++stored;
    }
  }
  if (!ok) {
    free();
    return 0;
  }
  stream.take(1);  // the end mark, neither checked nor required

  // Depth-first order: each node, then its child_pos subtree, then its
  // child_neg subtree.
  std::vector<std::uint32_t> order(queued), pending{0};
  std::uint32_t next = 0;
  while (!pending.empty()) {
    const std::uint32_t i = pending.back();
    pending.pop_back();
    order[i] = next++;
    // child_neg goes in first so that child_pos comes out next and gets the number right after its
    // parent, which KDTreeBlockView::pos relies on. If record 0 has children 1 and 2 and record 1
    // has child_pos 3, the order is 0, 1, 3, 2 and the root's child_neg gets index 3.
    if (recs[i].neg != 0) pending.push_back(recs[i].neg - 1);
    if (recs[i].pos != 0) pending.push_back(recs[i].pos - 1);
  }
  // Boxes were read by record number; move them to depth-first order, and
  // each leaf's faces with them.
  std::vector<float> box_copy(boxes, boxes + std::size_t{queued} * 6);
  // The inverse of order: it gives the record number for a depth-first index, so the block can be
  // filled front to back. The boxes come from the copy because they are rearranged within one
  // array.
  std::vector<std::uint32_t> by_order(queued);
  for (std::uint32_t i = 0; i < queued; ++i) by_order[order[i]] = i;
  std::vector<std::uint32_t> ids;
  ids.reserve(stored);
  for (std::uint32_t o = 0; o < queued; ++o) {
    const Rec& rec = recs[by_order[o]];
    Flat& f = flat[o];
    std::memcpy(boxes + std::size_t{o} * 6, &box_copy[std::size_t{by_order[o]} * 6], 24);
    if (rec.leaf) {
      // The next free place in the face array becomes the leaf's first face. A leaf of 5 faces
      // gets bits 3 | 5 << 2 = 23.
      f.a = static_cast<std::uint32_t>(ids.size());
      f.bits = FLAT_LEAF | rec.count << 2;
      std::memcpy(faces + ids.size() * KDTREE_FACE_STRIDE,
                  read_faces.data() + std::size_t{rec.first} * KDTREE_FACE_STRIDE,
                  std::size_t{rec.count} * KDTREE_FACE_STRIDE);
      ids.insert(ids.end(), index.begin() + rec.first, index.begin() + rec.first + rec.count);
    } else {
      std::memcpy(&f.a, &rec.split, 4);
      f.bits = rec.axis;
      if (rec.pos != 0) f.bits |= FLAT_HAS_POS;
      if (rec.neg != 0) f.bits |= FLAT_HAS_NEG;
      // The index is needed only when a child_pos subtree stands in between. Axis 1 with both
      // children and child_neg at index 6 gives 1 | 4 | 8 | 6 << 4 = 109.
      if (rec.pos != 0 && rec.neg != 0) f.bits |= order[rec.neg - 1] << 4;
    }
  }
  flat_ = flat;
  boxes_ = boxes;
  index_storage_ = std::move(ids);
  // Points into index_storage_, so that vector must not be resized while the tree is loaded.
  face_index_ = index_storage_.data();
  faces_ = faces;
  node_count_ = queued;
  face_count_ = stored;
  unique_count_ = unique;
  stamps_.assign(unique, 0u);
  return start_remaining - stream.remaining();
}

void KDTree::count_nodes(const KDTreeNode* node, std::uint32_t& nodes, std::uint32_t& leaves,
                         std::uint32_t& faces) const {
  // Adds to the totals, so the caller starts them at 0. It recurses into child_pos and loops on
  // child_neg.
  while (node != nullptr) {
    ++nodes;
    if (node->is_leaf != 0) {
      ++leaves;
      faces += node->face_count;
      return;
    }
    count_nodes(node->child_pos, nodes, leaves, faces);
    node = node->child_neg;
  }
}

void KDTree::count_nodes(std::uint32_t& nodes, std::uint32_t& leaves, std::uint32_t& faces) const {
  if (root_ != nullptr) {
    count_nodes(root_, nodes, leaves, faces);
    return;
  }
  for (std::uint32_t i = 0; i < node_count_; ++i)
    if ((flat_[i].bits & 3u) == FLAT_LEAF) {
      ++leaves;
      faces += flat_[i].bits >> 2;
    }
  nodes += node_count_;
}

namespace {

// Writes the records breadth first, child_pos before child_neg, which is the order load counts on
// when it numbers children. The queue grows during the loop, hence an index rather than an
// iterator.
template <class View>
bool save_nodes(View& view, MemStream& stream, std::uint32_t face_size, KDTreeFaceWriter writer,
                std::uint32_t nodes) {
  using Node = typename View::Node;
  std::vector<Node> queue;
  queue.reserve(nodes);
  Node root;
  if (!view.root(root)) return false;
  queue.push_back(root);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const Node n = queue[q];
    const bool is_leaf = view.leaf(n);
    Node pos{}, neg{};
    const bool has_pos = !is_leaf && view.pos(n, pos);
    const bool has_neg = !is_leaf && view.neg(n, neg);
    Vector4 c, h;
    view.box(n, c, h);
    unsigned char r[KDTREE_RECORD_SIZE] = {};
    r[0] = is_leaf ? 1 : 0;
    r[1] = is_leaf ? 0 : static_cast<unsigned char>(view.axis(n));
    write_le_f32(r + 4, is_leaf ? 0.0f : view.split(n));
    put_box(r + 8, c, h);
    r[32] = has_pos;
    r[33] = has_neg;
    if (!put_bytes(stream, r, sizeof r)) return false;
    if (is_leaf) {
      const std::uint32_t count = view.count(n);
      if (!FW_CHECK(SOURCE, count != 0, "i != 0")) return false;
      unsigned char cb[4];
      write_le32(cb, count);
      if (!put_bytes(stream, cb, 4)) return false;
      for (std::uint32_t i = 0; i < count; ++i)
        if (writer(view.face(n, i), stream) != face_size) return false;
    } else {
      if (has_pos) queue.push_back(pos);
      if (has_neg) queue.push_back(neg);
    }
  }
  return true;
}

}  // namespace

// With a null stream it only returns the size needed. Otherwise it returns that size once
// everything is written and 0 on failure; a failure part way leaves the bytes already written in
// the stream.
std::uint32_t KDTree::save(MemStream* stream, std::uint32_t face_size, KDTreeFaceWriter writer) const {
  if (!has_root()) return 0;
  std::uint32_t nodes = 0, leaves = 0, face_total = 0;
  count_nodes(nodes, leaves, face_total);
  const std::uint64_t size64 = std::uint64_t{face_total} * face_size +
                               std::uint64_t{nodes} * KDTREE_RECORD_SIZE + std::uint64_t{leaves} * 4 +
                               KDTREE_HEADER_SIZE + 1;
  if (size64 > UINT32_MAX) return 0;
  const std::uint32_t size = static_cast<std::uint32_t>(size64);
  if (stream == nullptr) return size;
  if (writer == nullptr) return 0;
  if (stream->size() == 0 && !stream->allocate(size)) return 0;

  unsigned char h[KDTREE_HEADER_SIZE];
  write_le32(h, KDTREE_MAGIC);
  write_le32(h + 4, KDTREE_VERSION);
  write_le32(h + 8, nodes);
  write_le32(h + 12, face_total);
  write_le32(h + 16, face_size);
  put_box(h + 20, centre_, half_extent_);
  if (!put_bytes(*stream, h, sizeof h)) return 0;
  // The views only read the tree here.
  KDTree& self = const_cast<KDTree&>(*this);
  bool ok;
  if (root_ != nullptr) {
    KDTreeNodeView view{self, {}};
    ok = save_nodes(view, *stream, face_size, writer, nodes);
  } else {
    KDTreeBlockView view{self};
    ok = save_nodes(view, *stream, face_size, writer, nodes);
  }
  if (!ok) return 0;
  const unsigned char end = KDTREE_END_MARK;
  if (!put_bytes(*stream, &end, 1)) return 0;
  return size;
}

// A null callback selects the one kept by set_callbacks. The tree's own bounds are tested first,
// so a box outside them costs a single test.
bool KDTree::query_aabb(const Vector4& centre, const Vector4& half, void* user_data,
                        KDTreeFaceCallback callback) {
  callback_ = callback != nullptr ? callback : box_callback_;
  if (!has_root() || callback_ == nullptr) return false;
  if (!isect_aabb_aabb(centre, half, centre_, half_extent_)) return false;
  user_data_ = user_data;
  if (root_ != nullptr) return KDTreeWalk<KDTreeNodeView>{*this, {*this, {}}}.aabb(centre, half);
  next_stamp();
  return KDTreeWalk<KDTreeBlockView>{*this, {*this}}.aabb(centre, half);
}

bool KDTree::query_obb(const Vector4& centre, const Vector4& half, const Vector4* axes, void* user_data,
                       KDTreeObbCallback callback) {
  obb_query_callback_ = callback != nullptr ? callback : obb_callback_;
  if (!has_root() || obb_query_callback_ == nullptr) return false;
  if (!isect_aabb_obb(centre, half, axes, centre_, half_extent_)) return false;
  user_data_ = user_data;
  if (root_ != nullptr) return KDTreeWalk<KDTreeNodeView>{*this, {*this, {}}}.obb(centre, half, axes);
  next_stamp();
  return KDTreeWalk<KDTreeBlockView>{*this, {*this}}.obb(centre, half, axes);
}

// Builds the four-way tree used by walk_wide from the distinct faces of a loaded block. bounds
// must fill six floats, lowest corner then highest. A false result means no new tree: no loaded
// block, no bounds function, too many faces or not enough memory.
bool KDTree::prepare_ray_hierarchy(KDTreeFaceBounds bounds, float margin) {
  if (root_ != nullptr || node_count_ == 0 || bounds == nullptr) return false;
  struct Item {
    float lo[3], hi[3], c[3];
    std::uint32_t face;  // stored index of its first copy
  };
  std::vector<Item> items;
  std::vector<Wide> nodes;
  std::vector<unsigned char> faces;
  try {
    std::vector<unsigned char> seen(unique_count_, 0);
    items.reserve(unique_count_);
    for (std::uint32_t s = 0; s < face_count_; ++s) {
      // Only the first copy of each distinct face goes in, so a query on this hierarchy meets a
      // face once and needs no stamps.
      if (seen[face_index_[s]] != 0) continue;
      seen[face_index_[s]] = 1;
      Item it;
      float b[6];
      bounds(faces_ + std::size_t{s} * KDTREE_FACE_STRIDE, b);
      bool finite = true;
      for (int k = 0; k < 3; ++k) {
        // Widened by the margin plus a share of the coordinate, to make up for float rounding: at
        // 100 with a margin of 0.01 the lower bound becomes 100 - 0.011 = 99.989.
        it.lo[k] = b[k] - (margin + 1e-5f * std::fabs(b[k]));
        it.hi[k] = b[3 + k] + (margin + 1e-5f * std::fabs(b[3 + k]));
        it.c[k] = 0.5f * b[k] + 0.5f * b[3 + k];
        finite = finite && std::isfinite(it.lo[k]) && std::isfinite(it.hi[k]) && it.lo[k] <= it.hi[k];
      }
      // A face without finite bounds is met by every line.
      if (!finite)
        for (int k = 0; k < 3; ++k) {
          it.lo[k] = -FLT_MAX;
          it.hi[k] = FLT_MAX;
          it.c[k] = 0.0f;
        }
      it.face = s;
      items.push_back(it);
    }
    // Leaf codes hold the first face's number shifted left by 3 bits; this limit keeps them within
    // a signed 32-bit value.
    if (items.size() >= (std::size_t{1} << 27)) return false;
    faces.reserve(items.size() * KDTREE_FACE_STRIDE);
    nodes.reserve(items.size() / 4 + 1);
    // Halves by the cheapest of 16 binned cuts on the longest axis of the
    // centres (box area times faces on each side); by the median when the
    // centres coincide or no cut separates them.
    auto halve = [&](std::size_t b, std::size_t e) {
      float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (std::size_t i = b; i < e; ++i)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], items[i].c[k]);
          hi[k] = std::max(hi[k], items[i].c[k]);
        }
      int axis = 0;
      for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
      const float extent = hi[axis] - lo[axis];
      const auto begin = items.begin() + static_cast<std::ptrdiff_t>(b);
      const auto end = items.begin() + static_cast<std::ptrdiff_t>(e);
      if (extent > 0.0f) {
        constexpr int BINS = 16;
        struct Bin {
          float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
          std::size_t n = 0;
          void add(const float* l, const float* h) {
            for (int k = 0; k < 3; ++k) {
              lo[k] = std::min(lo[k], l[k]);
              hi[k] = std::max(hi[k], h[k]);
            }
          }
          float area() const {
            if (n == 0) return 0.0f;
            const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
            return x * y + y * z + z * x;
          }
        };
        const float scale = BINS / extent;
        auto bin_of = [&](const Item& it) {
          // With centres from 0 to 8 the scale is 2: centre 3 goes to bin 6, and centre 8 gives
          // 16, which is held at the last bin, 15.
          const float f = (it.c[axis] - lo[axis]) * scale;
          return !(f >= 0.0f) ? 0 : (f >= BINS ? BINS - 1 : static_cast<int>(f));
        };
        Bin bins[BINS];
        for (std::size_t i = b; i < e; ++i) {
          Bin& bin = bins[bin_of(items[i])];
          bin.add(items[i].lo, items[i].hi);
          ++bin.n;
        }
        float right_cost[BINS];
        Bin acc;
        // right_cost[i] is the cost of bins i to 15 as one side, summed from the right. The next
        // loop grows the left side and adds the two, so all cuts are priced in two passes.
        for (int i = BINS - 1; i > 0; --i) {
          acc.add(bins[i].lo, bins[i].hi);
          acc.n += bins[i].n;
          right_cost[i] = acc.area() * static_cast<float>(acc.n);
        }
        Bin left;
        float best_cost = FLT_MAX;
        int best_cut = -1;
        for (int i = 1; i < BINS; ++i) {
          left.add(bins[i - 1].lo, bins[i - 1].hi);
          left.n += bins[i - 1].n;
          if (left.n == 0 || left.n == e - b) continue;
          const float cost = left.area() * static_cast<float>(left.n) + right_cost[i];
          if (cost < best_cost) {
            best_cost = cost;
            best_cut = i;
          }
        }
        if (best_cut > 0) {
          const auto mid = std::partition(begin, end, [&](const Item& it) { return bin_of(it) < best_cut; });
          if (mid != begin && mid != end) return static_cast<std::size_t>(mid - items.begin());
        }
      }
      // m lies strictly inside the range, as halve is called only for more than 4 faces, so both
      // sides get faces and the recursion always shrinks.
      const std::size_t m = b + (e - b) / 2;
      std::nth_element(begin, items.begin() + static_cast<std::ptrdiff_t>(m), end,
                       [axis](const Item& x, const Item& y) { return x.c[axis] < y.c[axis]; });
      return m;
    };
    auto build = [&](auto& self, std::size_t b, std::size_t e) -> std::int32_t {
      // Up to four faces form a leaf and are copied side by side. The code is the complement of
      // first << 3 | count, so it is negative while node indices are not: first 6 with 3 faces
      // gives 51, stored as -52.
      if (e - b <= 4) {
        const std::size_t first = faces.size() / KDTREE_FACE_STRIDE;
        for (std::size_t i = b; i < e; ++i) {
          const unsigned char* f = faces_ + std::size_t{items[i].face} * KDTREE_FACE_STRIDE;
          faces.insert(faces.end(), f, f + KDTREE_FACE_STRIDE);
        }
        return ~static_cast<std::int32_t>(first << 3 | (e - b));
      }
      // The slot is taken before the children are built and filled through nodes[index]
      // afterwards, because the recursion can move the vector's elements.
      const std::size_t index = nodes.size();
      nodes.emplace_back();
      std::size_t cut[5] = {b, 0, 0, 0, e};
      // Two rounds of halving give up to four ranges. A half of 4 faces or fewer is not cut again,
      // which leaves an empty range that the loop skips: 7 faces cut into 3 and 4 fill two lanes.
      cut[2] = halve(b, e);
      cut[1] = cut[2] - b > 4 ? halve(b, cut[2]) : b;
      cut[3] = e - cut[2] > 4 ? halve(cut[2], e) : cut[2];
      Wide w;
      int lane = 0;
      for (int r = 0; r < 4; ++r) {
        if (cut[r] == cut[r + 1]) continue;
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (std::size_t i = cut[r]; i < cut[r + 1]; ++i)
          for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], items[i].lo[k]);
            hi[k] = std::max(hi[k], items[i].hi[k]);
          }
        for (int k = 0; k < 3; ++k) {
          w.box[k][lane] = lo[k];
          w.box[3 + k][lane] = hi[k];
        }
        w.child[lane] = self(self, cut[r], cut[r + 1]);
        ++lane;
      }
      for (; lane < 4; ++lane) {
        for (int k = 0; k < 6; ++k) w.box[k][lane] = 0.0f;
        w.child[lane] = WIDE_NONE;
      }
      nodes[index] = w;
      return static_cast<std::int32_t>(index);
    };
    const std::int32_t root = items.empty() ? WIDE_NONE : build(build, 0, items.size());
    nodes.shrink_to_fit();
    // The members change only after everything is built, so running out of memory leaves the tree
    // as it was.
    wide_ = std::move(nodes);
    wide_faces_ = std::move(faces);
    wide_root_ = root;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool KDTree::walk_wide(bool ray, const Vector4& o, const Vector4& d, const float* nearest_t) {
  constexpr float SLACK = 1e-5f;
  constexpr float INF = std::numeric_limits<float>::infinity();
  // A segment ends at t = 1, with a little slack for rounding; a ray has no end.
  const float upper = ray ? INF : 1.0f + SLACK;
  __m128 org[3], inv[3];
  for (int k = 0; k < 3; ++k) {
    const float dk = d.data()[k];
    org[k] = _mm_set1_ps(o.data()[k]);
    // A direction component of 0 is replaced by a tiny one, because dividing by 0 would give
    // infinity, and 0 times infinity is NaN.
    inv[k] = _mm_set1_ps(1.0f / (dk != 0.0f ? dk : 1e-30f));
  }
  const __m128 none = _mm_castsi128_ps(_mm_set1_epi32(WIDE_NONE));
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 slack = _mm_set1_ps(SLACK);
  struct Item {
    std::int32_t code;
    float tmin;
  };
  Item stack[4 * 64];
  std::size_t sp = 0;
  stack[sp++] = Item{wide_root_, 0.0f};
  bool hit = false;
  auto best = [&]() { return nearest_t != nullptr && hit ? *nearest_t * (1.0f + SLACK) : INF; };
  while (sp != 0) {
    const Item it = stack[--sp];
    if (it.tmin > best()) continue;
    std::int32_t code = it.code;
    while (code >= 0) {
      const Wide& w = wide_[static_cast<std::size_t>(code)];
      __m128 tn = _mm_set1_ps(-INF), tf = _mm_set1_ps(INF);
      for (int k = 0; k < 3; ++k) {
        // The t values at which the line meets the two planes of this axis, for four boxes at
        // once. The smaller is the entry and the larger the exit; a box is met when its latest
        // entry is not after its earliest exit.
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.box[k]), org[k]), inv[k]);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(w.box[3 + k]), org[k]), inv[k]);
        tn = _mm_max_ps(tn, _mm_min_ps(t1, t2));
        tf = _mm_min_ps(tf, _mm_max_ps(t1, t2));
      }
      // Widened by the rounding of the products, clipped to the line's
      // piece and the nearest hit so far.
      tn = _mm_sub_ps(tn, _mm_mul_ps(slack, _mm_and_ps(tn, abs_mask)));
      tf = _mm_add_ps(tf, _mm_mul_ps(slack, _mm_and_ps(tf, abs_mask)));
      tn = _mm_max_ps(tn, _mm_setzero_ps());
      tf = _mm_min_ps(tf, _mm_set1_ps(std::min(upper, best())));
      const __m128 child = _mm_loadu_ps(reinterpret_cast<const float*>(w.child));
      // Compared as integers, since the child codes are not floats. Unused lanes have a box of
      // zeros that a line could meet, so they are masked out here.
      const __m128 empty = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(child), _mm_castps_si128(none)));
      int mask = _mm_movemask_ps(_mm_andnot_ps(empty, _mm_cmple_ps(tn, tf)));
      if (mask == 0) {
        code = WIDE_NONE;
        break;
      }
      alignas(16) float near[4];
      _mm_store_ps(near, tn);
      // The nearest lane next; the others onto the stack, farthest first.
      Item lanes[4];
      int n = 0;
      for (; mask != 0; mask &= mask - 1) {
        const int l = __builtin_ctz(static_cast<unsigned>(mask));
        Item c{w.child[l], near[l]};
        if (c.code >= 0) {
          const char* p = reinterpret_cast<const char*>(&wide_[static_cast<std::size_t>(c.code)]);
          __builtin_prefetch(p);
          __builtin_prefetch(p + 64);
        } else {
          const char* p = reinterpret_cast<const char*>(wide_faces_.data()) +
                          std::size_t{~static_cast<std::uint32_t>(c.code) >> 3} * KDTREE_FACE_STRIDE;
          for (int line = 0; line < 4; ++line) __builtin_prefetch(p + 64 * line);
        }
        int j = n++;
        // Insertion sort with the farthest first: entries at 3, 1 and 2 become 3, 2, 1. The first
        // two are pushed and the walk goes on with 1, leaving 2 on top of the stack.
        for (; j > 0 && lanes[j - 1].tmin < c.tmin; --j) lanes[j] = lanes[j - 1];
        lanes[j] = c;
      }
      for (int j = 0; j + 1 < n; ++j) stack[sp++] = lanes[j];
      code = lanes[n - 1].code;
    }
    if (code == WIDE_NONE) continue;
    // Undoes the packing in build: -52 becomes 51, which is first face 51 >> 3 = 6 and count 51 &
    // 7 = 3.
    const std::uint32_t v = ~static_cast<std::uint32_t>(code);
    const std::int32_t r = leaf_callback_(o, d, wide_faces_.data() + std::size_t{v >> 3} * KDTREE_FACE_STRIDE,
                                          v & 7u, user_data_);
    if (r == -1) return true;
    if (r != 0) {
      if (nearest_t == nullptr) return true;
      hit = true;
    }
  }
  return hit;
}

bool KDTree::walk_linear(bool ray, const Vector4& o, const Vector4& d, const float* nearest_t) {
  Vector4 entry, exit;
  const bool overlap = ray ? clip_ray_aabb(centre_, half_extent_, o, d, &entry, &exit)
                           : clip_seg_aabb(centre_, half_extent_, o, d, &entry, &exit);
  if (!overlap) return false;
  // The walk works on parameters, so the clipped end points are turned back into t along o + t d.
  const float t0 = param_of(entry, o, d), t1 = param_of(exit, o, d);
  if (root_ != nullptr) return KDTreeWalk<KDTreeNodeView>{*this, {*this, {}}}.linear(o, d, t0, t1, nearest_t);
  return KDTreeWalk<KDTreeBlockView>{*this, {*this}}.linear(o, d, t0, t1, nearest_t);
}

bool KDTree::query_leaves(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                          KDTreeLeafCallback callback, const float* nearest_t) {
  if (!has_root() || callback == nullptr) return false;
  user_data_ = user_data;
  leaf_callback_ = callback;
  const bool hit = has_ray_hierarchy() ? walk_wide(ray, o, d, nearest_t) : walk_linear(ray, o, d, nearest_t);
  // Must be reset: leaf_linear prefers this callback whenever it is set, so a later query by face
  // would go to it instead of callback_.
  leaf_callback_ = nullptr;
  return hit;
}

// delta runs from start to the segment's end, so the segment covers t from 0 to 1; nearest_t uses
// the same scale.
bool KDTree::query_segment_leaves(const Vector4& start, const Vector4& delta, void* user_data,
                                  KDTreeLeafCallback callback, const float* nearest_t) {
  return query_leaves(false, start, delta, user_data, callback, nearest_t);
}

bool KDTree::query_ray_leaves(const Vector4& origin, const Vector4& direction, void* user_data,
                              KDTreeLeafCallback callback, const float* nearest_t) {
  return query_leaves(true, origin, direction, user_data, callback, nearest_t);
}

bool KDTree::query_linear(bool ray, const Vector4& o, const Vector4& d, void* user_data,
                          KDTreeFaceCallback callback, const float* nearest_t) {
  callback_ = callback != nullptr ? callback : (ray ? ray_callback_ : segment_callback_);
  if (!has_root() || callback_ == nullptr) return false;
  user_data_ = user_data;
  // Takes the k-d tree walk even when a ray hierarchy is present, because walk_wide calls only the
  // leaf callback.
  return walk_linear(ray, o, d, nearest_t);
}

bool KDTree::query_segment(const Vector4& start, const Vector4& delta, void* user_data,
                           KDTreeFaceCallback callback, const float* nearest_t) {
  return query_linear(false, start, delta, user_data, callback, nearest_t);
}

bool KDTree::query_ray(const Vector4& origin, const Vector4& direction, void* user_data,
                       KDTreeFaceCallback callback, const float* nearest_t) {
  return query_linear(true, origin, direction, user_data, callback, nearest_t);
}
