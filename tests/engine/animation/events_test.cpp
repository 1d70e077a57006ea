/*
 * Checks how animation events are queued, delivered and released, and how the matrix stack and the
 * baking of node matrices compose transforms. In the event tests payloads come from the
 * dispatcher's pool, are posted to listeners' queues and reach a recording handler when a listener
 * is dispatched. That handler appends to one shared list, which is cleared before each test. An
 * empty pool at the end shows that every payload was released.
 */
#include <string>
#include <vector>

#include "engine/animation/anim_events.h"
#include "engine/animation/animation_player.h"
#include "engine/animation/transformer.h"
#include "tests/engine/animation/anim_fixtures.h"

using animtest::expect_near;

namespace {

// What a handler saw, copied while the payload was live.
struct Delivery {
  void* listener;
  AnimEventPayload payload;
  std::string name;
};
// Global because the handler is a plain function pointer and can carry no state of its own. The
// order is the order of delivery.
std::vector<Delivery> deliveries;

void record_delivery(void* listener, AnimEventPayload* payload, const char* name) {
  deliveries.push_back({listener, *payload, name});
}

class AnimEventDispatch : public testing::Test {
 protected:
  void SetUp() override { deliveries.clear(); }
  // A null head means that no payload is outstanding, neither queued nor held by a caller.
  bool pool_empty() const { return d.payload_pool->first() == nullptr; }
  AnimEventDispatcher d;
  // Only the addresses matter, as listener identities.
  int a = 0, b = 0;  // listeners
};

}  // namespace

TEST_F(AnimEventDispatch, UnhandledIdQueuesNothing) {
  d.register_handler(&a, 1, record_delivery, "one");
  AnimEventPayload* p = d.alloc_payload(sizeof(AnimEventPayload));
  // post() returns how many listeners it queued for. At 0 no reference is taken, so the payload
  // stays with the caller, who has to release it.
  EXPECT_EQ(d.post(nullptr, 2, p), 0);
  EXPECT_EQ(p->ref_count, 0u);
  d.dispatch_all();
  EXPECT_TRUE(deliveries.empty());
  d.release_payload(p);
  EXPECT_TRUE(pool_empty());
}

TEST_F(AnimEventDispatch, SharedIdReachesEveryListenerOnce) {
  d.register_handler(&a, 5, record_delivery, "from a");
  d.register_handler(&b, 5, record_delivery, "from b");
  AnimEventPayload* p = d.alloc_payload(sizeof(AnimEventPayload));
  EXPECT_EQ(d.post(&a, 5, p), 2);
  EXPECT_EQ(p->ref_count, 2u);
  // Each delivery drops one reference: the count goes from 2 to 1 here, so the payload stays in
  // the pool until b is served. The second dispatch of b finds an empty queue.
  d.dispatch(&a);
  EXPECT_FALSE(pool_empty());
  d.dispatch(&b);
  d.dispatch(&b);
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].name, "from a");
  EXPECT_EQ(deliveries[1].listener, &b);
  EXPECT_TRUE(pool_empty());
}

TEST_F(AnimEventDispatch, RegisterReplacesAndUnregisterRemovesTheEntry) {
  d.register_handler(&a, 5, record_delivery, "first");
  d.register_handler(&a, 5, record_delivery, "second");
  // The count rises with each registration, a replacement included, although the listener keeps a
  // single entry for id 5.
  EXPECT_EQ(d.handler_count, 2);
  EXPECT_EQ(d.listener_count, 1);
  AnimEventPayload* p = d.alloc_payload(0);
  d.post_to(&a, 5, p);
  d.dispatch(&a);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].name, "second");

  // An unknown id and an unknown listener are both ignored, and a's entry stays.
  d.unregister_handler(&a, 99);
  d.unregister_handler(&b, 5);
  EXPECT_EQ(d.listener_count, 1);
  p = d.alloc_payload(0);
  d.post_to(&a, 5, p);
  d.unregister_handler(&a, 5);  // the queued payload goes with the entry
  EXPECT_EQ(d.listener_count, 0);
  EXPECT_TRUE(d.listeners.empty());
  d.dispatch(&a);
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_TRUE(pool_empty());
}

TEST_F(AnimEventDispatch, HandlerMayUnregisterItsListenerDuringDelivery) {
  // Static, because a lambda without captures is needed to convert to a function pointer, and it
  // can still name a static variable.
  static AnimEventDispatcher* current;
  current = &d;
  d.register_handler(
      &a, 5,
      [](void* listener, AnimEventPayload* payload, const char* name) {
        record_delivery(listener, payload, name);
        current->unregister_handler(listener, 5);
      },
      "leaving");
  // The first of three deliveries removes the handler. The other two payloads must be released
  // undelivered, and the listener's entry must go even though its queue is being walked.
  for (int i = 0; i < 3; ++i) d.post_to(&a, 5, d.alloc_payload(0));
  d.dispatch(&a);
  EXPECT_EQ(deliveries.size(), 1u);  // the later pairs lost their handler
  EXPECT_TRUE(d.listeners.empty());
  EXPECT_TRUE(pool_empty());
}

TEST_F(AnimEventDispatch, FreeAllPayloadsEmptiesQueuesAndPool) {
  d.register_handler(&a, 5, record_delivery, "x");
  d.post_to(&a, 5, d.alloc_payload(0));
  // This one is never posted, so freeing by queue alone would miss it.
  d.alloc_payload(0);
  d.free_all_payloads();
  EXPECT_TRUE(pool_empty());
  d.dispatch(&a);
  EXPECT_TRUE(deliveries.empty());
}

TEST_F(AnimEventDispatch, PlayerPostsEventsItsChannelsPass) {
  // The player posts through the engine's global dispatcher, so the test's own takes its place
  // until the end.
  AnimEventDispatcher* saved = Engine::anim_events;
  Engine::anim_events = &d;
  d.register_handler(&a, 40, record_delivery, "step");
  auto anim =
      animtest::make_animation({animtest::node("root", "", {{0, 0, 0}}, 3)}, 1, ANIM_FLAG_NO_FOOT_SYNC);
  AnimEventRecord records[3] = {};
  records[0] = {7, 0.5f, 40, {1, 2, 3, 4, 5}, nullptr, {6, 7, 8}};
  records[1] = {7, 1.5f, 41, {}, nullptr, {}};  // nobody handles 41
  records[2] = {8, 0.6f, 40, {}, nullptr, {}};  // another key
  AnimationPlayer player;
  player.event_records = records;
  player.event_count = 3;
  player.play(anim.get(), 0, 0.0f);
  // The three calls cover (0, 0.5], (0.5, 1] and (1, 2]. The record at 0.6 falls in the second,
  // but its key is 8 and that call passes 0.
  player.advance(0.5f, 7, &a);  // (0, 0.5] holds the first
  player.advance(0.5f, 0, &a);  // key 0 posts nothing
  player.advance(1.0f, 7, &a);  // (1, 2] holds the unhandled one
  d.dispatch_all();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].payload.marker, -1);
  // The record was set up with a null listener; the delivered copy carries the one passed to
  // advance().
  EXPECT_EQ(deliveries[0].payload.record.listener, &a);
  EXPECT_EQ(deliveries[0].payload.record.more[2], 8u);
  EXPECT_TRUE(pool_empty());
  Engine::anim_events = saved;
}

TEST(TransformerStack, StackHoldsThirtyTwoProducts) {
  Transformer t;
  Matrix4 step;
  step.set_translation(1, 0, 0);
  // Each push multiplies onto the current top, so 32 steps of 1 along x add up to 32. The refused
  // push leaves both count and top alone.
  for (int i = 0; i < TRANSFORMER_MAX_MATRICES; ++i) t.push(step);
  EXPECT_EQ(t.nmatrices, 32);
  EXPECT_FLOAT_EQ(t.top->matrix.m[0][3], 32.0f);
  t.push(step);  // full: refused
  EXPECT_EQ(t.nmatrices, 32);
  EXPECT_FLOAT_EQ(t.top->matrix.m[0][3], 32.0f);
  t.pop();
  EXPECT_FLOAT_EQ(t.top->matrix.m[0][3], 31.0f);
  t.clear();
  t.pop();  // empty: refused
  EXPECT_EQ(t.nmatrices, 0);
  EXPECT_EQ(t.top, nullptr);
}

TEST(TransformerStack, QuaternionAndPivotPushes) {
  Transformer t;
  t.push_quaternion(Quaternion::IDENTITY, Vector3(1, 2, 3));
  expect_near(Vector3(t.top->matrix.m[0][3], t.top->matrix.m[1][3], t.top->matrix.m[2][3]), Vector3(1, 2, 3));
  t.clear();
  Matrix3 r;
  // Axis 2 is z. Turned about the origin, the point (1, 0, 0) would move onto the y axis, which is
  // what tells a pivot turn from a plain one.
  r.from_principal_axis_degrees(90.0f, 2);
  // A turn about the pivot (1, 0, 0) keeps the pivot where it is.
  t.push_pivot_rotation(r, Vector3(1, 0, 0), Vector3(0, 0, 0));
  Vector3 p(1, 0, 0);
  t.top->matrix.transform_point(p);
  expect_near(p, Vector3(1, 0, 0));
  matrix4_translate(t.top->matrix, 0, 0, 5);
  EXPECT_FLOAT_EQ(t.top->matrix.m[2][3], 5.0f);
}

TEST(TransformerStack, BakedChildMatricesFollowTheParent) {
  auto anim = animtest::make_animation(
      {animtest::node("root", "", {{0, 0, 0}}, 2), animtest::node("leg", "root", {{0, 0, 0}}, 2)});
  Matrix4 root_local[2], leg_local[2];
  root_local[0].set_translation(1, 0, 0);
  root_local[1].set_translation(2, 0, 0);
  leg_local[0].set_translation(0, 1, 0);
  leg_local[1].set_translation(0, 3, 0);
  // The parent is baked first because the child's matrices build on it, key by key. At key 1 the
  // root's (2, 0, 0) and the leg's (0, 3, 0) give (2, 3, 0).
  bake_node_matrices(*anim, anim->tracks[0], 0, root_local);
  bake_node_matrices(*anim, anim->tracks[1], 1, leg_local);
  EXPECT_EQ(anim->tracks[0].depth, 0);
  EXPECT_EQ(anim->tracks[1].depth, 1);
  EXPECT_FLOAT_EQ(anim->tracks[1].baked_matrices[1].m[0][3], 2.0f);
  EXPECT_FLOAT_EQ(anim->tracks[1].baked_matrices[1].m[1][3], 3.0f);
}
