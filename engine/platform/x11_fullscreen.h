#pragma once
// The window manager's full-screen state set on an X11 window before its
// first map, as a client may set it then (apart from X11's headers, whose
// macros clash with our names).

struct SDL_Window;

namespace plt {

// Marks the window, not mapped yet, as full-screen for the window manager;
// false when it is not on X11.
bool mark_fullscreen_before_map(SDL_Window* sdl);

}  // namespace plt
