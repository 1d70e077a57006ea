/*
 * Drives a sound manager through a silent device, so that nothing is heard and time moves only
 * when a test asks the mixer for frames. The fixture writes small WAV files into a folder of its
 * own, makes that the current folder and hands the device to the manager, while keeping a pointer
 * to the device's mixer. Tests then load sounds into numbered slots, play them, advance the mixer
 * with run() and look at the slot's buffer or its saved record. The device runs at 44100 Hz, the
 * rate of the Tone and Race files, so one mixed frame uses up one frame of those sounds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "tools/assetkit/wav_writer.h"

namespace fs = std::filesystem;

namespace {

// A working folder holding "audio/" with a few sounds; the manager opens
// "audio\\<name>.wav" relative to it.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir = fs::current_path();
    dir = fs::temp_directory_path() / ("sound_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "audio");
    // The relative names written below, and those the manager opens later, resolve only after this
    // change of folder.
    fs::current_path(dir);
    // 100 mono samples are 100 frames; the tests count on this length when they run past the end
    // of the sound.
    std::vector<int> tone(100, 8000);
    ASSERT_TRUE(assetkit::write_wav("audio/Tone.wav", 44100, 1, 16, tone));
    ASSERT_TRUE(assetkit::write_wav("audio/Race.wav", 44100, 2, 16, std::vector<int>(200, -8000)));
    ASSERT_TRUE(assetkit::write_wav("audio/Hoofbeat2.wav", 22050, 1, 8, std::vector<int>(50, 40)));
    std::vector<std::uint8_t> bytes = assetkit::encode_wav(44100, 1, 16, tone);
    // The header survives the cut but still announces all 200 bytes of samples, and fewer than
    // that remain.
    bytes.resize(bytes.size() / 2);
    std::ofstream("audio/Broken.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream("audio/Empty.wav");

    auto device = plt::AudioDevice::open_silent(44100);
    // Taken before the move, because device gives up its object below. The mixer itself stays in
    // place and lives until sm is destroyed.
    mixer = &device->mixer();
    sm = std::make_unique<PltSoundManager>(std::move(device));
  }
  void TearDown() override {
    // The manager goes first, while its folder still exists, and the old folder is restored before
    // the deletion so that the process is not left inside a removed one.
    sm.reset();
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }

  void run(std::size_t frames) {
    // Two floats per frame, for left and right. The mixed output is thrown away; only the progress
    // of the sounds matters.
    std::vector<float> out(frames * 2);
    mixer->mix(out.data(), frames);
  }

  fs::path old_dir;
  fs::path dir;
  plt::Mixer* mixer = nullptr;
  std::unique_ptr<PltSoundManager> sm;
};

TEST_F(SoundManagerTest, LoadedSlotPlaysOnceOrLooping) {
  sm->load("Tone", 5);
  ASSERT_NE(sm->buffer(5), nullptr);
  EXPECT_FALSE(sm->is_playing(5));
  EXPECT_EQ(sm->play(5, -1200), 5);
  EXPECT_TRUE(sm->is_playing(5));
  EXPECT_EQ(sm->buffer(5)->volume(), -1200);
  EXPECT_EQ(sm->buffer(5)->pan(), 0);
  EXPECT_FALSE(sm->buffer(5)->is_looping());
  // Exactly the length of Tone, so the sound has to stop on its last frame and not one mix later.
  run(100);
  EXPECT_FALSE(sm->is_playing(5));  // a one-shot ends

  EXPECT_EQ(sm->play_looped(5, -300), 5);
  // Two and a half passes through the 100 frames: a one-shot would have ended long before.
  run(250);
  EXPECT_TRUE(sm->is_playing(5));
  EXPECT_TRUE(sm->buffer(5)->is_looping());
  sm->stop(5);
  EXPECT_FALSE(sm->is_playing(5));
  EXPECT_EQ(sm->play_looped_sfx(5, -300), 5);
  sm->stop_sound(5, 1);
  EXPECT_FALSE(sm->is_playing(5));

  // This call reports success as 0, where play and play_looped return the slot number. Both styles
  // report failure as -1.
  EXPECT_EQ(sm->play_at_full_volume(5), 0);
  EXPECT_EQ(sm->buffer(5)->volume(), 0);

  // Levels beyond the ends play at the ends.
  sm->play(5, -20000);
  EXPECT_EQ(sm->buffer(5)->volume(), -10000);
  sm->play(5, 700);
  EXPECT_EQ(sm->buffer(5)->volume(), 0);
}

TEST_F(SoundManagerTest, EmptyMissingDamagedAndOutOfRangeSlotsAreRefused) {
  sm->load("Tone", 3);
  ASSERT_NE(sm->buffer(3), nullptr);
  sm->load("Missing", 3);  // the old sound goes, the slot stays empty
  testing::internal::CaptureStdout();
  sm->load("Broken", 4);
  const std::string refused = testing::internal::GetCapturedStdout();
  // The file is named, with the reason.
  EXPECT_NE(refused.find("Sound not loaded: audio\\Broken.wav: "), std::string::npos) << refused;
  // A line that ends right after the colon would mean that the reason was left empty.
  EXPECT_EQ(refused.find("Sound not loaded: audio\\Broken.wav: \n"), std::string::npos) << refused;
  sm->load("Empty", 6);
  sm->load(nullptr, 7);
  testing::internal::CaptureStdout();
  sm->load("Tone", 70);
  sm->load("Tone", -1);
  sm->load_if_changed("Tone", 70, 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("MAXSTREAMS, file audio/pcdx/sound_PLT"), std::string::npos) << out;

  // In order: a slot emptied by a failed load, a damaged file, an empty file, a null name, a slot
  // never loaded, and three numbers outside the range. Slot 69 is used elsewhere as a valid one,
  // so 70 is the first number too high.
  for (int slot : {3, 4, 6, 7, 8, 70, -1, 1000}) {
    EXPECT_EQ(sm->buffer(slot), nullptr) << slot;
    EXPECT_EQ(sm->play(slot, 0), -1) << slot;
    EXPECT_EQ(sm->play_looped(slot, 0), -1) << slot;
    EXPECT_EQ(sm->play_at_full_volume(slot), -1) << slot;
    // An unusable slot reports that it is playing, so a true result does not prove that there is a
    // sound; buffer() tells that.
    EXPECT_TRUE(sm->is_playing(slot)) << slot;
    EXPECT_FALSE(sm->is_loaded_as(slot, "Tone")) << slot;
    EXPECT_EQ(sm->set_volume(slot, 0, 0), -1) << slot;
    sm->stop(slot);
    sm->stop_sound(slot, 0);
  }
  EXPECT_EQ(sm->set_master_volume(0, 0), -1);  // slot 0 empty
  sm->duck_music(1);                           // nothing to duck
  sm->duck_music(0);
  EXPECT_EQ(sm->record(70), nullptr);
}

TEST_F(SoundManagerTest, IsLoadedAsComparesThePath) {
  sm->load("Race", 0);
  EXPECT_TRUE(sm->is_loaded_as(0, "Race"));
  EXPECT_FALSE(sm->is_loaded_as(0, "Hoofbeat2"));
  EXPECT_FALSE(sm->is_loaded_as(0, "race"));  // found on disk, but not the same name
  EXPECT_FALSE(sm->is_loaded_as(0, nullptr));
  // The file on disk is Race.wav, but the slot remembers the name as it was passed to load, and
  // the comparison is made with that.
  sm->load("race", 1);  // opened case-insensitively, as Windows does
  EXPECT_TRUE(sm->is_loaded_as(1, "race"));
}

TEST_F(SoundManagerTest, LoadIfChangedLoadsOnce) {
  sm->load_if_changed("Tone", 9, 1);
  plt::SoundBuffer* first = sm->buffer(9);
  ASSERT_NE(first, nullptr);
  sm->play_looped(9, 0);
  run(10);
  sm->load_if_changed("Tone", 9, 1);
  EXPECT_TRUE(sm->is_playing(9));  // not reloaded: still playing
  // Ten frames were mixed before the repeated call, so a position of 10 shows that the sound was
  // neither reloaded nor rewound.
  EXPECT_DOUBLE_EQ(sm->buffer(9)->position(), 10.0);
  sm->load_if_changed("Race", 9, 1);
  EXPECT_TRUE(sm->is_loaded_as(9, "Race"));
  EXPECT_FALSE(sm->is_playing(9));
}

// The volume is (left + right) / 2 and the pan is right - left. For -1000 and -3001 the sum -4001
// halves to -2000, and the pan is -2001. A mean below -4950 becomes -10000, so -4950 is kept while
// -4951 falls silent.
TEST_F(SoundManagerTest, LevelsAreTheMeanAndSilentBelowTheQuietestLevel) {
  struct Case {
    std::int32_t left, right, volume, pan;
  } cases[] = {
      {-4950, -4950, -4950, 0},
      {-4951, -4951, -10000, 0},
      {-1500, -1500, -1500, 0},
      {-1000, -3001, -2000, -2001},  // truncated toward zero; pan toward the louder side
      {-3001, -1000, -2000, 2001},
      {0, -9900, -4950, -9900},
      {0, -10000, -10000, -10000},  // a mean of -5000 is silent
      {300, 300, 0, 0},             // above full volume: full volume
  };
  // Slot 0 is the one the master volume acts on; slot 12 stands for an ordinary effect set by its
  // number.
  sm->load("Tone", 0);
  sm->load("Tone", 12);
  for (const Case& c : cases) {
    EXPECT_EQ(sm->set_volume(12, c.left, c.right), 0);
    EXPECT_EQ(sm->buffer(12)->volume(), c.volume) << c.left << "," << c.right;
    EXPECT_EQ(sm->buffer(12)->pan(), c.pan) << c.left << "," << c.right;
    EXPECT_EQ(sm->set_master_volume(c.left, c.right), 0);
    EXPECT_EQ(sm->buffer(0)->volume(), c.volume);
    EXPECT_EQ(sm->buffer(0)->pan(), 0);  // the master volume sets no pan
  }
}

TEST_F(SoundManagerTest, SetAllVolumesTouchesOnlyPlayingEffects) {
  // Covers the music slot, the first effects and the last valid slot, so a loop that starts or
  // ends one slot off is caught.
  for (int slot : {0, 1, 2, 69}) sm->load("Tone", slot);
  sm->play_looped(0, -100);
  sm->play_looped(1, -100);
  sm->play_looped(69, -100);
  sm->play(2, -100);
  sm->stop(2);
  sm->set_all_volumes(-1500, -1500);
  EXPECT_EQ(sm->buffer(0)->volume(), -100);  // music is slot 0: untouched
  EXPECT_EQ(sm->buffer(1)->volume(), -1500);
  EXPECT_EQ(sm->buffer(69)->volume(), -1500);
  EXPECT_EQ(sm->buffer(69)->pan(), 0);
  EXPECT_EQ(sm->buffer(2)->volume(), -100);  // not playing: keeps its level
  // Unequal sides show that the mean is used here too: -4001 / 2 gives -2000.
  sm->set_all_volumes(-1000, -3001);
  EXPECT_EQ(sm->buffer(1)->volume(), -2000);
}

TEST_F(SoundManagerTest, MutedOrPausedPlaysNothing) {
  sm->load("Tone", 4);
  sm->muted = 1;
  // The return values are those of a normal start, so a caller cannot tell from them that the
  // sound was held back.
  EXPECT_EQ(sm->play(4, 0), 4);
  EXPECT_EQ(sm->play_looped(4, 0), 4);
  EXPECT_EQ(sm->play_at_full_volume(4), 0);
  EXPECT_FALSE(sm->is_playing(4));
  sm->muted = 0;
  // The mute is lifted first, so that only the pause can be what keeps the next sound from
  // starting.
  sm->pause_all();
  EXPECT_EQ(sm->play_looped_sfx(4, 0), 4);
  EXPECT_FALSE(sm->is_playing(4));
}

TEST_F(SoundManagerTest, PauseAndResumeRestartLoopingAtTheSavedVolume) {
  sm->load("Tone", 10);
  sm->load("Race", 11);
  sm->load("Tone", 12);
  sm->play(10, -700);  // a one-shot
  sm->play_looped(11, -800);
  sm->pause_all();
  EXPECT_TRUE(sm->is_paused());
  EXPECT_FALSE(sm->is_playing(10));
  EXPECT_FALSE(sm->is_playing(11));
  // State 1 marks a sound that was playing when the pause came, with its volume in value1; -1
  // marks a free record. Resuming restarts the marked slots and frees their records again.
  EXPECT_EQ(sm->record(10)->state, 1);
  EXPECT_EQ(sm->record(10)->value1, -700);
  EXPECT_EQ(sm->record(12)->state, -1);  // was not playing
  sm->pause_all();                       // already paused: nothing changes
  EXPECT_EQ(sm->record(10)->value1, -700);

  sm->resume_all();
  EXPECT_FALSE(sm->is_paused());
  EXPECT_TRUE(sm->is_playing(10));
  EXPECT_TRUE(sm->buffer(10)->is_looping());  // the one-shot now loops
  EXPECT_EQ(sm->buffer(10)->volume(), -700);
  EXPECT_EQ(sm->buffer(11)->volume(), -800);
  EXPECT_EQ(sm->record(10)->state, -1);
  EXPECT_FALSE(sm->is_playing(12));
  // Three passes through Tone, which a sound restarted as a one-shot would not survive.
  run(300);
  EXPECT_TRUE(sm->is_playing(10));
}

TEST_F(SoundManagerTest, ResumeWhileMutedOnlyClearsThePause) {
  sm->load("Tone", 10);
  sm->play_looped(10, -700);
  sm->pause_all();
  sm->muted = 1;
  sm->resume_all();
  EXPECT_FALSE(sm->is_paused());
  EXPECT_FALSE(sm->is_playing(10));
  // The record is not used up: it still marks the slot as playing at the pause, although the pause
  // itself is over.
  EXPECT_EQ(sm->record(10)->state, 1);
}

TEST_F(SoundManagerTest, DuckMusicSavesAndRestoresSlotZero) {
  sm->load("Race", 0);
  sm->play_looped(0, -400);
  sm->duck_music(1);
  EXPECT_EQ(sm->buffer(0)->volume(), MUSIC_DUCK_VOLUME);
  sm->duck_music(0);
  // No call hands -400 back, so the manager has to keep the level between the two duck calls.
  EXPECT_EQ(sm->buffer(0)->volume(), -400);
}

TEST_F(SoundManagerTest, ChangeSpuStoresValuesAndFreesStoppedSlots) {
  sm->load("Tone", 20);
  sm->load("Tone", 21);
  sm->play_looped(20, -10);
  sm->play_looped(21, -20);
  sm->pause_all();          // both records now state 1, both sounds stopped
  sm->load("Missing", 21);  // slot 21: a record but no sound

  struct Case {
    int kind;
    std::int32_t value;
    bool message;
  } cases[] = {{2, 77, false}, {3, 400, false}, {3, 360, false}, {4, 4, false},
               {5, 5, false},  {6, 6, false},   {7, 1, true},    {1, 11, false}};
  // Kinds 1 to 6 each write the value field of the same number, and 7 is unknown, so it only
  // prints the message. Kind 1 replaces the -10 that the pause had saved in value1.
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    sm->changeSPU(20, c.value, c.kind);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.message ? "changeSPU: something went wrong\n" : "") << c.kind;
  }
  // The record is still readable after it is freed: the values stay and only the state goes back
  // to -1.
  const SoundSlotRecord* r = sm->record(20);
  EXPECT_EQ(r->value1, 11);
  EXPECT_EQ(r->value2, 77);
  EXPECT_EQ(r->value3, 360);  // 400 was refused
  EXPECT_EQ(r->value4, 4);
  EXPECT_EQ(r->value5, 5);
  EXPECT_EQ(r->value6, 6);
  EXPECT_EQ(r->state, -1);              // stopped sound: freed
  EXPECT_EQ(sm->record(21)->state, 1);  // no sound: left alone
}

TEST_F(SoundManagerTest, GetSfxVolNeedsAnActiveRecord) {
  sm->load("Tone", 30);
  testing::internal::CaptureStdout();
  // Slot 30 holds a sound but was never paused, so its record is free; 90 is outside the range.
  // Both are refused in the same way.
  EXPECT_EQ(sm->GetSFXVol(30, 0), -1);
  EXPECT_EQ(sm->GetSFXVol(90, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetSFXVol: Invalid ID 30\nGetSFXVol: Invalid ID 90\n");
}

TEST_F(SoundManagerTest, GetSfxVolReadsValueOneOrTwo) {
  sm->load("Tone", 30);
  sm->play_looped(30, -250);
  sm->pause_all();
  EXPECT_EQ(sm->GetSFXVol(30, 0), -250);
  // The second argument picks value2 here, which nothing has set, while 0 picks value1, the volume
  // saved by the pause.
  EXPECT_EQ(sm->GetSFXVol(30, 1), 0);
}

// Without an audio device the game goes on silently.
TEST(SoundManagerDevice, NoDeviceMeansOneLineAndEmptySlots) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  PltSoundManager sm;
  testing::internal::CaptureStdout();
  sm.init(nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  // One line in all, so a missing device is reported once and not for each slot.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("No audio device"), std::string::npos) << out;
  EXPECT_EQ(sm.device(), nullptr);
  sm.load("Tone", 0);
  EXPECT_EQ(sm.play(0, 0), -1);
  EXPECT_TRUE(sm.is_playing(0));
}

}  // namespace

namespace {

TEST_F(SoundManagerTest, StreamingBufferIsMadeAndDeleted) {
  // A non-null marker that is never dereferenced. It shows that the call really writes its output,
  // here on success and below on failure.
  plt::SoundBuffer* stream = reinterpret_cast<plt::SoundBuffer*>(1);
  ASSERT_TRUE(sm->create_streaming_buffer(&stream));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(sm->streaming_sound(), stream);
  EXPECT_FALSE(stream->is_playing());
  // The manager owns the buffer, so stream dangles from here until it is assigned again.
  sm->delete_streaming_sound();
  EXPECT_EQ(sm->streaming_sound(), nullptr);
  sm->delete_streaming_sound();  // none left: nothing happens

  // Without init there is no device; the call must then fail and also clear the caller's pointer.
  PltSoundManager without_device;
  stream = reinterpret_cast<plt::SoundBuffer*>(1);
  EXPECT_FALSE(without_device.create_streaming_buffer(&stream));
  EXPECT_EQ(stream, nullptr);
}

}  // namespace
