#include "engine/system/pcgl/plt_system.h"

#include <new>

#include "engine/platform/console.h"
#include "engine/system/base/engine.h"

// Each singleton's area adds its include here.
#include "engine/file/file_system.h"
#include "engine/input/pcgl/plt_input.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/trail.h"
#include "engine/system/debug_menu.h"

PltSystem platform_system;

void PltSystem::init() {
  plt::console_write("---<\n");
  plt::console_write("initializing PCDX system\n");

  // Each line below belongs to the area that builds the singleton; an area
  // that has not landed leaves its pointer null. A failed allocation leaves
  // the pointer null and the next object is still made.

  // [file system]
  Engine::file_system = new (std::nothrow) PltFileSystem;
  // [renderer] It draws for the main window; without one (unit tests) none.
  if (main_window) Engine::renderer = new (std::nothrow) PltRenderer;
  // [input]
  Engine::input = new (std::nothrow) PltInput(app_instance, main_window);
  // [particles]
  Engine::particles = new (std::nothrow) ParticleManager;
  // [decals]
  Engine::decals = new (std::nothrow) DecalManager;
  // [trails]
  Engine::trails = new (std::nothrow) TrailSystem;
  // [debug menus]
  Engine::debug_menus = new (std::nothrow) DebugMenuStack;

  System::init();
}

void PltSystem::deinit() {
  System::deinit();

  // In this order, each only when set, each pointer null afterwards.
  // [debug menus]
  delete Engine::debug_menus;
  Engine::debug_menus = nullptr;
  // [trails]
  delete Engine::trails;
  Engine::trails = nullptr;
  // [decals]
  delete Engine::decals;
  Engine::decals = nullptr;
  // [particles]
  if (Engine::particles) Engine::particles->deinit();
  delete Engine::particles;
  Engine::particles = nullptr;
  // [renderer]
  delete Engine::renderer;
  Engine::renderer = nullptr;
  // [input]
  delete Engine::input;
  Engine::input = nullptr;
  // [file system]
  delete Engine::file_system;
  Engine::file_system = nullptr;

  plt::console_write(">>>>\n");
  plt::console_write("de-initializing PC DX system\n");
}
