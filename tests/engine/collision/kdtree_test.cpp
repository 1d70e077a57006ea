/*
 * Pins down the kd-tree's block format, its face helpers and the order of its query walks. Bytes
 * writes blocks field by field, load passes them to a KDTree through a memory stream, and Recorder
 * turns the sequence of callback calls into a string of face tags. Hand-written blocks cover exact
 * sizes, visiting order and refusals, while blocks built from meshes cover saving and truncated
 * input. Trees assembled node by node cover set_nodes, which has to apply the depth and
 * consistency rules without a stream.
 */
#include "engine/collision/kdtree_tri.h"
#include "engine/util/kdtree_code.h"
#include "engine/util/mem_stream.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::D;
using fixtures::P;

// Little-endian block bytes, written by hand.
struct Bytes {
  std::vector<unsigned char> b;
  void u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8(v >> 8);
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF);
  }
  void f32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    u32(u);
  }
  // Eleven 4-byte fields, 44 bytes in all. The tests that damage blocks rely on the offsets: magic
  // 0, version 4, node count 8, face count 12, face size 16. The last six floats are the centre
  // and half extents of the tree's bounds.
  void header(std::uint32_t nodes, std::uint32_t faces, float half = 10) {
    u32(KDTREE_MAGIC);
    u32(KDTREE_VERSION);
    u32(nodes);
    u32(faces);
    u32(44);
    f32(0);
    f32(0);
    f32(0);
    f32(half);
    f32(half);
    f32(half);
  }
  // A node takes 36 bytes, with the axis at its second byte. pos and neg say which children
  // follow; the positive child's whole subtree comes before the negative one. A leaf is followed
  // by its face count and faces instead.
  void node(bool leaf, unsigned axis, float split, bool pos, bool neg, float cx = 0, float hx = 10) {
    u8(leaf);
    u8(axis);
    u16(0);
    f32(split);
    f32(cx);
    f32(0);
    f32(0);
    f32(hx);
    f32(10);
    f32(10);
    u8(pos);
    u8(neg);
    u16(0);
  }
  // A small triangle at x = cx in the plane z = 0, tagged.
  void face(float cx, unsigned tag) {
    // Position and two edges: the corners are (cx, -1, 0), (cx + 0.5, 1, 0) and (cx - 0.5, 1, 0).
    // Nine floats and four 16-bit fields make 44 bytes.
    f32(cx);
    f32(-1);
    f32(0);
    f32(0.5f);
    f32(2);
    f32(0);
    f32(-0.5f);
    f32(2);
    f32(0);
    // Differs from the tag on purpose, so a reader that took the tag from here instead of the last
    // field would be noticed.
    u16(0x5555);
    u16(0);
    u16(3);
    u16(tag);
  }
  void tri(const Vector4& a, const Vector4& b, const Vector4& c, unsigned tag) {
    for (const Vector4& v : {a, b - a, c - a}) {
      f32(v.x);
      f32(v.y);
      f32(v.z);
    }
    // Here the field repeats the tag, the way KDTreeFace::write fills it.
    u16(tag);
    u16(0);
    u16(3);
    u16(tag);
  }
  void leaf(std::initializer_list<std::pair<float, unsigned>> faces) {
    u32(static_cast<std::uint32_t>(faces.size()));
    for (const auto& f : faces) face(f.first, f.second);
  }
};

// The smallest complete block: header 44, node 36, face count 4, face 44 and end mark 1, together
// 129 bytes. The leaf's face count is therefore at offset 80.
Bytes one_leaf() {
  Bytes b;
  b.header(1, 1);
  b.node(true, 0, 0, false, false);
  b.leaf({{1.0f, 7}});
  b.u8(KDTREE_END_MARK);
  return b;
}

// Root split at x = 0; child_pos holds the face at x = 2 (tag 1), child_neg
// the face at x = -2 (tag 2).
Bytes split_tree() {
  Bytes b;
  b.header(3, 2);
  b.node(false, 0, 0.0f, true, true);
  b.node(true, 0, 0, false, false, 5, 5);
  b.leaf({{2.0f, 1}});
  b.node(true, 0, 0, false, false, -5, 5);
  b.leaf({{-2.0f, 2}});
  b.u8(KDTREE_END_MARK);
  return b;
}

// A size below the block's length cuts the input short; the default passes all of it. Rays and
// segments get default callbacks, box queries get none, which the traversal test uses.
std::uint32_t load(KDTree& tree, Bytes& bytes, std::uint32_t size = UINT32_MAX) {
  MemStream s(bytes.b.data(), size == UINT32_MAX ? static_cast<std::uint32_t>(bytes.b.size()) : size, false);
  return tree.load(s, kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr, KDTreeFace::read);
}

// Records the tags of the faces handed to it; returns `answer`.
struct Recorder {
  std::string tags;
  std::int32_t answer = 0;
};
// Ignores the geometry and accepts each face it is given, so the string shows which leaves were
// visited and in what order. The tags used with it have one digit, so "21" reads as face 2, then
// face 1.
std::int32_t record(const Vector4&, const Vector4&, const void* face, void* user) {
  Recorder& r = *static_cast<Recorder*>(user);
  r.tags += std::to_string(static_cast<const KDTreeFace*>(face)->face_tag);
  return r.answer;
}

TEST(KDTreeFace, DiskLayoutReadsTagFromItsLastField) {
  Bytes b;
  b.face(1.5f, 0x1234);
  ASSERT_EQ(b.b.size(), 44u);
  MemStream s(b.b.data(), 44, false);
  KDTreeFace f;
  // Filled with other values first, so that a field read leaves untouched, w included, would show.
  f.v0 = f.e1 = f.e2 = P(9, 9, 9);
  f.normal_index = f.face_tag = 0xCDCD;
  ASSERT_EQ(KDTreeFace::read(&f, s), 44u);
  EXPECT_EQ(f.face_tag, 0x1234);  // bytes 36-37 hold 0x5555
  EXPECT_EQ(f.normal_index, 3);
  EXPECT_EQ(f.v0.x, 1.5f);
  EXPECT_EQ(f.e2.x, -0.5f);
  EXPECT_EQ(f.v0.w, 0.0f);
  EXPECT_EQ(f.e1.w, 0.0f);
  EXPECT_EQ(f.e2.w, 0.0f);

  MemStream out;
  ASSERT_TRUE(out.allocate(44));
  ASSERT_EQ(KDTreeFace::write(&f, out), 44u);
  // Bytes 36 to 39 are left out of the comparison: the input has 0x5555 there, while the writer
  // puts the tag in the first two and zero in the others.
  EXPECT_EQ(std::memcmp(out.buffer(), b.b.data(), 36), 0);
  EXPECT_EQ(std::memcmp(out.buffer() + 40, b.b.data() + 40, 4), 0);
  EXPECT_EQ(out.buffer()[36], 0x34);  // the writer copies the tag
  EXPECT_EQ(out.buffer()[38], 0);
  EXPECT_EQ(KDTreeFace::write(&f, out), 0u);  // full
  // One byte short of a face: the read reports 0 instead of a partial size.
  MemStream short_in(b.b.data(), 43, false);
  EXPECT_EQ(KDTreeFace::read(&f, short_in), 0u);
}

TEST(KDTreeFace, NormalTable) {
  const float* t = kdtree_normal_table();
  EXPECT_EQ(t[0 * 3 + 1], -0.9999f);
  EXPECT_EQ(t[11 * 3 + 1], 0.9999f);
  EXPECT_EQ(t[1 * 3 + 0], 0.89434f);
  int with_opposite = 0;
  for (std::uint32_t i = 0; i < KDTREE_NORMAL_COUNT; ++i) {
    const float l =
        std::sqrt(t[3 * i] * t[3 * i] + t[3 * i + 1] * t[3 * i + 1] + t[3 * i + 2] * t[3 * i + 2]);
    EXPECT_NEAR(l, 0.9999f, 2e-5f) << i;
    // Looks for an entry pointing the opposite way. The break counts entry i once, however many
    // match.
    for (std::uint32_t j = 0; j < KDTREE_NORMAL_COUNT; ++j)
      if (std::fabs(t[3 * i] + t[3 * j]) < 1e-4f && std::fabs(t[3 * i + 1] + t[3 * j + 1]) < 1e-4f &&
          std::fabs(t[3 * i + 2] + t[3 * j + 2]) < 1e-4f) {
        ++with_opposite;
        break;
      }
    // Comparing with earlier entries only is enough to find a duplicate, and keeps an entry from
    // being compared with itself.
    for (std::uint32_t j = 0; j < i; ++j)
      EXPECT_FALSE(t[3 * i] == t[3 * j] && t[3 * i + 1] == t[3 * j + 1] && t[3 * i + 2] == t[3 * j + 2]);
  }
  EXPECT_GE(with_opposite, 240);
  // The chosen entry points against the given normal: +y selects entry 0, whose y is -0.9999. The
  // next line shows that the input need not have unit length.
  EXPECT_EQ(KDTreeFace::quantize_normal(D(0, 1, 0)), 0);
  EXPECT_EQ(KDTreeFace::quantize_normal(D(0, -3, 0)), 11);
  fixtures::Rng rng(2);
  for (int i = 0; i < 200; ++i) {
    const Vector4 n = rng.unit();
    const std::uint16_t q = KDTreeFace::quantize_normal(n);
    ASSERT_LT(q, KDTREE_NORMAL_COUNT);
    // A dot product below -0.95 puts the entry within about 18 degrees of the reversed normal.
    EXPECT_LT(n.x * t[3 * q] + n.y * t[3 * q + 1] + n.z * t[3 * q + 2], -0.95f);
  }
}

TEST(KDTreeFace, BoundsAndSides) {
  KDTreeFace f;
  f.v0 = D(1, 2, 3);
  f.e1 = D(-1, 0, 1);   // second vertex x 0
  f.e2 = D(-1, 1, -1);  // third vertex x 0
  // The corners have x = 1, 0, 0 and z = 3, 4, 2. true asks for the lower bound and false for the
  // upper, each moved outwards by the margin.
  EXPECT_FLOAT_EQ(KDTreeFace::bound_on_axis(0, f, true), 0.0f - KDTREE_FACE_MARGIN);
  EXPECT_FLOAT_EQ(KDTreeFace::bound_on_axis(0, f, false), 1.0f + KDTREE_FACE_MARGIN);
  EXPECT_FLOAT_EQ(KDTreeFace::bound_on_axis(2, f, true), 2.0f - KDTREE_FACE_MARGIN);
  // The expected side follows the sign of corner coordinate plus split. On y the corners are 2, 2,
  // 3: split -1 gives 1, 1, 2, all positive, side 0; split -5 gives -3, -3, -2, all negative, side
  // 1. Mixed signs or a zero give side 2, as on z, where 3, 4, 2 with split -2 become 1, 2, 0.
  struct Case {
    int axis;
    float split;
    int side;
  } cases[] = {{0, 1.0f, 0},  {0, -2.0f, 1}, {0, 0.0f, 2}, {0, -0.5f, 2},
               {1, -1.0f, 0}, {1, -5, 1},    {2, -2, 2}};
  for (const Case& c : cases) EXPECT_EQ(KDTreeFace::classify(c.axis, c.split, f), c.side);
}

TEST(KDTreeFace, TriangleNormalIsAlwaysSet) {
  KDTreeFace f;
  f.v0 = D(0, 0, 0);
  f.e1 = D(2, 0, 0);
  f.e2 = D(0, 3, 0);
  // The normal has to come from the edges whatever the index holds: (2,0,0) x (0,3,0) is (0,0,6),
  // normalized to z = 1. Starting from 9 shows that it is really written.
  for (std::uint16_t index : {std::uint16_t{5}, std::uint16_t{252}, std::uint16_t{0xFFFF}}) {
    f.normal_index = index;
    KDTreeTriangle t;
    t.normal = P(9, 9, 9);
    KDTreeFace::to_triangle(f, t);
    EXPECT_FLOAT_EQ(t.normal.z, 1.0f);
    EXPECT_FLOAT_EQ(t.v2.y, 3.0f);
  }
}

TEST(KDTreeFace, NearestCallbackKeepsTheFirstOfEqualHits) {
  KDTreeFace a, b;
  a.v0 = b.v0 = D(0, 0, 0);
  a.e1 = b.e1 = D(1, 0, 0);
  a.e2 = b.e2 = D(0, 1, 0);
  KDTreeNearestHit hit;
  EXPECT_EQ(kdtree_tri_ray_nearest(P(0.2f, 0.2f, 1), D(0, 0, -1), &a, &hit), 1);
  // Face b coincides with a, so its hit is at the same t. Only a strictly nearer hit replaces the
  // stored one, which makes the result depend on visiting order for ties.
  EXPECT_EQ(kdtree_tri_ray_nearest(P(0.2f, 0.2f, 1), D(0, 0, -1), &b, &hit), 0);
  EXPECT_EQ(hit.face, &a);
  EXPECT_FLOAT_EQ(hit.t, 1.0f);
  // The segment ends at z = 0.5 and does not reach the face at z = 0.
  EXPECT_EQ(kdtree_tri_segment_nearest(P(0.2f, 0.2f, 1), D(0, 0, -0.5f), &a, &hit), 0);
}

TEST(KDTree, OneLeafBlockAndCallerBuffers) {
  Bytes b = one_leaf();
  ASSERT_EQ(b.b.size(), 129u);
  KDTree tree;
  EXPECT_EQ(load(tree, b), 129u);
  ASSERT_TRUE(tree.has_root());
  std::uint32_t nodes = 0, leaves = 0, faces = 0;
  tree.count_nodes(nodes, leaves, faces);
  EXPECT_EQ(nodes + leaves + faces, 3u);

  // 48 bytes per node, 52 per stored face and one more: 101 here. A caller's buffer has to match
  // exactly; one byte less or more is refused after the header but before the first node. The
  // exact size comes last, so the loop ends with a loaded tree.
  const std::uint32_t exact = 1 * 52 + 1 * 48 + 1;
  std::vector<unsigned char> buf(exact + 1);
  for (std::uint32_t size : {exact - 1, exact + 1, exact}) {
    MemStream s(b.b.data(), 129, false);
    const std::uint32_t got =
        tree.load(s, nullptr, nullptr, nullptr, nullptr, KDTreeFace::read, buf.data(), size);
    EXPECT_EQ(got, size == exact ? 129u : 0u);
    if (size != exact) {
      EXPECT_EQ(s.position(), 44u);  // no node read
    }
  }
  tree.free();
  tree.free();  // harmless twice
  // Any end byte, or none, loads the same.
  b.b.back() = 0x00;
  EXPECT_EQ(load(tree, b), 129u);
  // The return value is the number of bytes consumed, so it drops to 128 without the end mark.
  EXPECT_EQ(load(tree, b, 128), 128u);
}

TEST(KDTree, TraversalOrder) {
  Bytes b = split_tree();
  KDTree tree;
  ASSERT_EQ(load(tree, b), b.b.size());
  // Boxes go to the positive child first, while segments and rays start with the side they come
  // from, and with the positive one when they lie in the plane. A box from x = -2 to 0 only
  // touches the plane, yet both leaves are visited. Answer 0 goes on, whereas 1 and -1 both end
  // the walk and make the query return true.
  struct Case {
    const char* what;
    Vector4 a, d;  // box centre and half, or segment start and delta
    int kind;      // 0 box, 1 segment, 2 ray
    std::int32_t answer;
    const char* tags;
    bool result;
  } cases[] = {
      {"box touching the plane", P(-1, 0, 0), D(1, 1, 1), 0, 0, "12", false},
      {"box on the positive side", P(3, 0, 0), D(1, 1, 1), 0, 0, "1", false},
      {"box hit stops", P(0, 0, 0), D(1, 1, 1), 0, 1, "1", true},
      {"box stop after one call", P(0, 0, 0), D(1, 1, 1), 0, -1, "1", true},
      {"segment in the plane", P(0, -5, 0), D(0, 10, 0), 1, 0, "12", false},
      {"segment from the negative side", P(-6, 0, 0), D(12, 0, 0), 1, 0, "21", false},
      {"segment from the positive side", P(6, 0, 0), D(-12, 0, 0), 1, 0, "12", false},
      {"first leaf with a hit ends it", P(-6, 0, 0), D(12, 0, 0), 1, 1, "2", true},
      {"ray from the positive side", P(6, 0, 0), D(-1, 0, 0), 2, 0, "12", false},
      {"segment missing the bounds", P(20, 20, 20), D(1, 0, 0), 1, 1, "", false},
      {"box missing the bounds", P(20, 0, 0), D(1, 1, 1), 0, 1, "", false},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.answer = c.answer;
    bool got;
    if (c.kind == 0) got = tree.query_aabb(c.a, c.d, &r, record);
    else if (c.kind == 1) got = tree.query_segment(c.a, c.d, &r, record);
    else got = tree.query_ray(c.a, c.d, &r, record);
    EXPECT_EQ(r.tags, c.tags) << c.what;
    EXPECT_EQ(got, c.result) << c.what;
  }
  // No callback given and no default: false.
  EXPECT_FALSE(tree.query_aabb(P(0, 0, 0), D(1, 1, 1), nullptr));
}

TEST(KDTree, NearestHitLyingInALaterLeaf) {
  // Split at x = 0. A slanted face (the plane z = x - 5, tag 1) reaches
  // from x = -1 to 9 and is stored in both children; a small face at x = 1
  // (tag 2) only in the positive one. Along the x axis from x = -2 the
  // negative leaf comes first and hits the slanted face at x = 5, but the
  // face at x = 1 is nearer.
  const Vector4 s0 = P(-1, -3, -6), s1 = P(9, -3, 4), s2 = P(9, 3, 4);
  const Vector4 f0 = P(1, -1, -1), f1 = P(1, 1, -1), f2 = P(1, 0, 1);
  Bytes b;
  // The face count is that of stored faces, so the slanted one counts twice.
  b.header(3, 3);
  b.node(false, 0, 0.0f, true, true);
  b.node(true, 0, 0, false, false, 5, 5);
  b.u32(2);
  b.tri(s0, s1, s2, 1);
  b.tri(f0, f1, f2, 2);
  b.node(true, 0, 0, false, false, -5, 5);
  b.u32(1);
  b.tri(s0, s1, s2, 1);
  b.u8(KDTREE_END_MARK);
  KDTree tree;
  ASSERT_EQ(load(tree, b), b.b.size());
  for (bool ray : {false, true}) {
    KDTreeNearestHit hit;
    const Vector4 o = P(-2, 0, 0), d = ray ? D(1, 0, 0) : D(12, 0, 0);
    // The pointer to hit.t gives the walk its running best. The segment meets the slanted face at
    // 7/12 in the first leaf, but the positive leaf begins at 2/12, so the walk must go on and
    // finds the small face at 3/12.
    const bool found = ray ? tree.query_ray(o, d, &hit, kdtree_tri_ray_nearest, &hit.t)
                           : tree.query_segment(o, d, &hit, kdtree_tri_segment_nearest, &hit.t);
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.face->face_tag, 2) << ray;
    EXPECT_NEAR(o.x + d.x * hit.t, 1.0f, 1e-5f);
    // Without the running best, the first leaf with a hit ends the walk.
    hit.reset();
    ASSERT_TRUE(tree.query_segment(o, D(12, 0, 0), &hit, kdtree_tri_segment_nearest));
    EXPECT_EQ(hit.face->face_tag, 1);
  }
}

TEST(KDTree, BuiltBlocksSurviveSaveAndLoadByteForByte) {
  for (const auto& mesh :
       {fixtures::heightfield(12, 5), fixtures::sphere_mesh(10, 14, 3), fixtures::soup(300, 4, 8)}) {
    MemStream block;
    ASSERT_TRUE(build_kdtree_block(mesh, block));
    KDTree tree;
    ASSERT_EQ(tree.load(block, nullptr, nullptr, nullptr, nullptr, KDTreeFace::read), block.size());
    std::uint32_t nodes = 0, leaves = 0, faces = 0;
    tree.count_nodes(nodes, leaves, faces);
    EXPECT_GE(faces, mesh.size());  // straddling faces are in both children
    // nodes includes the leaves here, so the sum covers the whole tree and matches the size a
    // caller's buffer needs.
    EXPECT_EQ(tree.buffer_size(), faces * 52 + nodes * 48 + 1);
    // Without a stream save only measures, and a real save afterwards has to agree with that size.
    EXPECT_EQ(tree.save(nullptr, 44, KDTreeFace::write), block.size());
    MemStream again;
    ASSERT_EQ(tree.save(&again, 44, KDTreeFace::write), block.size());
    ASSERT_EQ(again.size(), block.size());
    EXPECT_EQ(std::memcmp(again.buffer(), block.buffer(), block.size()), 0);
    // The stream stands at its end after the first save, so another one fails instead of enlarging
    // it.
    EXPECT_EQ(tree.save(&again, 44, KDTreeFace::write), 0u);  // no room left
  }
}

TEST(KDTree, DamagedBlocksAreRefused) {
  // The block is taken by value, so each case starts from an intact copy and damages only the
  // fields it names.
  auto patch32 = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  auto patch8 = [](Bytes b, std::size_t at, unsigned v) {
    b.b[at] = static_cast<unsigned char>(v);
    return b;
  };
  Bytes deep;  // a chain of inner nodes deeper than the cap
  const std::uint32_t chain = KDTREE_MAX_DEPTH + 1;
  // The counts in the header are right for this chain, so its depth is the one reason left to
  // refuse it.
  deep.header(chain + 1, 1);
  for (std::uint32_t i = 0; i < chain; ++i) deep.node(false, 0, 0, true, false);
  deep.node(true, 0, 0, false, false);
  deep.leaf({{1.0f, 1}});
  deep.u8(KDTREE_END_MARK);
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"magic", patch32(one_leaf(), 0, 0xFEFEFEFF)},
      {"version", patch32(one_leaf(), 4, 3)},
      {"node count beyond the input", patch32(one_leaf(), 8, 0x10000000)},
      {"face count beyond the input", patch32(one_leaf(), 12, 0xFFFFFFFF)},
      {"face size", patch32(one_leaf(), 16, 40)},
      {"face size 0 with many faces", patch32(patch32(one_leaf(), 16, 0), 12, 50000000)},
      {"leaf face count zero", patch32(one_leaf(), 80, 0)},
      {"leaf face count beyond the buffer", patch32(one_leaf(), 80, 2)},
      {"leaf face count huge", patch32(one_leaf(), 80, 0xFFFFFFFF)},
      {"axis 3", patch8(split_tree(), 44 + 1, 3)},
      {"more nodes than announced", patch32(split_tree(), 8, 2)},
      {"chain deeper than the cap", deep},
  };
  for (Case& c : cases) {
    KDTree tree;
    EXPECT_EQ(load(tree, c.bytes), 0u) << c.what;
    // A failed load must not leave half a tree behind: there is no root, and a query that crosses
    // the bounds answers false.
    EXPECT_FALSE(tree.has_root()) << c.what;
    EXPECT_FALSE(tree.query_segment(P(-5, 0, 0), D(10, 0, 0), nullptr)) << c.what;
  }
  // The same depth just inside the cap loads.
  Bytes ok;
  // Counterpart to the deep case above: one inner node fewer, otherwise the same layout.
  ok.header(KDTREE_MAX_DEPTH + 1, 1);
  for (std::uint32_t i = 0; i < KDTREE_MAX_DEPTH; ++i) ok.node(false, 0, 0, true, false);
  ok.node(true, 0, 0, false, false);
  ok.leaf({{1.0f, 1}});
  KDTree tree;
  EXPECT_EQ(load(tree, ok), ok.b.size());
}

TEST(KDTree, NodeByNodeTreesTheWalksCannotHoldAreRefused) {
  auto leaf = []() {
    KDTreeNode* n = new KDTreeNode();
    n->is_leaf = 1;
    EXPECT_TRUE(n->allocate_faces(1));
    return n;
  };
  // Grows upwards from a leaf, putting a new parent above the current top each time. inner is thus
  // the number of nodes above the leaf, the figure the cap applies to.
  auto chain = [&](std::uint32_t inner) {
    KDTreeNode* top = leaf();
    for (std::uint32_t i = 0; i < inner; ++i) {
      KDTreeNode* n = new KDTreeNode();
      n->child_neg = top;
      top = n;
    }
    return top;
  };
  KDTree tree;
  EXPECT_TRUE(tree.set_nodes(chain(KDTREE_MAX_DEPTH), P(0, 0, 0), D(1, 1, 1)));
  EXPECT_TRUE(tree.has_root());
  EXPECT_FALSE(tree.set_nodes(chain(KDTREE_MAX_DEPTH + 1), P(0, 0, 0), D(1, 1, 1)));
  // The refused call also gave up the tree accepted just before; the old root is not kept.
  EXPECT_FALSE(tree.has_root());
  // Leaves without faces and bad axes fail the walks' consistency checks.
  KDTreeNode* empty = leaf();
  empty->free_faces();
  KDTreeNode* no_array = leaf();
  no_array->free_faces();
  // A count without an array gets past the check for zero faces and reaches the one for the array,
  // so the two leaves produce different messages.
  no_array->face_count = 1;
  KDTreeNode* bad_axis = chain(1);
  // 3 is one past z. The walk tests the axes in turn, and the message comes from its check that
  // what remains must be z.
  bad_axis->plane_axis = 3;
  const struct {
    KDTreeNode* root;
    const char* said;
  } refused[] = {
      {empty, "Assertion failed: i != 0, file util/kdtree_code\n"},
      {no_array, "Assertion failed: obj, file util/kdtree_code\n"},
      {bad_axis, "Assertion failed: pnode->plane_axis == Z_AXIS, file util/kdtree_code\n"},
  };
  for (const auto& c : refused) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tree.set_nodes(c.root, P(0, 0, 0), D(1, 1, 1)));
    // Comparing the whole output also shows that one check reports and nothing else is printed
    // after it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
  }
  EXPECT_FALSE(tree.query_segment(P(-5, 0, 0), D(10, 0, 0), nullptr, kdtree_tri_segment_any));
}

// The face code's consistency checks: a face stream that cannot take or give
// a whole face, and a split axis past z.
TEST(KDTreeFace, ConsistencyChecksNameTheirSourceAndExpression) {
  const std::string size_check =
      "Assertion failed: (size_0 - size_1) == (ui32)KDTreeFace::get_size_on_disk(), file "
      "collision/kdtree_tri\n";
  KDTreeFace f{};
  // One byte less than the 44 of a face, so writing and reading both fall short and print the same
  // size message.
  unsigned char bytes[43] = {};
  MemStream full(bytes, sizeof bytes, false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(KDTreeFace::write(&f, full), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), size_check);
  MemStream shorter(bytes, sizeof bytes, false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(KDTreeFace::read(&f, shorter), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), size_check);
  testing::internal::CaptureStdout();
  // The check prints but does not stop the program; a bad axis then yields 2, the result for a
  // face on both sides.
  EXPECT_EQ(KDTreeFace::classify(3, 0.0f, f), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Assertion failed: axis == Z_AXIS, file collision/kdtree_tri\n");
}

TEST(KDTree, EveryCutOfABlockIsRefused) {
  MemStream block;
  ASSERT_TRUE(build_kdtree_block(fixtures::sphere_mesh(6, 8, 2), block));
  // Copies, so the sanitizers see reads past each cut.
  for (std::uint32_t cut = 0; cut + 1 < block.size(); ++cut) {
    std::vector<unsigned char> bytes(block.buffer(), block.buffer() + cut);
    MemStream s(bytes.data(), cut, false);
    KDTree tree;
    EXPECT_EQ(tree.load(s, nullptr, nullptr, nullptr, nullptr, KDTreeFace::read), 0u) << cut;
    // A cut deep inside the block fails after many nodes have been read, and the tree still has to
    // end up empty.
    EXPECT_FALSE(tree.has_root());
  }
}

}  // namespace
