/*
 * Declares a base object with what the shapes share (source primitive, position, rotation, scale,
 * matrix, skeleton node and parent/child links) and a subclass per shape that adds its geometry
 * fields. The setters only store values; a shape does its own refresh in the virtual update(), and
 * a pair is tested through the virtual collide(), which takes one hit record for each side.
 * Sphere, boxes and mesh override update(), while segment and ray inherit the empty one and can be
 * given their geometry through the reference getters. The type handed to the base constructor tags
 * the object with its shape.
 */
#pragma once
// Runtime collision objects: the world form of one primitive, following the
// transform its group pushes in and optionally a skeleton node, tested
// against another object by a double dispatch on the two shape types.

#include "engine/collision/collision_resource.h"
#include "engine/collision/sorted_array.h"
#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

#include <cstdint>

class AnimationPlayer;
class KDTree;

struct CollisionHit {
  Vector4 point;
  Vector4 normal;
  float t = 0.0f;
  // Puts back the default values, so one record can serve several tests without carrying over an
  // earlier contact.
  void clear() {
    point = Vector4();
    normal = Vector4();
    t = 0.0f;
  }
};

class CollisionObject {
 public:
  CollisionObject(CollisionPrimitive* primitive, std::uint32_t type);
  virtual ~CollisionObject() = default;
  // Copying is barred because the links are raw pointers: a copy would list children whose parent
  // field still named the original.
  CollisionObject(const CollisionObject&) = delete;
  CollisionObject& operator=(const CollisionObject&) = delete;

  // Does nothing for shapes that do not override it, such as segment and ray.
  virtual void update() {}
  virtual bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit);

  bool init();
  void update_transform();
  void attach_to_skeleton(AnimationPlayer* player);
  bool add_child(CollisionObject* child);
  void set_position(const Vector4& p) { position.set(p.x, p.y, p.z); }
  void set_scale(const Vector4& s) { scale.set(s.x, s.y, s.z); }
  void set_rotation(const Quaternion& q) { rotation = q; }
  // Stores a finished matrix and clears compose_matrix. The position, scale and rotation setters
  // leave that flag alone, so calling one later does not set it again.
  void set_matrix(const Matrix4& m) {
    matrix = m;
    compose_matrix = 0;
  }
  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  bool is_enabled() const { return enabled != 0; }
  // Gives -1 without a primitive, as with a default-built segment or ray. A primitive's id also
  // starts at -1, so that result alone does not prove the primitive is null.
  std::int32_t get_primitive_id() const { return primitive != nullptr ? primitive->id : -1; }
  // Follows the primitive's own parent link, not this object's parent field; the two trees are
  // linked separately.
  std::int32_t get_parent_primitive_id() const {
    return primitive != nullptr && primitive->parent != nullptr ? primitive->parent->id : -1;
  }
  std::uint32_t get_key() const { return key; }
  std::uint32_t get_type() const { return type; }
  CollisionObject* get_parent() const { return parent; }
  bool is_leaf() const { return children.count() == 0; }
  std::uint32_t get_child_count() const { return children.count(); }
  // Does no range check of its own: i must be below get_child_count().
  CollisionObject* get_child(std::uint32_t i) const { return children[i]; }
  const Matrix4& get_matrix() const { return matrix; }
  std::int32_t get_node() const { return node; }

  CollisionPrimitive* primitive;
  std::uint32_t type;
  Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  Quaternion rotation;
  Vector4 scale{0.0f, 0.0f, 0.0f, 0.0f};
  Matrix4 matrix;
  std::uint32_t key = 0;
  std::int32_t node = -1;
  AnimationPlayer* player = nullptr;
  std::uint8_t compose_matrix = 1;
  std::uint8_t enabled = 1;
  CollisionObject* parent = nullptr;
  SortedArray<CollisionObject*> children{false};
};

class CollisionSphere : public CollisionObject {
 public:
  explicit CollisionSphere(CollisionPrimitive* p) : CollisionObject(p, SHAPE_SPHERE) {}
  void update() override;
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  Vector4& get_centre() { return centre; }
  float get_radius() const { return radius; }
  void set_radius(float r) { radius = r; }

  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  float radius = 0.0f;
};

class CollisionBox : public CollisionObject {
 public:
  explicit CollisionBox(CollisionPrimitive* p) : CollisionObject(p, SHAPE_BOX) {}
  void update() override;
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  // Hands out the field itself, so a caller can change the box in place; the reference is good
  // only while the object lives.
  Vector4& get_centre() { return centre; }
  Vector4& get_half_extent() { return half_extent; }

  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 half_extent{0.0f, 0.0f, 0.0f, 1.0f};
};

class CollisionSegment : public CollisionObject {
 public:
  explicit CollisionSegment(CollisionPrimitive* p = nullptr) : CollisionObject(p, SHAPE_SEGMENT) {}
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  Vector4& get_start() { return start; }
  Vector4& get_delta() { return delta; }

  Vector4 start;
  Vector4 delta;
};

class CollisionRay : public CollisionObject {
 public:
  explicit CollisionRay(CollisionPrimitive* p = nullptr) : CollisionObject(p, SHAPE_RAY) {}
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  Vector4& get_origin() { return origin; }
  Vector4& get_direction() { return direction; }

  Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 direction;
};

class CollisionOrientedBox : public CollisionObject {
 public:
  explicit CollisionOrientedBox(CollisionPrimitive* p) : CollisionObject(p, SHAPE_ORIENTED_BOX) {}
  void update() override;
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  Vector4& get_centre() { return centre; }
  Vector4& get_half_extent() { return half_extent; }
  Vector4* get_axes() { return axes; }

  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 half_extent;
  Vector4 axes[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
};

class CollisionMesh : public CollisionObject {
 public:
  // The type is an argument here, unlike in the other shapes, because CollisionShapeType has two
  // mesh values.
  CollisionMesh(CollisionPrimitive* p, std::uint32_t mesh_type);
  void update() override;
  bool collide(CollisionHit& hit, CollisionObject& other, CollisionHit& other_hit) override;
  KDTree* get_kdtree() const { return kdtree; }
  Vector4& get_mesh_position() { return mesh_position; }
  Vector4& get_mesh_scale() { return mesh_scale; }
  Vector4* get_axes() { return axes; }

  Vector4 mesh_position{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 mesh_scale{1.0f, 1.0f, 1.0f, 0.0f};
  Vector4 axes[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
  // A plain pointer with no destructor in this class to free it, so the tree must stay alive for
  // as long as the object uses it.
  KDTree* kdtree;
};

void delete_collision_object(CollisionObject* object);
