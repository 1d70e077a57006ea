/*
 * Links placed shapes by plain pointers: an instance refers to its groups, and a group to its
 * objects and, among them, its roots. Deleting a group does not delete its objects; the collision
 * manager does that first. The order of use is init, then adding groups or objects, then setting
 * the placement, update and the tests, after which the contacts can be read.
 */
#pragma once
// Collision instances (placed copies of a resource), their groups (one per
// set) and the contacts the group tests record.

#include "engine/collision/collision_object.h"
#include "engine/collision/sorted_array.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

#include <cstdint>

class AnimationPlayer;
class CollisionGroup;
class CollisionInstance;

// One touch seen from one side: hit and object belong to that side, the other_ fields to the shape
// it touched.
struct CollisionContact {
  CollisionHit hit;
  CollisionObject* object = nullptr;
  // Copied from the other instance when the contact is made; 0 if the group had no instance.
  std::uint32_t other_user_data = 0;
  CollisionInstance* other_instance = nullptr;
  CollisionGroup* other_group = nullptr;
  CollisionObject* other_object = nullptr;
};

// Contacts in insertion order; two are equal when their other objects are.
// Contacts name objects of other instances: they hold until the next update
// of either side's group, and an instance must not be destroyed while
// another group still holds contacts with it.
class CollisionContactList {
 public:
  // Start it with first_contact, as get checks neither list nor index. next steps before it
  // compares: with 2 contacts it gives true at index 1 and false at 2, so read first and step
  // afterwards.
  struct Iterator {
    std::uint32_t index = 0;
    const CollisionContactList* list = nullptr;
    const CollisionContact& get() const { return list->contacts_[index]; }
    bool next() { return ++index < list->count(); }
  };

  bool reserve(std::uint32_t n);
  bool contains(const CollisionContact& c) const;
  bool add_unique(const CollisionContact& c);
  void release();
  std::uint32_t count() const { return contacts_.count(); }
  const CollisionContact& operator[](std::uint32_t i) const { return contacts_[i]; }

 private:
  SortedArray<CollisionContact> contacts_{false};
};

class CollisionGroup {
 public:
  explicit CollisionGroup(CollisionSet* s) : set(s) {}
  ~CollisionGroup() = default;
  // A copy would point at the same objects, and destroying both groups would delete them twice.
  CollisionGroup(const CollisionGroup&) = delete;
  CollisionGroup& operator=(const CollisionGroup&) = delete;

  bool init(CollisionInstance* owner);
  bool add_object(CollisionObject* object);
  CollisionObject* find_object(std::uint32_t key) const;
  CollisionObject* find_object_by_primitive_id(std::int32_t id) const;
  // The cast relies on add_object having filled the entries; i has to be below get_object_count().
  CollisionObject* get_object(std::uint32_t i) const {
    return static_cast<CollisionObject*>(objects[i].value);
  }
  std::uint32_t get_object_count() const { return objects.count(); }
  std::uint32_t get_id() const { return id; }
  void enable_object(std::uint32_t key);
  void disable_object(std::uint32_t key);
  void enable_object_by_name(const char* name);
  void disable_object_by_name(const char* name);
  void enable_all(bool leaves_only);
  void disable_all(bool leaves_only);
  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  bool is_enabled() const { return enabled != 0; }
  void set_collect_contacts(bool flag) { collect_contacts = flag ? 1 : 0; }
  void update(const Vector4& position, const Vector4& scale, const Quaternion& rotation);
  bool test_group(CollisionGroup& other);
  bool test_objects(CollisionObject& a, CollisionGroup& other, CollisionObject& b);
  bool test_probe(CollisionObject& probe, CollisionContactList* list);
  bool test_object_probe(CollisionObject& object, CollisionObject& probe, CollisionContactList* list);
  bool first_contact(CollisionContactList::Iterator& it) const;
  const CollisionContactList& get_contacts() const { return contacts; }

  CollisionSet* set;
  std::uint32_t id = 0;
  CollisionInstance* instance = nullptr;
  SortedArray<SortedArrayEntry> objects{true};
  // The objects without a parent. Each is also in objects, so deletion goes by that array alone.
  SortedArray<CollisionObject*> roots{false};
  // Read by the tests only: update still moves the objects of a disabled group.
  std::uint8_t enabled = 1;
  // Governs this group's own list. At 0 the tests still report hits, and the other group still
  // records its side.
  std::uint8_t collect_contacts = 1;
  CollisionContactList contacts;
};

class CollisionInstance {
 public:
  CollisionInstance(CollisionResource* r, std::uint32_t data) : user_data(data), resource(r) {}
  CollisionInstance(const CollisionInstance&) = delete;
  CollisionInstance& operator=(const CollisionInstance&) = delete;

  bool init();
  bool add_group(CollisionGroup* group);
  CollisionGroup* find_group(std::uint32_t set_id) const;
  CollisionGroup* find_group_by_name(const char* name) const;
  // The three setters only store the placement; the objects follow at the next update.
  void set_position(const Vector4& p) { position.set(p.x, p.y, p.z); }
  void set_scale(const Vector4& s) { scale.set(s.x, s.y, s.z); }
  void set_rotation(const Quaternion& q) { rotation = q; }
  void update();
  void attach_to_skeleton(AnimationPlayer* player);
  void set_collect_contacts(bool flag);
  bool test_groups(std::uint32_t set_id, CollisionInstance& other, std::uint32_t other_set_id);
  bool test_groups_by_name(const char* set_name, CollisionInstance& other, const char* other_set_name);
  bool test_probe(std::uint32_t set_id, CollisionObject& probe, CollisionContactList* list);
  bool test_probe_by_name(const char* set_name, CollisionObject& probe, CollisionContactList* list);
  std::uint32_t get_user_data() const { return user_data; }
  std::uint32_t get_group_count() const { return groups.count(); }
  CollisionGroup* get_group(std::uint32_t i) const { return static_cast<CollisionGroup*>(groups[i].value); }

  Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  Quaternion rotation;
  Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
  std::uint8_t groups_reserved = 0;
  std::uint32_t user_data;
  SortedArray<SortedArrayEntry> groups{true};
  // Owned by the resource cache and shared with other instances of the same name, so it has to
  // outlive this instance.
  CollisionResource* resource;
};
