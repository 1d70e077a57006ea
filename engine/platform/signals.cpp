/*
 * Records SIGINT and SIGTERM in one flag that ordinary code polls later, since little else is
 * allowed inside a handler.
 */
#include "engine/platform/signals.h"

#include <csignal>

namespace plt {
namespace {

volatile std::sig_atomic_t termination_pending = 0;

extern "C" void on_termination_signal(int) { termination_pending = 1; }

}  // namespace

void install_termination_signals() {
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume where the system allows it, rather than failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool termination_signal_pending() { return termination_pending != 0; }

bool take_termination_signal() {
  if (!termination_pending) return false;
  termination_pending = 0;
  return true;
}

}  // namespace plt
