#include "engine/platform/frame_scale.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FW_SCALE_X86 1
#endif

namespace plt {
namespace {

// One output pixel's two source texels (the first and the next) and the
// weight of the second, in 256ths.
struct Tap {
  int first;
  int weight;
};

// Output pixel d of n samples the source of m texels at (d + 0.5) m / n - 0.5,
// clamped to the edge texels; the weight is truncated to 8 bits, as
// filtering 8-bit texels does. The second texel always exists when m > 1.
void make_taps(int m, int n, std::vector<Tap>* taps) {
  taps->resize(static_cast<size_t>(n));
  const int64_t den = 2 * static_cast<int64_t>(n);
  for (int d = 0; d < n; ++d) {
    int64_t num = (2 * static_cast<int64_t>(d) + 1) * m - n;  // position times den
    Tap t{0, 0};
    if (num > 0) {
      t.first = static_cast<int>(num / den);
      t.weight = static_cast<int>((num % den) * 256 / den);
      if (t.first >= m - 1) t = {std::max(m - 2, 0), m > 1 ? 256 : 0};
    }
    (*taps)[static_cast<size_t>(d)] = t;
  }
}

// a + (b - a) w / 256, rounded: the same as (a (256 - w) + b w + 128) / 256.
inline uint32_t lerp8(uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w + 128) >> 8; }

// One RGBA row across, texel by texel, for taps [from, to).
void scale_row_plain(const uint8_t* row, const Tap* taps, int from, int to, uint32_t* out) {
  for (int x = from; x < to; ++x) {
    const uint8_t* a = row + taps[x].first * 4;
    const uint32_t w = static_cast<uint32_t>(taps[x].weight);
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= lerp8(a[k], a[k + 4], w) << (k * 8);
    out[x] = v;
  }
}

// Two rows (RGBA words) blended into opaque 0x00RRGGBB words, pixel by pixel.
void blend_rows_plain(const uint32_t* a, const uint32_t* b, int w, int from, int to, uint32_t* out) {
  for (int i = from; i < to; ++i) {
    uint32_t c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = lerp8((a[i] >> (k * 8)) & 0xFF, (b[i] >> (k * 8)) & 0xFF, static_cast<uint32_t>(w));
    out[i] = 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2];
  }
}

#if defined(FW_SCALE_X86)

// SSE2: every tap reads its texel and the next.
void scale_row_sse2(const uint8_t* row, const Tap* taps, int count, uint32_t* out) {
  int x = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(128);
  auto one = [&](const Tap& t) {
    // Two neighbours' channels interleaved, weighed and summed in one step.
    __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + t.first * 4));
    p = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, _mm_srli_si128(p, 4)), zero);
    __m128i wt = _mm_set1_epi32(t.weight << 16 | (256 - t.weight));
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(p, wt), half), 8);
  };
  for (; x + 4 <= count; x += 4) {
    __m128i lo = _mm_packs_epi32(one(taps[x]), one(taps[x + 1]));
    __m128i hi = _mm_packs_epi32(one(taps[x + 2]), one(taps[x + 3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
  }
  scale_row_plain(row, taps, x, count, out);
}

void blend_rows_sse2(const uint32_t* a, const uint32_t* b, int w, int count, uint32_t* out) {
  int i = 0;
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  auto lerp = [&](__m128i x, __m128i y) {
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(x, wa), _mm_mullo_epi16(y, wb));
    s = _mm_srli_epi16(_mm_add_epi16(s, half), 8);
    // RGBA lanes to BGRA.
    s = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
    return _mm_shufflehi_epi16(s, _MM_SHUFFLE(3, 0, 1, 2));
  };
  for (; i + 4 <= count; i += 4) {
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i lo = lerp(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero));
    __m128i hi = lerp(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  blend_rows_plain(a, b, w, i, count, out);
}

// AVX2: eight outputs at a time. A group of eight taps whose texels and
// their neighbours lie within eight texels of the group's first reads them
// in one load and picks them with two permutes; the weights come ready in
// the order the unpacks leave the channels.
struct WideTaps {
  std::vector<int32_t> base;     // per group: the window's first texel, -1 for a group done texel by texel
  std::vector<int32_t> index;    // per group: the eight firsts, then the eight seconds, in the window
  std::vector<int16_t> weight;   // per group: w * 128 for texels 0, 1, 4, 5, then 2, 3, 6, 7, four each
};

void make_wide_taps(const std::vector<Tap>& taps, int m, WideTaps* out) {
  const int groups = static_cast<int>(taps.size()) / 8;
  out->base.assign(static_cast<size_t>(groups), -1);
  out->index.assign(static_cast<size_t>(groups) * 16, 0);
  out->weight.assign(static_cast<size_t>(groups) * 32, 0);
  constexpr int LANE_ORDER[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (int g = 0; g < groups; ++g) {
    int first[8], second[8], weight[8];
    for (int k = 0; k < 8; ++k) {
      const Tap& t = taps[static_cast<size_t>(g * 8 + k)];
      // A full weight on the second texel reads it as the first: w * 128
      // must stay below 32768.
      const bool whole = t.weight >= 256;
      first[k] = whole ? t.first + 1 : t.first;
      second[k] = std::min(first[k] + 1, m - 1);
      weight[k] = whole ? 0 : t.weight;
    }
    const int base = *std::min_element(first, first + 8);
    const int last = *std::max_element(second, second + 8);
    if (last - base >= 8 || base + 8 > m) continue;
    out->base[static_cast<size_t>(g)] = base;
    for (int k = 0; k < 8; ++k) {
      out->index[static_cast<size_t>(g) * 16 + k] = first[k] - base;
      out->index[static_cast<size_t>(g) * 16 + 8 + k] = second[k] - base;
    }
    for (int slot = 0; slot < 8; ++slot)
      for (int c = 0; c < 4; ++c)
        out->weight[static_cast<size_t>(g) * 32 + slot * 4 + c] =
            static_cast<int16_t>(weight[LANE_ORDER[slot]] * 128);
  }
}

__attribute__((target("avx2"))) void scale_row_avx2(const uint8_t* row, const Tap* taps, const WideTaps& wide,
                                                    int count, uint32_t* __restrict out) {
  const __m256i zero = _mm256_setzero_si256();
  const int groups = static_cast<int>(wide.base.size());
  const int32_t* bases = wide.base.data();
  const int32_t* index = wide.index.data();
  const int16_t* weight = wide.weight.data();
  for (int g = 0; g < groups; ++g, index += 16, weight += 32) {
    const int base = bases[g];
    if (base < 0) {
      scale_row_plain(row, taps, g * 8, g * 8 + 8, out);
      continue;
    }
    const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base * 4));
    const __m256i a = _mm256_permutevar8x32_epi32(texels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)));
    const __m256i b =
        _mm256_permutevar8x32_epi32(texels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + 8)));
    const __m256i a_lo = _mm256_unpacklo_epi8(a, zero), a_hi = _mm256_unpackhi_epi8(a, zero);
    const __m256i d_lo = _mm256_sub_epi16(_mm256_unpacklo_epi8(b, zero), a_lo);
    const __m256i d_hi = _mm256_sub_epi16(_mm256_unpackhi_epi8(b, zero), a_hi);
    const __m256i w_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight));
    const __m256i w_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 16));
    // (d w 128 + 2^14) >> 15 is (d w + 128) >> 8.
    const __m256i lo = _mm256_add_epi16(a_lo, _mm256_mulhrs_epi16(d_lo, w_lo));
    const __m256i hi = _mm256_add_epi16(a_hi, _mm256_mulhrs_epi16(d_hi, w_hi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g * 8), _mm256_packus_epi16(lo, hi));
  }
  scale_row_plain(row, taps, groups * 8, count, out);
}

// The window's rows are written with streaming stores: they are not read
// again here, and the server reads them from memory.
__attribute__((target("avx2"))) inline __m256i blend8(const uint32_t* a, const uint32_t* b, __m256i wt) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // RGBA bytes to BGRA in each word.
  const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4,
                                        7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i a_lo = _mm256_unpacklo_epi8(pa, zero), a_hi = _mm256_unpackhi_epi8(pa, zero);
  const __m256i lo =
      _mm256_add_epi16(a_lo, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(pb, zero), a_lo), wt));
  const __m256i hi =
      _mm256_add_epi16(a_hi, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(pb, zero), a_hi), wt));
  return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_packus_epi16(lo, hi), swap), opaque);
}

// The window's rows are written with streaming stores where they are
// aligned: they are not read again here, and the server reads them from
// memory. Rows under eight pixels go pixel by pixel.
__attribute__((target("avx2"))) void blend_rows_avx2(const uint32_t* a, const uint32_t* b, int w, int count,
                                                     uint32_t* out) {
  if (count < 8 || reinterpret_cast<uintptr_t>(out) % 4 != 0) {
    blend_rows_plain(a, b, w, 0, count, out);
    return;
  }
  // A weight of 256 is the second row alone: w * 128 must stay below 32768.
  if (w >= 256) {
    a = b;
    w = 0;
  }
  const __m256i wt = _mm256_set1_epi16(static_cast<int16_t>(w * 128));
  // The first and last eight unaligned (they may overlap the rest), the
  // aligned middle streamed.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), blend8(a, b, wt));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 8), blend8(a + count - 8, b + count - 8, wt));
  int i = static_cast<int>(((32 - reinterpret_cast<uintptr_t>(out) % 32) % 32) / 4);
  for (; i + 8 <= count; i += 8)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), blend8(a + i, b + i, wt));
}

// AVX-512 with byte permutes: sixty-four channels looked up at a time, each
// of the three tables in four registers, every byte through all three and
// kept from its own channel's.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void map_row_vbmi(const uint8_t* from, uint8_t* to,
                                                                          size_t count,
                                                                          const ChannelTables& tables) {
  __m512i t[3][4];
  for (size_t c = 0; c < 3; ++c)
    for (size_t q = 0; q < 4; ++q) t[c][q] = _mm512_loadu_si512(tables[c].data() + q * 64);
  constexpr __mmask64 RED = 0x1111111111111111ull, GREEN = RED << 1, BLUE = RED << 2;
  const size_t bytes = count * 4;
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __m512i x = _mm512_loadu_si512(from + i);
    // Bit 7 picks the upper half of a table, bit 6 and below the entry in it.
    const __mmask64 upper = _mm512_movepi8_mask(x);
    __m512i out = x;
    const __mmask64 keep[3] = {RED, GREEN, BLUE};
    for (size_t c = 0; c < 3; ++c) {
      const __m512i lo = _mm512_permutex2var_epi8(t[c][0], x, t[c][1]);
      const __m512i hi = _mm512_permutex2var_epi8(t[c][2], x, t[c][3]);
      out = _mm512_mask_blend_epi8(keep[c], out, _mm512_mask_blend_epi8(upper, lo, hi));
    }
    _mm512_storeu_si512(to + i, out);
  }
  map_channels(from + i, to + i, (bytes - i) / 4, tables);
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

bool has_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  return yes;
}

#endif

}  // namespace

void map_channels(const uint8_t* from, uint8_t* to, size_t count, const ChannelTables& tables) {
  // A pixel read and written as one little-endian word, each table's entry
  // already in its byte.
  static_assert(std::endian::native == std::endian::little);
  uint32_t words[3][256];
  for (size_t c = 0; c < 3; ++c)
    for (size_t i = 0; i < 256; ++i) words[c][i] = uint32_t{tables[c][i]} << (c * 8);
  for (size_t i = 0; i < count * 4; i += 4) {
    uint32_t p;
    std::memcpy(&p, from + i, sizeof p);
    p = (p & 0xFF000000u) | words[0][p & 0xFF] | words[1][(p >> 8) & 0xFF] | words[2][(p >> 16) & 0xFF];
    std::memcpy(to + i, &p, sizeof p);
  }
}

void scale_frame(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, size_t pitch,
                 const ChannelTables* tables, ScaleWidth width) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
#if defined(FW_SCALE_X86)
  const bool wide = width == ScaleWidth::widest && has_avx2();
#else
  (void)width;
#endif
  std::vector<Tap> across, down;
  make_taps(sw, dw, &across);
  make_taps(sh, dh, &down);
  // A frame shown one to one across needs no scaling of its rows: they are
  // read in place as words.
  const bool same_width = sw == dw && reinterpret_cast<uintptr_t>(src) % alignof(uint32_t) == 0;
#if defined(FW_SCALE_X86)
  WideTaps wide_taps;
  if (wide && !same_width) make_wide_taps(across, sw, &wide_taps);
#endif
  // Source rows scaled across, the last two kept: neighbouring window rows
  // mostly blend the same pair.
  std::vector<uint32_t> scaled[2] = {std::vector<uint32_t>(static_cast<size_t>(dw)),
                                     std::vector<uint32_t>(static_cast<size_t>(dw))};
  int held[2] = {-1, -1};
  uint8_t single[8];  // a one-texel row and its repeat
  const size_t stride = static_cast<size_t>(sw) * 4;
  // A source row through the tables, when given, before it is scaled.
  std::vector<uint8_t> mapped(tables ? stride : 0);
#if defined(FW_SCALE_X86)
  const bool permutes = width == ScaleWidth::widest && has_vbmi();
#endif
  auto map_row = [&](const uint8_t* from, uint8_t* to) {
#if defined(FW_SCALE_X86)
    if (permutes) return map_row_vbmi(from, to, static_cast<size_t>(sw), *tables);
#endif
    map_channels(from, to, static_cast<size_t>(sw), *tables);
  };
  auto row = [&](int r, int keep) -> const uint32_t* {
    const uint8_t* line = src + static_cast<size_t>(r) * stride;
    if (same_width && !tables) return reinterpret_cast<const uint32_t*>(line);
    for (int i = 0; i < 2; ++i)
      if (held[i] == r) return scaled[i].data();
    const int slot = held[0] == keep ? 1 : 0;
    if (same_width) {
      map_row(line, reinterpret_cast<uint8_t*>(scaled[slot].data()));
      held[slot] = r;
      return scaled[slot].data();
    }
    if (tables) {
      map_row(line, mapped.data());
      line = mapped.data();
    }
    if (sw == 1) {
      std::memcpy(single, line, 4);
      std::memcpy(single + 4, line, 4);
      line = single;
    }
#if defined(FW_SCALE_X86)
    if (wide) scale_row_avx2(line, across.data(), wide_taps, dw, scaled[slot].data());
    else scale_row_sse2(line, across.data(), dw, scaled[slot].data());
#else
    scale_row_plain(line, across.data(), 0, dw, scaled[slot].data());
#endif
    held[slot] = r;
    return scaled[slot].data();
  };
  for (int y = 0; y < dh; ++y) {
    // GL's rows run bottom to top.
    const Tap& t = down[static_cast<size_t>(dh - 1 - y)];
    const int second = std::min(t.first + 1, sh - 1);
    const uint32_t* a = row(t.first, second);
    const uint32_t* b = t.weight != 0 ? row(second, t.first) : a;
    uint32_t* out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * pitch);
#if defined(FW_SCALE_X86)
    if (wide) blend_rows_avx2(a, b, t.weight, dw, out);
    else blend_rows_sse2(a, b, t.weight, dw, out);
#else
    blend_rows_plain(a, b, t.weight, 0, dw, out);
#endif
  }
#if defined(FW_SCALE_X86)
  // The streamed rows are in memory before anyone reads them.
  if (wide) _mm_sfence();
#endif
}

}  // namespace plt
