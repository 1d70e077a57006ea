#include "engine/system/pcgl/plt_system.h"

#include <new>

#include "engine/platform/console.h"
#include "engine/system/base/engine.h"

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

  // A failed allocation leaves its pointer null and the next object is still
  // made.
  Engine::file_system = new (std::nothrow) PltFileSystem;
  // The renderer draws for the main window; without one (unit tests) none.
  if (main_window) Engine::renderer = new (std::nothrow) PltRenderer;
  Engine::input = new (std::nothrow) PltInput(app_instance, main_window);
  Engine::particles = new (std::nothrow) ParticleManager;
  Engine::decals = new (std::nothrow) DecalManager;
  Engine::trails = new (std::nothrow) TrailSystem;
  Engine::debug_menus = new (std::nothrow) DebugMenuStack;

  System::init();
}

void PltSystem::deinit() {
  System::deinit();

  // In this order, each only when set, each pointer null afterwards.
  delete Engine::debug_menus;
  Engine::debug_menus = nullptr;
  delete Engine::trails;
  Engine::trails = nullptr;
  delete Engine::decals;
  Engine::decals = nullptr;
  if (Engine::particles) Engine::particles->deinit();
  delete Engine::particles;
  Engine::particles = nullptr;
  delete Engine::renderer;
  Engine::renderer = nullptr;
  delete Engine::input;
  Engine::input = nullptr;
  delete Engine::file_system;
  Engine::file_system = nullptr;

  plt::console_write(">>>>\n");
  plt::console_write("de-initializing PC DX system\n");
}
