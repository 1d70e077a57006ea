#pragma once
// SIGINT and SIGTERM end the program the way closing the window does: the
// handler only records the signal, and the message queue turns it into a
// close message.

namespace plt {

void install_termination_signals();
// True once, after a signal came; the flag is cleared by the call.
bool take_termination_signal();

}  // namespace plt
