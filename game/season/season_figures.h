#pragma once
// Where the season meets the player's figures (player_horse, player_rider).
// A figure that has not been made is left out.

#include <cstdint>

class File;
struct SaveGameData;

// The figures' current variant indices into the record.
void take_over_figure_variants(SaveGameData& data);
// The record's variants selected on the figures and its names copied into
// them; any replay in memory is dropped and the game leaves replay mode.
void apply_season_to_figures(const SaveGameData& data);
// Writes the horse's recorded run; expected gets the size the run's file
// must have. 0 when there is no horse.
std::uint32_t write_figure_replay(File& file, std::uint32_t& expected);
