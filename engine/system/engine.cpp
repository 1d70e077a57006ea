// Engine::init and Engine::deinit live here, beside the platform system they
// start, rather than in base/, which links below it.
#include <cstdlib>

#include "engine/platform/console.h"
#include "engine/system/base/engine.h"
#include "engine/system/pcgl/plt_system.h"

void Engine::init() {
  // [heap] When the engine heap exists:
  //   if (!heap_pool) { heap_pool = malloc(HEAP_POOL_SIZE); mem_heap.init(heap_pool, HEAP_POOL_SIZE); }
  plt::console_write("Fernwick init-- >>\n ");
  platform_system.init();
}

void Engine::deinit() {
  platform_system.deinit();
  // [heap] mem_heap.shutdown(heap_pool);
  plt::console_write("Fernwick deinit-- >>\n ");
}
