/*
 * Checks the show count and shape behind the platform cursor: hiding takes one off, showing adds
 * one, and show_cursor returns the new count. The resets matter because this state outlives a
 * single call.
 */
#include "engine/platform/cursor.h"

#include <gtest/gtest.h>

namespace {

TEST(Cursor, TheCounterMovesByOneAndTheShapeIsKeptWithoutAVideo) {
  plt::reset_cursors();
  EXPECT_EQ(plt::show_cursor(false), -1);
  EXPECT_EQ(plt::show_cursor(false), -2);
  EXPECT_EQ(plt::show_cursor(true), -1);
  EXPECT_EQ(plt::show_cursor(true), 0);
  EXPECT_EQ(plt::show_cursor(true), 1);
  EXPECT_EQ(plt::cursor_count(), 1);
  plt::set_cursor(plt::CursorShape::wait);
  EXPECT_EQ(plt::current_cursor(), plt::CursorShape::wait);
  plt::reset_cursors();
  EXPECT_EQ(plt::cursor_count(), 0);
  EXPECT_EQ(plt::current_cursor(), plt::CursorShape::arrow);
}

}  // namespace
