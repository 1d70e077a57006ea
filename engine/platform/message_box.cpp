#include "engine/platform/message_box.h"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/busy_server.h"
#include "engine/platform/signals.h"
#include "engine/platform/window.h"

extern char** environ;

namespace plt {
namespace {

bool forced_printing = false;
// Set once a signal or a closed window cut a box short: the program is
// ending, and the boxes after that only print.
bool boxes_cut_short = false;

// A box is shown by a process of its own, this program started again with
// these set, so that the program can still end on a signal or a closed
// window while the box waits.
constexpr const char* BOX_FLAGS = "FW_MESSAGE_BOX_FLAGS";
constexpr const char* BOX_CAPTION = "FW_MESSAGE_BOX_CAPTION";
constexpr const char* BOX_TEXT = "FW_MESSAGE_BOX_TEXT";
constexpr int EXEC_FAILED = 127;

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

// In the box's own process: shows the box and ends, before anything else of
// the program runs.
struct BoxProcess {
  BoxProcess() {
    const char* flags = std::getenv(BOX_FLAGS);
    if (!flags) return;
    const char* caption = std::getenv(BOX_CAPTION);
    const char* text = std::getenv(BOX_TEXT);
    // Asked again only while the box cannot reach the X server.
    int shown = -1;
    connect_while_server_busy([&] {
      shown = SDL_ShowSimpleMessageBox(static_cast<Uint32>(std::strtoul(flags, nullptr, 10)),
                                       caption ? caption : "", text ? text : "", nullptr);
      return shown == 0 || !std::strstr(SDL_GetError(), "open X11 display");
    });
    _exit(shown == 0 ? 0 : 1);
  }
};
const BoxProcess box_process;

// A close of a window or a quit waiting in the queue; left there for the
// message loop.
bool close_waiting() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  SDL_Event events[64];
  const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return false;
}

enum class BoxResult { shown, not_shown, cut_short, no_process };

BoxResult show_in_own_process(Uint32 flags, const char* caption, const char* text) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "FW_MESSAGE_BOX_", 15) != 0) env.emplace_back(*e);
  env.push_back(std::string(BOX_FLAGS) + "=" + std::to_string(flags));
  env.push_back(std::string(BOX_CAPTION) + "=" + caption);
  env.push_back(std::string(BOX_TEXT) + "=" + text);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char* argv[] = {exe, nullptr};

  // The termination signals are held while the process is made: until it
  // takes the default actions, one sent to it would only set our flag.
  sigset_t held, was;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigprocmask(SIG_BLOCK, &held, &was);
  const pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, so that the box ends with it however it is made.
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    execve(exe, argv, envp.data());
    _exit(EXEC_FAILED);
  }
  if (pid > 0) setpgid(pid, pid);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  if (pid < 0) return BoxResult::no_process;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (!WIFEXITED(status)) return BoxResult::not_shown;
      if (WEXITSTATUS(status) == EXEC_FAILED) return BoxResult::no_process;
      return WEXITSTATUS(status) == 0 ? BoxResult::shown : BoxResult::not_shown;
    }
    if (done < 0 && errno != EINTR) return BoxResult::not_shown;
    if (termination_signal_pending() || close_waiting()) {
      kill(-pid, SIGTERM);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return BoxResult::cut_short;
    }
    SDL_Delay(20);
  }
}

}  // namespace

void force_message_box_printing(bool on) { forced_printing = on; }

bool message_box_prints() {
  return forced_printing || boxes_cut_short || env_forces_printing() || !display_available();
}

void message_box(Window* owner, const char* text, const char* caption, MessageBoxKind kind) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (!message_box_prints()) {
    Uint32 flags = kind == MessageBoxKind::error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageBoxKind::warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    BoxResult result = show_in_own_process(flags, caption, text);
    // Where no process could be started the box blocks this one, over its
    // owner.
    if (result == BoxResult::no_process &&
        SDL_ShowSimpleMessageBox(flags, caption, text, owner ? owner->sdl : nullptr) == 0)
      result = BoxResult::shown;
    if (result == BoxResult::shown) return;
    if (result == BoxResult::cut_short) boxes_cut_short = true;
  }
  std::fprintf(stdout, "[%s] %s\n", caption, text);
  std::fflush(stdout);
}

}  // namespace plt
