// The real program under a display: it starts in a folder of its own with a
// "config.ini", shows its window, and ends on SIGTERM as when it is closed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Collects what a shell command prints on stdout. A failed popen gives an empty string and the
// exit status is dropped, so callers notice a failure only by missing text.
std::string run(const char* command) {
  std::string all;
  std::FILE* p = popen(command, "r");
  if (!p) return all;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) all.append(buf, n);
  pclose(p);
  return all;
}

// The window is on the screen, mapped, at the size of the whole screen.
bool window_shown() {
  std::string info = run("xwininfo -name 'Hoofbeat!' 2>/dev/null");
  std::string screen = run("xwininfo -root 2>/dev/null");
  // Cuts from "Width:" to the end of that line, or gives an empty string. When both xwininfo calls
  // fail the two results are equal, which is why the return line also asks for a non-empty one.
  auto width = [](const std::string& s) {
    std::size_t at = s.find("Width:");
    return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
  };
  return info.find("IsViewable") != std::string::npos && !width(info).empty() && width(info) == width(screen);
}

bool window_exists() {
  // The quotes are part of the search, so a longer title that merely contains the word does not
  // match.
  return run("xwininfo -root -tree 2>/dev/null").find("\"Hoofbeat!\"") != std::string::npos;
}

// Reads what is there until the text appears, the pipe closes or time runs out.
bool read_until(int fd, std::string& out, const std::string& text, std::chrono::seconds limit) {
  auto end = Clock::now() + limit;
  // The text is looked for before the first read, since an earlier call may already have put it in
  // out along with its own.
  while (out.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out anew
    // and ends the loop.
    if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t got = read(fd, buf, sizeof buf);
    if (got <= 0) return out.find(text) != std::string::npos;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return true;
}

// Kills and reaps the program when a failed ASSERT leaves the test early. The pid goes back to -1
// once it has been waited for, so a number the system may have reused is not signalled.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class Program : public ::testing::TestWithParam<int> {};

TEST_P(Program, StartsShowsItsWindowAndEndsCleanlyOnASignal) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  char tmpl[] = "/tmp/hoofbeat_smoke_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::filesystem::path dir = tmpl;
  std::ofstream(dir / "config.ini") << "1024X768\n";

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Child child;
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    close(fds[0]);
    // Both stdout and stderr go to the one pipe, so out holds the lines of either.
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    if (chdir(tmpl) != 0) _exit(120);
    setenv("FW_MESSAGE_BOX", "print", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(FW_HOOFBEAT_EXE, FW_HOOFBEAT_EXE, static_cast<char*>(nullptr));
    // Reached only when execl fails. Status 121, like 120 for the folder, tells this apart from an
    // exit of the program itself.
    _exit(121);
  }
  // While the parent held its own write end, read would not report the end of the pipe after the
  // program is gone.
  close(fds[1]);

  std::string out;
  EXPECT_TRUE(read_until(fds[0], out, "Fernwick init-- >>", std::chrono::seconds(30))) << out;

  bool shown = false;
  for (auto end = Clock::now() + std::chrono::seconds(30); !shown && Clock::now() < end;) {
    shown = window_shown();
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(shown);

  ASSERT_EQ(kill(child.pid, GetParam()), 0);
  EXPECT_TRUE(read_until(fds[0], out, "Fernwick deinit-- >>", std::chrono::seconds(30))) << out;

  int status = 0;
  pid_t done = 0;
  for (auto end = Clock::now() + std::chrono::seconds(30); done == 0 && Clock::now() < end;) {
    done = waitpid(child.pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(done, child.pid) << "still running";
  child.pid = -1;
  close(fds[0]);
  // False if the signal itself killed the process, so the program has to catch it and exit by
  // itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(window_exists());

  // Start-up and shutdown lines in their order.
  std::size_t at = 0;
  for (const char* line : {"Fernwick init-- >>\n ", "---<\n", "initializing PCDX system\n", ">>>>\n",
                           "de-initializing PC DX system\n", "Fernwick deinit-- >>\n "}) {
    std::size_t found = out.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << out;
    // Searching on from just past the last hit enforces the order. A missing line leaves the
    // position alone, so the lines after it are still checked.
    if (found != std::string::npos) at = found + 1;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Signals, Program, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "sigterm" : "sigint");
                         });

}  // namespace
