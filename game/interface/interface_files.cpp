/*
 * Puts a picture folder on top of the search path for a scope and loads textures by name.
 */
#include "game/interface/interface_files.h"

#include <cstdint>

#include "engine/file/file_system.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

SearchFolder::SearchFolder(const char* folder) {
  if (!Engine::file_system) return;
  Engine::file_system->push_path();
  Engine::file_system->set_top_path(folder);
  pushed_ = true;
}

SearchFolder::~SearchFolder() {
  if (pushed_) Engine::file_system->pop_path();
}

std::unique_ptr<Texture> load_texture(const char* name, bool quiet, bool* loaded) {
  if (loaded) *loaded = false;
  std::unique_ptr<Texture> t = Engine::renderer ? Engine::renderer->create_texture() : nullptr;
  if (!t) return nullptr;
  // The flag is global, so its former value is put back, even inside another quiet load.
  std::uint8_t was = texture_load_quiet;
  if (quiet) texture_load_quiet = 1;
  bool ok = t->load(name);
  texture_load_quiet = was;
  if (loaded) *loaded = ok;
  // A texture that failed to load is still returned.
  return t;
}
