#pragma once
// SIGINT and SIGTERM end the program the way closing the window does: the
// handler only records the signal, and the message queue turns it into a
// close message.

namespace plt {

void install_termination_signals();
// True once, after a signal came; the flag is cleared by the call.
bool take_termination_signal();
// True while a signal waits to be taken; the flag is kept.
bool termination_signal_pending();

}  // namespace plt
