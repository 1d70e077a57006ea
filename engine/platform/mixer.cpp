/*
 * Resamples playing sounds to the output rate and adds them into one stereo stream. A buffer
 * enters the mixer's list when it is created and leaves it in its destructor, and mix walks that
 * list. The play, volume and position state lives in the buffers but is guarded by the mixer's
 * single lock, so a control call waits for a running mix to finish. The mixer must therefore
 * outlive its buffers.
 */
#include "engine/platform/mixer.h"

#include <algorithm>
#include <cmath>

namespace plt {

float level_gain(std::int32_t level) {
  if (level <= VOLUME_MIN) return 0.0f;
  if (level >= 0) return 1.0f;
  // 2000 hundredths of a decibel make a factor of ten: -2000 gives 0.1 and -4000 gives 0.01.
  return float(std::pow(10.0, double(level) / 2000.0));
}

SoundBuffer::SoundBuffer(Mixer& mixer, std::shared_ptr<const PcmSound> sound)
    : mixer_(mixer), sound_(std::move(sound)) {}

// The list holds plain pointers, so the buffer has to take itself out under the lock before its
// memory goes; otherwise the next mix would read a dead object.
SoundBuffer::~SoundBuffer() {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  auto& list = mixer_.buffers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void SoundBuffer::play(bool looping) {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  playing_ = true;
  looping_ = looping;
}

void SoundBuffer::stop() {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  playing_ = false;
  position_ = 0.0;
}

bool SoundBuffer::is_playing() const {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  return playing_;
}

bool SoundBuffer::is_looping() const {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  return looping_;
}

bool SoundBuffer::set_volume(std::int32_t level) {
  if (level < VOLUME_MIN || level > VOLUME_MAX) return false;
  std::lock_guard<std::mutex> g(mixer_.lock_);
  volume_ = level;
  return true;
}

std::int32_t SoundBuffer::volume() const {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  return volume_;
}

bool SoundBuffer::set_pan(std::int32_t pan) {
  if (pan < PAN_LEFT || pan > PAN_RIGHT) return false;
  std::lock_guard<std::mutex> g(mixer_.lock_);
  pan_ = pan;
  return true;
}

std::int32_t SoundBuffer::pan() const {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  return pan_;
}

double SoundBuffer::position() const {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  return position_;
}

void SoundBuffer::set_position(double frame) {
  std::lock_guard<std::mutex> g(mixer_.lock_);
  double frames = double(sound_->frames());
  // A position outside the sound, or a NaN, fails the comparison and becomes the start, which
  // keeps the position a valid frame index.
  position_ = frame >= 0.0 && frame < frames ? frame : 0.0;
}

Mixer::Mixer(int rate) : rate_(rate > 0 ? rate : 44100) {}

Mixer::~Mixer() = default;

std::unique_ptr<SoundBuffer> Mixer::create_buffer(std::shared_ptr<const PcmSound> sound) {
  if (!sound || sound->frames() == 0 || sound->rate <= 0 || sound->channels < 1 || sound->channels > 2)
    return nullptr;
  std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(*this, std::move(sound)));
  std::lock_guard<std::mutex> g(lock_);
  buffers_.push_back(buffer.get());
  return buffer;
}

void Mixer::mix(float* out, std::size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  std::lock_guard<std::mutex> g(lock_);
  for (SoundBuffer* b : buffers_) {
    if (!b->playing_) continue;
    const PcmSound& s = *b->sound_;
    const std::size_t n = s.frames();
    const int ch = s.channels;
    float gain = level_gain(b->volume_);
    // Pan only turns down the far side: at pan 2000 the left gain is multiplied by 0.1 and the
    // right one stays as it is.
    float left = gain * (b->pan_ > 0 ? level_gain(-b->pan_) : 1.0f);
    float right = gain * (b->pan_ < 0 ? level_gain(b->pan_) : 1.0f);
    // Source frames per output frame: a 22050 Hz sound in a 44100 Hz mixer moves on by 0.5 each
    // time.
    const double step = double(s.rate) / double(rate_);
    double pos = b->position_;
    for (std::size_t i = 0; i < frames; ++i) {
      if (pos >= double(n)) {
        if (b->looping_) {
          pos = std::fmod(pos, double(n));
        } else {
          b->playing_ = false;
          pos = 0.0;
          break;
        }
      }
      std::size_t i0 = std::size_t(pos);
      double frac = pos - double(i0);
      std::size_t i1 = i0 + 1;
      bool has_next = true;
      // The last frame has no successor. A loop blends it into frame 0, a one-shot sound into
      // silence.
      if (i1 >= n) {
        i1 = 0;
        has_next = b->looping_;
      }
      float l0 = s.samples[i0 * ch];
      // With one channel this is the same sample as the left one, so mono plays on both sides.
      float r0 = s.samples[i0 * ch + ch - 1];
      float l = l0;
      float r = r0;
      if (frac > 0.0) {
        float l1 = has_next ? s.samples[i1 * ch] : 0.0f;
        float r1 = has_next ? s.samples[i1 * ch + ch - 1] : 0.0f;
        l = float(l0 + (l1 - l0) * frac);
        r = float(r0 + (r1 - r0) * frac);
      }
      out[2 * i] += l * left;
      out[2 * i + 1] += r * right;
      pos += step;
    }
    // The end may fall exactly on the last output frame, after the check in the loop. Settling it
    // here stops a finished sound in this call, not the next one.
    if (b->playing_ && pos >= double(n)) {
      if (b->looping_) {
        pos = std::fmod(pos, double(n));
      } else {
        b->playing_ = false;
        pos = 0.0;
      }
    }
    b->position_ = pos;
  }
  for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace plt
