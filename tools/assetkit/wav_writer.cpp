#include "tools/assetkit/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/platform/host_path.h"

namespace assetkit {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> encode_wav(int rate, int channels, int bits, const std::vector<int>& samples) {
  const std::uint32_t width = bits == 8 ? 1 : 2;
  const std::uint32_t data_size = std::uint32_t(samples.size()) * width;
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_size + 1);
  put_tag(out, "RIFF");
  put32(out, 36 + data_size + (data_size & 1));
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);
  put16(out, std::uint32_t(channels));
  put32(out, std::uint32_t(rate));
  put32(out, std::uint32_t(rate) * std::uint32_t(channels) * width);
  put16(out, std::uint32_t(channels) * width);
  put16(out, width * 8);
  put_tag(out, "data");
  put32(out, data_size);
  for (int s : samples) {
    if (width == 1)
      out.push_back(std::uint8_t(std::clamp(s, -128, 127) + 128));
    else
      put16(out, std::uint16_t(std::int16_t(std::clamp(s, -32768, 32767))));
  }
  if (data_size & 1) out.push_back(0);
  return out;
}

bool write_wav(const std::string& path, int rate, int channels, int bits, const std::vector<int>& samples) {
  std::vector<std::uint8_t> bytes = encode_wav(rate, channels, bits, samples);
  std::FILE* f = std::fopen(plt::host_path(path).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

std::vector<int> sine_samples(int rate, double seconds, double frequency, double peak) {
  std::size_t n = std::size_t(std::max(0.0, seconds * rate));
  std::vector<int> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = int(std::lround(32767.0 * peak * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate)));
  return out;
}

}  // namespace assetkit
