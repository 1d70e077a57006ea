/*
 * Places collision shapes in the world and tests pairs of them. For spheres and boxes, update
 * turns the primitive's stored values into world values, and collide reads only those, so a new
 * placement counts only after update. collide is virtual on the first shape and switches on the
 * type of the second, then calls a pair function that puts both in the order the intersection
 * routine takes. Some pairs fill in a point, t or normal, others give only yes or no.
 */
#include "engine/collision/collision_object.h"

#include "engine/animation/animation_player.h"
#include "engine/collision/collision_alloc.h"
#include "engine/math/isect_prim.h"
#include "engine/math/isect_tribvh_v.h"

#include <cmath>

CollisionObject::CollisionObject(CollisionPrimitive* p, std::uint32_t t) : primitive(p), type(t) {}

// The answer for a shape that does not override collide: it hits nothing when it comes first.
bool CollisionObject::collide(CollisionHit&, CollisionObject&, CollisionHit&) { return false; }

bool CollisionObject::init() {
  if (primitive == nullptr) return false;
  key = primitive->key;
  return children.reserve(primitive->children.count());
}

// With compose_matrix at 0 the matrix already there serves as the base for this one update; the
// flag returns to 1 at the end, so the next update composes again.
void CollisionObject::update_transform() {
  if (compose_matrix != 0) {
    // T(position) R(rotation) S(scale).
    Matrix4 m;
    m.set_rotation(rotation);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Scale acts before rotation, so it multiplies columns. Without rotation, scale (2, 1, 1) and
    // position (5, 0, 0) take the point (1, 0, 0) to x = 2 x 1 + 5 = 7.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.m[r][c] *= s[c];
    m.m[0][3] = position.x;
    m.m[1][3] = position.y;
    m.m[2][3] = position.z;
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    matrix = m;
  }
  if (node != -1 && player != nullptr) {
    // The node's pose maps x to R(q)(x + p).
    Vector3 p;
    Quaternion q;
    player->get_node_transform(p, q, node);
    Matrix4 rq;
    rq.set_rotation(q);
    Matrix4 tp;
    tp.set_translation(p);
    // The rightmost factor acts first: a point is moved by p, turned by q, then placed by the
    // object's matrix. Swapping rq and tp would leave p unturned.
    matrix = matrix * rq * tp;
    // Oriented boxes build their axes from rotation and not from matrix, so the node's turn has to
    // go into both.
    rotation = rotation * q;
  }
  compose_matrix = 1;
}

// Primitives not marked for a node keep their player and node as they were. The pose is read later
// through the stored pointer, so the player has to outlive the updates; a node of -1 is skipped
// there.
void CollisionObject::attach_to_skeleton(AnimationPlayer* p) {
  if (p == nullptr || primitive == nullptr || primitive->attach_to_node == 0) return;
  player = p;
  node = p->find_node(primitive->node_name);
}

// The back link is set only after the insert worked, so a failed call does not change the child.
bool CollisionObject::add_child(CollisionObject* child) {
  if (!children.insert(child)) return false;
  child->parent = this;
  return true;
}

void CollisionSphere::update() {
  update_transform();
  const SpherePrimitive* p = static_cast<const SpherePrimitive*>(primitive);
  centre = matrix * p->centre;
  // The stored radius under the largest absolute scale factor.
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y), sz = std::fabs(scale.z);
  // For scale (1, -3, 2), sx > sy fails and sy > sz holds, so s is 3 and a radius of 2 becomes 6.
  // Uneven scale thus gives a larger sphere, not a stretched one.
  const float s = sx > sy ? (sx > sz ? sx : sz) : (sy > sz ? sy : sz);
  radius = p->radius * s;
}

// Rotation moves the centre only, since this box stays aligned to the world axes. A half width of
// 1 under a scale of -2 becomes 2.
void CollisionBox::update() {
  update_transform();
  const BoxPrimitive* p = static_cast<const BoxPrimitive*>(primitive);
  centre = matrix * p->centre;
  // A mirroring scale keeps the box the same size: half widths stay positive.
  half_extent.set(std::fabs(p->half_extent.x * scale.x), std::fabs(p->half_extent.y * scale.y),
                  std::fabs(p->half_extent.z * scale.z));
}

void CollisionOrientedBox::update() {
  // Has to come first: it may multiply a node's rotation into rotation, from which the axes are
  // built below.
  update_transform();
  const OrientedBoxPrimitive* p = static_cast<const OrientedBoxPrimitive*>(primitive);
  centre = matrix * p->centre;
  Quaternion q;
  q.from_axes(p->axes[0], p->axes[1], p->axes[2]);
  (rotation * q).to_axes(axes[0], axes[1], axes[2]);
  // A mirroring scale keeps the box the same size: half widths stay positive.
  half_extent.set(std::fabs(p->half_extent.x * scale.x), std::fabs(p->half_extent.y * scale.y),
                  std::fabs(p->half_extent.z * scale.z));
}

// The tree stays in the primitive, so instances of one resource share it. The null check keeps a
// missing primitive from yielding a bogus tree address; init then rejects the object.
CollisionMesh::CollisionMesh(CollisionPrimitive* p, std::uint32_t mesh_type)
    : CollisionObject(p, mesh_type),
      kdtree(p != nullptr ? &static_cast<MeshPrimitive*>(p)->kdtree : nullptr) {}

// The triangles themselves are not moved: the placement is kept for the _scaled tests, which take
// it with each call. A static mesh is tested without one.
void CollisionMesh::update() {
  if (type != SHAPE_TRANSFORMED_MESH) return;
  mesh_position = position;
  rotation.to_axes(axes[0], axes[1], axes[2]);
  mesh_scale = scale;
}

namespace {

// Pair tests: shapes and hits in the order of the pair's name.

bool sphere_sphere(CollisionSphere& a, CollisionSphere& b) {
  return isect_sphere_sphere(a.centre, a.radius, b.centre, b.radius);
}
bool sphere_box(CollisionSphere& s, CollisionBox& b) {
  return isect_sphere_aabb(b.centre, b.half_extent, s.centre, s.radius);
}
bool obb_sphere(CollisionOrientedBox& o, CollisionSphere& s) {
  return isect_sphere_obb(o.centre, o.half_extent, o.axes, s.centre, s.radius);
}
bool box_box(CollisionBox& a, CollisionBox& b) {
  return isect_aabb_aabb(a.centre, a.half_extent, b.centre, b.half_extent);
}
bool obb_obb(CollisionOrientedBox& a, CollisionOrientedBox& b) {
  return isect_obb_obb(a.centre, a.half_extent, a.axes, b.centre, b.half_extent, b.axes);
}
// The routine takes the oriented box first, so its normal goes first too; swapped, each shape
// would get the other's normal.
bool box_obb(CollisionBox& b, CollisionHit& bh, CollisionOrientedBox& o, CollisionHit& oh) {
  return isect_aabb_obb(o.centre, o.half_extent, o.axes, b.centre, b.half_extent, &oh.normal, &bh.normal);
}

// Keeps the first point found and its t. With a count of 0 the hit stays as it was, and the normal
// is not touched in either case.
void first_hit(int count, const Vector4* points, const float* params, CollisionHit& hit) {
  if (count < 1) return;
  hit.point = points[0];
  hit.t = params[0];
}

bool sphere_segment(CollisionSphere& s, CollisionSegment& g, CollisionHit& gh) {
  int n = 0;
  // A straight line meets a sphere in two points at most, hence room for two.
  Vector4 p[2];
  float t[2];
  const bool r = isect_seg_sphere(s.centre, s.radius, g.start, g.delta, &n, p, t);
  if (r) first_hit(n, p, t, gh);
  return r;
}
bool sphere_ray(CollisionSphere& s, CollisionRay& y, CollisionHit& yh) {
  int n = 0;
  Vector4 p[2];
  float t[2];
  const bool r = isect_ray_sphere(s.centre, s.radius, y.origin, y.direction, &n, p, t);
  if (r) first_hit(n, p, t, yh);
  return r;
}
bool box_segment(CollisionBox& b, CollisionSegment& g, CollisionHit& gh) {
  int n = 0;
  Vector4 p[2];
  float t[2];
  const bool r = isect_seg_aabb_hit(b.centre, b.half_extent, g.start, g.delta, &n, p, t);
  if (r) first_hit(n, p, t, gh);
  return r;
}
bool box_ray(CollisionBox& b, CollisionRay& y, CollisionHit& yh) {
  int n = 0;
  Vector4 p[2];
  float t[2];
  const bool r = isect_ray_aabb_hit(b.centre, b.half_extent, y.origin, y.direction, &n, p, t);
  if (r) first_hit(n, p, t, yh);
  return r;
}
bool obb_segment(CollisionOrientedBox& o, CollisionSegment& g, CollisionHit& gh) {
  int n = 0;
  Vector4 p[2];
  float t[2];
  const bool r = isect_seg_obb_hit(o.centre, o.half_extent, o.axes, g.start, g.delta, &n, p, t);
  if (r) first_hit(n, p, t, gh);
  return r;
}
bool obb_ray(CollisionOrientedBox& o, CollisionRay& y, CollisionHit& yh) {
  int n = 0;
  Vector4 p[2];
  float t[2];
  const bool r = isect_ray_obb_hit(o.centre, o.half_extent, o.axes, y.origin, y.direction, &n, p, t);
  if (r) first_hit(n, p, t, yh);
  return r;
}
// A static mesh is tested as stored, a transformed one with the placement of its last update. Only
// the box's normal is written.
bool mesh_box(CollisionMesh& m, CollisionBox& b, CollisionHit& bh) {
  if (m.kdtree == nullptr) return false;
  if (m.type == SHAPE_STATIC_MESH) return isect_tribvh_aabb(*m.kdtree, b.centre, b.half_extent, &bh.normal);
  return isect_tribvh_aabb_scaled(*m.kdtree, m.mesh_position, m.mesh_scale, m.axes, b.centre, b.half_extent,
                                  &bh.normal);
}
bool mesh_obb(CollisionMesh& m, CollisionOrientedBox& o, CollisionHit& oh) {
  if (m.kdtree == nullptr) return false;
  if (m.type == SHAPE_STATIC_MESH)
    return isect_tribvh_obb(*m.kdtree, o.centre, o.half_extent, o.axes, &oh.normal);
  return isect_tribvh_obb_scaled(*m.kdtree, m.mesh_position, m.mesh_scale, m.axes, o.centre, o.half_extent,
                                 o.axes, &oh.normal);
}
// Serves segments and rays: d is the delta of a segment or the direction of a ray. Results go to
// locals first, so a miss leaves hit unchanged.
bool mesh_linear(CollisionMesh& m, bool ray, const Vector4& o, const Vector4& d, CollisionHit& hit) {
  if (m.kdtree == nullptr) return false;
  KDTreeTriangle tri;
  float t = 0.0f;
  Vector4 p;
  bool r;
  if (m.type == SHAPE_STATIC_MESH)
    r = ray ? isect_tribvh_ray(*m.kdtree, o, d, &tri, &t, &p)
            : isect_tribvh_seg(*m.kdtree, o, d, &tri, &t, &p);
  else
    r = ray ? isect_tribvh_ray_scaled(*m.kdtree, m.mesh_position, m.mesh_scale, m.axes, o, d, &tri, &t, &p)
            : isect_tribvh_seg_scaled(*m.kdtree, m.mesh_position, m.mesh_scale, m.axes, o, d, &tri, &t, &p);
  if (r) {
    hit.point = p;
    hit.t = t;
    hit.normal = tri.normal;
  }
  return r;
}

bool is_mesh(std::uint32_t t) { return t == SHAPE_STATIC_MESH || t == SHAPE_TRANSFORMED_MESH; }

}  // namespace

// The casts are unchecked, so type has to match the object's real class. Meshes fall to the
// default: they and spheres do not collide, whichever comes first.
bool CollisionSphere::collide(CollisionHit&, CollisionObject& other, CollisionHit& oh) {
  switch (other.type) {
    case SHAPE_SPHERE: return sphere_sphere(*this, static_cast<CollisionSphere&>(other));
    case SHAPE_BOX: return sphere_box(*this, static_cast<CollisionBox&>(other));
    case SHAPE_SEGMENT: return sphere_segment(*this, static_cast<CollisionSegment&>(other), oh);
    case SHAPE_RAY: return sphere_ray(*this, static_cast<CollisionRay&>(other), oh);
    case SHAPE_ORIENTED_BOX: return obb_sphere(static_cast<CollisionOrientedBox&>(other), *this);
    default: return false;
  }
}

// h belongs to this box and oh to the other shape. A mesh test therefore writes h, while a segment
// or ray gets its point through oh.
bool CollisionBox::collide(CollisionHit& h, CollisionObject& other, CollisionHit& oh) {
  switch (other.type) {
    case SHAPE_SPHERE: return sphere_box(static_cast<CollisionSphere&>(other), *this);
    case SHAPE_BOX: return box_box(*this, static_cast<CollisionBox&>(other));
    case SHAPE_SEGMENT: return box_segment(*this, static_cast<CollisionSegment&>(other), oh);
    case SHAPE_RAY: return box_ray(*this, static_cast<CollisionRay&>(other), oh);
    case SHAPE_ORIENTED_BOX: return box_obb(*this, h, static_cast<CollisionOrientedBox&>(other), oh);
    default: return is_mesh(other.type) && mesh_box(static_cast<CollisionMesh&>(other), *this, h);
  }
}

bool CollisionOrientedBox::collide(CollisionHit& h, CollisionObject& other, CollisionHit& oh) {
  switch (other.type) {
    case SHAPE_SPHERE: return obb_sphere(*this, static_cast<CollisionSphere&>(other));
    // The same pair function as in CollisionBox with the hits exchanged, so both orders give the
    // same answer.
    case SHAPE_BOX: return box_obb(static_cast<CollisionBox&>(other), oh, *this, h);
    case SHAPE_SEGMENT: return obb_segment(*this, static_cast<CollisionSegment&>(other), oh);
    case SHAPE_RAY: return obb_ray(*this, static_cast<CollisionRay&>(other), oh);
    case SHAPE_ORIENTED_BOX: return obb_obb(*this, static_cast<CollisionOrientedBox&>(other));
    default: return is_mesh(other.type) && mesh_obb(static_cast<CollisionMesh&>(other), *this, h);
  }
}

// The mesh comes first here, so the other shape's hit is filled and the mesh gets none. Two meshes
// do not collide.
bool CollisionMesh::collide(CollisionHit&, CollisionObject& other, CollisionHit& oh) {
  switch (other.type) {
    case SHAPE_BOX: return mesh_box(*this, static_cast<CollisionBox&>(other), oh);
    case SHAPE_SEGMENT: {
      CollisionSegment& g = static_cast<CollisionSegment&>(other);
      return mesh_linear(*this, false, g.start, g.delta, oh);
    }
    case SHAPE_RAY: {
      CollisionRay& y = static_cast<CollisionRay&>(other);
      return mesh_linear(*this, true, y.origin, y.direction, oh);
    }
    case SHAPE_ORIENTED_BOX: return mesh_obb(*this, static_cast<CollisionOrientedBox&>(other), oh);
    default: return false;
  }
}

// The segment comes first here, so its result goes to h. Segments and rays do not hit each other.
bool CollisionSegment::collide(CollisionHit& h, CollisionObject& other, CollisionHit&) {
  switch (other.type) {
    case SHAPE_BOX: return box_segment(static_cast<CollisionBox&>(other), *this, h);
    case SHAPE_ORIENTED_BOX: return obb_segment(static_cast<CollisionOrientedBox&>(other), *this, h);
    default:
      return is_mesh(other.type) && mesh_linear(static_cast<CollisionMesh&>(other), false, start, delta, h);
  }
}

bool CollisionRay::collide(CollisionHit& h, CollisionObject& other, CollisionHit&) {
  switch (other.type) {
    case SHAPE_BOX: return box_ray(static_cast<CollisionBox&>(other), *this, h);
    case SHAPE_ORIENTED_BOX: return obb_ray(static_cast<CollisionOrientedBox&>(other), *this, h);
    default:
      // The type test has to stand before the cast, so that only a real mesh is read as one.
      return is_mesh(other.type) &&
             mesh_linear(static_cast<CollisionMesh&>(other), true, origin, direction, h);
  }
}

// Objects come from collision_new, so they have to go back through collision_delete and not plain
// delete; null is ignored.
void delete_collision_object(CollisionObject* object) { collision_delete(object); }
