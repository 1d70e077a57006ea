/*
 * Moves the player's settings between the global `settings`, a 13-byte file and the sound player
 * and screen, and picks the next competition from the saved results. Loading decodes the bytes
 * over the global, sanitises them and then applies them, so a bad value in the file is replaced
 * before a device sees it. Saving encodes the global as it stands.
 */
#include "game/season/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/file/file_system.h"
#include "engine/file/stdio_file.h"
#include "engine/render/screen.h"
#include "engine/system/base/engine.h"
#include "engine/system/host.h"
#include "engine/util/byte_order.h"
#include "engine/util/byte_writer.h"
#include "game/game_context.h"
#include "game/season/season_record.h"

namespace {

constexpr std::uint32_t FLOAT_BYTES = 4;
// Entry i starts from i x 255, so the last one, 255, starts from 65025 and the ramp never reaches
// 65535.
constexpr std::uint32_t GAMMA_ENTRY_STEP = 255;
constexpr float GAMMA_FULL_SCALE = 65535.0f;
// The darkest setting: about a quarter of full brightness.
constexpr float GAMMA_MIN_SCALE = 16384.0f;
// Entry scale factor, held as a single-precision float.
constexpr float GAMMA_UNIT = 1.0f / 65535.0f;
// An event whose previous one placed this or worse is ridden again.
constexpr std::uint32_t FIRST_PLACING_WITHOUT_RIBBON = 4;
constexpr std::uint32_t FIRST_COMPETITION = 1;
constexpr std::uint32_t LAST_COMPETITION = NUM_EVENTS - 1;

// The finite test comes first because NaN fails both comparisons and would pass through unchanged.
// 1.7 gives 1 and -0.2 gives 0, but infinity gives the fallback, not 1.
float sane(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

void sanitise_settings(Settings& s) {
  s.music_volume = sane(s.music_volume, DEFAULT_SETTINGS.music_volume);
  s.effects_volume = sane(s.effects_volume, DEFAULT_SETTINGS.effects_volume);
  s.gamma = sane(s.gamma, DEFAULT_SETTINGS.gamma);
  s.extra_coats_unlocked = s.extra_coats_unlocked ? 1 : 0;
}

// The fields go out in the order decode_settings reads them by offset: 4 + 4 + 4 + 1 = 13 bytes.
// The copy takes a fixed SETTINGS_SIZE, so a new field needs that constant and the decoder changed
// with it.
void encode_settings(const Settings& s, std::uint8_t out[SETTINGS_SIZE]) {
  std::vector<std::uint8_t> bytes;
  LittleEndianWriter w(bytes);
  w.f32(s.music_volume);
  w.f32(s.effects_volume);
  w.f32(s.gamma);
  w.u8(s.extra_coats_unlocked);
  std::memcpy(out, bytes.data(), SETTINGS_SIZE);
}

// Each field needs all its bytes: 9 bytes set both volumes and leave gamma and the unlock byte as
// s held them.
void decode_settings(const std::uint8_t* in, std::uint32_t length, Settings& s) {
  if (length >= 1 * FLOAT_BYTES) s.music_volume = read_le_f32(in);
  if (length >= 2 * FLOAT_BYTES) s.effects_volume = read_le_f32(in + FLOAT_BYTES);
  if (length >= 3 * FLOAT_BYTES) s.gamma = read_le_f32(in + 2 * FLOAT_BYTES);
  if (length >= SETTINGS_SIZE) s.extra_coats_unlocked = in[3 * FLOAT_BYTES];
  sanitise_settings(s);
}

void read_settings() {
  std::string host;
  if (!prefixed_host_path(nullptr, SETTINGS_FILE_NAME, host)) return;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return;
  std::uint8_t bytes[SETTINGS_SIZE];
  // The count read goes on to the decoder, which keeps it off the unfilled end of the buffer after
  // a short read.
  const auto got = static_cast<std::uint32_t>(std::fread(bytes, 1, SETTINGS_SIZE, f));
  std::fclose(f);
  decode_settings(bytes, got, settings);
  apply_settings();
}

void apply_settings() {
  // Without a sound player the volumes are skipped, but the gamma is still applied.
  if (SoundPlayer* sound = game_context.sound.get()) {
    const std::int32_t effects = volume_to_level(settings.effects_volume);
    sound->set_all_volumes(effects, effects);
    if (EngineConfig::music_enabled) {
      const std::int32_t music = volume_to_level(settings.music_volume);
      sound->set_master_volume(music, music);
    }
  }
  apply_gamma(settings.gamma);
}

bool write_settings(std::string* why) {
  std::uint8_t bytes[SETTINGS_SIZE];
  encode_settings(settings, bytes);
  // This reason stands when there is no file system, since replace_file is then not called.
  std::string reason = "no file system";
  if (Engine::file_system && Engine::file_system->replace_file(SETTINGS_FILE_NAME, bytes, &reason))
    return true;
  console_printf("Settings not saved: %s\n", reason.c_str());
  if (why) *why = reason;
  return false;
}

void compute_gamma_ramp(float gamma, std::uint16_t ramp[3][GAMMA_RAMP_SIZE]) {
  if (!std::isfinite(gamma)) gamma = DEFAULT_SETTINGS.gamma;
  float scale = gamma * GAMMA_FULL_SCALE;
  if (scale < GAMMA_MIN_SCALE) scale = GAMMA_MIN_SCALE;
  if (scale > GAMMA_FULL_SCALE) scale = GAMMA_FULL_SCALE;
  for (std::uint32_t i = 0; i < GAMMA_RAMP_SIZE; ++i) {
    const double entry = static_cast<double>(i * GAMMA_ENTRY_STEP);
    // The single-precision unit is slightly below 1/65535, so truncation matters: at gamma 1,
    // entry 1 comes to just under 255 and is stored as 254.
    const auto value = static_cast<std::uint16_t>(
        std::trunc(entry * static_cast<double>(scale) * static_cast<double>(GAMMA_UNIT)));
    for (int c = 0; c < 3; ++c) ramp[c][i] = value;
  }
}

void apply_gamma(float gamma) {
  std::uint16_t ramp[3][GAMMA_RAMP_SIZE];
  compute_gamma_ramp(gamma, ramp);
  screen_set_gamma_ramp(ramp[0], ramp[1], ramp[2]);
}

// Finds the first event without a try, then looks only at the one before it. With 1 to 3 tried, a
// placing of 4 in event 3 returns 3 and a placing of 2 returns 4. Once all are tried the last is
// returned, whatever its placing.
std::uint32_t next_competition_event() {
  std::uint32_t i = FIRST_COMPETITION;
  while (i <= LAST_COMPETITION && save_data.events[i].tries != 0) ++i;
  if (i == FIRST_COMPETITION) return FIRST_COMPETITION;
  if (i > LAST_COMPETITION) return LAST_COMPETITION;
  return save_data.events[i - 1].placing >= FIRST_PLACING_WITHOUT_RIBBON ? i - 1 : i;
}
