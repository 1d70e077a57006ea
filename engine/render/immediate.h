#pragma once
// Immediate drawing through the platform renderer's device: geometry handed
// over in memory, drawn with the current world and camera matrices in a
// scene of its own. State changes made by a call stay in force after it.

#include <cstdint>

#include "engine/math/vector4.h"

class Material;
namespace plt {
class GpuBuffer;
}

// Set while shadows are drawn: triangle draws then write no depth.
extern uint8_t drawing_shadow;

constexpr uint32_t DEFAULT_LINE_COLOUR = 0xff414141;

// Four floats 0..255 (red, green, blue, alpha) as ARGB; each component is
// truncated to an integer and keeps its low 8 bits.
uint32_t pack_colour(float r, float g, float b, float a);

// n triangles: 3n positions (Vector4), 3n colours (4 floats), 3n texture
// pairs (2 floats), one array after the other. v is flipped to 1 - v.
void draw_triangles(const void* triangles, const Material* material, uint32_t n);
void draw_triangle_list_buffer(const plt::GpuBuffer* buffer, const Material* material, uint32_t n);
void draw_triangle_strip_buffer(const plt::GpuBuffer* buffer, const Material* material, uint32_t n);
// n lines of two Vector4 points; colour x red, y green, z blue, w alpha
// (0..255) or null for the default colour.
void draw_lines(const Vector4* points, uint32_t n, const Vector4* colour);
void draw_line_buffer(const plt::GpuBuffer* buffer, uint32_t n);
// n lit triangles: 3n positions, 3n normals (Vector4), 3n colours, 3n
// texture pairs; `black` draws them all black.
void draw_triangle_batch(const void* batch, const Material* material, uint32_t n, bool black);
// v device vertices of 24 bytes (x, y, z, ARGB, u, v): v - 2 triangles.
void draw_triangle_strip(const void* vertices, const Material* material, uint32_t v);
void draw_debug_text(const char* text, uint32_t x, uint32_t y);
void draw_circle(const Vector4& centre, float r, const Vector4* colour);
void draw_rectangle(const Vector4& a, const Vector4& b, const Vector4* colour);
