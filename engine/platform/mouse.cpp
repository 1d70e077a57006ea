/*
 * Serves mouse readings from SDL and converts the cursor between desktop, window and frame
 * coordinates. Motion and buttons can be read only between acquire and unacquire, while the cursor
 * calls work at any time. Reading the cursor and warping it use the same fitted rectangle in
 * opposite directions, so a warped point reads back at about the same place.
 */
#include "engine/platform/mouse.h"

#include <SDL.h>

#include "engine/platform/frame_fit.h"
#include "engine/platform/keys.h"
#include "engine/platform/window.h"

namespace plt {
namespace {

class SdlMouse final : public MouseSource {
 public:
  bool acquire() override {
    SDL_GetRelativeMouseState(nullptr, nullptr);  // motion counts from now
    acquired_ = true;
    return true;
  }
  void unacquire() override { acquired_ = false; }
  bool read(MouseReading& out) override {
    if (!acquired_) return false;
    int dx = 0;
    int dy = 0;
    SDL_GetRelativeMouseState(&dx, &dy);
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    out.dx = dx;
    out.dy = dy;
    // A click shorter than the time between two readings still counts.
    out.down[0] = take_button_press(0) || (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    // The stored press is asked for first because || would skip it while the button is held, and
    // it would then be left over for a later reading.
    out.down[1] = take_button_press(1) || (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    out.down[2] = take_button_press(2) || (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    return true;
  }
  bool cursor_in_client(const Window* window, int* x, int* y) override {
    int gx = 0;
    int gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    int left = 0;
    int top = 0;
    int w = 0;
    int h = 0;
    if (window && window->sdl) {
      SDL_GetWindowPosition(window->sdl, &left, &top);
      SDL_GetWindowSize(window->sdl, &w, &h);
    }
    // Positions are given in the display mode's pixels, through the same
    // fit that present scales the frame into the window with.
    int mx = gx - left;
    int my = gy - top;
    // Until a draw size is known the whole window counts as the picture and positions stay in
    // window pixels.
    FrameRect picture{0, 0, w, h};
    if (window && w > 0 && h > 0 && window->draw_width > 0 && window->draw_height > 0) {
      picture = fit_frame(w, h, window->draw_width, window->draw_height);
      window_to_frame(picture, window->draw_width, window->draw_height, mx, my, &mx, &my);
    }
    if (x) *x = mx;
    if (y) *y = my;
    if (!window || !window->sdl) return false;
    // The test takes the window position, not mx and my, since picture is measured in window
    // pixels.
    return on_picture(picture, gx - left, gy - top);
  }
  void warp(const Window* window, int x, int y) override {
    if (!window || !window->sdl) return;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    // SDL expects window pixels, so the point goes through the fit first; without a draw size it
    // is used as given.
    if (w > 0 && h > 0 && window->draw_width > 0 && window->draw_height > 0)
      frame_to_window(fit_frame(w, h, window->draw_width, window->draw_height), window->draw_width,
                      window->draw_height, x, y, &x, &y);
    SDL_WarpMouseInWindow(window->sdl, x, y);
  }

 private:
  bool acquired_ = false;
};

}  // namespace

MouseSource& system_mouse() {
  static SdlMouse mouse;
  return mouse;
}

}  // namespace plt
