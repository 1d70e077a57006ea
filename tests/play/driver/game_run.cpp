/*
 * Prepares a folder for one run of the game and controls the game as a child process inside it.
 * The folder is either a full copy of the asset tree or a set of links into it, with the display
 * mode written to "config.ini". GameProcess then forks, redirects the output to a log and executes
 * the program. `pid_`, `ended_` and `status_` carry the child's state between calls: running()
 * notices the end and stores the status, which wait_exit() and end_signal() decode.
 */
#include "tests/play/driver/game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace play {

namespace {

namespace fs = std::filesystem;

// A new empty folder under the parent; empty on failure, with the reason.
fs::path new_run_folder(const fs::path& parent, std::string* error) {
  // An error here is not looked at, because mkdtemp then fails too and supplies the reason.
  std::error_code ec;
  fs::create_directories(parent, ec);
  // mkdtemp replaces the six X's in place, so the pattern must be writable and afterwards holds
  // the real folder name.
  std::string pattern = (parent / "run_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a run folder under " + parent.string();
    return {};
  }
  return pattern;
}

}  // namespace

std::filesystem::path make_run_folder(const std::filesystem::path& tree, const std::filesystem::path& parent,
                                      const std::string& mode, std::string* error) {
  fs::path folder = new_run_folder(parent, error);
  if (folder.empty()) return {};
  std::error_code ec;
  fs::copy(tree, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = "cannot copy " + tree.string() + ": " + ec.message();
    return {};
  }
  // Written after the copy, so it replaces any "config.ini" that came with the tree.
  std::ofstream(folder / "config.ini") << mode << "\n";
  return folder;
}

std::filesystem::path make_linked_run_folder(const std::filesystem::path& tree,
                                             const std::filesystem::path& parent, const std::string& mode,
                                             const std::vector<std::string>& leave_out, std::string* error) {
  fs::path folder = new_run_folder(parent, error);
  if (folder.empty()) return {};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tree, ec)) {
    const std::string name = e.path().filename().string();
    // Names are compared with the top entries only; a name from deeper in the tree has no effect.
    if (std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) continue;
    fs::create_directory_symlink(e.path(), folder / name, ec);
    if (ec) {
      *error = "cannot link " + e.path().string() + ": " + ec.message();
      return {};
    }
  }
  std::ofstream(folder / "config.ini") << mode << "\n";
  return folder;
}

GameProcess::~GameProcess() { kill_now(); }

bool GameProcess::start(const std::string& exe, const std::filesystem::path& folder,
                        const std::string& display, const std::string& log) {
  log_ = folder / log;
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // Opened before chdir, since a relative `folder` would no longer lead to the log afterwards.
    int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // _exit skips the exit handlers and unflushed buffers the child inherited from the test. Code
    // 120 means the folder could not be entered, 121 that the program could not be executed.
    if (chdir(folder.c_str()) != 0) _exit(120);
    setenv("DISPLAY", display.c_str(), 1);
    if (show_boxes_) unsetenv("FW_MESSAGE_BOX");
    else setenv("FW_MESSAGE_BOX", "print", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // This runs after chdir, so a relative `exe` is looked up from the run folder.
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  ended_ = false;
  status_ = 0;
  return true;
}

// Once the child is reaped its number may pass to another process, so `ended_` blocks the signal.
bool GameProcess::send_signal(int signal_number) {
  return pid_ > 0 && !ended_ && kill(pid_, signal_number) == 0;
}

int GameProcess::end_signal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

// waitpid hands over the status only once, so `ended_` records that it has been collected and
// later calls do not ask again.
bool GameProcess::running() {
  if (pid_ <= 0 || ended_) return false;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) {
    ended_ = true;
    return false;
  }
  return true;
}

int GameProcess::wait_exit(Seconds limit) {
  if (pid_ <= 0) return -1;
  if (!wait_until([&] { return !running(); }, limit)) {
    kill_now();
    return -1;
  }
  int code = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  // Forgets the child, so a second wait gives -1; `status_` stays for end_signal().
  pid_ = -1;
  return code;
}

void GameProcess::kill_now() {
  if (pid_ <= 0) return;
  if (!ended_) {
    kill(pid_, SIGKILL);
    // Waits without a limit, as SIGKILL cannot be caught, and leaves no zombie behind.
    waitpid(pid_, &status_, 0);
  }
  ended_ = true;
  pid_ = -1;
}

// Ask while the game still runs: a process that has ended has no VmHWM line, and the result is 0.
long GameProcess::peak_rss_kib() const {
  if (pid_ <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::string GameProcess::log_text() const {
  std::ifstream in(log_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace play
