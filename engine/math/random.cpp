#include "engine/math/random.h"

#include <cstring>

namespace {

constexpr int N = RANDOM_STATE_WORDS;
constexpr int M = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;

using U4 = uint32_t __attribute__((vector_size(16)));

// The next word for position k from words k, k + 1 and the one M on.
inline uint32_t mix(uint32_t cur, uint32_t next, uint32_t far) {
    uint32_t y = (cur & UPPER_MASK) | (next & LOWER_MASK);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & MATRIX_A);
}

// mix for four consecutive positions at once.
inline void mix4(uint32_t* s, int k, int far) {
    U4 cur, next, f;
    std::memcpy(&cur, s + k, sizeof cur);
    std::memcpy(&next, s + k + 1, sizeof next);
    std::memcpy(&f, s + far, sizeof f);
    const U4 y = (cur & UPPER_MASK) | (next & LOWER_MASK);
    const U4 r = f ^ (y >> 1) ^ ((U4{} - (y & 1u)) & MATRIX_A);
    std::memcpy(s + k, &r, sizeof r);
}

// Each position reads only words after it that are still old, and words
// M - N before it that are already new, so four can be worked at a time.
void twist() {
    uint32_t* s = random_detail::state;
    int k = 0;
    for (; k + 4 <= N - M; k += 4) mix4(s, k, k + M);
    for (; k < N - M; ++k) s[k] = mix(s[k], s[k + 1], s[k + M]);
    for (; k + 4 <= N - 1; k += 4) mix4(s, k, k + (M - N));
    for (; k < N - 1; ++k) s[k] = mix(s[k], s[k + 1], s[k + (M - N)]);
    s[N - 1] = mix(s[N - 1], s[0], s[M - 1]);
    random_detail::index = 0;
}

}  // namespace

namespace random_detail {
uint32_t state[RANDOM_STATE_WORDS];
int index = RANDOM_STATE_WORDS + 1;

void refill() {
    if (index == N + 1) random_seed(RANDOM_DEFAULT_SEED);
    twist();
}
}  // namespace random_detail

void random_seed(uint32_t seed) {
    for (int i = 0; i < N; ++i) {
        random_detail::state[i] = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        random_detail::state[i] |= (seed & 0xFFFF0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    random_detail::index = N;
}

void random_load_state(const uint32_t state[RANDOM_STATE_WORDS]) {
    for (int i = 0; i < N; ++i) random_detail::state[i] = state[i];
    random_detail::index = N;
}

float random_signed_unit() { return 2.0f * random_unit() - 1.0f; }

float random_range(float a, float b) { return a + random_unit() * (b - a); }

namespace {
constexpr uint32_t CRT_RAND_MULTIPLIER = 214013;
constexpr uint32_t CRT_RAND_INCREMENT = 2531011;
uint32_t crt_state = 1;
}  // namespace

void crt_srand(uint32_t seed) { crt_state = seed; }

int32_t crt_rand() {
    crt_state = crt_state * CRT_RAND_MULTIPLIER + CRT_RAND_INCREMENT;
    return static_cast<int32_t>((crt_state >> 16) & 0x7FFF);
}
