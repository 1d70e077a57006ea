#pragma once
// One hook for every message box. With a display it shows SDL's box and
// blocks until it is closed; with no display, or when printing is forced
// (tests), it only prints the caption and text, so nothing blocks.

namespace plt {

struct Window;

enum class MessageBoxKind { info, warning, error };

// owner may be null.
void message_box(Window* owner, const char* text, const char* caption, MessageBoxKind kind);

// When set, message boxes only print. Also set by FW_MESSAGE_BOX=print.
void force_message_box_printing(bool on);
bool message_box_prints();

}  // namespace plt
