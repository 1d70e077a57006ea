/*
 * Creates collision objects of seven shapes, places them and checks which pairs report contact and
 * what their hit records hold. Primitives supply the local geometry, while an object's position,
 * rotation and scale turn it into world shapes when update runs, so objects are placed before
 * their world shape is read. Segments and rays have no primitive and take their fields directly.
 * The last tests let an animation player's node pose take part in the placement.
 */
#include "engine/animation/animation_player.h"
#include "engine/collision/collision_manager.h"
#include "engine/collision/collision_object.h"
#include "engine/math/quaternion.h"
#include "tools/assetkit/collision_resource_writer.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using fixtures::D;
using fixtures::P;
using fixtures::Rng;

// One deleter serves both pointer types, and overload resolution picks the matching engine
// function, so neither kind is released with a plain delete.
struct Deleter {
  void operator()(CollisionObject* o) const { delete_collision_object(o); }
  void operator()(CollisionPrimitive* p) const { delete_collision_primitive(p); }
};
using ObjectPtr = std::unique_ptr<CollisionObject, Deleter>;
using PrimitivePtr = std::unique_ptr<CollisionPrimitive, Deleter>;

// The angle is in radians, so 3.14159265f / 2 in the tests below is a quarter turn that takes +x
// to +y.
Quaternion about_z(float angle) {
  Quaternion q;
  q.from_axis_angle(0, 0, 1, angle);
  return q;
}

// Sets the whole transform and then updates. The order matters, because the world centre, radius
// and axes are read after update and must reflect all three settings.
void place(CollisionObject& o, const Vector4& position, const Quaternion& rotation,
           const Vector4& scale = D(1, 1, 1)) {
  o.set_position(position);
  o.set_rotation(rotation);
  o.set_scale(scale);
  o.update();
}

// One object of every type, built from primitives the fixture owns.
struct Shapes {
  // Members are destroyed in reverse order, so keeping the primitives above the objects array
  // means that objects go before the primitives they were made from.
  PrimitivePtr sphere{make_sphere_primitive(P(0, 0, 0), 1)};
  PrimitivePtr box{make_box_primitive(P(0, 0, 0), D(1, 1, 1))};
  PrimitivePtr obb{make_oriented_box_primitive(
      P(0, 0, 0), D(1, 1, 1), std::array<Vector4, 3>{D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)}.data())};
  // Both meshes hold the same triangles and differ only in shape type, so a difference in their
  // answers comes from the type.
  PrimitivePtr mesh5{make_mesh_primitive(SHAPE_STATIC_MESH, fixtures::sphere_mesh(8, 10, 1))};
  PrimitivePtr mesh6{make_mesh_primitive(SHAPE_TRANSFORMED_MESH, fixtures::sphere_mesh(8, 10, 1))};
  ObjectPtr objects[7];

  Shapes() {
    objects[0].reset(CollisionManager::create_object(sphere.get()));
    objects[1].reset(CollisionManager::create_object(box.get()));
    // Slots 2 and 3 are built directly, and the casts in segment() and ray() depend on these
    // positions.
    objects[2].reset(new CollisionSegment());
    objects[3].reset(new CollisionRay());
    objects[4].reset(CollisionManager::create_object(obb.get()));
    objects[5].reset(CollisionManager::create_object(mesh5.get()));
    objects[6].reset(CollisionManager::create_object(mesh6.get()));
  }
  CollisionObject& operator[](int i) { return *objects[i]; }
  CollisionSegment& segment() { return static_cast<CollisionSegment&>(*objects[2]); }
  CollisionRay& ray() { return static_cast<CollisionRay&>(*objects[3]); }
};

TEST(CollisionObject, EveryPairOfShapesDispatches) {
  Shapes s;
  // Segment and ray are left out because they have no primitive to place. Their world-space fields
  // are filled in below and run along x through the shapes.
  for (int i : {0, 1, 4, 5, 6}) place(s[i], P(0, 0, 0), about_z(0.5f));
  s.segment().start = P(-3, 0.1f, 0.2f);
  s.segment().delta = D(6, 0, 0);
  s.ray().origin = P(-3, 0.1f, 0.2f);
  s.ray().direction = D(1, 0, 0);
  // Rows: this object; columns: the other. Sphere, box, segment, ray,
  // oriented box, static mesh, transformed mesh.
  const bool expected[7][7] = {
      {true, true, true, true, true, false, false},  {true, true, true, true, true, true, true},
      {false, true, false, false, true, true, true}, {false, true, false, false, true, true, true},
      {true, true, true, true, true, true, true},    {false, true, true, true, true, false, false},
      {false, true, true, true, true, false, false},
  };
  // Both orders are tried because the answer can depend on which object is asked: a sphere reports
  // the segment, while the segment asked about the sphere answers false.
  for (int a = 0; a < 7; ++a)
    for (int b = 0; b < 7; ++b) {
      CollisionHit ha, hb;
      EXPECT_EQ(s[a].collide(ha, s[b], hb), expected[a][b]) << a << " against " << b;
    }
}

TEST(CollisionObject, SupportedPairsAgreeBothWays) {
  Shapes s;
  // Index pairs in the order of the dispatch table, limited to those it marks true in both
  // directions. Sphere with segment is absent for that reason.
  Rng rng(13);
  const int pairs[][2] = {{0, 0}, {0, 1}, {0, 4}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6},
                          {4, 4}, {4, 2}, {4, 3}, {4, 5}, {4, 6}, {5, 2}, {5, 3}, {6, 2}, {6, 3}};
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    Quaternion q(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
    q.normalize();
    // These share one rotation per round but get their own position and scale. The static mesh at
    // index 5 is not moved.
    for (int k : {0, 1, 4, 6}) place(s[k], rng.point(-1.5f, 1.5f), q, rng.dir(0.5f, 1.5f));
    s.segment().start = rng.point(-3, 3);
    s.segment().delta = rng.dir(-4, 4);
    s.ray().origin = rng.point(-3, 3);
    s.ray().direction = rng.dir(-1, 1);
    for (const auto& p : pairs) {
      CollisionHit h1a, h1b, h2a, h2b;
      const bool ab = s[p[0]].collide(h1a, s[p[1]], h1b);
      // The asked object's record comes first, so the arguments swap along with the objects: names
      // ending in a belong to p[0] and names ending in b to p[1] in both calls.
      const bool ba = s[p[1]].collide(h2b, s[p[0]], h2a);
      EXPECT_EQ(ab, ba) << p[0] << " and " << p[1] << " at " << i;
      hits += ab;
      // The same hit lands on the same side whichever object was asked.
      EXPECT_EQ(h1b.t, h2b.t);
      EXPECT_EQ(h1a.normal, h2a.normal);
      EXPECT_EQ(h1b.normal, h2b.normal);
    }
  }
  // The loop makes 400 * 18 = 7200 comparisons. Requiring over 1000 contacts keeps it from passing
  // on misses alone.
  EXPECT_GT(hits, 1000);
}

TEST(CollisionObject, WorldShapes) {
  Shapes s;
  auto& sphere = static_cast<CollisionSphere&>(s[0]);
  place(sphere, P(0, 0, 0), Quaternion(), D(1, 1, 1));
  EXPECT_FLOAT_EQ(sphere.get_radius(), 1.0f);  // the stored radius at unit scale
  // A sphere stays a sphere under uneven scale by taking the largest factor regardless of sign: 1,
  // -3 and 2 give a radius of 3.
  place(sphere, P(1, 2, 3), Quaternion(), D(1, -3, 2));
  EXPECT_FLOAT_EQ(sphere.get_radius(), 3.0f);
  EXPECT_EQ(sphere.get_centre(), Vector4(1, 2, 3, 1));

  PrimitivePtr prim(make_box_primitive(P(1, 0, 0), D(1, 2, 3)));
  ObjectPtr box(CollisionManager::create_object(prim.get()));
  // The quarter turn carries the centre from (1, 0, 0) to (0, 1, 0), but this box stays aligned
  // with the world axes and keeps its half extents in their original order.
  place(*box, P(0, 0, 0), about_z(3.14159265f / 2));
  auto& b = static_cast<CollisionBox&>(*box);
  EXPECT_NEAR(b.get_centre().x, 0.0f, 1e-6f);
  EXPECT_NEAR(b.get_centre().y, 1.0f, 1e-6f);
  EXPECT_EQ(b.get_half_extent().x, 1.0f);  // not swapped with y
  EXPECT_EQ(b.get_half_extent().y, 2.0f);

  // set_matrix holds for one update.
  Matrix4 m;
  m.set_translation(10, 0, 0);
  // The matrix moves the centre to 10 + 1 = 11 on the first update. The second place call sets the
  // same values again and gets 1, so the matrix has been used up.
  box->set_matrix(m);
  place(*box, P(0, 0, 0), Quaternion());
  EXPECT_FLOAT_EQ(b.get_centre().x, 11.0f);
  place(*box, P(0, 0, 0), Quaternion());
  EXPECT_FLOAT_EQ(b.get_centre().x, 1.0f);

  // The oriented box turns with the instance and with its own axes.
  const Vector4 turned[3] = {D(0, 1, 0), D(-1, 0, 0), D(0, 0, 1)};
  PrimitivePtr oprim(make_oriented_box_primitive(P(0, 0, 0), D(1, 2, 3), turned));
  ObjectPtr obb(CollisionManager::create_object(oprim.get()));
  // The box's first axis is already +y, and another quarter turn takes it to -x. The scale goes
  // into the half extents, 2 * 2 = 4 along y, so the axes keep unit length.
  place(*obb, P(0, 0, 0), about_z(3.14159265f / 2), D(2, 2, 2));
  auto& o = static_cast<CollisionOrientedBox&>(*obb);
  EXPECT_NEAR(o.get_axes()[0].x, -1.0f, 1e-6f);
  EXPECT_EQ(o.get_half_extent().y, 4.0f);
}

TEST(CollisionObject, MirroringScaleKeepsBoxesWhole) {
  // A box and an oriented box of half width 1 at x = 3, seen through scales
  // that mirror one axis or all three; a unit sphere at x = 1.5 overlaps
  // them (the box spans [2, 4] or, mirrored, [-4, -2]).
  const Vector4 scales[] = {D(-1, 1, 1), D(1, -1, 1), D(-1, -1, -1)};
  for (const Vector4& sc : scales) {
    Shapes s;
    PrimitivePtr bprim(make_box_primitive(P(3, 0, 0), D(1, 1, 1)));
    PrimitivePtr oprim(make_oriented_box_primitive(
        P(3, 0, 0), D(1, 1, 1), std::array<Vector4, 3>{D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)}.data()));
    ObjectPtr box(CollisionManager::create_object(bprim.get()));
    ObjectPtr obb(CollisionManager::create_object(oprim.get()));
    for (CollisionObject* o : {box.get(), obb.get()}) {
      place(*o, P(0, 0, 0), Quaternion(), sc);
      const Vector4 centre = o == box.get() ? static_cast<CollisionBox&>(*o).get_centre()
                                            : static_cast<CollisionOrientedBox&>(*o).get_centre();
      const Vector4 half = o == box.get() ? static_cast<CollisionBox&>(*o).get_half_extent()
                                          : static_cast<CollisionOrientedBox&>(*o).get_half_extent();
      // Mirroring may move the centre but must not make a half extent negative, since a box from
      // centre - half to centre + half would then be inside out and miss its overlaps.
      EXPECT_EQ(half.x, 1.0f);
      EXPECT_EQ(half.y, 1.0f);
      EXPECT_EQ(half.z, 1.0f);
      // The sphere follows the centre to its side. With the centre at -3 the box spans -4 to -2,
      // and the sphere at -1.5 reaches -2.5, an overlap of 0.5.
      place(s[0], P(centre.x > 0 ? 1.5f : -1.5f, 0, 0), Quaternion());
      CollisionHit h, oh;
      EXPECT_TRUE(s[0].collide(h, *o, oh)) << sc.x << " " << sc.y << " " << sc.z;
      EXPECT_TRUE(o->collide(oh, s[0], h));
    }
  }
}

TEST(CollisionObject, SegmentAndRayHitRecords) {
  Shapes s;
  place(s[1], P(0, 0, 0), Quaternion());
  // The segment starts at the box's centre, so no face is crossed on the way in. It leaves through
  // x = 1 after 1 of its 4 units, hence t = 0.25.
  s.segment().start = P(0, 0, 0);
  s.segment().delta = D(4, 0, 0);
  CollisionHit hb, hs;
  ASSERT_TRUE(s[1].collide(hb, s.segment(), hs));
  EXPECT_FLOAT_EQ(hs.t, 0.25f);  // the exit
  EXPECT_FLOAT_EQ(hs.point.x, 1.0f);

  place(s[5], P(0, 0, 0), Quaternion());
  place(s[6], P(5, 0, 0), about_z(1.0f), D(2, 2, 2));
  for (int mesh : {5, 6}) {
    // The second mesh is moved to x = 5 and doubled, so its radius is 2. From z = 10 the rays
    // should hit at about t = 9 and t = 8.
    const float cx = mesh == 5 ? 0.0f : 5.0f, r = mesh == 5 ? 1.0f : 2.0f;
    s.ray().origin = P(cx, 0, 10);
    s.ray().direction = D(0, 0, -1);
    CollisionHit hr;
    ASSERT_TRUE(s.ray().collide(hr, s[mesh], hb)) << mesh;
    EXPECT_NEAR(hr.t, 10 - r, 1e-2f);
    EXPECT_NEAR(hr.normal.length(), 1.0f, 1e-5f);
    EXPECT_GT(hr.normal.z, 0.9f);  // outward at the top
  }
}

TEST(CollisionObject, SkeletonAttachment) {
  PrimitivePtr prim(make_sphere_primitive(P(0, 0, 0), 1));
  // The name alone does not attach anything: the first attach call is ignored until attach_to_node
  // is set.
  std::strcpy(prim->node_name, "Bip01 Head");
  ObjectPtr o(CollisionManager::create_object(prim.get()));
  AnimationPlayer player;
  o->attach_to_skeleton(&player);
  EXPECT_EQ(o->player, nullptr);  // the primitive does not follow a node
  prim->attach_to_node = 1;
  o->attach_to_skeleton(&player);
  EXPECT_EQ(o->player, &player);
  EXPECT_EQ(o->get_node(), -1);  // no animation: unknown node
  // With a player set but the node unknown, update must fall back to the instance transform alone.
  place(*o, P(1, 2, 3), Quaternion());
  EXPECT_EQ(static_cast<CollisionSphere&>(*o).get_centre(), Vector4(1, 2, 3, 1));
}

TEST(CollisionObject, NodePoseComesAfterTheInstanceTransform) {
  // The node's pose maps x to R(q)(x + p); the object's world matrix is the
  // instance's T R S followed by that pose.
  AnimationPlayer player;
  // Entry 2 is written next, so a player that starts with fewer poses has to stop the test here.
  ASSERT_GT(player.model_poses.size(), 2u);
  player.model_poses[2].position = Vector3(0, 0, 1);
  player.model_poses[2].rotation = about_z(3.14159265f / 2);
  PrimitivePtr sp(make_sphere_primitive(P(1, 0, 0), 1));
  const Vector4 ident[3] = {D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)};
  PrimitivePtr op(make_oriented_box_primitive(P(1, 0, 0), D(1, 2, 3), ident));
  for (CollisionPrimitive* p : {sp.get(), op.get()}) {
    ObjectPtr o(CollisionManager::create_object(p));
    // Player and node are assigned directly, which avoids the lookup by name that would need an
    // animation.
    o->player = &player;
    o->node = 2;
    // Acting on a point, the pose comes first: (1, 0, 0) + (0, 0, 1) = (1, 0, 1), the quarter turn
    // gives (0, 1, 1), and the instance then adds 10 in x for (10, 1, 1). The opposite order would
    // end at (0, 11, 1).
    place(*o, P(10, 0, 0), Quaternion(), D(1, 1, 1));
    const Vector4 c = p == sp.get() ? static_cast<CollisionSphere&>(*o).get_centre()
                                    : static_cast<CollisionOrientedBox&>(*o).get_centre();
    EXPECT_NEAR(c.x, 10.0f, 1e-5f);
    EXPECT_NEAR(c.y, 1.0f, 1e-5f);
    EXPECT_NEAR(c.z, 1.0f, 1e-5f);
    // A second update starts again from the instance's transform.
    place(*o, P(10, 0, 0), Quaternion(), D(1, 1, 1));
    // If update built on its previous result, the pose would be applied twice and y would no
    // longer be 1.
    EXPECT_NEAR((p == sp.get() ? static_cast<CollisionSphere&>(*o).get_centre()
                               : static_cast<CollisionOrientedBox&>(*o).get_centre())
                    .y,
                1.0f, 1e-5f);
  }
  ObjectPtr o(CollisionManager::create_object(op.get()));
  o->player = &player;
  o->node = 2;
  // The instance has no rotation of its own here, so the first axis going from +x to +y can only
  // come from the node.
  place(*o, P(0, 0, 0), Quaternion());
  // The box's axes turn with the node.
  EXPECT_NEAR(static_cast<CollisionOrientedBox&>(*o).get_axes()[0].y, 1.0f, 1e-5f);
}

}  // namespace
