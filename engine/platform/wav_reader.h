#pragma once
// RIFF WAVE files: PCM 8, 16, 24 and 32 bit and 32-bit float, one or two
// channels, decoded to float samples.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plt {

struct PcmSound {
  int rate = 0;                // frames per second
  int channels = 0;            // 1 or 2
  std::vector<float> samples;  // interleaved, -1..1
  std::size_t frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
};

// False for anything but a complete, supported file with at least one frame,
// with the reason in error when given.
bool parse_wav(const std::uint8_t* data, std::size_t size, PcmSound& out, std::string* error = nullptr);

// Reads a whole file (a Windows-style name) and parses it.
bool load_wav_file(const std::string& name, PcmSound& out, std::string* error = nullptr);

}  // namespace plt
