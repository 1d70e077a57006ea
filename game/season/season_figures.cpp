/*
 * Carries looks, names and the recorded run between the season record and the player's figures.
 * Saving and recording a result pull the variants out of the figures, loading pushes variants and
 * names back into them. Each figure is tested on its own, as either may be absent.
 */
#include "game/season/season_figures.h"

#include <cstring>

#include "engine/file/file.h"
#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/rider.h"
#include "game/season/rivals.h"
#include "game/season/season_record.h"

// One loop count serves both figures and the record's arrays, so the three must agree.
static_assert(VARIANT_PARTS == HORSE_TACK_COUNT && VARIANT_PARTS == RIDER_PART_COUNT);

namespace {

// At most size - 1 characters of the record's name, NUL-filled.
void copy_figure_name(char* out, std::size_t size, const char* name) {
  std::memset(out, 0, size);
  const std::size_t n = strnlen(name, size - 1);
  std::memcpy(out, name, n);
}

}  // namespace

// An absent figure leaves its variants in the record as they were.
void take_over_figure_variants(SaveGameData& data) {
  if (player_horse)
    for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i)
      data.horse_variants[i] = player_horse->get_tack_variant(i);
  if (player_rider)
    for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i)
      data.rider_variants[i] = player_rider->get_part_variant(i);
}

// The variants are used as indices without a check here; load_game validates the record before it
// calls this.
void apply_season_to_figures(const SaveGameData& data) {
  game_context.replay_mode = 0;
  if (player_rider) {
    for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i)
      player_rider->set_part_variant(i, data.rider_variants[i]);
    copy_figure_name(player_rider->name, sizeof player_rider->name, data.rider_name);
  }
  if (!player_horse) return;
  for (std::uint32_t i = 0; i < VARIANT_PARTS; ++i) player_horse->set_tack_variant(i, data.horse_variants[i]);
  copy_figure_name(player_horse->name, sizeof player_horse->name, data.horse_name);
  player_horse->clear_replay();
}

// The caller compares the returned count with expected to detect a cut-off run, so expected is set
// even when there is no horse.
std::uint32_t write_figure_replay(File& file, std::uint32_t& expected) {
  expected = 0;
  if (!player_horse) return 0;
  expected = static_cast<std::uint32_t>(replay_file_size(player_horse->replay_last));
  return player_horse->write_replay(file, rival_field);
}
