#pragma once
// Text in the renderer's small font (x and y from -1 to 1 across the
// viewport; flags as BitmapFont's); nothing without a renderer or font.
// The fonts are not the faces the layouts were measured with, so a fitted
// line keeps its place and is drawn smaller where it would cross its panel's
// edge.

#include <cstdint>

inline constexpr std::uint32_t TEXT_WHITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t TEXT_RED = 0xFFFF4040u;
void draw_small_text(float x, float y, float scale, std::uint32_t colour, const char* text,
                     std::uint32_t flags);
void draw_small_text_shadowed(float x, float y, float scale, std::uint32_t colour, const char* text,
                              std::uint32_t flags, float shadow);

// The small font at (x, y), fitted to `width` and kept centred on the height
// it has at `scale`; a shadow of 0 draws none.
void draw_fitted_text(float x, float y, float scale, float width, std::uint32_t colour, const char* text,
                      std::uint32_t flags, float shadow = 0.0f);

// Widths lines are fitted to, as shares of the viewport's width.
// A line over the scene with no panel behind it: the screen, less a margin.
inline constexpr float SCREEN_TEXT_WIDTH = 0.96f;
// The inside of the notice panel ("Blank") and of the save question's panel
// ("ConfirmSave"): 800 of the interface's 1280 pixels, less 40 either side.
inline constexpr float PANEL_TEXT_WIDTH = 0.5625f;
