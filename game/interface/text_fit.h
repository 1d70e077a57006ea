#pragma once
// Lines of the small font fitted into the panels they are drawn on: the
// fonts are not the faces the layouts were measured with, so a line keeps
// its place and is drawn smaller where it would cross its panel's edge.

#include <cstdint>

// The renderer's small font at (x, y) (-1 to 1 across the viewport, flags as
// BitmapFont's), fitted to `width` and kept centred on the height it has at
// `scale`; a shadow of 0 draws none. Nothing without a renderer or font.
void draw_fitted_text(float x, float y, float scale, float width, std::uint32_t colour, const char* text,
                      std::uint32_t flags, float shadow = 0.0f);

// Widths lines are fitted to, as shares of the viewport's width.
// A line over the scene with no panel behind it: the screen, less a margin.
inline constexpr float SCREEN_TEXT_WIDTH = 0.96f;
// The inside of the notice panel ("Blank") and of the save question's panel
// ("ConfirmSave"): 800 of the interface's 1280 pixels, less 40 either side.
inline constexpr float PANEL_TEXT_WIDTH = 0.5625f;
