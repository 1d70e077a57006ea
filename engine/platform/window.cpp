#include "engine/platform/window.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "engine/platform/busy_server.h"
#include "engine/platform/clock.h"
#include "engine/platform/cursor.h"
#include "engine/platform/keys.h"
#include "engine/platform/signals.h"
#include "engine/platform/x11_fullscreen.h"

namespace plt {
namespace {

Window* main_win = nullptr;  // the window messages without an owner go to
std::deque<Message> posted;
bool quit_posted = false;

// There is one window; every SDL window event belongs to it.
Window* owner_of(Uint32) { return main_win; }

// The client area the program sees is the display mode it draws at; the
// window's own pixels only matter when the frame is scaled into it.
void client_size(const Window* window, int* w, int* h) {
  if (window->draw_width > 0 && window->draw_height > 0) {
    *w = window->draw_width;
    *h = window->draw_height;
  }
}

bool translate(const SDL_Event& e, Message* out) {
  *out = Message{};
  if (e.type == SDL_QUIT) {
    out->kind = MessageKind::close;
    out->window = main_win;
    return true;
  }
  if (e.type == SDL_TEXTINPUT) {
    note_typed_text(e.text.text);
    return false;
  }
  if (e.type == SDL_KEYDOWN) {
    if (e.key.repeat == 0) note_key_down(e.key.keysym.scancode);
    return false;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    const int b = e.button.button;
    note_button_down(b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1);
    return false;
  }
  if (e.type != SDL_WINDOWEVENT) return false;
  out->window = owner_of(e.window.windowID);
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      out->kind = MessageKind::size;
      out->width = e.window.data1;
      out->height = e.window.data2;
      if (out->window && out->window->sdl) {
        SDL_GL_GetDrawableSize(out->window->sdl, &out->width, &out->height);
        out->window->width = out->width;
        out->window->height = out->height;
      }
      if (out->window) client_size(out->window, &out->width, &out->height);
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: out->kind = MessageKind::focus_gained; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = MessageKind::focus_lost; return true;
    case SDL_WINDOWEVENT_CLOSE: out->kind = MessageKind::close; return true;
    case SDL_WINDOWEVENT_EXPOSED: out->kind = MessageKind::paint; return true;
    default: return false;
  }
}

// With no session bus named, D-Bus would start dbus-launch to find one for
// the display, and where no dbus-launch is installed that is a process
// forked for nothing at every start. SDL only uses a session bus that runs
// already (screen saver, input methods), so with no dbus-launch on the path
// the bus is named as absent.
void skip_bus_launch_that_cannot_work() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string launcher = std::string(dir) + "/dbus-launch";
    if (access(launcher.c_str(), X_OK) == 0) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

Window* make(int draw_width, int draw_height, WindowProc proc) {
  Window* w = new Window;
  w->proc = proc;
  w->draw_width = draw_width;
  w->draw_height = draw_height;
  w->width = draw_width;
  w->height = draw_height;
  return w;
}

}  // namespace

bool start_sdl_video() {
  // SDL would fall back to a driver that shows nothing when a busy X server
  // turns it away: with an X display named and no driver asked for, X is
  // asked again first.
  const char* display = std::getenv("DISPLAY");
  if (display && display[0] && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const bool started = connect_while_server_busy([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
  }
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool init_video() {
  // Our own handlers turn SIGINT and SIGTERM into a close of the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  skip_bus_launch_that_cannot_work();
  if (!start_sdl_video() || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  // Keys typed also arrive as text, as the keyboard layout produces it.
  SDL_StartTextInput();
  install_termination_signals();
  return true;
}

void shutdown_video() {
  SDL_Quit();
  reset_cursors();
}

Window* create_window(const char* title, int draw_width, int draw_height, WindowProc proc) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  SDL_Rect desktop{0, 0, draw_width, draw_height};
  if (SDL_GetDisplayBounds(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
    desktop = {0, 0, draw_width, draw_height};
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // On X11 the window is made borderless over the desktop and marked
  // full-screen for the window manager before its first map, not with SDL's
  // full-screen flag: SDL applies that flag again once the window is shown
  // and then waits up to 100 ms for the window manager to move it, which a
  // window already covering the desktop (or a server without a window
  // manager) never does.
  SDL_Window* sdl = SDL_CreateWindow(title, desktop.x, desktop.y, desktop.w, desktop.h,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!sdl) return nullptr;
  const bool marked = mark_fullscreen_before_map(sdl);
  if (!marked && SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    SDL_DestroyWindow(sdl);
    return nullptr;
  }
  Window* w = make(draw_width, draw_height, proc);
  w->sdl = sdl;
  w->marked_fullscreen = marked;
  SDL_GetWindowSize(sdl, &w->width, &w->height);
  main_win = w;
  return w;
}

Window* create_headless_window(int draw_width, int draw_height, WindowProc proc) {
  Window* w = make(draw_width, draw_height, proc);
  main_win = w;
  return w;
}

// The X server resizes a window when it gets to the request, and SDL learns
// the new size from the server's reply: waits a bounded while for the size
// asked for, and keeps whatever size the window has by then.
static void await_window_size(Window* window, int want_width, int want_height) {
  constexpr Uint32 LIMIT_MS = 3000;
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    SDL_PumpEvents();
    SDL_GL_GetDrawableSize(window->sdl, &window->width, &window->height);
    if (window->width == want_width && window->height == want_height) return;
    if (SDL_GetTicks() - start > LIMIT_MS) return;
    SDL_Delay(2);
  }
}

bool set_window_fullscreen(Window* window, bool fullscreen) {
  if (!window || !window->sdl) return false;
  SDL_Window* sdl = window->sdl;
  int want_width = window->draw_width;
  int want_height = window->draw_height;
  if (fullscreen) {
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl)), &desktop) == 0) {
      want_width = desktop.w;
      want_height = desktop.h;
    }
    if (!window->marked_fullscreen && SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  } else {
    if (window->marked_fullscreen) {
      // SDL's own full-screen state first, so that leaving it takes the
      // window manager's state away as well.
      if (SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
      window->marked_fullscreen = false;
      SDL_SetWindowBordered(sdl, SDL_TRUE);
    }
    if (SDL_SetWindowFullscreen(sdl, 0) != 0) return false;
    SDL_SetWindowSize(sdl, window->draw_width, window->draw_height);
    SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  // The change reaches the X server before the next frame is drawn.
  await_window_size(window, want_width, want_height);
  return true;
}

bool window_is_fullscreen(const Window* window) {
  return window && window->sdl &&
         (window->marked_fullscreen || (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0);
}

void show_window(Window* window) {
  if (!window) return;
  window->visible = true;
  if (window->sdl) {
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    SDL_GL_GetDrawableSize(window->sdl, &window->width, &window->height);
  }
  // Showing a window tells its procedure its size, as a resize does.
  Message m;
  m.kind = MessageKind::size;
  m.width = window->width;
  m.height = window->height;
  client_size(window, &m.width, &m.height);
  send_message(window, m);
}

void close_window(Window* window) {
  if (!window) return;
  window->visible = false;
  if (window->sdl) SDL_HideWindow(window->sdl);
  Message m;
  m.kind = MessageKind::destroy;
  m.window = window;
  send_message(window, m);
}

void destroy_window(Window* window) {
  if (!window) return;
  if (window->sdl) SDL_DestroyWindow(window->sdl);
  if (main_win == window) main_win = nullptr;
  delete window;
}

int refresh_rate(const Window* window) {
  SDL_DisplayMode mode{};
  if (window && window->sdl && SDL_GetWindowDisplayMode(window->sdl, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

bool in_vertical_blank(const Window* window) {
  std::int64_t freq = 0;
  double seconds = query_performance_frequency(&freq)
                       ? static_cast<double>(query_performance_counter()) / static_cast<double>(freq)
                       : tick_count() * 0.001;
  double period = 1.0 / refresh_rate(window);
  return std::fmod(seconds, period) >= period * 0.95;
}

bool peek_message(Message* out) {
  if (!posted.empty()) {
    *out = posted.front();
    posted.pop_front();
    if (!out->window) out->window = main_win;
    return true;
  }
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (translate(e, out)) return true;
  }
  if (take_termination_signal()) {
    *out = Message{};
    out->kind = MessageKind::close;
    out->window = main_win;
    return true;
  }
  if (quit_posted) {
    quit_posted = false;
    *out = Message{};
    out->kind = MessageKind::quit;
    return true;
  }
  return false;
}

void post_message(const Message& message) { posted.push_back(message); }

void post_quit_message() { quit_posted = true; }

void send_message(Window* window, const Message& message) {
  if (!window) window = main_win;
  if (!window || !window->proc) return;
  Message m = message;
  m.window = window;
  window->proc(window, m);
}

void dispatch_message(const Message& message) {
  if (message.kind == MessageKind::quit) return;
  send_message(message.window, message);
}

void clear_messages() {
  posted.clear();
  quit_posted = false;
  take_termination_signal();
}

}  // namespace plt
