/*
 * Turns the horse's animation phase into hoof strikes and makes their sound, dust and print.
 * update_hoof_phases compares the stored phase with the present one, fired_hooves answers with a
 * bit per hoof, and emit_hoof_effects looks up the stance, sound slot and dust preset for each bit
 * set. update_sounds times the idle noises by the same pair of phases. Both need the old value
 * still in phase, so they must run before it is updated.
 */
#include "game/ride/hoof_effects.h"

#include "engine/audio/sound.h"
#include "engine/audio/sound_player.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/decal.h"
#include "engine/system/base/engine.h"
#include "game/game_clock.h"
#include "game/game_context.h"
#include "game/ride/horse.h"
#include "game/ride/particle_presets.h"
#include "game/settings_values.h"

// Rows are gaits and columns hooves; an entry is the point in the animation loop, from 0 to 1, at
// which that hoof strikes.
const float HOOF_PHASES[HOOF_GAIT_COUNT][HOOF_COUNT] = {
    {0.78f, 0.26f, 0.48f, 0.0f},  {0.78f, 0.26f, 0.48f, 0.0f},  {0.72f, 0.27f, 0.27f, 0.83f},
    {0.68f, 0.83f, 0.32f, 0.38f}, {0.27f, 0.34f, 0.83f, 0.87f}, {0.0f, 0.15f, 0.69f, 0.91f},
    {0.7f, 0.14f, 0.02f, 0.65f}};

// Offsets are in the horse's own frame, with x pointing ahead; hoof_position turns them into the
// world.
const Vector3 HOOF_OFFSETS[HOOF_STANCE_COUNT][HOOF_COUNT] = {
    {{-0.81f, 0.097f, 0.0f}, {-0.852f, -0.093f, 0.0f}, {0.275f, 0.121f, 0.0f}, {0.26f, -0.121f, 0.0f}},
    {{-0.954f, 0.075f, 0.0f}, {-1.112f, -0.076f, 0.0f}, {-0.005f, 0.108f, 0.0f}, {0.166f, -0.1f, 0.0f}},
    {{0.308f, 0.136f, 0.0f}, {0.251f, -0.065f, 0.0f}, {-0.92f, 0.116f, 0.0f}, {-0.838f, -0.101f, 0.0f}},
    {{-0.902f, 0.035f, 0.0f}, {-0.95f, -0.359f, 0.0f}, {0.12f, 0.024f, 0.0f}, {0.188f, -0.337f, 0.0f}},
    {{-0.997f, 0.182f, 0.0f}, {-0.91f, -0.093f, 0.0f}, {0.148f, 0.188f, 0.0f}, {0.255f, -0.151f, 0.0f}}};

// Slots must match the code that plays them: hoof_sound_slot counts on 2 to 5 for the gallop, 6 to
// 9 for the trot and 10 to 13 for the walk, one per hoof.
const HorseSound HORSE_SOUND_BANK[HORSE_SOUND_COUNT] = {
    {"GallopDirt1a", 2},    {"GallopDirt1b", 3}, {"GallopDirt1c", 4}, {"GallopDirt1d", 5}, {"TrotDirt6", 6},
    {"TrotDirt7", 7},       {"TrotDirt6", 8},    {"TrotDirt7", 9},    {"WalkDirt3", 10},   {"WalkDirt3", 11},
    {"WalkDirt3", 12},      {"WalkDirt3", 13},   {"Whinney1", 23},    {"Whinney2", 24},    {"Whinney3", 25},
    {"Whinney4", 26},       {"Whinney7", 27},    {"Exhale1", 14},     {"Exhale2", 15},     {"Exhale3", 16},
    {"Exhale4", 17},        {"Snuffle1", 18},    {"Snuffle2", 19},    {"Snuffle3", 20},    {"Snuffle4", 21},
    {"Snuffle5", 22},       {"Beautiful1", 44},  {"Beautiful2", 45},  {"Allright", 46},    {"VeryGood", 47},
    {"VeryImpressive", 51}, {"WooHoo1", 48},     {"Yeeha1", 49},      {"Yeeha2", 50}};

namespace {

void play_horse_sound(int slot) {
  if (game_context.sound != nullptr) game_context.sound->play(slot, horse_effects_level());
}

float clock_last() { return game_context.clock != nullptr ? game_context.clock->last : 0.0f; }

}  // namespace

std::uint32_t fired_hooves(std::uint32_t gait, float q, float p) {
  if (gait >= HOOF_GAIT_COUNT) return 0;
  std::uint32_t bits = 0;
  for (std::uint32_t h = 0; h < HOOF_COUNT; ++h) {
    const float phase = HOOF_PHASES[gait][h];
    bool fires;
    if (p >= q) {
      fires = q <= phase && phase <= p;
    } else {
      // The animation has looped, and the tests come down to phase <= p, since q - 1 <= phase
      // holds for a phase of 0 or more. Gallop from 0.95 to 0.1 gives a = 0.15: hoof 0 at phase 0
      // fires (0.1 <= 0.15 <= 0.25), hoof 1 at 0.15 does not (0.3 > 0.25).
      const float a = p - q + 1.0f;
      fires = p <= a + phase && a + phase <= a + p;
    }
    if (fires) bits |= 1u << h;
  }
  return bits;
}

std::uint32_t hoof_stance(std::uint32_t gait) {
  switch (gait) {
    case GAIT_GALLOP: return 1;
    case GAIT_BACKUP: return 2;
    case GAIT_TROT:
    case GAIT_TURN_RIGHT: return 3;
    case GAIT_TURN_LEFT: return 4;
    default: return 0;
  }
}

int hoof_sound_slot(std::uint32_t gait, std::uint32_t hoof) {
  switch (gait) {
    case GAIT_TROT:
    case GAIT_TURN_LEFT:
    case GAIT_TURN_RIGHT: return 6 + static_cast<int>(hoof);
    case GAIT_GALLOP: return 2 + static_cast<int>(hoof);
    default: return 10 + static_cast<int>(hoof);
  }
}

std::uint32_t hoof_dust_preset(std::uint32_t gait, bool pasture) {
  std::uint32_t preset = PRESET_WALK_DUST;
  if (gait == GAIT_TROT || gait == GAIT_TURN_LEFT || gait == GAIT_TURN_RIGHT) preset = PRESET_TROT_DUST;
  if (gait == GAIT_GALLOP) preset = PRESET_GALLOP_DUST;
  // Relies on the three pasture presets following the three dirt ones in the same order.
  return pasture ? preset + 3 : preset;
}

std::int32_t horse_effects_level() { return volume_to_level(settings.effects_volume); }

void load_horse_sounds() {
  switch (game_context.screen_state) {
    case SCREEN_RACE:
    case SCREEN_CHOOSE_HORSE:
    case SCREEN_MAIN_MENU:
    case SCREEN_PAUSE_MENU:
    case SCREEN_EVENT_START:
    case SCREEN_PASTURE_CHALLENGE: break;
    default: return;
  }
  if (game_context.sound == nullptr) return;
  for (const HorseSound& s : HORSE_SOUND_BANK) game_context.sound->load_if_changed(s.name, s.slot);
}

void Horse::hoof_position(Vector4& point, const Vector3& offset) const {
  Matrix3 r;
  r.from_quaternion(get_orientation());
  const Vector3 d = r * offset;
  // The offset is added, so point must already hold the horse's position.
  point.x += d.x;
  point.y += d.y;
  point.z += d.z;
}

void Horse::update_hoof_phases(EventMode mode) {
  const std::uint32_t bits = fired_hooves(gait, phase, get_phase());
  for (std::uint32_t h = 0; h < HOOF_COUNT; ++h)
    if (bits & (1u << h)) emit_hoof_effects(h, mode);
}

void Horse::emit_hoof_effects(std::uint32_t hoof, EventMode mode) {
  if (gait >= HOOF_GAIT_COUNT || hoof >= HOOF_COUNT) return;
  // An idle horse that is turning steps on the spot, so it still gets strikes; one standing still
  // gets none.
  if (gait == GAIT_IDLE && turn == TURN_NONE) return;
  Vector4 p = get_position();
  hoof_position(p, HOOF_OFFSETS[hoof_stance(gait)][hoof]);

  play_horse_sound(hoof_sound_slot(gait, hoof));
  if (Engine::particles != nullptr)
    Engine::particles->spawn_emitter(&EFFECT_PRESET_EMITTERS[hoof_dust_preset(gait, mode == MODE_PASTURE)],
                                     p);

  if (Engine::decals != nullptr) {
    Matrix3 r;
    r.from_quaternion(get_orientation());
    const Vector4 ahead = r * Vector4(0.25f, 0.0f, 0.005f, 0.0f);
    const Vector4 at(p.x + ahead.x, p.y + ahead.y, p.z + ahead.z, p.w);
    const Vector4 normal(0.0f, 0.0f, -1.0f, 0.0f);
    const Vector4 direction = r * Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    Engine::decals->add_decal(at, &normal, &direction, false, 0xFFFFFFFFu, 0.0f, 0);
  }
}

void Horse::update_sounds() {
  const float now = clock_last();
  const float since = now - idle_sound_time;
  const std::uint32_t r = random_next();
  const float p = get_phase();
  const float q = phase;
  // The phase must cross 0.3 in this call, so the noise falls at a fixed point of the animation.
  // The wait is drawn afresh at each crossing: 4 seconds after the last idle sound nothing plays
  // here, after 21 it does.
  if (q <= 0.3f && 0.3f <= p && random_range(5.0f, 20.0f) < since) {
    play_horse_sound(SOUND_EXHALE);
    // The three noises share this time, so one of them restarts the wait for the others.
    idle_sound_time = now;
  }
  if (q <= 0.6f && 0.6f <= p && random_range(3.0f, 15.0f) < since) {
    play_horse_sound(SOUND_SNUFFLE);
    idle_sound_time = now;
  }
  if (q <= 0.9f && 0.9f <= p && random_range(3.0f, 25.0f) < since) {
    play_horse_sound(SOUND_WHINNY_FIRST + static_cast<int>(r & 3));
    idle_sound_time = now;
  }
}
