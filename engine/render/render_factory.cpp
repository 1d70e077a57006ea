/*
 * Turns a type number into a new heap object of the matching subclass, with `platform` making a
 * difference for types 1 and 2; the caller owns the raw pointer and must expect null, both for an
 * unknown type and for a failed allocation.
 */
#include "engine/render/render_factory.h"

#include <new>

#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/renderobject_box.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/renderobject_linestrip.h"
#include "engine/render/renderobject_morph.h"
#include "engine/render/renderobject_world.h"

RenderObject* make_render_object(int32_t type, bool platform) {
  switch (type) {
    case 0: return new (std::nothrow) RenderObjectBox;
    case 1:
      if (platform) return new (std::nothrow) PltRenderObjectWorld;
      return new (std::nothrow) RenderObjectWorld;
    case 2:
      if (platform) return new (std::nothrow) PltRenderObjectHumanoid;
      return new (std::nothrow) RenderObjectHumanoid;
    case 3: return new (std::nothrow) RenderObjectMorph;
    case 4: return new (std::nothrow) RenderObjectLineStrip;
    default: return nullptr;
  }
}
