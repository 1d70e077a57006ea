/*
 * Holds several display lists and draws the one that the weights favour. load_target reads and
 * checks a file before storing it, chosen_target compares the weights, and render hands the winner
 * to render_display_list. The last load sets num_targets to its index + 1, and higher slots are
 * not considered, so targets are loaded in ascending order.
 */
#include "engine/render/renderobject_morph.h"

#include <new>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/platform/console.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_world.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
#include "engine/util/version.h"

RenderObjectMorph::RenderObjectMorph() { RenderObjectMorph::reset(); }

RenderObjectMorph::~RenderObjectMorph() {
  free_targets();
  delete_materials();
}

void RenderObjectMorph::free_targets() {
  for (int i = 0; i < MAX_MORPH_TARGETS; ++i) {
    buffers[i].reset();
    targets[i] = nullptr;
    target_sizes[i] = 0;
  }
  current = nullptr;
}

void RenderObjectMorph::reset() {
  RenderObject::reset();
  free_targets();
  num_targets = 0;
  set_position(0, 0, 0);
  set_orientation_euler(0, 0, 0);
}

void RenderObjectMorph::release() { free_targets(); }

void RenderObjectMorph::load_target(const char* name, int index) {
  if (index < 0 || index >= MAX_MORPH_TARGETS) return;
  plt::console_printf("Loading morph target: %s\n", name ? name : "");
  FileSystem* fs = Engine::file_system;
  File* file = fs && name ? fs->open(name, "rb") : nullptr;
  if (!file) fatal_error("render/renderobject_morph", 63, "Unable to open world");
  const uint32_t size = file->size();
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
  const bool read = buffer && (size == 0 || file->read(buffer.get(), size) == size);
  fs->close(file);
  VersionStamp stamp;
  const uint32_t start = read ? stamp.read(buffer.get(), size) : 0;
  // A damaged target is treated as one that cannot be opened.
  if (!read || size < start || !check_display_list(buffer.get() + start, size - start))
    fatal_error("render/renderobject_morph", 63, "Unable to open world");
  // current may point into the buffer that the next line frees.
  if (current == targets[index]) current = nullptr;
  buffers[index] = std::move(buffer);
  targets[index] = buffers[index].get() + start;
  target_sizes[index] = size - start;
  // Chunks of the other targets index this same list, so their material numbers must suit the
  // first target's file.
  if (index == 0) load_materials(world_materials_name(name).c_str());
  plt::console_write("Done loading world\n");
  num_targets = static_cast<uint8_t>(index + 1);
}

// Lasts until the next render, which picks current again from the weights.
void RenderObjectMorph::show_first_target() { current = targets[0]; }

int RenderObjectMorph::chosen_target() const {
  int chosen = -1;
  for (int i = 0; i < num_targets && i < MAX_MORPH_TARGETS; ++i) {
    if (!targets[i]) continue;
    // Starting from -1 lets a first target with a negative weight win; weights 0.2, 0.7, 0.7
    // choose index 1.
    if (chosen < 0 || weights[i] > weights[chosen]) chosen = i;
  }
  return chosen;
}

void RenderObjectMorph::render() {
  const int chosen = chosen_target();
  current = chosen < 0 ? nullptr : targets[chosen];
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  else render_matrices.set(RENDER_MATRIX_WORLD, world_matrix);
  render_display_list(*this, current);
}
