/*
 * Plays WAV sounds from numbered slots through the platform mixer. Loading fills a slot with a
 * buffer made by the device's mixer; playing, stopping and volume calls then look the slot up and
 * act on that buffer. A parallel table of slot records keeps volumes and a state, which pausing,
 * music ducking and changeSPU share. A device must be opened or handed in before loading, as
 * without one the slots stay empty and playing returns -1.
 */
#include "engine/audio/pcgl/sound_plt.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/platform/console.h"
#include "engine/platform/wav_reader.h"

namespace {

constexpr int OUTPUT_RATE = 44100;
constexpr int OUTPUT_CHANNELS = 2;
constexpr int OUTPUT_BITS = 16;
constexpr std::int32_t QUIETEST_LEVEL = -4950;
constexpr int STREAM_RATE = 22050;
constexpr int STREAM_CHANNELS = 2;
constexpr int STREAM_BLOCK_BYTES = 4;
constexpr int STREAM_BUFFER_BYTES = 882000;  // 10 seconds

// The source name that the slot assertion reports.
constexpr const char* SOUND_SOURCE = "audio/pcdx/sound_PLT";

bool valid_slot(int slot) { return slot >= 0 && slot < MAXSTREAMS; }

}  // namespace

std::int32_t mean_level(std::int32_t left, std::int32_t right) {
  // Summed in 64 bits so that two extreme levels cannot overflow. Levels -3 and 0 give -1; -4000
  // and -6000 give -5000, which is under the limit and becomes VOLUME_MIN.
  std::int64_t mean = (std::int64_t(left) + std::int64_t(right)) / 2;
  if (mean < QUIETEST_LEVEL) return plt::VOLUME_MIN;
  if (mean > plt::VOLUME_MAX) return plt::VOLUME_MAX;
  return std::int32_t(mean);
}

std::int32_t level_pan(std::int32_t left, std::int32_t right) {
  // Positive means right: left -1000 and right -300 give 700.
  std::int64_t d = std::int64_t(right) - std::int64_t(left);
  if (d < plt::PAN_LEFT) d = plt::PAN_LEFT;
  if (d > plt::PAN_RIGHT) d = plt::PAN_RIGHT;
  return std::int32_t(d);
}

PltSoundManager::PltSoundManager() = default;

std::unique_ptr<SoundPlayer> create_sound_player() {
  // Yields a null pointer, not an exception, when memory runs out.
  return std::unique_ptr<SoundPlayer>(new (std::nothrow) PltSoundManager);
}

PltSoundManager::PltSoundManager(std::unique_ptr<plt::AudioDevice> device)
    : device_(std::move(device)), device_given_(true) {}

PltSoundManager::~PltSoundManager() {
  // The buffers were made by the device's mixer, so they are stopped and released before the
  // device goes.
  for (auto& s : sounds_) {
    if (s && s->buffer) s->buffer->stop();
    s.reset();
  }
  delete_streaming_sound();
  device_.reset();
}

bool PltSoundManager::create_streaming_buffer(plt::SoundBuffer** out) {
  if (out) *out = nullptr;
  if (!out || !device_) return false;
  auto pcm = std::make_shared<plt::PcmSound>();
  pcm->rate = STREAM_RATE;
  pcm->channels = STREAM_CHANNELS;
  // 882000 / 4 = 220500 frames of two channels, or 441000 samples. The byte size describes 16-bit
  // audio, while the samples kept here are floats.
  pcm->samples.assign(std::size_t(STREAM_BUFFER_BYTES / STREAM_BLOCK_BYTES) * STREAM_CHANNELS, 0.0f);
  auto buffer = device_->mixer().create_buffer(std::move(pcm));
  if (!buffer) return false;
  *out = buffer.get();
  // The manager keeps ownership. The pointer handed out is borrowed and ends with
  // delete_streaming_sound or the next successful create.
  streaming_ = std::move(buffer);
  return true;
}

void PltSoundManager::delete_streaming_sound() {
  if (!streaming_) return;
  streaming_->stop();
  streaming_.reset();
}

void PltSoundManager::init(plt::Window* window) {
  window_ = window;
  init_device();
}

void PltSoundManager::init_device() {
  // A device given to the constructor is never replaced, and an open one is not opened again.
  // After a failed open device_ stays null, so a later call tries again.
  if (device_given_ || device_) return;
  std::string error;
  device_ = plt::AudioDevice::open(OUTPUT_RATE, OUTPUT_CHANNELS, OUTPUT_BITS, &error);
  if (!device_) plt::console_printf("No audio device, sound is off: %s\n", error.c_str());
}

PltSound* PltSoundManager::sound(int slot) { return valid_slot(slot) ? sounds_[slot].get() : nullptr; }

plt::SoundBuffer* PltSoundManager::buffer(int slot) {
  PltSound* s = sound(slot);
  return s ? s->buffer.get() : nullptr;
}

const SoundSlotRecord* PltSoundManager::record(int slot) const {
  return valid_slot(slot) ? &slots_[slot] : nullptr;
}

void PltSoundManager::load(const char* name, int slot) {
  if (!valid_slot(slot)) {
    plt::console_printf("Assertion failed: slot < MAXSTREAMS, file %s, line %d\n", SOUND_SOURCE, __LINE__);
    return;
  }
  // The old sound goes before the new one is tried, so a failed load leaves the slot empty.
  if (sounds_[slot]) {
    sounds_[slot]->buffer->stop();
    sounds_[slot].reset();
  }
  if (!name || !device_) return;
  std::string path = std::string("audio\\") + name + ".wav";
  auto pcm = std::make_shared<plt::PcmSound>();
  std::string why;
  if (!plt::load_wav_file(path, *pcm, &why)) {
    plt::console_printf("Sound not loaded: %s: %s\n", path.c_str(), why.c_str());
    return;
  }
  auto buf = device_->mixer().create_buffer(std::move(pcm));
  if (!buf) return;
  // A slot is filled only once its buffer exists, which is why the other methods use the buffer of
  // a non-null sound without testing it.
  auto s = std::make_unique<PltSound>();
  s->path = std::move(path);
  s->buffer = std::move(buf);
  sounds_[slot] = std::move(s);
}

void PltSoundManager::load_if_changed(const char* name, int slot, int) {
  if (!valid_slot(slot)) {
    plt::console_printf("Assertion failed: slot < MAXSTREAMS, file %s, line %d\n", SOUND_SOURCE, __LINE__);
    return;
  }
  if (!name) return;
  // The same name again leaves the slot alone, so a sound that is playing is not cut off.
  if (std::strcmp(names_[slot], name) == 0) return;
  std::strncpy(names_[slot], name, 15);
  names_[slot][15] = '\0';
  load(name, slot);
}

int PltSoundManager::start(int slot, std::int32_t level, bool looping) {
  PltSound* s = sound(slot);
  if (!s) return -1;
  // Reports the slot as if it had started, but nothing is queued: resume_all restarts only what
  // pause_all had marked.
  if (paused || muted) return slot;
  // Levels outside the device's range are taken as its nearest end.
  s->buffer->set_volume(level < plt::VOLUME_MIN   ? plt::VOLUME_MIN
                        : level > plt::VOLUME_MAX ? plt::VOLUME_MAX
                                                  : level);
  // Recentres the sound, since an earlier set_volume may have left this buffer panned.
  s->buffer->set_pan(0);
  s->buffer->play(looping);
  return slot;
}

int PltSoundManager::play(int slot, std::int32_t level) { return start(slot, level, false); }
int PltSoundManager::play_looped(int slot, std::int32_t level) { return start(slot, level, true); }
int PltSoundManager::play_looped_sfx(int slot, std::int32_t level) { return start(slot, level, true); }

int PltSoundManager::play_at_full_volume(int slot) {
  if (!sound(slot)) return -1;
  play(slot, 0);
  // Success is 0 here, whereas play returns the slot number.
  return 0;
}

bool PltSoundManager::is_playing(int slot) {
  PltSound* s = sound(slot);
  // An empty or invalid slot reports true, so this cannot tell whether a slot is loaded.
  return s ? s->buffer->is_playing() : true;
}

bool PltSoundManager::is_loaded_as(int slot, const char* name) {
  PltSound* s = sound(slot);
  if (!s || !name) return false;
  return s->path == std::string("audio\\") + name + ".wav";
}

void PltSoundManager::stop(int slot) {
  if (PltSound* s = sound(slot)) s->buffer->stop();
}

void PltSoundManager::stop_sound(int slot, int) { stop(slot); }

int PltSoundManager::set_volume(int slot, std::int32_t left, std::int32_t right) {
  PltSound* s = sound(slot);
  if (!s) return -1;
  s->buffer->set_pan(level_pan(left, right));
  s->buffer->set_volume(mean_level(left, right));
  return 0;
}

int PltSoundManager::set_master_volume(std::int32_t left, std::int32_t right) {
  PltSound* s = sound(0);
  if (!s) return -1;
  // Acts on slot 0 alone and leaves its pan as it was.
  s->buffer->set_volume(mean_level(left, right));
  return 0;
}

void PltSoundManager::set_all_volumes(std::int32_t left, std::int32_t right) {
  // Starts at 1 because slot 0 has its own call, set_master_volume. Slots that are not playing
  // keep their levels.
  for (int slot = 1; slot < MAXSTREAMS; ++slot) {
    PltSound* s = sounds_[slot].get();
    if (!s || !s->buffer->is_playing()) continue;
    s->buffer->set_pan(level_pan(left, right));
    s->buffer->set_volume(mean_level(left, right));
  }
}

void PltSoundManager::pause_all() {
  if (paused) return;
  for (int slot = 0; slot < MAXSTREAMS; ++slot) {
    PltSound* s = sounds_[slot].get();
    if (!s || !s->buffer->is_playing()) continue;
    // The volume must be saved along with state 1, the mark by which resume_all finds the slots it
    // has to restart.
    slots_[slot].value1 = s->buffer->volume();
    slots_[slot].state = 1;
    s->buffer->stop();
  }
  paused = 1;
}

void PltSoundManager::resume_all() {
  if (!paused) return;
  if (!muted) {
    for (int slot = 0; slot < MAXSTREAMS; ++slot) {
      if (slots_[slot].state != 1) continue;
      if (PltSound* s = sounds_[slot].get()) {
        // Playback restarts at volume 0 with centred pan, and the saved volume follows. It is
        // restarted looping, however it was first started.
        s->buffer->set_volume(0);
        s->buffer->set_pan(0);
        s->buffer->play(true);
        s->buffer->set_volume(slots_[slot].value1);
      }
      slots_[slot].state = -1;
    }
  }
  paused = 0;
}

void PltSoundManager::duck_music(int on) {
  PltSound* s = sounds_[0].get();
  if (!s) return;
  // Only the value 1 ducks; any other restores. The saved level lives in value1, the field that
  // pause_all and changeSPU kind 1 also write.
  if (on == 1) {
    slots_[0].value1 = s->buffer->volume();
    s->buffer->set_volume(MUSIC_DUCK_VOLUME);
  } else {
    s->buffer->set_volume(slots_[0].value1);
  }
}

void PltSoundManager::changeSPU(int slot, std::int32_t value, int kind) {
  if (valid_slot(slot)) {
    SoundSlotRecord& r = slots_[slot];
    switch (kind) {
      case 1: r.value1 = value; break;
      case 2: r.value2 = value; break;
      case 3:
        // Values outside 0 to 360 are ignored without a message, and the old one stays.
        if (value >= 0 && value <= 360) r.value3 = std::int16_t(value);
        break;
      case 4: r.value4 = value; break;
      case 5: r.value5 = value; break;
      case 6: r.value6 = value; break;
      default: plt::console_write("changeSPU: something went wrong\n"); break;
    }
  } else {
    plt::console_write("changeSPU: something went wrong\n");
  }
  // Runs on every call, even after a rejected slot or kind. It sets the state of each loaded slot
  // that is not playing to -1, which GetSFXVol then refuses; empty slots are passed over.
  for (int i = 0; i < MAXSTREAMS; ++i) {
    PltSound* s = sounds_[i].get();
    if (s && !s->buffer->is_playing()) slots_[i].state = -1;
  }
}

std::int32_t PltSoundManager::GetSFXVol(int slot, std::int16_t which) {
  if (!valid_slot(slot) || slots_[slot].state == -1) {
    plt::console_printf("GetSFXVol: Invalid ID %d\n", slot);
    return -1;
  }
  // Any selector other than 0 gives value2.
  return which == 0 ? slots_[slot].value1 : slots_[slot].value2;
}
