#pragma once
// The event screens' tests: the whole game loaded over the default asset
// tree, a new season, and the horse led through the triangle course's gates
// by placing it on either side of each gate for a few frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/game.h"
#include "game/game_context.h"
#include "game/ride/barrels.h"
#include "game/ride/horse.h"
#include "game/ride/scene_set.h"
#include "game/screens/loader.h"
#include "game/screens/race.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"
#include "tests/game/screens/screens_fixture.h"

namespace race_test {

inline std::vector<std::uint8_t> season_bytes() {
  std::vector<std::uint8_t> bytes(SAVE_DATA_SIZE);
  encode_save_data(save_data, bytes.data());
  return bytes;
}

class RaceScreen : public testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<screens_test::Game>();
    for (int i = 0; i < 200 && !load_step(); ++i) {
    }
    ASSERT_TRUE(load_step());
    ASSERT_NE(player_horse, nullptr);
    ASSERT_TRUE(player_horse->loaded());
    reset_save_data();
    new_game("Emily", "Rainbow");
    reset_run_state();
    rival_field = RivalField{};  // as at start: never generated
  }
  void TearDown() override {
    game_context.replay_mode = 0;
    game.reset();
  }

  void start_event(std::uint32_t event, EventMode mode) {
    save_data.current_event = event;
    set_event_mode(event, mode);
    game_context.screen_state = SCREEN_EVENT_START;
    game->frame();
    ASSERT_EQ(game->state(), SCREEN_RACE);
  }
  // Holds the horse at a point for frames, the run's screen running.
  void hold_at(const Vector4& p, int frames = 8) {
    for (int i = 0; i < frames; ++i) {
      player_horse->set_position(p);
      game->frame();
    }
  }
  // Through gate g of the triangle, from the side the horse is on.
  void through_gate(std::uint32_t g) {
    const Vector4 a = COURSE_GATE_STARTS[COURSE_TRIANGLE][g];
    const Vector4 b = COURSE_GATE_ENDS[COURSE_TRIANGLE][g];
    const Vector4 mid((a.x + b.x) / 2, (a.y + b.y) / 2, 0.0f, 0.0f);
    Vector4 n(-(b.y - a.y), b.x - a.x, 0.0f, 0.0f);
    n.normalize();
    const Vector4 here = player_horse->get_position();
    const float side = (here.x - mid.x) * n.x + (here.y - mid.y) * n.y;
    const float s = side >= 0.0f ? 0.5f : -0.5f;
    hold_at(Vector4(mid.x + n.x * s, mid.y + n.y * s, 0, 0));
    hold_at(Vector4(mid.x - n.x * s, mid.y - n.y * s, 0, 0));
  }
  // Two barrels just ahead of the horse, which runs into them: how many fell.
  int knock_two_at(float x, float y) {
    barrel_set->barrels[0]->reset(Vector4(x - 0.35f, y + 0.25f, 0, 0));
    barrel_set->barrels[1]->reset(Vector4(x - 0.35f, y - 0.25f, 0, 0));
    const Vector4 back = player_horse->get_position();
    player_horse->set_position(Vector4(x, y, 0, 0));
    player_horse->set_speed(8.0f);
    game->frame();
    player_horse->set_speed(0.0f);
    player_horse->set_position(back);
    return barrel_set->barrels[0]->knocked_over + barrel_set->barrels[1]->knocked_over;
  }
  void ride_gates(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t g = from; g < to; ++g) through_gate(g);
  }

  std::unique_ptr<screens_test::Game> game;
};

}  // namespace race_test
