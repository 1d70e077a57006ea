/*
 * Checks what fatal_error prints and the status it exits with. Because the call ends its process,
 * each test runs it in a forked child and reads the child's standard output through a pipe.
 */
#include "engine/system/base/fatal_error.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/platform/message_box.h"

namespace {

struct ChildResult {
  std::string out;
  // Outside the range of an exit status, so a child that never ran or was killed by a signal
  // cannot pass for one that exited.
  int exit_code = -1000;
};

// Runs fatal_error in a child with standard output on a pipe and the message
// box hook printing.
ChildResult run_fatal_error(const char* source, int line, const char* message) {
  int fds[2];
  ChildResult r;
  if (pipe(fds) != 0) return r;
  // Nothing the parent has buffered may reach the child's pipe.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    plt::force_message_box_printing(true);
    fatal_error(source, line, message);
  }
  // The parent's copy of the write end must be closed, or read would never report the end of the
  // output.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

TEST(FatalError, WritesTheMessageThenTheBoxTextAndExitsWithMinusOne) {
  ChildResult r = run_fatal_error("render/renderobject_morph", 63, "Unable to open world");
  // Only the low eight bits of a status reach the parent, so -1 arrives as 255.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(
      r.out,
      "Unable to open world"
      "[Fernwick Info] Fatal Error: file: render/renderobject_morph, line: 63, \n\nUnable to open world\n\n");
}

TEST(FatalError, MessageIsDataNotAFormat) {
  ChildResult r = run_fatal_error("file/file", 16, "100% %s %n %d\n");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out,
            "100% %s %n %d\n[Fernwick Info] Fatal Error: file: file/file, line: 16, \n\n100% %s %n %d\n\n\n");
}

TEST(FatalError, BoxTextIsCutAt1023Characters) {
  std::string message(2000, 'm');
  ChildResult r = run_fatal_error("file/file", 35, message.c_str());
  EXPECT_EQ(r.exit_code, 255);
  std::string head = "Fatal Error: file: file/file, line: 35, \n\n";
  // The head is 42 characters long, which leaves room for 981 of the 2000 in the message.
  std::string box = head + std::string(1023 - head.size(), 'm');
  EXPECT_EQ(r.out, message + "[Fernwick Info] " + box + "\n");
}

}  // namespace
