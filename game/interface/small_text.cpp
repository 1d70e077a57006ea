/*
 * Draws lines in the small font, either at the size asked for or shrunk to a given width. Each
 * call looks the font up anew and draws nothing when there is none.
 */
#include "game/interface/small_text.h"

#include "engine/render/bitmap_font.h"
#include "engine/render/screen.h"

void draw_small_text(float x, float y, float scale, std::uint32_t colour, const char* text,
                     std::uint32_t flags) {
  if (BitmapFont* font = screen_small_font())
    font->draw_text_scaled(x, y, 0.0f, scale, scale, colour, text, flags);
}

void draw_small_text_shadowed(float x, float y, float scale, std::uint32_t colour, const char* text,
                              std::uint32_t flags, float shadow) {
  if (BitmapFont* font = screen_small_font())
    font->draw_text_shadowed(x, y, 0.0f, scale, scale, colour, text, flags, shadow, shadow);
}

void draw_fitted_text(float x, float y, float scale, float width, std::uint32_t colour, const char* text,
                      std::uint32_t flags, float shadow) {
  // The text is checked here because it has to be measured before it is drawn.
  BitmapFont* font = screen_small_font();
  if (!font || !text) return;
  const float s = fitted_scale(*font, text, scale, width);
  // A line is 2 * scale tall in viewport units; the smaller one keeps its middle.
  const float top = y + (scale - s);
  if (shadow > 0.0f) font->draw_text_shadowed(x, top, 0.0f, s, s, colour, text, flags, shadow, shadow);
  else font->draw_text_scaled(x, top, 0.0f, s, s, colour, text, flags);
}
