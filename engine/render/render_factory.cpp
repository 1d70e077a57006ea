#include "engine/render/render_factory.h"

// The render object classes are added here as they are built: box, world,
// humanoid, morph and line strip, with the platform world and humanoid.
RenderObject* make_render_object(int32_t, bool) { return nullptr; }
