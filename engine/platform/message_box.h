#pragma once
// One hook for every message box. With a display it shows SDL's box, from a
// process of its own, and waits until it is closed; a SIGINT or SIGTERM or a
// close of a window cuts the wait short (the signal or close is left for the
// message loop) and the text is printed, as it is for every box after that.
// With no display, or when printing is forced (tests), it only prints the
// caption and text, so nothing blocks.

namespace plt {

struct Window;

enum class MessageBoxKind { info, warning, error };

// owner may be null.
void message_box(Window* owner, const char* text, const char* caption, MessageBoxKind kind);

// When set, message boxes only print. Also set by FW_MESSAGE_BOX=print.
void force_message_box_printing(bool on);
bool message_box_prints();

}  // namespace plt
