/*
 * Builds a complete PCM WAVE image in memory, with a 44-byte header followed by the samples, and
 * can write it to a file. All sizes are worked out from the sample count before the first byte
 * goes out, so nothing is patched afterwards. The tone generator returns plain integers that can
 * be passed straight to the encoder.
 */
#include "tools/assetkit/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/file/file_system.h"
#include "engine/platform/host_path.h"
#include "engine/util/byte_writer.h"

namespace assetkit {

std::vector<std::uint8_t> encode_wav(int rate, int channels, int bits, const std::vector<int>& samples) {
  // Any depth other than 8 is written as 16 bits.
  const std::uint32_t width = bits == 8 ? 1 : 2;
  const std::uint32_t data_size = std::uint32_t(samples.size()) * width;
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_size + 1);
  LittleEndianWriter w(out);
  w.tag("RIFF");
  // Counts what follows this word, including the pad byte that keeps chunks even. Three 8-bit
  // samples give 36 + 3 + 1 = 40, while the data chunk still says 3.
  w.u32(36 + data_size + (data_size & 1));
  w.tag("WAVE");
  w.tag("fmt ");
  w.u32(16);
  w.u16(1);
  w.u16(std::uint32_t(channels));
  w.u32(std::uint32_t(rate));
  w.u32(std::uint32_t(rate) * std::uint32_t(channels) * width);
  w.u16(std::uint32_t(channels) * width);
  w.u16(width * 8);
  w.tag("data");
  w.u32(data_size);
  for (int s : samples) {
    // Values are clamped, not scaled, so 1000 becomes 127 and is stored as 255.
    if (width == 1) w.u8(std::uint8_t(std::clamp(s, -128, 127) + 128));
    else w.u16(std::uint16_t(std::int16_t(std::clamp(s, -32768, 32767))));
  }
  if (data_size & 1) w.u8(0);
  return out;
}

bool write_wav(const std::string& path, int rate, int channels, int bits, const std::vector<int>& samples) {
  std::vector<std::uint8_t> bytes = encode_wav(rate, channels, bits, samples);
  return write_host_file(plt::host_path(path).c_str(), bytes);
}

std::vector<int> sine_samples(int rate, double seconds, double frequency, double peak) {
  // A part sample is dropped, and a negative duration gives an empty tone.
  std::size_t n = std::size_t(std::max(0.0, seconds * rate));
  std::vector<int> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] =
        int(std::lround(32767.0 * peak * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate)));
  return out;
}

}  // namespace assetkit
