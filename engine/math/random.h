#pragma once
// The engine's one random number stream: MT19937 with the 1998 seeding.

#include <cstdint>

inline constexpr uint32_t RANDOM_DEFAULT_SEED = 4357;
inline constexpr int RANDOM_STATE_WORDS = 624;

void random_seed(uint32_t seed);
void random_load_state(const uint32_t state[RANDOM_STATE_WORDS]);
uint32_t random_next();
float random_unit();         // [0, 1]
float random_signed_unit();  // [-1, 1]
float random_range(float a, float b);

// The C runtime's generator (seed 1 at start): 15-bit draws, 0 to 32767. The
// game's draws "with the C runtime's generator" all come from this one.
void crt_srand(uint32_t seed);
int32_t crt_rand();
