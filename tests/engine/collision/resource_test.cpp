/*
 * Builds small collision resources in memory, writes them to byte images and reads the images
 * back, so that the chunk layout, the reader's refusals and the in-memory model are all checked
 * without touching disk. The builders hand their result to the caller, image_of turns it into
 * bytes, set_u32 damages a chosen field, and load runs the reader on the outcome. Resources are
 * released through destroy_collision_resource. The allocation failure hook and the stdout capture
 * are shared by the whole process, so each test that turns one on also turns it off.
 */
#include "engine/collision/collision_alloc.h"
#include "engine/collision/collision_resource.h"
#include "engine/collision/cres.h"
#include "engine/math/geometry.h"
#include "engine/math/name_id.h"
#include "engine/util/mem_stream.h"
#include "tools/assetkit/collision_resource_writer.h"

#include "tests/engine/collision/fixtures.h"
#include "tests/support/cuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::D;
using fixtures::P;

using Image = std::vector<unsigned char>;

// Copies the bytes out because the stream that holds them ends with this function. A failed write
// is recorded but does not stop the caller, which then gets whatever was written.
Image image_of(const CollisionResource& r) {
  MemStream out;
  EXPECT_TRUE(cres_write_resource(out, &r));
  return Image(out.buffer(), out.buffer() + out.size());
}

// One set, a root sphere (id 0) with a child box (id 1).
CollisionResource* sphere_and_box() {
  CollisionResource* r = create_collision_resource();
  CollisionSet* set = add_collision_set(*r, "body");
  CollisionPrimitive* s =
      add_collision_primitive(*set, make_sphere_primitive(P(1, 2, 3), 4), "ball", 0, nullptr);
  // The parent must already be in the set: the box's record names it by id, here 0, and the layout
  // test looks for that number.
  add_collision_primitive(*set, make_box_primitive(P(0, 0, 1), D(1, 2, 3)), "crate", 1, s);
  return r;
}

// Two sets with every kind of primitive, meshes included.
CollisionResource* everything() {
  // Ids 5 to 8 differ from the positions 0 to 3 in the set, so code that mixes up a parent's id
  // with its index cannot pass the round trip.
  CollisionResource* r = create_collision_resource();
  CollisionSet* a = add_collision_set(*r, "rider");
  CollisionPrimitive* root =
      add_collision_primitive(*a, make_sphere_primitive(P(0, 0, 1), 2), "root", 5, nullptr);
  const Vector4 axes[3] = {D(0, 1, 0), D(-1, 0, 0), D(0, 0, 1)};
  CollisionPrimitive* arm = add_collision_primitive(
      *a, make_oriented_box_primitive(P(1, 0, 1), D(0.5f, 0.2f, 0.2f), axes), "arm", 6, root);
  // The node name has a 64-byte field in the file, terminating NUL included, so a replacement
  // string must stay shorter than that.
  std::strcpy(arm->node_name, "Bip01 R UpperArm");
  arm->attach_to_node = 1;
  add_collision_primitive(*a, make_box_primitive(P(0, 0, 0.2f), D(0.3f, 0.3f, 0.2f)), "foot", 7, arm);
  add_collision_primitive(*a, make_mesh_primitive(SHAPE_TRANSFORMED_MESH, fixtures::sphere_mesh(4, 6, 1)),
                          "hull", 8, root);
  CollisionSet* b = add_collision_set(*r, "arena");
  add_collision_primitive(*b, make_mesh_primitive(SHAPE_STATIC_MESH, fixtures::heightfield(3, 4)), "ground",
                          0, nullptr);
  return r;
}

// Puts the lowest byte first whatever the host's byte order. The top byte is cast before its shift
// because a value such as 0xDE moved up by 24 bits does not fit a signed int.
std::uint32_t u32_at(const Image& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void set_u32(Image& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Takes the image by value, so the stream works on a private copy and the caller's bytes can be
// compared or damaged again afterwards.
CollisionResource* load(Image bytes) {
  MemStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
  return cres_load(in);
}

// Offsets in the sphere-and-box image.
constexpr std::size_t SET = 28, SPHERE = 112, BOX = 292;

TEST(CresWriter, SphereWithChildBoxLayout) {
  CollisionResource* r = sphere_and_box();
  const Image b = image_of(*r);
  // Each chunk is an 8-byte type and size followed by its payload: 8 + 20, 8 + 76, 8 + 172 and 8 +
  // 184. The running sums 28, 112 and 292 are the offsets SET, SPHERE and BOX, so a change in any
  // payload size moves the later ones.
  ASSERT_EQ(b.size(), 28u + 84 + 180 + 192);
  EXPECT_EQ(u32_at(b, 0), CRES_CHUNK_HEADER);
  EXPECT_EQ(u32_at(b, 4), 20u);
  EXPECT_EQ(u32_at(b, 8), 0xDEAD01A4u);
  EXPECT_EQ(u32_at(b, 12), 1u);
  EXPECT_EQ(u32_at(b, 16), 1u);  // sets
  EXPECT_EQ(u32_at(b, 20), 2u);  // primitives
  EXPECT_EQ(u32_at(b, SET), CRES_CHUNK_SET);
  EXPECT_EQ(u32_at(b, SET + 4), 76u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[SET + 8]), "body");
  // Inside the set's payload the name fills bytes 0 to 63, then come its hash at 64, the primitive
  // count at 68 and the root count at 72.
  EXPECT_EQ(u32_at(b, SET + 8 + 64), name_hash("body"));
  EXPECT_EQ(u32_at(b, SET + 8 + 68), 2u);
  EXPECT_EQ(u32_at(b, SET + 8 + 72), 1u);
  EXPECT_EQ(u32_at(b, SPHERE), CRES_CHUNK_SPHERE);
  EXPECT_EQ(u32_at(b, SPHERE + 4), 172u);
  EXPECT_EQ(u32_at(b, SPHERE + 8), SHAPE_SPHERE);
  EXPECT_EQ(u32_at(b, SPHERE + 8 + 8), name_hash("ball"));
  EXPECT_EQ(u32_at(b, SPHERE + 8 + 144), 0xFFFFFFFFu);  // no parent
  EXPECT_EQ(u32_at(b, SPHERE + 8 + 148), 1u);
  float radius;
  // The fields common to all primitives end at byte 152. A sphere then stores its centre in 16
  // bytes, which puts the radius at 168 and the end of the payload at 172.
  std::memcpy(&radius, &b[SPHERE + 8 + 168], 4);
  EXPECT_EQ(radius, 4.0f);
  EXPECT_EQ(u32_at(b, BOX), CRES_CHUNK_BOX);
  EXPECT_EQ(u32_at(b, BOX + 4), 184u);
  EXPECT_EQ(u32_at(b, BOX + 8 + 144), 0u);  // the sphere's id
  float w;
  std::memcpy(&w, &b[BOX + 8 + 152 + 12], 4);
  EXPECT_EQ(w, 1.0f);  // a centre's w
  destroy_collision_resource(r);
}

// Comparing bytes covers each stored field at once; the checks after it cover what the reader
// rebuilds, such as parent pointers, the root list and the mesh trees.
TEST(CresWriter, WriteReadWriteGivesTheSameBytes) {
  CollisionResource* r = everything();
  const Image first = image_of(*r);
  CollisionResource* back = load(first);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(image_of(*back), first);
  ASSERT_EQ(back->sets.count(), 2u);
  const CollisionSet* rider = back->sets[0];
  EXPECT_STREQ(rider->name, "rider");
  ASSERT_EQ(rider->primitives.count(), 4u);
  ASSERT_EQ(rider->roots.count(), 1u);
  const CollisionPrimitive* root = rider->roots[0];
  // The root has two direct children, arm and hull, and foot hangs below arm, which makes three.
  EXPECT_EQ(root->count_descendants(), 3u);
  const auto* arm = static_cast<const OrientedBoxPrimitive*>(rider->find_primitive(name_hash("arm")));
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->kind, SHAPE_ORIENTED_BOX);
  EXPECT_EQ(arm->parent, root);
  EXPECT_STREQ(arm->node_name, "Bip01 R UpperArm");
  EXPECT_EQ(arm->axes[1].x, -1.0f);
  const auto* hull = static_cast<const MeshPrimitive*>(rider->find_primitive(name_hash("hull")));
  ASSERT_NE(hull, nullptr);
  EXPECT_TRUE(hull->kdtree.has_root());
  // The reader gives meshes the nearest-ray and any-hit segment defaults.
  KDTree& tree = const_cast<MeshPrimitive*>(hull)->kdtree;
  KDTreeNearestHit hit;
  EXPECT_TRUE(tree.query_ray(P(-5, 0, 0), D(1, 0, 0), &hit));
  EXPECT_NE(hit.face, nullptr);
  EXPECT_TRUE(tree.query_segment(P(-5, 0, 0), D(10, 0, 0), nullptr));
  destroy_collision_resource(back);
  destroy_collision_resource(r);
}

struct Damage {
  const char* what;
  Image bytes;
  const char* message;  // null: silent
};

// Lists broken images with the exact output expected for each. The patched ones start from a fresh
// copy of the good image, so one fault cannot hide another.
std::vector<Damage> damages() {
  CollisionResource* r = sphere_and_box();
  const Image good = image_of(*r);
  destroy_collision_resource(r);
  std::vector<Damage> d;
  auto patched = [&](std::size_t at, std::uint32_t v) {
    Image b = good;
    set_u32(b, at, v);
    return b;
  };
  // Keeps just the header chunk, 8 + 20 bytes, and sets its set count, at offset 16, to zero.
  Image only_header(good.begin(), good.begin() + 28);
  set_u32(only_header, 16, 0);
  d.push_back({"set count 0", only_header, "ERROR: Bad # of sets in file. (0) # sets \n"});
  d.push_back({"magic", patched(8, 0xDEAD01A5),
               "ERROR: Not valid CRES. Collision Resource's magic ID does not match.\n"});
  d.push_back({"version 2", patched(12, 2), "ERROR: Wrong CRES version. (2) expecting (1)\n"});
  d.push_back(
      {"primitive count 0", patched(20, 0), "ERROR: Bad # of primitives in file. (0) # primitives \n"});
  // The count is treated as signed: 0xFFFFFFFF is reported as -1 and refused like zero, whereas
  // 0x7FFFFFFF further down is positive and fails without a message.
  d.push_back(
      {"negative set count", patched(16, 0xFFFFFFFF), "ERROR: Bad # of sets in file. (-1) # sets \n"});
  d.push_back(
      {"header chunk of type 2", patched(0, CRES_CHUNK_SET), "ERROR: Bad chunk type. Expecting Header.\n"});
  d.push_back({"box where a set belongs", patched(SET, CRES_CHUNK_BOX),
               "ERROR: Bad chunk type. Expecting Set type.\n"});
  d.push_back({"more sets than the file holds", patched(16, 0x7FFFFFFF), nullptr});
  d.push_back({"root count 0", patched(SET + 8 + 72, 0), nullptr});
  d.push_back({"primitive count 0 in the set", patched(SET + 8 + 68, 0), nullptr});
  d.push_back({"more primitives than the file holds", patched(SET + 8 + 68, 0x01000000), nullptr});
  // The shape is stored twice, as the chunk's type and as the kind at the start of the record.
  // Here the two disagree, and the reader must refuse rather than build one shape from another's
  // bytes.
  d.push_back({"record kind of another shape", patched(SPHERE + 8, SHAPE_TRANSFORMED_MESH), nullptr});
  d.push_back({"record kind of a segment", patched(BOX + 8, SHAPE_SEGMENT), nullptr});
  d.push_back({"unknown chunk type", patched(BOX, 3), nullptr});
  d.push_back({"chunk size beyond the file", patched(BOX + 4, 0xFFFFFFF0), nullptr});
  // 160 bytes cover the 152 common ones but only 8 of the 20 that a sphere needs.
  d.push_back({"short sphere payload", patched(SPHERE + 4, 160), nullptr});
  // Overwrites all 64 bytes of the node name, at payload offset 80, so that no terminator is left
  // inside the field.
  Image no_nul = good;
  std::memset(&no_nul[SPHERE + 8 + 80], 'x', 64);
  d.push_back({"node name without NUL", no_nul, nullptr});
  Image set_no_nul = good;
  std::memset(&set_no_nul[SET + 8], 'x', 64);
  d.push_back({"set name without NUL", set_no_nul, nullptr});
  return d;
}

TEST(CresWriter, ShapeWritersSetTheirChunkTypeAndFillTheShapeBytes) {
  const Vector4 axes[3] = {D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)};
  struct Case {
    CollisionPrimitive* primitive;
    bool (*write)(CRES_Chunk&, const CollisionPrimitive*);
    std::uint32_t type;
  } cases[] = {
      {make_sphere_primitive(P(1, 2, 3), 4), cres_write_sphere, CRES_CHUNK_SPHERE},
      {make_box_primitive(P(0, 0, 1), D(1, 2, 3)), cres_write_box, CRES_CHUNK_BOX},
      {make_oriented_box_primitive(P(0, 0, 1), D(1, 2, 3), axes), cres_write_oriented_box,
       CRES_CHUNK_ORIENTED_BOX},
      {make_mesh_primitive(SHAPE_STATIC_MESH, fixtures::heightfield(2, 2)), cres_write_mesh,
       CRES_CHUNK_STATIC_MESH},
      {make_mesh_primitive(SHAPE_TRANSFORMED_MESH, fixtures::heightfield(2, 2)), cres_write_mesh,
       CRES_CHUNK_TRANSFORMED_MESH},
  };
  for (const Case& c : cases) {
    // These writers fill only the part after the common fields, so the payload is allocated at
    // that size. Nothing remaining afterwards proves that the size function and the writer agree;
    // for a sphere both must come to 20 bytes.
    const std::uint32_t shape = cres_primitive_size(c.primitive) - CRES_PRIMITIVE_SIZE;
    CRES_Chunk chunk;
    ASSERT_TRUE(chunk.payload.allocate(shape));
    EXPECT_TRUE(c.write(chunk, c.primitive)) << c.type;
    EXPECT_EQ(chunk.type, c.type);
    EXPECT_EQ(chunk.payload.remaining(), 0u) << c.type;
    // These primitives were never added to a set, so no resource will free them.
    delete_collision_primitive(c.primitive);
  }
}

TEST(CresReader, DamagedFilesFailWithTheirMessages) {
  for (const Damage& d : damages()) {
    testing::internal::CaptureStdout();
    CollisionResource* r = load(d.bytes);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, nullptr) << d.what;
    EXPECT_EQ(out, d.message ? d.message : "") << d.what;
    destroy_collision_resource(r);
  }
}

TEST(CresReader, OrphanParentsBecomeRootsAndLongPayloadsAreSkipped) {
  CollisionResource* r = sphere_and_box();
  Image b = image_of(*r);
  destroy_collision_resource(r);
  // With its parent unresolved the box becomes a second root. The next two patches bring the
  // stored counts into line with that tree: two roots, and no children under the sphere.
  set_u32(b, BOX + 8 + 144, 42);  // no primitive has id 42
  set_u32(b, SET + 8 + 72, 2);
  set_u32(b, SPHERE + 8 + 148, 0);
  CollisionResource* orphan = load(b);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->sets[0]->roots.count(), 2u);
  EXPECT_EQ(orphan->sets[0]->get_primitive(1)->parent, nullptr);
  destroy_collision_resource(orphan);

  // Eight extra bytes inside the sphere's chunk, and trailing bytes.
  Image longer = image_of(*(r = sphere_and_box()));
  destroy_collision_resource(r);
  // The payload grows from 172 to 180 bytes and the filler goes in where the box chunk began,
  // moving it from 292 to 300. The box is found only if the reader advances by the stated size
  // instead of the size it knows.
  set_u32(longer, SPHERE + 4, 180);
  longer.insert(longer.begin() + SPHERE + 8 + 172, 8, 0xEE);
  longer.insert(longer.end(), 5, 0x11);
  CollisionResource* ok = load(longer);
  ASSERT_NE(ok, nullptr);
  const auto* box = static_cast<const BoxPrimitive*>(ok->sets[0]->get_primitive(1));
  EXPECT_EQ(box->half_extent.z, 3.0f);
  EXPECT_EQ(box->parent, ok->sets[0]->get_primitive(0));
  destroy_collision_resource(ok);

  // Counts above what the set holds are only reserved up to it.
  Image counts = image_of(*(r = sphere_and_box()));
  destroy_collision_resource(r);
  // The set holds two primitives, so both lists must stop at a capacity of 2; reserving what the
  // file claims would ask for over four billion entries.
  set_u32(counts, SET + 8 + 72, 0xFFFFFFFF);
  set_u32(counts, SPHERE + 8 + 148, 0xFFFFFFFF);
  CollisionResource* big = load(counts);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->sets[0]->roots.capacity(), 2u);
  EXPECT_EQ(big->sets[0]->get_primitive(0)->children.capacity(), 2u);
  EXPECT_EQ(big->sets[0]->get_primitive(0)->children.count(), 1u);
  destroy_collision_resource(big);
}

TEST(CresReader, EveryCutOfAFileIsRefused) {
  CollisionResource* r = everything();
  const Image good = image_of(*r);
  destroy_collision_resource(r);
  // Some cuts may print an error before failing, so the output is captured and dropped; only the
  // null result matters here.
  testing::internal::CaptureStdout();
  test_support::for_each_cut(good, [&](const Image& cut, std::size_t n) {
    CollisionResource* got = load(cut);
    EXPECT_EQ(got, nullptr) << n;
    destroy_collision_resource(got);
  });
  testing::internal::GetCapturedStdout();
}

TEST(CresReader, ExhaustedHeapAtEveryStepFailsCleanly) {
  CollisionResource* r = everything();
  const Image good = image_of(*r);
  destroy_collision_resource(r);
  bool loaded = false;
  // Lets n allocations succeed and fails the next, moving the failure one step further on each
  // pass until a load gets through. The limit of 200 stops the loop if none does; a load that
  // needs that many allocations would require a higher one.
  for (long n = 0; n < 200 && !loaded; ++n) {
    collision_fail_allocation_after(n);
    CollisionResource* got = load(good);
    // Switches the failure off before anything else runs, since it would otherwise carry over into
    // later tests.
    collision_fail_allocation_after(-1);
    loaded = got != nullptr;
    destroy_collision_resource(got);
  }
  EXPECT_TRUE(loaded);
}

TEST(CollisionModel, PrimitivesSetsAndHelpers) {
  // Kinds without a primitive class give null instead of an object.
  for (std::uint32_t kind : {2u, 3u, 7u, 100u}) EXPECT_EQ(CollisionPrimitive::create(kind), nullptr);
  OrientedBoxPrimitive* obb =
      static_cast<OrientedBoxPrimitive*>(CollisionPrimitive::create(SHAPE_ORIENTED_BOX));
  ASSERT_NE(obb, nullptr);
  EXPECT_EQ(obb->axes[0], Vector4(1, 0, 0, 0));
  EXPECT_EQ(obb->axes[3], Vector4(0, 0, 0, 1));
  EXPECT_EQ(obb->half_extent, Vector4(0, 0, 0, 0));
  EXPECT_EQ(obb->centre, Vector4(0, 0, 0, 1));
  EXPECT_EQ(obb->id, -1);
  delete_collision_primitive(obb);
  delete_collision_primitive(nullptr);

  // A root with two children, one of which has three.
  CollisionResource* r = create_collision_resource();
  CollisionSet* s = add_collision_set(*r, "tree");
  CollisionPrimitive* root =
      add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 1), "r", 0, nullptr);
  CollisionPrimitive* a = add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 1), "a", 1, root);
  add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 1), "b", 2, root);
  for (int i = 0; i < 3; ++i)
    add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 1), "c", 3 + i, a);
  EXPECT_EQ(root->count_descendants(), 5u);
  EXPECT_EQ(s->get_primitive(5)->count_descendants(), 0u);
  // A new primitive has id -1, and the file stores the same bits for a missing parent, so looking
  // it up must find nothing.
  EXPECT_EQ(s->find_primitive_by_id(-1), nullptr);
  EXPECT_EQ(s->find_primitive_by_id(2)->name[0], 'b');
  EXPECT_EQ(s->find_primitive(name_hash("c")), s->get_primitive(3));  // the first in file order
  EXPECT_EQ(r->ref_count, 1u);
  // A last set added but never filled.
  add_collision_set(*r, "empty");
  destroy_collision_resource(r);

  Vector4 corners[8];
  aabb_corners(P(1, 1, 1), D(1, 2, 3), corners);
  // Corner 0 is the centre minus the half extents: (1 - 1, 1 - 2, 1 - 3). Corner 2 is +x +y, not
  // -x +y, so the order runs round the face and the index bits are not axis signs.
  EXPECT_EQ(corners[0], Vector4(0, -1, -2, 1));
  EXPECT_EQ(corners[2], Vector4(2, 3, -2, 1));
  EXPECT_EQ(corners[7], Vector4(0, 3, 4, 1));
  const Vector4 axes[3] = {D(0, 1, 0), D(-1, 0, 0), D(0, 0, 1)};
  Vector4 oc[8];
  obb_corners(P(0, 0, 0), 1, 2, 3, axes[0], axes[1], axes[2], oc);
  EXPECT_EQ(oc[1], Vector4(2, 1, -3, 1));  // +x offset along axis 0 = world y
  // The edges (2, 0, 0) and (0, 5, 0) have the cross product (0, 0, 10), scaled to unit length;
  // swapping two corners would flip its sign.
  const Vector4 n = triangle_normal(P(0, 0, 0), P(2, 0, 0), P(0, 5, 0));
  EXPECT_EQ(n, Vector4(0, 0, 1, 0));
}

}  // namespace
