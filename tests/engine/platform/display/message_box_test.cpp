// A message box on a display waits for its process; a termination signal that
// came (or comes) while it waits cuts it short: the text is printed, the
// signal is left for the message loop, and every later box only prints.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/platform/message_box.h"
#include "engine/platform/signals.h"

using namespace plt;

namespace {

TEST(MessageBox, ASignalCutsTheBoxShortAndTheBoxesAfterItOnlyPrint) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
  std::optional<std::string> was;
  if (const char* v = std::getenv("FW_MESSAGE_BOX")) was = v;
  unsetenv("FW_MESSAGE_BOX");
  force_message_box_printing(false);
  ASSERT_FALSE(message_box_prints());

  install_termination_signals();
  std::raise(SIGTERM);
  testing::internal::CaptureStdout();
  message_box(nullptr, "first", "Caption", MessageBoxKind::warning);
  const bool kept = termination_signal_pending();
  take_termination_signal();
  message_box(nullptr, "second", "Caption", MessageBoxKind::error);
  const std::string out = testing::internal::GetCapturedStdout();
  if (was) setenv("FW_MESSAGE_BOX", was->c_str(), 1);

  EXPECT_TRUE(kept) << "the signal was taken by the box";
  EXPECT_NE(out.find("[Caption] first\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[Caption] second\n"), std::string::npos) << out;
  EXPECT_TRUE(message_box_prints());
}

}  // namespace
