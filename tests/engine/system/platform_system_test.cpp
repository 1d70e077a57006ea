/*
 * Starts and shuts down the engine's platform system, comparing the lines it prints and the global
 * pointers it leaves behind. The animation event dispatcher outlives the shutdown, so each test
 * drops it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/anim_events.h"
#include "engine/memory/mem_heap.h"
#include "engine/system/base/engine.h"
#include "engine/system/pcgl/plt_system.h"

namespace {

// Nothing deletes the dispatcher in the program; each test here does.
void drop_anim_events() {
  delete Engine::anim_events;
  Engine::anim_events = nullptr;
}

TEST(PlatformSystem, StartAndShutdownWriteTheirLinesInOrder) {
  heap_create_if_absent();  // its own start-up lines come first
  ::testing::internal::CaptureStdout();
  Engine::init();
  platform_system.deinit();
  drop_anim_events();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Fernwick init-- >>\n "
            "---<\n"
            "initializing PCDX system\n"
            ">>>>\n"
            "de-initializing PC DX system\n");

  ::testing::internal::CaptureStdout();
  Engine::init();
  Engine::deinit();
  drop_anim_events();
  out = ::testing::internal::GetCapturedStdout();
  const std::string tail = ">>>>\nde-initializing PC DX system\nFernwick deinit-- >>\n ";
  // If the output were shorter than the tail, the unsigned subtraction below would wrap and substr
  // would throw.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(PlatformSystem, DeinitLeavesEveryPointerButTheAnimEventsNull) {
  ::testing::internal::CaptureStdout();
  Engine::init();
  EXPECT_NE(Engine::file_system, nullptr);
  EXPECT_NE(Engine::input, nullptr);
  // Taken before the shutdown, so the check can show that the pointer is still the same one and
  // not merely set.
  AnimEventDispatcher* events = Engine::anim_events;
  platform_system.deinit();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Engine::renderer, nullptr);
  EXPECT_EQ(Engine::file_system, nullptr);
  EXPECT_EQ(Engine::input, nullptr);
  EXPECT_EQ(Engine::particles, nullptr);
  EXPECT_EQ(Engine::trails, nullptr);
  EXPECT_EQ(Engine::decals, nullptr);
  EXPECT_EQ(Engine::debug_menus, nullptr);
  EXPECT_NE(events, nullptr);
  EXPECT_EQ(Engine::anim_events, events);
  drop_anim_events();
}

}  // namespace
