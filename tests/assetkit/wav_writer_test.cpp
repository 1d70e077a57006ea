/*
 * Checks the WAV encoder byte by byte, then the function that writes its result to disk. The first
 * two tests work on bytes in memory, reading header fields at fixed offsets and samples from byte
 * 44. The last one compares a written file with the encoder's output, so it relies on the other
 * two for the format itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/assetkit/wav_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is widened to unsigned before the shift, since a high byte moved up by 24 could
// overflow a signed int.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t le16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }

TEST(WavWriter, HeaderFieldsForEachFormat) {
  // `samples` counts values over all channels. For the first case 44100 x 2 channels x 2 bytes
  // gives 176400 bytes a second, a block is 4 bytes, and 6 samples make 12 bytes of data.
  struct Case {
    int rate, channels, bits;
    std::size_t samples;
    std::uint32_t byte_rate;
    std::uint16_t block;
    std::uint32_t data;
  } cases[] = {
      {44100, 2, 16, 6, 176400, 4, 12},
      {22050, 1, 16, 3, 44100, 2, 6},
      {11025, 2, 8, 4, 22050, 2, 4},
      {8000, 1, 8, 3, 8000, 1, 3},  // odd: one pad byte follows
  };
  for (const Case& c : cases) {
    Bytes b = assetkit::encode_wav(c.rate, c.channels, c.bits, std::vector<int>(c.samples, 0));
    // The pad counts in the file and RIFF sizes but not in the data size: 3 data bytes give a
    // 48-byte file, a RIFF size of 40 and a data size of 3.
    std::size_t pad = c.data & 1;
    ASSERT_EQ(b.size(), 44 + c.data + pad);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), 36 + c.data + pad);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);
    EXPECT_EQ(le16(b, 22), c.channels);
    EXPECT_EQ(le32(b, 24), std::uint32_t(c.rate));
    EXPECT_EQ(le32(b, 28), c.byte_rate);
    EXPECT_EQ(le16(b, 32), c.block);
    EXPECT_EQ(le16(b, 34), c.bits);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), c.data);
  }
}

TEST(WavWriter, SamplesAreStoredLittleEndianAndClamped) {
  Bytes b16 = assetkit::encode_wav(8000, 1, 16, {1, -2, 40000, -40000});
  EXPECT_EQ(Bytes(b16.begin() + 44, b16.end()), (Bytes{0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));
  Bytes b8 = assetkit::encode_wav(8000, 1, 8, {0, -128, 127, 500});
  // 8-bit samples are stored with 128 added, so 0 becomes 128 and -128 becomes 0; 500 is first
  // clamped to 127 and becomes 255.
  EXPECT_EQ(Bytes(b8.begin() + 44, b8.end()), (Bytes{128, 0, 255, 255}));
}

TEST(WavWriter, WritesTheFileAndReportsFailure) {
  // The process id keeps test runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("wav_writer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "tone.wav").string();
  std::vector<int> tone = assetkit::sine_samples(8000, 0.01, 1000.0, 0.5);
  ASSERT_EQ(tone.size(), 80u);
  ASSERT_TRUE(assetkit::write_wav(path, 8000, 1, 16, tone));
  std::ifstream f(path, std::ios::binary);
  Bytes got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, assetkit::encode_wav(8000, 1, 16, tone));
  // The folder "missing" is never created, so the file cannot be opened.
  EXPECT_FALSE(assetkit::write_wav((dir / "missing" / "x.wav").string(), 8000, 1, 16, tone));
  std::filesystem::remove_all(dir);

  int peak = 0;
  for (int s : tone) peak = std::max(peak, std::abs(s));
  EXPECT_EQ(peak, 16384);  // 0.5 of full scale at the sine's crest (sample 2 of 8)
}

}  // namespace
