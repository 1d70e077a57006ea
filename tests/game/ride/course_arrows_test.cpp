// Course arrows: which arrows each gate shows, the blink of the next one,
// drawn with the tree's three arrow models.
#include "game/ride/course_arrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/render/renderobject.h"
#include "game/ride/scene_set.h"
#include "game/ride/texture_variants.h"
#include "tests/game/ride/world_fixture.h"

namespace {

using ride_world_test::WorldTest;

// Builds a CourseArrows on the world fixture and compares the draws that reach the test device
// with the arrow tables. A test picks a course, then a gate, then draws at a chosen time, and
// reads the recorded draws or the arrows' own fields. The helper drawn() turns raw draws into kind
// and colour pairs by matching textures, so the sweep over the courses needs no knowledge of the
// models' geometry. The other tests cover the start and finish gates, the blink clock and the
// hidden state.
class Arrows : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    arrows = std::make_unique<CourseArrows>();
  }
  void TearDown() override {
    // The arrows go first, while the world they were built on still stands.
    arrows.reset();
    WorldTest::TearDown();
  }
  // (kind, variant) of each draw that shows an arrow colour, runs of one
  // model's draws folded into one entry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> drawn(float t) {
    // Draws pile up on the device, so those of an earlier gate must be dropped before this one is
    // recorded.
    device().draws.clear();
    arrows->draw(t);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& d : device().draws) {
      for (std::uint32_t k = 0; k < ARROW_KIND_COUNT; ++k) {
        const TextureVariantSet& set = *arrows->arrow_colours[k];
        // A draw matching no variant adds nothing. The null test keeps an untextured draw from
        // matching a variant whose GPU texture is null.
        for (std::uint32_t v = 0; v < set.get_count(); ++v)
          if (d.state.texture != nullptr && d.state.texture == gpu(set.texture(v))) out.emplace_back(k, v);
      }
    }
    return out;
  }
  std::unique_ptr<CourseArrows> arrows;
};

TEST_F(Arrows, EachGateShowsTheNextFourArrowsTheFirstBlinking) {
  for (std::uint32_t k = 0; k < ARROW_KIND_COUNT; ++k) {
    ASSERT_TRUE(arrows->arrow_colours[k]);
    // drawn() skips null textures, so a failed load would otherwise look like an arrow that was
    // never drawn.
    for (std::uint32_t v = 1; v < 6; ++v) ASSERT_NE(gpu(arrows->arrow_colours[k]->texture(v)), nullptr);
  }
  for (std::uint32_t course = 0; course < 8; ++course) {
    arrows->set_course(course);
    ASSERT_EQ(arrows->arrow_count, ARROW_COUNTS[course]);
    for (std::uint32_t gate = 0; gate < course_gate_count(course); ++gate) {
      arrows->set_current_gate(static_cast<std::int32_t>(gate));
      // Course 0 starts its window at the gate itself. On the others gate 0 starts at arrow 1, so
      // gates 0 and 1 show the same arrows, 1 to 4.
      const std::uint32_t first = (course != 0 && gate == 0) ? 1 : gate;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
      // The window is cut at the end of the course: with n arrows, gate n - 2 shows two and gate n
      // shows none.
      for (std::uint32_t i = first; i < first + 4 && i < ARROW_COUNTS[course]; ++i)
        expected.emplace_back(arrow_kind(course, i), i == first ? 3u : 0u);
      auto got = drawn(0.25f);  // 0.25 s: "red3"
      // One arrow may take several draws, each giving the same pair, so neighbouring repeats are
      // folded.
      got.erase(std::unique(got.begin(), got.end()), got.end());
      // Consecutive arrows of one kind and colour fold together too.
      auto want = expected;
      want.erase(std::unique(want.begin(), want.end()), want.end());
      EXPECT_EQ(got, want) << "course " << course << " gate " << gate;
    }
  }
}

TEST_F(Arrows, CourseZeroAndOneAndTheFinish) {
  arrows->set_course(COURSE_TRIANGLE);
  arrows->set_current_gate(0);
  EXPECT_EQ(arrows->first_arrow, 0u);
  arrows->set_current_gate(13);
  device().draws.clear();
  arrows->draw(0.0f);
  const std::size_t two = device().draws.size();
  arrows->set_current_gate(0);
  device().draws.clear();
  arrows->draw(0.0f);
  EXPECT_EQ(device().draws.size(), two * 2);  // four arrows against two
  arrows->set_course(COURSE_BARRELS);
  arrows->set_current_gate(0);
  EXPECT_EQ(arrows->first_arrow, 1u);
  arrows->set_current_gate(1);
  EXPECT_EQ(arrows->first_arrow, 1u);
  arrows->set_current_gate(14);  // the finish of course 1: no arrow
  device().draws.clear();
  arrows->draw(1.0f);
  EXPECT_TRUE(device().draws.empty());
  // The last arrow drawn is placed at its pose.
  arrows->set_course(COURSE_THE_BIG_ONE);
  arrows->set_current_gate(47);
  arrows->draw(0.0f);
  const CoursePathPoint& p = arrow_pose(7, 47);
  // Arrows of one kind share a model, which keeps the pose of the last one drawn.
  EXPECT_EQ(arrows->models[arrow_kind(7, 47)]->position, Vector4(p.x, p.y, p.z, 0.0f));
}

TEST_F(Arrows, BlinkStepsTenTimesASecond) {
  arrows->set_course(COURSE_TRIANGLE);
  arrows->set_current_gate(0);
  // The blink is one plus the whole tenths of a second modulo five: 0.45 s is tenth 4 and gives 5,
  // 0.5 s wraps to 1, and 123.45 s is tenth 1234, remainder 4, so 5.
  const struct {
    float t;
    std::uint32_t blink;
  } cases[] = {{0.0f, 1}, {0.05f, 1}, {0.1f, 2}, {0.25f, 3}, {0.45f, 5}, {0.5f, 1}, {123.45f, 5}, {-1.0f, 1}};
  for (const auto& c : cases) {
    arrows->draw(c.t);
    EXPECT_EQ(arrows->blink, c.blink) << c.t;
  }
}

TEST_F(Arrows, ALostChallengeHidesEveryArrow) {
  for (std::uint32_t course = 0; course < 8; ++course) {
    arrows->set_course(course);
    arrows->set_current_gate(-1);
    device().draws.clear();
    arrows->draw(0.3f);
    EXPECT_TRUE(device().draws.empty()) << course;
  }
  arrows->set_course(8);  // out of range: ignored
  // The loop ended on course 7, so an ignored call leaves 7.
  EXPECT_EQ(arrows->course, 7u);
}

}  // namespace
