#pragma once
// The player's settings, "config.prf" in the current folder (13 bytes,
// little-endian: music volume, effects volume, gamma as floats, then the
// extra-coats unlock byte), the gamma ramp and the choice of the next
// competition.

#include <cstdint>
#include <string>

#include "game/settings_values.h"

inline constexpr const char* SETTINGS_FILE_NAME = "config.prf";
inline constexpr std::uint32_t SETTINGS_SIZE = 13;
inline constexpr std::uint32_t GAMMA_RAMP_SIZE = 256;

// Reads "config.prf" field by field (a short file keeps the fields it lacks)
// and applies the volumes and the gamma. A value that is not finite falls
// back to its default; the others are clamped to 0 to 1. Without the file
// nothing changes and nothing is applied.
void read_settings();
// Writes "config.prf" atomically; false, with the reason, when it cannot.
bool write_settings(std::string* why = nullptr);
// The volumes (effects on every sound, music when the engine's music flag is
// set) and the gamma of the settings, applied.
void apply_settings();
// The ramp of a gamma (entry i of each colour = trunc(i x 255 x max(gamma x
// 65535, 16384) x float(1/65535))); a gamma that is not finite counts as the
// default.
void compute_gamma_ramp(float gamma, std::uint16_t ramp[3][GAMMA_RAMP_SIZE]);
// Hands the ramp to the renderer's device.
void apply_gamma(float gamma);
// The competition the player rides next, 1 to 9.
std::uint32_t next_competition_event();

void encode_settings(const Settings& s, std::uint8_t out[SETTINGS_SIZE]);
// Decodes the first `length` bytes (at most SETTINGS_SIZE) over s, then
// sanitises it.
void decode_settings(const std::uint8_t* in, std::uint32_t length, Settings& s);
void sanitise_settings(Settings& s);
