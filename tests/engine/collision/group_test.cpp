/*
 * Tests collision groups made of small sphere trees, and the manager that loads and caches their
 * resources. The group tests build instances in memory through Placed, then check contacts,
 * enabled flags and probes. The manager tests write resources into a temporary directory and load
 * them through a file system that counts opens, which shows whether a load came from the cache.
 * Engine::file_system and the resource cache are global, so the fixture puts the one back and
 * empties the other after each test.
 */
#include "engine/collision/collision_alloc.h"
#include "engine/collision/collision_group.h"
#include "engine/collision/collision_manager.h"
#include "engine/collision/cres.h"
#include "engine/file/file_system.h"
#include "engine/math/name_id.h"
#include "engine/system/base/engine.h"
#include "tools/assetkit/collision_resource_writer.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using fixtures::D;
using fixtures::P;

// One set "body": a root sphere of radius 2.5 at the origin with two child
// spheres of radius 0.5 at x = -1.5 and x = 1.5.
CollisionResource* body() {
  // The caller owns the result; Placed and the fixture's write both take it over and destroy it.
  // The root sphere encloses both children (1.5 + 0.5 = 2, below 2.5), so two bodies whose roots
  // are apart cannot have touching children.
  CollisionResource* r = create_collision_resource();
  CollisionSet* s = add_collision_set(*r, "body");
  CollisionPrimitive* root =
      add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 2.5f), "root", 0, nullptr);
  add_collision_primitive(*s, make_sphere_primitive(P(-1.5f, 0, 0), 0.5f), "left", 1, root);
  add_collision_primitive(*s, make_sphere_primitive(P(1.5f, 0, 0), 0.5f), "right", 2, root);
  return r;
}

// Owns one resource and one instance built from it, moved to a position. update follows
// set_position so that the tests see the objects at the new place. The checks in the constructor
// are EXPECT because ASSERT returns from the function, which a constructor does not allow.
struct Placed {
  CollisionResource* resource;
  CollisionInstance* instance;
  CollisionGroup* group;
  Placed(CollisionResource* r, std::uint32_t user, const Vector4& at) : resource(r) {
    instance = collision_new<CollisionInstance>(r, user);
    EXPECT_TRUE(CollisionManager::build_instance(instance));
    instance->set_position(at);
    instance->update();
    group = instance->find_group_by_name("body");
  }
  ~Placed() {
    // The instance points at the resource, so it has to go first.
    CollisionManager::destroy_instance(instance);
    destroy_collision_resource(resource);
  }
  CollisionObject* object(const char* name) { return group->find_object(name_hash(name)); }
};

TEST(CollisionGroup, InstancesBuildTheirObjectForest) {
  Placed a(body(), 7, P(0, 0, 0));
  ASSERT_NE(a.group, nullptr);
  EXPECT_EQ(a.instance->get_group_count(), 1u);
  EXPECT_EQ(a.group->get_object_count(), 3u);
  ASSERT_EQ(a.group->roots.count(), 1u);
  CollisionObject* root = a.object("root");
  EXPECT_EQ(a.group->roots[0], root);
  EXPECT_EQ(root->get_child_count(), 2u);
  EXPECT_EQ(a.object("left")->get_parent(), root);
  // Parents are known both by pointer and by the id given to add_collision_primitive, which is 0
  // for the root.
  EXPECT_EQ(a.object("left")->get_parent_primitive_id(), 0);
  EXPECT_EQ(a.group->find_object_by_primitive_id(2), a.object("right"));
  EXPECT_EQ(a.instance->find_group(12345), nullptr);
  EXPECT_EQ(a.instance->get_user_data(), 7u);
}

TEST(CollisionGroup, ContactsOfTouchingLeaves) {
  // At 4.5 apart the roots overlap, the nearest children (the right one of
  // A at 1.5, the left one of B at 3) do not.
  {
    Placed a(body(), 1, P(0, 0, 0)), b(body(), 2, P(4.5f, 0, 0));
    EXPECT_FALSE(a.instance->test_groups_by_name("body", *b.instance, "body"));
    EXPECT_EQ(a.group->get_contacts().count(), 0u);
    EXPECT_EQ(b.group->get_contacts().count(), 0u);
  }
  // At 3.5 apart B's left child sits at x = 2, which is 0.5 from A's right child at 1.5 and within
  // the radius sum of 1. The other child pairs are at least 3.5 apart. One contact is therefore
  // expected, and the overlapping roots add none of their own.
  Placed a(body(), 1, P(0, 0, 0)), b(body(), 2, P(3.5f, 0, 0));
  ASSERT_TRUE(a.instance->test_groups(name_hash("body"), *b.instance, name_hash("body")));
  ASSERT_EQ(a.group->get_contacts().count(), 1u);
  ASSERT_EQ(b.group->get_contacts().count(), 1u);
  // Each side stores the contact from its own point of view: object belongs to the group holding
  // the list, and the other_ fields describe the partner.
  const CollisionContact& ca = a.group->get_contacts()[0];
  EXPECT_EQ(ca.object, a.object("right"));
  EXPECT_EQ(ca.other_object, b.object("left"));
  EXPECT_EQ(ca.other_user_data, 2u);
  EXPECT_EQ(ca.other_instance, b.instance);
  EXPECT_EQ(ca.other_group, b.group);
  const CollisionContact& cb = b.group->get_contacts()[0];
  EXPECT_EQ(cb.object, b.object("left"));
  EXPECT_EQ(cb.other_object, a.object("right"));
  EXPECT_EQ(cb.other_user_data, 1u);
  // The same pair again adds nothing.
  EXPECT_TRUE(a.group->test_group(*b.group));
  // The test still reports the touch; only the list stays as it was.
  EXPECT_EQ(a.group->get_contacts().count(), 1u);
  CollisionContactList::Iterator it;
  ASSERT_TRUE(a.group->first_contact(it));
  EXPECT_FALSE(it.next());
  // An update empties the lists; a side that does not collect keeps none.
  a.instance->update();
  b.instance->update();
  EXPECT_FALSE(a.group->first_contact(it));
  b.group->set_collect_contacts(false);
  EXPECT_TRUE(a.group->test_group(*b.group));
  // Collecting is set per group: A still records the contact and the result stays true although B
  // stores nothing.
  EXPECT_EQ(a.group->get_contacts().count(), 1u);
  EXPECT_EQ(b.group->get_contacts().count(), 0u);
}

TEST(CollisionGroup, TwoObjectsTouchingOneKeepOneContactOnTheirSide) {
  // B: one sphere set right between A's two children.
  CollisionResource* rb = create_collision_resource();
  CollisionSet* s = add_collision_set(*rb, "body");
  // Radius 1.2 plus 0.5 is 1.7, more than the 1.5 to either child centre, so the blob touches
  // both. It has no children and so is root and leaf at once.
  add_collision_primitive(*s, make_sphere_primitive(P(0, 0, 0), 1.2f), "blob", 0, nullptr);
  Placed a(body(), 1, P(0, 0, 0)), b(rb, 2, P(0, 0, 0));
  ASSERT_TRUE(a.group->test_group(*b.group));
  // A's second contact would name the same partner, the blob, and is not added. B's two contacts
  // name different partners, left and right, and both stay.
  EXPECT_EQ(a.group->get_contacts().count(), 1u);
  EXPECT_EQ(a.group->get_contacts()[0].object, a.object("left"));  // the first pair tested
  EXPECT_EQ(b.group->get_contacts().count(), 2u);
}

TEST(CollisionGroup, DisabledGroupsAndObjects) {
  // At this distance A's right and B's left child are the one touching pair, so disabling either
  // of them, or anything above them, turns the result to false.
  Placed a(body(), 1, P(0, 0, 0)), b(body(), 2, P(3.5f, 0, 0));
  b.group->disable();
  EXPECT_FALSE(a.group->test_group(*b.group));
  b.group->enable();
  a.group->disable_object_by_name("right");
  EXPECT_FALSE(a.group->test_group(*b.group));
  a.group->enable_all(true);
  a.group->disable_object(name_hash("root"));  // stops the walk at the root
  EXPECT_FALSE(a.group->test_group(*b.group));
  // With false the roots must be enabled too, or the walk would still stop at A's root.
  a.group->enable_all(false);
  EXPECT_TRUE(a.group->test_group(*b.group));
  // With true the roots keep their state and only the objects below them are disabled.
  a.group->disable_all(true);
  EXPECT_TRUE(a.object("root")->is_enabled());
  EXPECT_FALSE(a.object("left")->is_enabled());
}

TEST(CollisionGroup, ProbesIgnoreEnabledFlags) {
  Placed a(body(), 5, P(0, 0, 0));
  CollisionRay probe;
  // The ray runs down through the centre of the right child, well clear of the left one.
  probe.origin = P(1.5f, 0, 10);
  probe.direction = D(0, 0, -1);
  a.group->disable_all(false);
  EXPECT_TRUE(a.instance->test_probe_by_name("body", probe, nullptr));
  CollisionContactList list;
  EXPECT_TRUE(a.instance->test_probe(name_hash("body"), probe, &list));
  ASSERT_EQ(list.count(), 1u);
  // The probe itself stands in as the contact's object, so the list holds a pointer to the local
  // probe. The hit goes to the caller's list and leaves the group's own contacts alone.
  EXPECT_EQ(list[0].object, &probe);
  EXPECT_EQ(list[0].other_object, a.object("right"));
  EXPECT_EQ(list[0].other_user_data, 5u);
  EXPECT_EQ(a.group->get_contacts().count(), 0u);
  // Object flags do not matter to a probe, but the group's own flag does.
  a.group->disable();
  EXPECT_FALSE(a.instance->test_probe_by_name("body", probe, nullptr));
  EXPECT_FALSE(a.instance->test_probe(99, probe, nullptr));
}

// Opens through the real file layer and counts the opens.
class CountingFileSystem : public PltFileSystem {
 public:
  File* open(const char* name, const char* mode) override {
    // Counted before the call, so opens that fail are included; the retry test relies on this.
    ++opens;
    return PltFileSystem::open(name, mode);
  }
  int opens = 0;
};

class CollisionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("fw_collision_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    saved_ = Engine::file_system;
    Engine::file_system = &fs_;
  }
  void TearDown() override {
    // fs_ dies with the fixture, so the global pointer must not outlast it. Clearing the cache
    // lets the next test count opens and entries from zero.
    Engine::file_system = saved_;
    collision_cache_clear();
    std::filesystem::remove_all(dir_);
  }
  std::string write(const char* name, CollisionResource* r) {
    const std::string path = (dir_ / name).string();
    // Takes ownership of r and destroys it once written, so a later load has to read the file.
    EXPECT_TRUE(write_collision_resource_file(path.c_str(), *r));
    destroy_collision_resource(r);
    return path;
  }
  std::filesystem::path dir_;
  CountingFileSystem fs_;
  FileSystem* saved_ = nullptr;
};

TEST_F(CollisionManagerTest, LoadsEachNameOnceAndSharesTheResource) {
  const std::string path = write("horse.cres", body());
  testing::internal::CaptureStdout();
  CollisionInstance* a = CollisionManager::load_instance(path.c_str(), 1);
  CollisionInstance* b = CollisionManager::load_instance(path.c_str(), 2);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(fs_.opens, 1);
  EXPECT_EQ(a->resource, b->resource);
  // Two instances and the cache hold one reference each.
  EXPECT_EQ(a->resource->ref_count, 3u);
  // Destroying one leaves the other usable.
  CollisionManager::destroy_instance(a);
  CollisionManager::destroy_instance(nullptr);
  b->set_position(P(0, 0, 0));
  b->update();
  CollisionRay probe;
  probe.origin = P(-1.5f, 0, 10);
  probe.direction = D(0, 0, -1);
  EXPECT_TRUE(b->test_probe_by_name("body", probe, nullptr));
  CollisionManager::destroy_instance(b);
  // The entry outlives its last instance, so loading the name again would need no open.
  EXPECT_EQ(collision_resource_cache.size(), 1u);
}

TEST_F(CollisionManagerTest, NamesDifferingInCaseAreCachedApart) {
  const std::string lower = write("barrel.cres", body());
  const std::string upper = write("BARREL.cres", body());
  CollisionInstance* a = CollisionManager::load_instance(lower.c_str(), 0);
  CollisionInstance* b = CollisionManager::load_instance(upper.c_str(), 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both files hold the same data, so different pointers and two opens can only come from separate
  // cache keys.
  EXPECT_NE(a->resource, b->resource);
  EXPECT_EQ(fs_.opens, 2);
  CollisionManager::destroy_instance(a);
  CollisionManager::destroy_instance(b);
}

TEST_F(CollisionManagerTest, RejectedAndMissingFilesAreTriedAgain) {
  const std::string path = write("bad.cres", body());
  {
    // Opening for both reading and writing keeps the rest of the file, so only the four version
    // bytes at offset 12 change. The inner scope closes the stream before the load.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(12);
    const char version[4] = {2, 0, 0, 0};
    f.write(version, 4);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(CollisionManager::load_instance(path.c_str(), 0), nullptr);
  EXPECT_EQ(CollisionManager::load_instance(path.c_str(), 0), nullptr);
  EXPECT_EQ(CollisionManager::load_instance((dir_ / "none.cres").string().c_str(), 0), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  // Two opens for the rejected file and one for the absent one: a failure leaves no cache entry,
  // so the second attempt goes to the file again.
  EXPECT_EQ(fs_.opens, 3);
  EXPECT_NE(out.find("ERROR: Wrong CRES version. (2) expecting (1)\n"), std::string::npos);
  EXPECT_TRUE(collision_resource_cache.empty());
}

TEST_F(CollisionManagerTest, AFailedBuildKeepsTheResourceCached) {
  const std::string path = write("tight.cres", body());
  // Let the load through, then fail the build at each of its allocations.
  CollisionInstance* first = CollisionManager::load_instance(path.c_str(), 0);
  ASSERT_NE(first, nullptr);
  CollisionResource* shared = first->resource;
  // Each round lets n allocations through before one fails, and -1 switches the failure off again
  // before the cleanup. A load that failed returns null, which destroy_instance accepts.
  for (long n = 0; n < 12; ++n) {
    collision_fail_allocation_after(n);
    CollisionInstance* i = CollisionManager::load_instance(path.c_str(), 0);
    collision_fail_allocation_after(-1);
    CollisionManager::destroy_instance(i);
  }
  EXPECT_EQ(fs_.opens, 1);
  // The cache and first account for 2 references, so a count above 12 means that at least 11 of
  // the 12 rounds left theirs on the resource. The single open shows that it stayed cached
  // throughout.
  EXPECT_GT(shared->ref_count, 12u);
  CollisionManager::destroy_instance(first);
}

}  // namespace
