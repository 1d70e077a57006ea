#include "engine/system/system.h"

#include "engine/system/base/engine.h"

void System::init() {
  // [anim events] The animation area adds here:
  //   Engine::anim_events = new (std::nothrow) AnimEventDispatcher;
}

void System::deinit() {}
