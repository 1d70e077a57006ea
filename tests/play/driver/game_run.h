#pragma once
// The real game started in a run folder of its own: a copy of an asset tree
// with a "config.ini" naming the display mode.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/play/driver/x_session.h"

namespace play {

// Copies the tree into a fresh folder under `parent` and writes "config.ini"
// with the mode ("1024X768"); empty on failure, with the reason.
std::filesystem::path make_run_folder(const std::filesystem::path& tree, const std::filesystem::path& parent,
                                      const std::string& mode, std::string* error);

class GameProcess {
 public:
  GameProcess() = default;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess();

  // Starts the executable in `folder` on the display; its output goes to
  // `log` in the folder.
  bool start(const std::string& exe, const std::filesystem::path& folder, const std::string& display,
             const std::string& log = "game.log");
  bool running();
  // Waits for the program to end: its exit code, or -1 when it did not end
  // in time (then it is killed) or ended on a signal.
  int wait_exit(Seconds limit);
  void kill_now();
  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }
  // The peak resident memory so far (VmHWM), in KiB; 0 when unknown.
  long peak_rss_kib() const;
  std::string log_text() const;

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  Clock::time_point started_{};
  std::filesystem::path log_;
};

}  // namespace play
