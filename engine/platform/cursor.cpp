/*
 * Keeps the cursor's shape and show counter in shared file-level state, which is updated even
 * while SDL video is down; SDL itself is called only when video is up.
 */
#include "engine/platform/cursor.h"

#include <SDL.h>

namespace plt {

namespace {

int display_count = 0;
CursorShape shape_now = CursorShape::arrow;
SDL_Cursor* cursors[2] = {nullptr, nullptr};

bool video_up() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

void set_cursor(CursorShape shape) {
  shape_now = shape;
  if (!video_up()) return;
  const int i = shape == CursorShape::wait ? 1 : 0;
  if (!cursors[i])
    cursors[i] =
        SDL_CreateSystemCursor(shape == CursorShape::wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
  if (cursors[i]) SDL_SetCursor(cursors[i]);
}

CursorShape current_cursor() { return shape_now; }

int show_cursor(bool show) {
  const bool was_shown = display_count >= 0;
  display_count += show ? 1 : -1;
  const bool shown = display_count >= 0;
  // From 0, hiding twice gives -1 then -2, and only the first call reaches SDL.
  if (shown != was_shown && video_up()) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  return display_count;
}

int cursor_count() { return display_count; }

void reset_cursors() {
  // Without this, set_cursor after a video restart would hand SDL a dangling pointer.
  cursors[0] = cursors[1] = nullptr;
  display_count = 0;
  shape_now = CursorShape::arrow;
}

}  // namespace plt
