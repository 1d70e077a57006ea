/*
 * Draws a line in the renderer's small font, shrunk to a given width where needed.
 */
#include "game/interface/text_fit.h"

#include "engine/render/bitmap_font.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"

void draw_fitted_text(float x, float y, float scale, float width, std::uint32_t colour, const char* text,
                      std::uint32_t flags, float shadow) {
  PltRenderer* r = Engine::renderer;
  if (!r || !r->small_font || !text) return;
  BitmapFont& font = *r->small_font;
  const float s = fitted_scale(font, text, scale, width);
  // A line is 2 * scale tall in viewport units; the smaller one keeps its middle.
  const float top = y + (scale - s);
  if (shadow > 0.0f) font.draw_text_shadowed(x, top, 0.0f, s, s, colour, text, flags, shadow, shadow);
  else font.draw_text_scaled(x, top, 0.0f, s, s, colour, text, flags);
}
