#pragma once
// The CPU present's pixel work: a frame read back from GL, its channels
// looked up in the gamma ramp's tables when the ramp is not the identity (at
// the mode's size, as a display applies its ramp before any scaler) and
// scaled with bilinear filtering into 32-bit window pixels.

#include <array>
#include <cstddef>
#include <cstdint>

namespace plt {

// One 8-bit table a channel: red, green, blue.
using ChannelTables = std::array<std::array<uint8_t, 256>, 3>;

// The vector width of the scaling: the widest the processor runs, or SSE2's
// everywhere (both give the same pixels).
enum class ScaleWidth { widest, sse2 };

// `count` RGBA8 pixels from `from` to `to` (which may be the same), red,
// green and blue replaced by their tables' entries, alpha kept.
void map_channels(const uint8_t* from, uint8_t* to, size_t count, const ChannelTables& tables);

// Scales `src` (RGBA8, sw x sh, rows bottom to top as GL reads them) into
// `dst` (0x00RRGGBB words, dw x dh, rows top to bottom, `pitch` bytes a row)
// with bilinear filtering between texel centres, edges clamped; the texels
// go through `tables` (as map_channels) first when given.
void scale_frame(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, size_t pitch,
                 const ChannelTables* tables = nullptr, ScaleWidth width = ScaleWidth::widest);

}  // namespace plt
