#pragma once
// The main window and its messages.

struct SDL_Window;

namespace plt {

struct Window {
  SDL_Window* sdl = nullptr;  // created with SDL_WINDOW_OPENGL
  int width = 0;              // window size in pixels
  int height = 0;
  int draw_width = 0;         // the display mode the game draws at
  int draw_height = 0;
};

}  // namespace plt
