#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "tools/assetkit/wav_writer.h"

namespace fs = std::filesystem;

namespace {

// SDL's disk driver writes what the device plays to a file: a looping sound
// comes out as 16-bit stereo at its level.
TEST(AudioDevice, DiskDriverReceivesTheMix) {
  fs::path old_dir = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("audio_device_test_" + std::to_string(::getpid()));
  fs::create_directories(dir / "audio");
  fs::current_path(dir);
  ASSERT_TRUE(assetkit::write_wav("audio/Tone.wav", 44100, 1, 16, std::vector<int>(64, 8000)));
  fs::path out = dir / "mix.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);

  {
    PltSoundManager sm;
    sm.init(nullptr);
    ASSERT_NE(sm.device(), nullptr);
    ASSERT_TRUE(sm.device()->has_output());
    sm.load("Tone", 0);
    ASSERT_EQ(sm.play_looped(0, 0), 0);
    // Wait until a few device buffers have been written after the start.
    for (int i = 0; i < 500 && (!fs::exists(out) || fs::file_size(out) < 64 * 1024); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::ifstream f(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 4u);
  std::size_t frames = bytes.size() / 4;
  std::size_t loud = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t l, r;
    std::memcpy(&l, &bytes[4 * i], 2);
    std::memcpy(&r, &bytes[4 * i + 2], 2);
    ASSERT_EQ(l, r) << i;
    ASSERT_TRUE(l == 0 || l == 8000) << i << ": " << l;  // before the start, or the tone
    if (l == 8000) ++loud;
  }
  EXPECT_GT(loud, 0u);
  fs::current_path(old_dir);
  fs::remove_all(dir);
}

}  // namespace
