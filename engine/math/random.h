#pragma once
// The engine's one random number stream: MT19937 with the 1998 seeding.

#include <cstdint>

inline constexpr uint32_t RANDOM_DEFAULT_SEED = 4357;
inline constexpr int RANDOM_STATE_WORDS = 624;

void random_seed(uint32_t seed);
void random_load_state(const uint32_t state[RANDOM_STATE_WORDS]);

// The stream's state, inline in the draws below.
namespace random_detail {
extern uint32_t state[RANDOM_STATE_WORDS];
extern int index;  // RANDOM_STATE_WORDS + 1: never seeded
// Seeds a stream never seeded, then makes the next RANDOM_STATE_WORDS words.
void refill();
}  // namespace random_detail

inline uint32_t random_next() {
    if (random_detail::index >= RANDOM_STATE_WORDS) random_detail::refill();
    uint32_t y = random_detail::state[random_detail::index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// [0, 1]: the exact product in double, rounded to float once.
inline float random_unit() {
    return static_cast<float>(static_cast<double>(random_next()) * (1.0 / 4294967296.0));
}
// Four random_unit draws at once, in order.
inline void random_unit4(float out[4]) {
    using U4 = uint32_t __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    using F4 = float __attribute__((vector_size(16)));
    if (random_detail::index + 4 > RANDOM_STATE_WORDS) {
        for (int i = 0; i < 4; ++i) out[i] = random_unit();
        return;
    }
    U4 y;
    __builtin_memcpy(&y, random_detail::state + random_detail::index, sizeof y);
    random_detail::index += 4;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    // The word rounded to float once (its two halves are exact, so is their
    // sum before rounding), then scaled by 2^-32 exactly: random_unit's value.
    const F4 hi = __builtin_convertvector(reinterpret_cast<I4>(y >> 16), F4) * 65536.0f;
    const F4 lo = __builtin_convertvector(reinterpret_cast<I4>(y & 0xFFFFu), F4);
    const F4 u = (hi + lo) * (1.0f / 4294967296.0f);
    __builtin_memcpy(out, &u, sizeof u);
}

float random_signed_unit();  // [-1, 1]
float random_range(float a, float b);

// The C runtime's generator (seed 1 at start): 15-bit draws, 0 to 32767. The
// game's draws "with the C runtime's generator" all come from this one.
void crt_srand(uint32_t seed);
int32_t crt_rand();
