/*
 * Feeds WAV files built in memory to the parser and checks that samples come out as floats from -1
 * to 1, or that a faulty file is refused with a fitting reason. Good files come from the asset
 * writer, and raw_wav builds headers by hand for the rest. Some faults are made by patching bytes
 * of a good file, which relies on the writer's layout: 12 bytes of RIFF header, 24 of format
 * chunk, 8 of data header, then the samples.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/wav_reader.h"
#include "tests/support/cuts.h"
#include "tools/assetkit/wav_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as WAV stores its numbers: 0x1234 becomes 34 12.
void put16(Bytes& b, unsigned v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Writes exactly four characters without the terminator, so t must hold at least four; the space
// in "fmt " counts.
void tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A file with a hand-made fmt chunk, for formats and faults the writer
// does not produce.
Bytes raw_wav(unsigned format, unsigned channels, unsigned rate, unsigned block, unsigned bits,
              const Bytes& data) {
  Bytes b;
  tag(b, "RIFF");
  // The size after this field: 4 for WAVE, 24 for the format chunk, 8 for the data header, then
  // the data.
  put32(b, unsigned(36 + data.size()));
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * block);
  put16(b, block);
  put16(b, bits);
  tag(b, "data");
  put32(b, unsigned(data.size()));
  // No pad byte follows, so data should have an even length, as it has in all the calls here.
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

bool parse(const Bytes& b, plt::PcmSound& out) { return plt::parse_wav(b.data(), b.size(), out); }

TEST(WavReader, DecodesTheWritersFormats) {
  struct Case {
    int channels;
    int bits;
    // Signed values at both depths. WAV stores 8-bit samples unsigned around 128, so -128 is
    // written as byte 0 and has to come back as -1.
    std::vector<int> in;
    std::vector<float> out;
  } cases[] = {
      {1, 16, {0, 16384, -32768, 32767}, {0.0f, 0.5f, -1.0f, 32767.0f / 32768}},
      {2, 16, {-16384, 8192}, {-0.5f, 0.25f}},
      {1, 8, {-128, 0, 64, 127}, {-1.0f, 0.0f, 0.5f, 127.0f / 128}},
      {2, 8, {0, -64, 127, -128}, {0.0f, -0.5f, 127.0f / 128, -1.0f}},
  };
  for (const Case& c : cases) {
    plt::PcmSound s;
    ASSERT_TRUE(parse(assetkit::encode_wav(22050, c.channels, c.bits, c.in), s))
        << c.channels << "x" << c.bits;
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.frames(), c.in.size() / std::size_t(c.channels));
    // Exact comparison works because dividing by 128 or 32768, both powers of two, loses nothing
    // in a float.
    EXPECT_EQ(s.samples, c.out);
  }
}

TEST(WavReader, DecodesWiderAndFloatSamples) {
  // Low byte first, the samples are 0x400000 and 0xFFFFFF. The second is -1 only if the sign is
  // extended from bit 23.
  Bytes pcm24 = {0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF};  // 0.5, -1/8388608
  plt::PcmSound s;
  ASSERT_TRUE(parse(raw_wav(1, 1, 44100, 3, 24, pcm24), s));
  EXPECT_EQ(s.samples, (std::vector<float>{0.5f, -1.0f / 8388608}));

  Bytes flt;
  for (float f : {0.25f, -2.0f}) {
    std::uint32_t w;
    // Copies the bits of the float; a plain conversion would store its rounded value instead.
    std::memcpy(&w, &f, 4);
    put32(flt, w);
  }
  ASSERT_TRUE(parse(raw_wav(3, 2, 44100, 8, 32, flt), s));
  EXPECT_EQ(s.samples, (std::vector<float>{0.25f, -1.0f}));  // clamped
}

TEST(WavReader, SkipsOtherChunksWithTheirPadding) {
  Bytes good = assetkit::encode_wav(8000, 1, 16, {100, 200});
  Bytes b(good.begin(), good.begin() + 36);  // RIFF header and fmt chunk
  tag(b, "LIST");
  put32(b, 3);
  // The chunk declares 3 bytes but takes up 4. A reader that skips only 3 would look for the data
  // tag one byte too early.
  b.insert(b.end(), {'a', 'b', 'c', 0});  // odd length, one pad byte
  b.insert(b.end(), good.begin() + 36, good.end());
  plt::PcmSound s;
  ASSERT_TRUE(parse(b, s));
  EXPECT_EQ(s.frames(), 2u);
}

TEST(WavReader, RefusesEveryCutOfAFile) {
  for (int bits : {8, 16}) {
    Bytes full = assetkit::encode_wav(11025, 2, bits, {1, -2, 300, -400, 50, 60});
    plt::PcmSound s;
    // The whole file must parse first, or the refusals of its cuts would prove nothing.
    ASSERT_TRUE(parse(full, s));
    test_support::for_each_cut(full, [&](const Bytes& cut, std::size_t n) {
      EXPECT_FALSE(parse(cut, s)) << bits << "-bit file cut at " << n;
    });
  }
  plt::PcmSound s;
  // A null pointer is refused even with a size that promises bytes.
  EXPECT_FALSE(plt::parse_wav(nullptr, 100, s));
}

TEST(WavReader, RefusesUnsupportedOrInconsistentHeadersSayingWhy) {
  // Enough for two mono 16-bit frames, so the cases using it fail for their header and not for
  // lack of samples.
  const Bytes two = {1, 2, 3, 4};
  Bytes good = assetkit::encode_wav(8000, 1, 16, {1, 2});
  Bytes bad_magic = good;
  bad_magic[8] = 'X';
  Bytes long_chunk = good;
  long_chunk[40] = 0xFF;  // data length past the end
  Bytes huge_fmt = good;
  huge_fmt[16] = 0xFF;
  // Together with the low byte this makes 0xFF0000FF, so adding it to an offset in 32 bits could
  // wrap round and seem to fit.
  huge_fmt[19] = 0xFF;  // fmt length past the end
  Bytes short_fmt = good;
  short_fmt[16] = 8;  // too short to hold the format
  // Keeps the RIFF header and drops the format chunk, so the samples arrive before their layout is
  // known.
  Bytes data_first(good.begin(), good.begin() + 12);
  data_first.insert(data_first.end(), good.begin() + 36, good.end());
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"ADPCM", raw_wav(2, 1, 8000, 2, 16, two), "PCM"},
      {"three channels", raw_wav(1, 3, 8000, 6, 16, Bytes(6)), "channels"},
      {"no channels", raw_wav(1, 0, 8000, 0, 16, two), "channels"},
      {"12 bits", raw_wav(1, 1, 8000, 2, 12, two), "PCM"},
      {"float of 16 bits", raw_wav(3, 1, 8000, 2, 16, two), "float"},
      {"block align", raw_wav(1, 1, 8000, 4, 16, two), "block size"},
      {"rate 0", raw_wav(1, 1, 0, 2, 16, two), "sample rate"},
      {"rate too high", raw_wav(1, 1, 400000, 2, 16, two), "sample rate"},
      {"no frames", raw_wav(1, 1, 8000, 2, 16, {}), "no samples"},
      {"less than a frame", raw_wav(1, 2, 8000, 4, 16, {1, 2}), "no samples"},
      {"bad magic", bad_magic, "not a RIFF WAVE"},
      {"data past the end", long_chunk, "past the end"},
      {"format past the end", huge_fmt, "past the end"},
      {"short format", short_fmt, "too short"},
      {"data first", data_first, "before the format"},
  };
  for (const Case& c : cases) {
    plt::PcmSound s;
    std::string why;
    EXPECT_FALSE(plt::parse_wav(c.file.data(), c.file.size(), s, &why)) << c.what;
    // Only a part of the message is compared, enough to show that the intended check refused the
    // file and not another one.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(WavReader, MissingFileIsRefused) {
  plt::PcmSound s;
  std::string why;
  EXPECT_FALSE(plt::load_wav_file("no\\such\\folder\\sound.wav", s, &why));
  EXPECT_EQ(why, "the file is missing or cannot be opened");
}

}  // namespace
