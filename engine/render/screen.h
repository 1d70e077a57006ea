#pragma once
// What the game uses of the screen beyond the renderer interface: showing
// the frame, the viewport, reading the back buffer, the gamma ramp, the two
// fonts, the two directional lights, the wireframe switch and the depth
// clear. Each call does nothing (or returns empty) while no renderer is
// installed.

#include <cstdint>
#include <vector>

class BitmapFont;

// The device's viewport in pixels.
struct ScreenViewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0, max_z = 1;
};

// Shows the back buffer.
void screen_present();
// False, leaving out as it is, while there is no device.
bool screen_read_viewport(ScreenViewport& out);
// A 24-bit BMP file of the back buffer's rectangle; false when it cannot be
// read.
bool screen_capture_bmp(int left, int top, int width, int height, std::vector<std::uint8_t>& bmp);
// Three ramps of 256 entries.
void screen_set_gamma_ramp(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue);

BitmapFont* screen_font();
BitmapFont* screen_small_font();

void screen_set_light_ambient(std::uint32_t index, float r, float g, float b);
void screen_set_directional_light(std::uint32_t index, float r, float g, float b, float dx, float dy,
                                  float dz);
void screen_enable_light(std::uint32_t index);
void screen_disable_light(std::uint32_t index);
// Returns whether wireframe drawing is now on.
bool screen_toggle_wireframe();

// The depth buffer to 1.0; the colour buffer is left as it is.
void clear_depth_buffer();
