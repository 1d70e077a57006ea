/*
 * Queues animation events per listener and runs the handlers later, when the listener is
 * dispatched. Posting adds an event id and a shared payload pointer to the queue of a listener
 * that handles that id, and raises the payload's reference count once per queued pair. Delivery
 * pops the pairs in order, calls the handler and drops one reference, so the last receiver returns
 * the block to the pool. A listener's entry lives while it has handlers or is being delivered.
 */
#include "engine/animation/anim_events.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t PAYLOAD_BLOCK = 128;
constexpr std::int32_t SMALL_BLOCK = 8;
constexpr std::int32_t POOL_ALIGNMENT = 16;
constexpr std::int32_t BLOCKS_PER_CHUNK = 2048;

static_assert(sizeof(AnimEventPayload) <= PAYLOAD_BLOCK);

// The user pointer is the pool being walked, so each block goes back to its own pool.
bool free_block(void* payload, void* user) {
  static_cast<BlockPool*>(user)->free(payload);
  return true;
}

}  // namespace

AnimEventDispatcher::AnimEventDispatcher() { init(); }

AnimEventDispatcher::~AnimEventDispatcher() { deinit(); }

void AnimEventDispatcher::init() {
  // A pool that already exists is kept, so a repeated call doesn't replace it.
  if (!payload_pool) payload_pool = new BlockPool(PAYLOAD_BLOCK, POOL_ALIGNMENT, BLOCKS_PER_CHUNK, nullptr);
  if (!small_pool) small_pool = new BlockPool(SMALL_BLOCK, POOL_ALIGNMENT, BLOCKS_PER_CHUNK, nullptr);
  handler_count = 0;
  listener_count = 0;
}

void AnimEventDispatcher::deinit() {
  for (auto& entry : listeners) delete entry.second;
  listeners.clear();
  delete payload_pool;
  // Nulled so that the destructor can follow an explicit call, and a later init builds a new pool.
  payload_pool = nullptr;
  delete small_pool;
  small_pool = nullptr;
  handler_count = 0;
  listener_count = 0;
}

AnimEventPayload* AnimEventDispatcher::alloc_payload(std::uint32_t /*size*/) {
  if (!payload_pool) return nullptr;
  auto* p = static_cast<AnimEventPayload*>(payload_pool->alloc());
  // Zeroing starts ref_count at 0; posting does the counting. A payload queued for two listeners
  // reaches 2, the first release leaves 1 and the second frees it.
  if (p) std::memset(p, 0, sizeof(*p));
  return p;
}

void AnimEventDispatcher::release_payload(AnimEventPayload* payload) {
  if (!payload || !payload_pool) return;
  // A count of 0 also frees, so a payload that no listener took can be released here.
  if (payload->ref_count <= 1) payload_pool->free(payload);
  else --payload->ref_count;
}

void AnimEventDispatcher::free_all_payloads() {
  // Queued pairs would point at freed blocks: they go too.
  for (auto& entry : listeners) entry.second->queue.clear();
  if (payload_pool) payload_pool->for_each(free_block, payload_pool);
}

void AnimEventDispatcher::register_handler(void* listener, std::uint32_t event_id, AnimEventCallback callback,
                                           const char* name) {
  AnimEventListenerEntry*& entry = listeners[listener];
  if (!entry) {
    entry = new AnimEventListenerEntry();
    entry->queue.clear();
    ++listener_count;
  }
  AnimEventHandler h{};
  h.callback = callback;
  // At most 63 characters are copied into the zeroed handler.
  if (name) std::strncpy(h.name, name, 63);
  entry->handlers[event_id] = h;
  ++handler_count;
}

void AnimEventDispatcher::unregister_handler(void* listener, std::uint32_t event_id) {
  auto it = listeners.find(listener);
  if (it == listeners.end()) return;
  AnimEventListenerEntry* entry = it->second;
  if (entry->handlers.erase(event_id) == 0) return;
  --handler_count;
  // An entry whose queue is being delivered is removed when that ends.
  if (entry->dispatching == 0) remove_entry_if_empty(listener);
}

void AnimEventDispatcher::remove_entry_if_empty(void* listener) {
  auto it = listeners.find(listener);
  if (it == listeners.end() || !it->second->handlers.empty()) return;
  AnimEventListenerEntry* entry = it->second;
  // Pairs still queued each hold a reference, which must be dropped before the entry goes.
  for (auto& pair : entry->queue) release_payload(pair.second);
  delete entry;
  listeners.erase(it);
  --listener_count;
}

// Returns how many listeners took the event; no callback runs here. With 0 the payload is
// untouched and still the caller's.
int AnimEventDispatcher::post(void* /*sender*/, std::uint32_t event_id, AnimEventPayload* payload) {
  if (!payload) return 0;
  int queued = 0;
  for (auto& entry : listeners) {
    if (entry.second->handlers.count(event_id)) {
      entry.second->queue.emplace_back(event_id, payload);
      ++payload->ref_count;
      ++queued;
    }
  }
  return queued;
}

int AnimEventDispatcher::post_to(void* listener, std::uint32_t event_id, AnimEventPayload* payload) {
  if (!payload) return 0;
  auto it = listeners.find(listener);
  if (it == listeners.end() || !it->second->handlers.count(event_id)) return 0;
  it->second->queue.emplace_back(event_id, payload);
  ++payload->ref_count;
  return 1;
}

void AnimEventDispatcher::deliver(void* listener, AnimEventListenerEntry* entry) {
  ++entry->dispatching;
  while (!entry->queue.empty()) {
    // Copied and popped before the callback, which may post to this same queue; such events are
    // delivered in this loop too.
    const auto pair = entry->queue.front();
    entry->queue.pop_front();
    auto h = entry->handlers.find(pair.first);
    if (h != entry->handlers.end() && h->second.callback) {
      // A copy, because the callback may unregister its own handler and erase the stored one.
      const AnimEventHandler handler = h->second;
      handler.callback(listener, pair.second, handler.name);
    }
    // Released even when the handler was unregistered after posting, or the count would never
    // fall.
    release_payload(pair.second);
  }
  --entry->dispatching;
  // Nested dispatches raise the count, so only the outermost may delete the entry; it must not be
  // used afterwards.
  if (entry->dispatching == 0) remove_entry_if_empty(listener);
}

void AnimEventDispatcher::dispatch(void* listener) {
  auto it = listeners.find(listener);
  if (it != listeners.end()) deliver(listener, it->second);
}

void AnimEventDispatcher::dispatch_all() {
  // Callbacks can add or remove listeners, so the keys are copied first; dispatch looks each one
  // up again and skips those gone.
  std::vector<void*> keys;
  keys.reserve(listeners.size());
  for (auto& entry : listeners) keys.push_back(entry.first);
  for (void* key : keys) dispatch(key);
}
