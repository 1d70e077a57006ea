#pragma once
// The render object classes behind Renderer::create_render_object.

#include <cstdint>

class RenderObject;

// A new render object of a type 0..4 in its reset state; `platform` picks the
// device classes (world and humanoid) of the platform renderer.
RenderObject* make_render_object(int32_t type, bool platform);
