#include "engine/math/random.h"

namespace {

constexpr int N = RANDOM_STATE_WORDS;
constexpr int M = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;

void twist() {
    static const uint32_t mag01[2] = {0u, MATRIX_A};
    int k = 0;
    for (; k < N - M; ++k) {
        uint32_t y = (random_detail::state[k] & UPPER_MASK) | (random_detail::state[k + 1] & LOWER_MASK);
        random_detail::state[k] = random_detail::state[k + M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; k < N - 1; ++k) {
        uint32_t y = (random_detail::state[k] & UPPER_MASK) | (random_detail::state[k + 1] & LOWER_MASK);
        random_detail::state[k] = random_detail::state[k + (M - N)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    uint32_t y = (random_detail::state[N - 1] & UPPER_MASK) | (random_detail::state[0] & LOWER_MASK);
    random_detail::state[N - 1] = random_detail::state[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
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
