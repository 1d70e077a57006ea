#pragma once
// Writer of RIFF WAVE files: PCM, 8 or 16 bits, mono or stereo.

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

// samples are interleaved by channel; 16-bit values are signed, 8-bit values
// are written as value + 128 (so both take -32768..32767 and -128..127 input,
// clamped to the range of the bit depth).
std::vector<std::uint8_t> encode_wav(int rate, int channels, int bits, const std::vector<int>& samples);

// Writes the file (a Windows-style or host name); false when it cannot.
bool write_wav(const std::string& path, int rate, int channels, int bits, const std::vector<int>& samples);

// A sine tone of the given frequency and peak (0..1), 16-bit mono.
std::vector<int> sine_samples(int rate, double seconds, double frequency, double peak);

}  // namespace assetkit
