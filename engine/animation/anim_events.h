#pragma once
// The animation event dispatcher: payloads posted under an event id are
// queued on every listener with a handler for that id and delivered by a
// later dispatch.

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include "engine/memory/block_pool.h"

struct AnimEventRecord {
  std::uint32_t key;  // AnimationId of the animation record
  float time;
  std::uint32_t event_id;
  std::uint32_t data[5];
  void* listener;  // filled only in the posted copy
  std::uint32_t more[3];
};

struct AnimEventPayload {
  std::uint32_t first;
  std::int32_t marker;  // -1 when posted by an animation player
  std::uint32_t ref_count;
  std::uint32_t fourth;
  AnimEventRecord record;
};

using AnimEventCallback = void (*)(void* listener, AnimEventPayload* payload, const char* name);

struct AnimEventHandler {
  AnimEventCallback callback;
  char name[64];
};

struct AnimEventListenerEntry {
  AnimEventListenerEntry() = default;
  std::map<std::uint32_t, AnimEventHandler> handlers;
  std::deque<std::pair<std::uint32_t, AnimEventPayload*>> queue;
  int dispatching = 0;  // nesting depth of deliveries running on this entry
};

class AnimEventDispatcher {
 public:
  AnimEventDispatcher();
  virtual ~AnimEventDispatcher();
  virtual void init();
  virtual void deinit();

  AnimEventDispatcher(const AnimEventDispatcher&) = delete;
  AnimEventDispatcher& operator=(const AnimEventDispatcher&) = delete;

  AnimEventPayload* alloc_payload(std::uint32_t size);
  void release_payload(AnimEventPayload* payload);
  void free_all_payloads();

  void register_handler(void* listener, std::uint32_t event_id, AnimEventCallback callback, const char* name);
  void unregister_handler(void* listener, std::uint32_t event_id);

  // Both return the number of queues the payload went into.
  int post(void* sender, std::uint32_t event_id, AnimEventPayload* payload);
  int post_to(void* listener, std::uint32_t event_id, AnimEventPayload* payload);

  void dispatch(void* listener);
  void dispatch_all();

  std::int32_t handler_count = 0;
  std::int32_t listener_count = 0;
  BlockPool* payload_pool = nullptr;
  BlockPool* small_pool = nullptr;
  std::map<void*, AnimEventListenerEntry*> listeners;

 private:
  void deliver(void* listener, AnimEventListenerEntry* entry);
  void remove_entry_if_empty(void* listener);
};
