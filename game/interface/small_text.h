#pragma once
// Text in the renderer's small font (x and y from -1 to 1 across the
// viewport; flags as BitmapFont's); nothing without a renderer or font.

#include <cstdint>

inline constexpr std::uint32_t TEXT_WHITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t TEXT_RED = 0xFFFF4040u;
void draw_small_text(float x, float y, float scale, std::uint32_t colour, const char* text,
                     std::uint32_t flags);
void draw_small_text_shadowed(float x, float y, float scale, std::uint32_t colour, const char* text,
                              std::uint32_t flags, float shadow);
