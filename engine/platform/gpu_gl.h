#pragma once
// The drawing device over OpenGL's compatibility profile. The back buffer is
// an offscreen buffer of the display mode's size; present scales it into the
// window and applies the gamma ramp on the way, so reads of the back buffer
// never carry gamma. On a software rasteriser with an X11 window, present
// does that on the CPU and puts the picture in the window from shared memory
// (window_image.h); GL presents otherwise.

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/gpu_device.h"

namespace plt {

struct Window;

// A device drawing for `window` (created with SDL_WINDOW_OPENGL). Null and an
// error text when no context can be made.
std::unique_ptr<Device> create_gl_device(Window* window, uint32_t width, uint32_t height, std::string* error);

// A device on a hidden window of its own (tests and tools).
std::unique_ptr<Device> create_hidden_gl_device(uint32_t width, uint32_t height, std::string* error);

// Keeps a copy of what each present puts in the window (tests), and
// returns the last one as RGBA8 rows top to bottom.
void gl_keep_presented(Device& device, bool on);
std::vector<uint8_t> gl_presented(const Device& device, int* width, int* height);

// Whether present may scale the frame on the CPU and put it in the window
// from shared memory when the renderer is a software rasteriser (allowed
// unless turned off), and whether the last present did.
void gl_allow_cpu_present(Device& device, bool allowed);
bool gl_last_present_on_cpu(const Device& device);

// Makes the back buffer again (cleared) after the window changed; the
// device's other objects stay. True for a device that is not GL.
bool gl_reset(Device& device, std::string* error);
// Whether the back buffer blends with the frame's alpha (complete, eight
// bits a channel with alpha). True for a device that is not GL.
bool gl_back_buffer_blends(Device& device);
// Textures made by the device that still exist.
uint32_t gl_live_textures(const Device& device);

// Asks contexts made from now on for a double-buffered window with 32
// colour bits and 16 depth bits, and checks what a context on `window`
// (when given) gets.
enum class PixelFormatResult { ok, choose_failed, set_failed };
PixelFormatResult set_gl_pixel_format(Window* window);

// The window's size as the device presents into it (0 when unknown).
void gl_window_size(const Device& device, int* width, int* height);

}  // namespace plt

namespace plt {
// The desktop's size; false when no display is known.
bool desktop_size(int* width, int* height);
}  // namespace plt
