#include "engine/system/system.h"

#include <new>

#include "engine/animation/anim_events.h"
#include "engine/system/base/engine.h"

void System::init() {
  // Never deleted; its constructor runs its own init.
  Engine::anim_events = new (std::nothrow) AnimEventDispatcher;
}

void System::deinit() {}
