/*
 * Tests trees of collision shapes against each other and records what touched. An instance hands
 * its position, scale and rotation to its groups, and a group passes them on to its objects and
 * drops its old contacts, so update comes before the tests. A group test starts at the roots and
 * goes down only where two shapes hit; two leaves that hit become a contact in each group that
 * collects them. Probe tests walk the same trees but write to a list the caller gives.
 */
#include "engine/collision/collision_group.h"

#include "engine/math/name_id.h"

bool CollisionContactList::reserve(std::uint32_t n) { return contacts_.reserve(n); }

// Compares other_object alone, so a contact with another own object or hit still counts as
// present. The index is tested before it is lowered, so entry 0 is seen and an empty list is never
// read.
bool CollisionContactList::contains(const CollisionContact& c) const {
  for (std::uint32_t i = contacts_.count(); i-- > 0;)
    if (contacts_[i].other_object == c.other_object) return true;
  return false;
}

// False means a duplicate or a failed insert. The first contact stays: if A and then B of this
// group hit X, only A's contact with X is kept.
bool CollisionContactList::add_unique(const CollisionContact& c) {
  if (contains(c)) return false;
  return contacts_.insert(c);
}

void CollisionContactList::release() { contacts_.release(); }

// Fails without a set or an owner. The id copied from the set is the key under which the instance
// files this group.
bool CollisionGroup::init(CollisionInstance* owner) {
  if (owner == nullptr || set == nullptr) return false;
  instance = owner;
  id = set->id;
  if (!objects.reserve(set->primitives.count()) || !roots.reserve(set->roots.count())) return false;
  return contacts.reserve(8);
}

// The object's parent has to be set before this call, since an object without one becomes a root,
// where the tests start.
bool CollisionGroup::add_object(CollisionObject* object) {
  if (!objects.insert({object->key, object})) return false;
  return object->parent != nullptr || roots.insert(object);
}

CollisionObject* CollisionGroup::find_object(std::uint32_t key) const {
  const std::int32_t i = objects.find(key);
  return i < 0 ? nullptr : get_object(static_cast<std::uint32_t>(i));
}

// Walks the objects one by one, because the array is keyed by object key and not by primitive id.
CollisionObject* CollisionGroup::find_object_by_primitive_id(std::int32_t pid) const {
  for (std::uint32_t i = 0; i < objects.count(); ++i)
    if (get_object(i)->get_primitive_id() == pid) return get_object(i);
  return nullptr;
}

void CollisionGroup::enable_object(std::uint32_t key) {
  if (CollisionObject* o = find_object(key)) o->enable();
}

void CollisionGroup::disable_object(std::uint32_t key) {
  if (CollisionObject* o = find_object(key)) o->disable();
}

void CollisionGroup::enable_object_by_name(const char* name) { enable_object(name_hash(name)); }

void CollisionGroup::disable_object_by_name(const char* name) { disable_object(name_hash(name)); }

void CollisionGroup::enable_all(bool leaves_only) {
  for (std::uint32_t i = 0; i < objects.count(); ++i)
    if (!leaves_only || get_object(i)->is_leaf()) get_object(i)->enable();
}

void CollisionGroup::disable_all(bool leaves_only) {
  for (std::uint32_t i = 0; i < objects.count(); ++i)
    if (!leaves_only || get_object(i)->is_leaf()) get_object(i)->disable();
}

void CollisionGroup::update(const Vector4& position, const Vector4& scale, const Quaternion& rotation) {
  contacts.release();
  for (std::uint32_t i = 0; i < objects.count(); ++i) {
    CollisionObject* o = get_object(i);
    o->set_position(position);
    o->set_scale(scale);
    // Has to be given afresh each time: update_transform multiplies a node's rotation into it, and
    // the turns would otherwise add up from one update to the next.
    o->set_rotation(rotation);
    o->update();
  }
}

// Goes on after a hit, so that later root pairs can still add their contacts.
bool CollisionGroup::test_group(CollisionGroup& other) {
  if (!is_enabled() || !other.is_enabled()) return false;
  bool any = false;
  for (std::uint32_t i = 0; i < roots.count(); ++i)
    for (std::uint32_t j = 0; j < other.roots.count(); ++j)
      if (test_objects(*roots[i], other, *other.roots[j])) any = true;
  return any;
}

// A disabled object or a miss ends the branch. Children are reached only when their parents'
// shapes hit, so a parent has to enclose its children or their hits are lost.
bool CollisionGroup::test_objects(CollisionObject& a, CollisionGroup& other, CollisionObject& b) {
  if (!a.is_enabled() || !b.is_enabled()) return false;
  CollisionHit ha, hb;
  if (!a.collide(ha, b, hb)) return false;
  bool any = false;
  if (a.is_leaf() && b.is_leaf()) {
    // Each side records its own hit and names the other side. A contact that add_unique turns down
    // does not change the result: the pair still counts as hit.
    if (collect_contacts) {
      CollisionContact c;
      c.hit = ha;
      c.object = &a;
      c.other_user_data = other.instance != nullptr ? other.instance->get_user_data() : 0;
      c.other_instance = other.instance;
      c.other_group = &other;
      c.other_object = &b;
      contacts.add_unique(c);
    }
    if (other.collect_contacts) {
      CollisionContact c;
      c.hit = hb;
      c.object = &b;
      c.other_user_data = instance != nullptr ? instance->get_user_data() : 0;
      c.other_instance = instance;
      c.other_group = this;
      c.other_object = &a;
      other.contacts.add_unique(c);
    }
    return true;
  }
  // A leaf cannot be split, so only the other side goes down. Two inner objects with 2 and 3
  // children lead to 6 child tests.
  if (a.is_leaf()) {
    for (std::uint32_t j = 0; j < b.get_child_count(); ++j)
      if (test_objects(a, other, *b.get_child(j))) any = true;
  } else if (b.is_leaf()) {
    for (std::uint32_t i = 0; i < a.get_child_count(); ++i)
      if (test_objects(*a.get_child(i), other, b)) any = true;
  } else {
    for (std::uint32_t i = 0; i < a.get_child_count(); ++i)
      for (std::uint32_t j = 0; j < b.get_child_count(); ++j)
        if (test_objects(*a.get_child(i), other, *b.get_child(j))) any = true;
  }
  return any;
}

bool CollisionGroup::test_probe(CollisionObject& probe, CollisionContactList* list) {
  if (!is_enabled()) return false;
  bool any = false;
  for (std::uint32_t i = 0; i < roots.count(); ++i)
    if (test_object_probe(*roots[i], probe, list)) any = true;
  return any;
}

// Only the object's side goes down; the probe is used whole, even if it has children. The contact
// is seen from the probe, so it holds the probe's hit. A null list asks for yes or no alone.
bool CollisionGroup::test_object_probe(CollisionObject& object, CollisionObject& probe,
                                       CollisionContactList* list) {
  CollisionHit ho, hp;
  if (!object.collide(ho, probe, hp)) return false;
  if (!object.is_leaf()) {
    bool any = false;
    for (std::uint32_t i = 0; i < object.get_child_count(); ++i)
      if (test_object_probe(*object.get_child(i), probe, list)) any = true;
    return any;
  }
  if (list != nullptr) {
    CollisionContact c;
    c.hit = hp;
    c.object = &probe;
    c.other_user_data = instance != nullptr ? instance->get_user_data() : 0;
    c.other_instance = instance;
    c.other_group = this;
    c.other_object = &object;
    list->add_unique(c);
  }
  return true;
}

// An empty list leaves the iterator untouched, so the result has to be checked before get is
// called.
bool CollisionGroup::first_contact(CollisionContactList::Iterator& it) const {
  if (contacts.count() == 0) return false;
  it.index = 0;
  it.list = &contacts;
  return true;
}

// A second call reserves nothing; after a failed reserve the flag is still 0, so init can be tried
// again.
bool CollisionInstance::init() {
  if (resource == nullptr) return false;
  if (groups_reserved == 0) {
    if (!groups.reserve(resource->sets.count())) return false;
    groups_reserved = 1;
  }
  return true;
}

bool CollisionInstance::add_group(CollisionGroup* group) { return groups.insert({group->get_id(), group}); }

CollisionGroup* CollisionInstance::find_group(std::uint32_t set_id) const {
  const std::int32_t i = groups.find(set_id);
  return i < 0 ? nullptr : get_group(static_cast<std::uint32_t>(i));
}

CollisionGroup* CollisionInstance::find_group_by_name(const char* name) const {
  return find_group(name_hash(name));
}

void CollisionInstance::update() {
  for (std::uint32_t i = 0; i < groups.count(); ++i) get_group(i)->update(position, scale, rotation);
}

// Offered to every object; those whose primitive is not marked for a node ignore it.
void CollisionInstance::attach_to_skeleton(AnimationPlayer* player) {
  for (std::uint32_t i = 0; i < groups.count(); ++i) {
    CollisionGroup* g = get_group(i);
    for (std::uint32_t k = 0; k < g->get_object_count(); ++k) g->get_object(k)->attach_to_skeleton(player);
  }
}

void CollisionInstance::set_collect_contacts(bool flag) {
  for (std::uint32_t i = 0; i < groups.count(); ++i) get_group(i)->set_collect_contacts(flag);
}

// An unknown set id on either side gives the same false as a miss.
bool CollisionInstance::test_groups(std::uint32_t set_id, CollisionInstance& other,
                                    std::uint32_t other_set_id) {
  CollisionGroup* a = find_group(set_id);
  CollisionGroup* b = other.find_group(other_set_id);
  if (a == nullptr || b == nullptr) return false;
  return a->test_group(*b);
}

bool CollisionInstance::test_groups_by_name(const char* set_name, CollisionInstance& other,
                                            const char* other_set_name) {
  return test_groups(name_hash(set_name), other, name_hash(other_set_name));
}

bool CollisionInstance::test_probe(std::uint32_t set_id, CollisionObject& probe, CollisionContactList* list) {
  CollisionGroup* g = find_group(set_id);
  return g != nullptr && g->test_probe(probe, list);
}

bool CollisionInstance::test_probe_by_name(const char* set_name, CollisionObject& probe,
                                           CollisionContactList* list) {
  return test_probe(name_hash(set_name), probe, list);
}
