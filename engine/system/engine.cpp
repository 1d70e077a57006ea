// Engine::init and Engine::deinit live here, beside the platform system they
// start, rather than in base/, which links below it.
#include "engine/memory/mem_heap.h"
#include "engine/platform/console.h"
#include "engine/system/base/engine.h"
#include "engine/system/pcgl/plt_system.h"

void Engine::init() {
  heap_create_if_absent();
  plt::console_write("Fernwick init-- >>\n ");
  platform_system.init();
}

void Engine::deinit() {
  platform_system.deinit();
  mem_heap.shutdown(heap_pool);
  plt::console_write("Fernwick deinit-- >>\n ");
}
