/*
 * Loads a whole WAVE file into memory and walks its chunks to turn the samples into floats.
 * parse_wav keeps what the format chunk says until the first data chunk, checks it there, decodes
 * the samples and returns, so chunks after the data are not looked at. The result is built aside
 * and moved out only on success; a refused file leaves the caller's sound as it was.
 */
#include "engine/platform/wav_reader.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/host_path.h"
#include "engine/platform/refuse.h"

namespace plt {
namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int MIN_RATE = 100;
constexpr int MAX_RATE = 200000;

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Expects a format and width that parse_wav has accepted, so the default case is 32-bit PCM. Float
// input is clamped to -1..1; NaN needs its own test because it would pass through both
// comparisons.
float decode(const std::uint8_t* p, std::uint16_t format, int bits) {
  if (format == FORMAT_FLOAT) {
    std::uint32_t w = u32(p);
    float f;
    std::memcpy(&f, &w, 4);
    if (!(f == f)) return 0.0f;  // NaN
    return f < -1.0f ? -1.0f : f > 1.0f ? 1.0f : f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 about 0.992.
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(std::int16_t(u16(p))) / 32768.0f;
    case 24: {
      // The three bytes fill the top of the word so that the shift back down carries the sign:
      // bytes 00 00 80 become 0x80000000, then -8388608, then -1.0.
      std::int32_t v = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) |
                                    (std::uint32_t(p[2]) << 24));
      return float(v >> 8) / 8388608.0f;
    }
    default: return float(double(std::int32_t(u32(p))) / 2147483648.0);
  }
}

}  // namespace

bool parse_wav(const std::uint8_t* data, std::size_t size, PcmSound& out, std::string* error) {
  if (!data || size < 12) return refuse(error, "shorter than a RIFF header");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return refuse(error, "not a RIFF WAVE file");

  bool have_fmt = false;
  std::uint16_t format = 0;
  int channels = 0;
  std::uint32_t rate = 0;
  int bits = 0;
  std::size_t block = 0;
  std::size_t pos = 12;
  while (size - pos >= 8) {
    const std::uint8_t* chunk = data + pos;
    std::size_t length = u32(chunk + 4);
    std::size_t body = pos + 8;
    // Compared by subtraction because body + length could wrap where size_t has 32 bits. The loop
    // test guarantees eight bytes from pos, so size - body cannot go below zero.
    if (length > size - body) return refuse(error, "a chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) return refuse(error, "the format chunk is too short");
      const std::uint8_t* f = data + body;
      format = u16(f);
      channels = u16(f + 2);
      rate = u32(f + 4);
      block = u16(f + 12);
      bits = u16(f + 14);
      if (format == FORMAT_EXTENSIBLE) {
        if (length < 40) return refuse(error, "the extensible format chunk is too short");
        format = u16(f + 24);  // the sub-format's leading word
      }
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_fmt) return refuse(error, "the data chunk comes before the format chunk");
      bool pcm = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      bool flt = format == FORMAT_FLOAT && bits == 32;
      if (!pcm && !flt) return refuse(error, "not 8-, 16-, 24- or 32-bit PCM or 32-bit float samples");
      if (channels < 1 || channels > 2) return refuse(error, "not one or two channels");
      if (rate < std::uint32_t(MIN_RATE) || rate > std::uint32_t(MAX_RATE))
        return refuse(error, "a sample rate out of range");
      // Channels and bits are known to be nonzero here, so this also rules out a zero divisor
      // below.
      if (block != std::size_t(channels) * std::size_t(bits / 8))
        return refuse(error, "a block size other than channels times sample size");
      // A partial last frame is dropped: 10 bytes in blocks of 4 give 2 frames.
      std::size_t frames = length / block;
      if (frames == 0) return refuse(error, "no samples");
      PcmSound sound;
      sound.rate = int(rate);
      sound.channels = channels;
      sound.samples.resize(frames * std::size_t(channels));
      std::size_t width = std::size_t(bits / 8);
      const std::uint8_t* s = data + body;
      for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = decode(s + i * width, format, bits);
      out = std::move(sound);
      return true;
    }
    // Chunks are padded to an even length that the size field leaves out, so a length of 5
    // advances 14 bytes. When the pad byte is missing at the end of the file, the walk stops.
    std::size_t advance = 8 + length + (length & 1);
    if (advance > size - pos) break;
    pos += advance;
  }
  return refuse(error, "no data chunk");
}

bool load_wav_file(const std::string& name, PcmSound& out, std::string* error) {
  std::FILE* f = std::fopen(host_path(name).c_str(), "rb");
  if (!f) return refuse(error, "the file is missing or cannot be opened");
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) return refuse(error, "the file cannot be read");
  return parse_wav(bytes.data(), bytes.size(), out, error);
}

}  // namespace plt
