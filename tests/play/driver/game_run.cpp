#include "tests/play/driver/game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace play {

std::filesystem::path make_run_folder(const std::filesystem::path& tree, const std::filesystem::path& parent,
                                      const std::string& mode, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(parent, ec);
  std::string pattern = (parent / "run_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a run folder under " + parent.string();
    return {};
  }
  fs::path folder = pattern;
  fs::copy(tree, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = "cannot copy " + tree.string() + ": " + ec.message();
    return {};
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
    int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (chdir(folder.c_str()) != 0) _exit(120);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("FW_MESSAGE_BOX", "print", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  ended_ = false;
  return true;
}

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
  pid_ = -1;
  return code;
}

void GameProcess::kill_now() {
  if (pid_ <= 0) return;
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  ended_ = true;
  pid_ = -1;
}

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
