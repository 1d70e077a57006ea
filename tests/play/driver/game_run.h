#pragma once
// The real game started in a run folder of its own: a copy of an asset tree
// with a "config.ini" naming the display mode.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/play/driver/x_session.h"

namespace play {

// Copies the tree into a fresh folder under `parent` and writes "config.ini"
// with the mode ("1024X768"); empty on failure, with the reason.
std::filesystem::path make_run_folder(const std::filesystem::path& tree, const std::filesystem::path& parent,
                                      const std::string& mode, std::string* error);

// A run folder whose top folders are links into the tree, but for those
// named in `leave_out`; cheap, for runs that write nothing into the tree.
std::filesystem::path make_linked_run_folder(const std::filesystem::path& tree,
                                             const std::filesystem::path& parent, const std::string& mode,
                                             const std::vector<std::string>& leave_out, std::string* error);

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
  // Message boxes only print unless this is set before start.
  void show_message_boxes(bool show) { show_boxes_ = show; }
  bool running();
  bool send_signal(int signal_number);
  // The signal the program ended on, 0 when it exited (or still runs).
  int end_signal() const;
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
  bool show_boxes_ = false;
  Clock::time_point started_{};
  std::filesystem::path log_;
};

}  // namespace play
