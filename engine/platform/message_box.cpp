#include "engine/platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/window.h"

namespace plt {
namespace {

bool forced_printing = false;

bool env_forces_printing() {
  const char* v = std::getenv("FW_MESSAGE_BOX");
  return v && std::strcmp(v, "print") == 0;
}

bool display_available() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

void force_message_box_printing(bool on) { forced_printing = on; }

bool message_box_prints() { return forced_printing || env_forces_printing() || !display_available(); }

void message_box(Window* owner, const char* text, const char* caption, MessageBoxKind kind) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (!message_box_prints()) {
    Uint32 flags = kind == MessageBoxKind::error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageBoxKind::warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption, text, owner ? owner->sdl : nullptr) == 0) return;
  }
  std::fprintf(stdout, "[%s] %s\n", caption, text);
  std::fflush(stdout);
}

}  // namespace plt
