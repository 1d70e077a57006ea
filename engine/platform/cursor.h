#pragma once
// The mouse cursor over the window: its shape and a display counter. The
// cursor shows while the counter is 0 or more; each show_cursor call moves
// the counter by one and returns the new count.

namespace plt {

enum class CursorShape { arrow, wait };

// The system cursor of that shape, made once and kept until the video ends.
void set_cursor(CursorShape shape);
CursorShape current_cursor();

// Adds 1 (show) or subtracts 1 (hide) and returns the new count; the cursor
// appears or disappears when the count crosses between -1 and 0.
int show_cursor(bool show);
int cursor_count();

// Forgets the cursors made (the video's end frees them) and sets the
// counter back to 0.
void reset_cursors();

}  // namespace plt
