// Every sound of the tree, synthesised: hoof strikes per gait, horse calls,
// voices, interface sounds, crowd, bells, ambience and looping music.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "tools/assetgen/assetgen.h"
#include "tools/assetkit/wav_writer.h"

namespace {

// Each sound is built as a mono buffer of doubles: noise, sines or resonators are shaped by
// envelopes, layered with mix or mix_loop, and then usually faded and scaled by normalise.
// generate_sounds at the bottom calls the generators with fixed seeds and hands every buffer to
// save, which turns it into 16-bit samples and writes the asset. One-shot sounds grow as layers
// are mixed in, while looping music and ambience keep a fixed length and wrap their tails to the
// start. Randomness comes from an Rng made inside each generator, so no state is shared between
// sounds.
constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;

using Buf = std::vector<double>;

struct Rng {
  uint64_t s;
  // The added 1 makes seed 0 start at state 1. A state of 0 would stay 0 forever, because shifts
  // and xors cannot bring a bit back.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {  // 0..1
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top 53 bits fill a double's mantissa exactly, so the result can be 0 but stays below 1.
    // Code such as int(next() * 5) relies on this to give 0 to 4.
    return double(s >> 11) / double(1ull << 53);
  }
  double signed_() { return next() * 2 - 1; }
};

int frames(double seconds) { return int(seconds * RATE + 0.5); }

// One-pole low pass, in place.
void lowpass(Buf& b, double cutoff) {
  // The coefficient is the share of the gap to the input closed per sample: a 1200 Hz cutoff gives
  // about 0.29. The state y starts at 0 on each call, so separate calls do not influence each
  // other.
  double a = 1 - std::exp(-2 * PI * cutoff / RATE), y = 0;
  for (double& v : b) v = y += a * (v - y);
}
void highpass(Buf& b, double cutoff) {
  // The high part is what remains after the low part is taken away. The copy is needed because
  // lowpass overwrites its buffer.
  Buf low = b;
  lowpass(low, cutoff);
  for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

// Two-pole resonator (band pass) with a fixed centre.
struct Resonator {
  double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
  // The pole radius r stays below 1 for a positive bandwidth, so the ringing dies out, and sooner
  // when the band is wider. y1 and y2 are left alone, which lets speak retune the filter on every
  // sample without a click.
  void set(double freq, double bandwidth) {
    double r = std::exp(-PI * bandwidth / RATE);
    a1 = 2 * r * std::cos(2 * PI * freq / RATE);
    a2 = -r * r;
    // A narrow band rings longer and builds up more, so its input is scaled down by the same
    // measure.
    gain = 1 - r;
  }
  double step(double x) {
    double y = gain * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

void mix(Buf& into, const Buf& b, int at, double gain = 1) {
  // A negative start drops the whole layer instead of trimming it. A start or tail beyond the end
  // is fine, since the buffer grows and any gap is filled with silence.
  if (at < 0) return;
  if (into.size() < size_t(at) + b.size()) into.resize(size_t(at) + b.size(), 0.0);
  for (size_t i = 0; i < b.size(); ++i) into[size_t(at) + i] += b[i] * gain;
}

// Adds b into a loop of `length` frames, wrapping the tail to the start.
void mix_loop(Buf& loop, const Buf& b, int at, double gain = 1) {
  // The loop never grows, and a sound longer than the loop wraps as often as needed. The loop must
  // not be empty, because its size is the divisor, and the start must not be negative.
  for (size_t i = 0; i < b.size(); ++i) loop[(size_t(at) + i) % loop.size()] += b[i] * gain;
}

// Scales up as well as down so that the loudest sample lands on peak. A silent buffer is left as
// it is, which avoids a division by zero.
void normalise(Buf& b, double peak) {
  double m = 0;
  for (double v : b) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (double& v : b) v *= peak / m;
}

void fade(Buf& b, double in_s, double out_s) {
  int fi = frames(in_s), fo = frames(out_s), n = int(b.size());
  // Both ramps are linear and begin at 0, so the first and last samples become silent and playback
  // starts and ends without a click. A ramp of zero frames skips its loop and never divides. In a
  // buffer shorter than the ramps, the two multiply where they overlap.
  for (int i = 0; i < fi && i < n; ++i) b[size_t(i)] *= double(i) / fi;
  for (int i = 0; i < fo && i < n; ++i) b[size_t(n - 1 - i)] *= double(i) / fo;
}

void save(const std::string& root, const std::string& name, const Buf& b) {
  std::vector<int> samples(b.size());
  // Clamping comes before scaling so that a peak above 1 flattens instead of leaving the 16-bit
  // range. Full scale is the same both ways: 1.0 gives 32767 and -1.0 gives -32767.
  for (size_t i = 0; i < b.size(); ++i) samples[i] = int(std::lround(std::clamp(b[i], -1.0, 1.0) * 32767));
  // Callers pass the bare sound name; the folder and the extension are added here.
  write_asset(root, "audio\\" + name + ".wav", assetkit::encode_wav(RATE, 1, 16, samples));
}

// ---- hooves ---------------------------------------------------------------

// One hoof on packed dirt: a low thud, a gritty crunch and a faint knock.
Buf hoof(uint64_t seed, double weight, double brightness) {
  Rng r(seed);
  Buf b(size_t(frames(0.28)), 0.0);
  // A heavier hoof also sounds deeper in its body: weight 1 gives a base between 90 and 120 Hz.
  // This draw comes before the grit noise, so moving it would change the whole strike for a given
  // seed.
  double f0 = 70 + 30 * r.next() + 20 * weight, phase = 0;
  Buf grit(b.size());
  for (size_t i = 0; i < b.size(); ++i) grit[i] = r.signed_();
  lowpass(grit, 1800 * brightness);
  highpass(grit, 250);
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / RATE;
    // The thud starts at 1.8 times f0 and drops towards f0 within a few hundredths of a second,
    // like a struck surface settling. Summing the phase step by step keeps the wave continuous
    // while the frequency moves.
    double f = f0 * (1 + 0.8 * std::exp(-t * 40));
    phase += 2 * PI * f / RATE;
    double thud = std::sin(phase) * std::exp(-t * 22) * weight;
    double crunch = grit[i] * std::exp(-t * 35) * 0.9;
    double knock = std::sin(2 * PI * (520 + 80 * brightness) * t) * std::exp(-t * 90) * 0.25;
    // Loose dirt falling back starts 30 ms after the strike. It reuses the grit, but a fresh
    // random factor per sample makes it rougher than the crunch.
    double scatter = t > 0.03 ? grit[i] * 0.25 * std::exp(-(t - 0.03) * 20) * r.next() : 0;
    b[i] = thud + crunch + knock + scatter;
  }
  fade(b, 0.001, 0.03);
  // A fixed peak would cancel the loudness that weight stands for, so the peak depends on it:
  // weight 1 gives 0.8 and weight 0.45 gives about 0.67.
  normalise(b, 0.8 * (0.7 + 0.3 * weight));
  return b;
}

// ---- voices (a small formant synthesiser) ---------------------------------

struct Phone {
  double f1, f2, f3;  // formants; 0 for a voiceless noise sound
  double seconds;
  double noise;  // 0 voiced, 1 fricative, 0.5 breathy
  double pitch;  // relative pitch at the start of this phone
};

// A pulse train and noise feed three moving formant resonators plus a fixed hiss band. Phase and
// filter states run on across phones, so the sounds flow into one another instead of being joined
// as separate clips.
Buf speak(const std::vector<Phone>& phones, double base_pitch, uint64_t seed) {
  Rng r(seed);
  double total = 0;
  for (const auto& p : phones) total += p.seconds;
  // The extra 0.1 s leaves room for the filters to settle and for the closing fade, and absorbs
  // rounding of the single phone lengths.
  Buf out(size_t(frames(total + 0.1)), 0.0);
  Resonator f1, f2, f3, fn;
  double phase = 0;
  size_t i = 0;
  for (size_t k = 0; k < phones.size(); ++k) {
    const Phone& p = phones[k];
    // The last phone has no successor and glides towards itself, so its formants and pitch hold
    // steady to the end.
    const Phone& n = k + 1 < phones.size() ? phones[k + 1] : p;
    int count = frames(p.seconds);
    for (int j = 0; j < count && i < out.size(); ++j, ++i) {
      // Each phone holds its values for the first 70 percent and then glides to the next one: at u
      // = 0.85 the weight w is 0.5, halfway between the two.
      double u = double(j) / count, w = u < 0.7 ? 0 : (u - 0.7) / 0.3;
      auto lerp = [&](double a, double b) { return a + (b - a) * w; };
      // A formant of 0 marks a voiceless neighbour and is no real target. The phone's own value
      // takes its place, so a vowel before an s or t does not slide down to 0 Hz.
      double a1 = lerp(p.f1, n.f1 ? n.f1 : p.f1), a2 = lerp(p.f2, n.f2 ? n.f2 : p.f2),
             a3 = lerp(p.f3, n.f3 ? n.f3 : p.f3);
      // A voiceless phone holds its formants at 0, so this neutral set stands in until a glide to
      // the next phone begins.
      if (a1 <= 0) a1 = 500, a2 = 1500, a3 = 2500;
      f1.set(a1, 90);
      f2.set(a2, 120);
      f3.set(a3, 180);
      fn.set(4500, 2500);
      double t = double(i) / RATE;
      double pitch = base_pitch * lerp(p.pitch, n.pitch) * (1 + 0.015 * std::sin(2 * PI * 5.5 * t));
      phase += pitch / RATE;
      if (phase >= 1) phase -= 1;
      // The pulse is a half sine over the first 40 percent of each cycle and flat for the rest.
      // Its mean is about 0.4 * 2 / pi = 0.25, so subtracting 0.25 centres the wave around zero.
      double glottal = (phase < 0.4 ? std::sin(PI * phase / 0.4) : 0) - 0.25;
      double noise = r.signed_();
      double voiced = (1 - p.noise) * glottal;
      // Part of the noise also passes the first two formants, so breath takes on the colour of the
      // vowel. For a fully voiced phone the noise factor is 0 and both noise paths vanish.
      double v = f1.step(voiced + 0.3 * p.noise * noise) * 1.0 +
                 f2.step(voiced + 0.3 * p.noise * noise) * 0.7 + f3.step(voiced) * 0.35 +
                 fn.step(noise) * p.noise * 0.8;
      // Each phone rises from 0 over its first eighth and sinks to about 0.3 at its end. That dip
      // separates neighbouring letters, even two equal ones as in "iiha".
      double env = std::min(1.0, std::min(u * 8, (1 - u) * 8 + 0.3));
      out[i] = v * env;
    }
  }
  lowpass(out, 5000);
  fade(out, 0.01, 0.05);
  normalise(out, 0.85);
  return out;
}

// Formants of the vowels and consonants used below.
Phone V(char c, double s, double pitch) {
  switch (c) {
    case 'a': return {750, 1200, 2500, s, 0, pitch};     // father
    case 'e': return {550, 1800, 2500, s, 0, pitch};     // bet
    case 'i': return {300, 2300, 3000, s, 0, pitch};     // see
    case 'o': return {500, 900, 2400, s, 0, pitch};      // go
    case 'u': return {320, 800, 2300, s, 0, pitch};      // who
    case 'y': return {650, 1700, 2500, s, 0, pitch};     // cat
    case 'r': return {450, 1100, 1600, s, 0, pitch};     // r
    case 'l': return {380, 1000, 2600, s, 0, pitch};     // l
    case 'm': return {250, 1100, 2200, s, 0.05, pitch};  // nasal
    case 'v': return {300, 1500, 2400, s, 0.4, pitch};   // v
    case 'w': return {300, 700, 2200, s, 0, pitch};      // w
    case 'h': return {0, 0, 0, s, 0.9, pitch};           // h
    case 's': return {0, 0, 0, s, 1.0, pitch};           // s
    case 't': return {0, 0, 0, s, 0.8, pitch};           // t burst
    case 'b': return {250, 900, 2200, s, 0.1, pitch};    // b
    case 'p': return {0, 0, 0, s, 0.6, pitch};           // p
    // Letters with no case of their own, such as the f, g and d in the words below, become a
    // neutral voiced sound.
    default: return {500, 1500, 2500, s, 0, pitch};
  }
}

// The lists run parallel to the letters and may be shorter: a letter without an entry lasts 0.08 s
// at pitch 1.0. Entries beyond the last letter are ignored.
std::vector<Phone> word(const char* letters, const std::vector<double>& seconds,
                        const std::vector<double>& pitch) {
  std::vector<Phone> out;
  for (size_t i = 0; letters[i]; ++i)
    out.push_back(V(letters[i], i < seconds.size() ? seconds[i] : 0.08, i < pitch.size() ? pitch[i] : 1.0));
  return out;
}

// A whinny: a high, trembling, falling call through a nasal body.
Buf whinny(uint64_t seed, double seconds, double top) {
  Rng r(seed);
  Buf out(size_t(frames(seconds)), 0.0);
  Resonator a, b, c;
  a.set(900, 300);
  b.set(1900, 400);
  c.set(3200, 600);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE, u = t / seconds;
    // The call climbs from 0.7 to 1.0 of top in the first 15 percent and then falls to about 0.53.
    // With top at 820 Hz that is 574, 820 and about 437 Hz. Both branches give 1.0 at u = 0.15, so
    // the pitch does not jump.
    double contour = u < 0.15 ? 0.7 + 2 * u : 1.0 - 0.55 * (u - 0.15);
    // The tremble deepens from about 3 percent of the pitch at the start to about 12 percent at
    // the end, and also gets faster.
    double trill = 1 + 0.09 * std::sin(2 * PI * (11 + 4 * u) * t) * (0.3 + u);
    double f = top * contour * trill;
    phase += f / RATE;
    if (phase >= 1) phase -= 1;
    double src = (phase < 0.3 ? std::sin(PI * phase / 0.3) : 0) - 0.2 + 0.15 * r.signed_();
    // The base 1 - u has to stay non-negative, since a fractional power of a negative number is
    // not a number. The buffer length is taken from the same seconds, which keeps u below 1.
    double env = std::min(1.0, u * 12) * std::pow(1 - u, 0.6) * (0.8 + 0.2 * std::sin(2 * PI * 7 * t));
    out[i] = (a.step(src) + 0.8 * b.step(src) + 0.3 * c.step(src)) * env;
  }
  // A snort at the end.
  Buf snort(size_t(frames(0.25)));
  for (size_t i = 0; i < snort.size(); ++i)
    snort[i] =
        r.signed_() * std::exp(-double(i) / RATE * 14) * (1 + std::sin(2 * PI * 28 * double(i) / RATE));
  lowpass(snort, 1400);
  // The snort begins 50 ms before the call ends and lasts 0.25 s, so the buffer grows by about 0.2
  // s. The fade has to come after this, or it would act on the old end.
  mix(out, snort, frames(seconds - 0.05), 0.5);
  fade(out, 0.005, 0.08);
  normalise(out, 0.8);
  return out;
}

// Breath out through the nostrils: shaped noise.
Buf exhale(uint64_t seed, double seconds, double flutter) {
  Rng r(seed);
  Buf out(size_t(frames(seconds)), 0.0);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE, u = t / seconds;
    // The power 0.6 pulls the loudest point forward to about u = 0.31, giving a quick swell and a
    // long release. Flutter sets the depth of a 32 Hz shake.
    double env = std::sin(PI * std::pow(u, 0.6)) * (1 + flutter * std::sin(2 * PI * 32 * t));
    out[i] = r.signed_() * env;
  }
  // Two gentle one-pole passes in a row cut the hiss more steeply than one would.
  lowpass(out, 1200);
  lowpass(out, 2200);
  highpass(out, 120);
  fade(out, 0.01, 0.05);
  normalise(out, 0.6);
  return out;
}

// Short sniffs and a nostril flutter.
Buf snuffle(uint64_t seed, int sniffs) {
  Rng r(seed);
  Buf out(size_t(frames(0.2 + 0.18 * sniffs + 0.4)), 0.0);
  for (int s = 0; s < sniffs; ++s) {
    Buf sniff(size_t(frames(0.12 + 0.05 * r.next())));
    for (size_t i = 0; i < sniff.size(); ++i) {
      double u = double(i) / double(sniff.size());
      sniff[i] = r.signed_() * std::sin(PI * u);
    }
    highpass(sniff, 600);
    // Sniffs start about 0.17 s apart, with up to 30 ms of random delay so that they do not sound
    // mechanical. The closing blow takes the next slot in the same grid.
    mix(out, sniff, frames(0.05 + 0.17 * s + 0.03 * r.next()), 0.7);
  }
  Buf blow(size_t(frames(0.4)));
  for (size_t i = 0; i < blow.size(); ++i) {
    double t = double(i) / RATE;
    blow[i] = r.signed_() * std::exp(-t * 6) * (0.6 + 0.4 * std::sin(2 * PI * 38 * t));
  }
  lowpass(blow, 900);
  mix(out, blow, frames(0.05 + 0.17 * sniffs), 1.0);
  fade(out, 0.005, 0.05);
  normalise(out, 0.6);
  return out;
}

// ---- tones ---------------------------------------------------------------

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

enum class Voice { pluck, bell, brass, organ, fiddle, bass, marimba, soft };

Buf note(Voice v, double hz, double seconds, uint64_t seed) {
  Rng r(seed);
  // The buffer is longer than the requested note, to hold its release or the ringing of a bell.
  // Notes in a sequence therefore overlap slightly, and callers must mix them, not append them.
  Buf out(size_t(frames(seconds + (v == Voice::bell ? 1.5 : 0.3))), 0.0);
  if (v == Voice::pluck || v == Voice::bass) {  // Karplus-Strong string
    // The ring holds one cycle of the string, so pitch is set in whole samples: 440 Hz gives 50.1,
    // cut to 50, which sounds at 441 Hz. The minimum of 2 ensures that each sample has a separate
    // neighbour to average with.
    size_t period = size_t(std::max(2.0, RATE / hz));
    Buf ring(period);
    for (double& x : ring) x = r.signed_();
    double damp = v == Voice::bass ? 0.994 : 0.996;
    for (size_t i = 0; i < out.size(); ++i) {
      size_t k = i % period;
      double y = ring[k];
      // Averaging neighbours wears away the high partials first, as on a real string, and a damp
      // below 1 makes the rest die out too.
      ring[k] = damp * 0.5 * (ring[k] + ring[(k + 1) % period]);
      double rel = double(i) / RATE > seconds ? std::exp(-(double(i) / RATE - seconds) * 25) : 1;
      out[i] = y * rel;
    }
    if (v == Voice::bass) lowpass(out, 900);
    return out;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE, x = 0, env = 1;
    double rel = t > seconds ? std::exp(-(t - seconds) * 18) : 1;
    switch (v) {
      case Voice::bell: {
        // Several ratios are not whole multiples, which gives the metallic sound, and the higher
        // partials fade faster. The lowest partial lies an octave below hz.
        const double ratios[] = {0.5, 1.0, 1.19, 1.56, 2.0, 2.74, 3.0};
        const double decay[] = {1.2, 2.0, 2.6, 3.0, 3.5, 4.5, 5.0};
        for (int p = 0; p < 7; ++p)
          x += std::sin(2 * PI * hz * ratios[p] * t) * std::exp(-t * decay[p]) / (1 + p * 0.4);
        env = std::min(1.0, t * 800);
        // A bell is not stopped when the note's time is up; its partials decay through the whole
        // extra 1.5 s.
        rel = 1;
        break;
      }
      case Voice::brass: {
        double vib = 1 + 0.006 * std::sin(2 * PI * 5.5 * t) * std::min(1.0, t * 3);
        // The tone opens up during the first twelfth of a second: the base of the harmonic weights
        // rises from 0.52 to 0.72, so upper harmonics come in later than the fundamental.
        double bright = std::min(1.0, t * 12);
        for (int h = 1; h <= 8; ++h)
          x += std::sin(2 * PI * hz * vib * h * t) * std::pow(0.72 - 0.2 * (1 - bright), h);
        env = std::min(1.0, t * 25) * (0.85 + 0.15 * std::exp(-t * 6));
        break;
      }
      case Voice::organ:
        x = std::sin(2 * PI * hz * t) + 0.5 * std::sin(4 * PI * hz * t) + 0.25 * std::sin(6 * PI * hz * t);
        env = std::min(1.0, t * 60);
        break;
      case Voice::fiddle: {
        double vib = 1 + 0.008 * std::sin(2 * PI * 6 * t) * std::min(1.0, t * 4);
        double ph = std::fmod(hz * vib * t, 1.0);
        x = 2 * ph - 1 + 0.1 * r.signed_();
        env = std::min(1.0, t * 30);
        break;
      }
      case Voice::marimba:
        x = std::sin(2 * PI * hz * t) * std::exp(-t * 7) +
            0.3 * std::sin(2 * PI * hz * 4 * t) * std::exp(-t * 20);
        env = std::min(1.0, t * 1000);
        rel = 1;
        break;
      case Voice::soft:
        x = std::sin(2 * PI * hz * t) + 0.15 * std::sin(4 * PI * hz * t);
        env = std::min(1.0, t * 15) * std::exp(-t * 1.5);
        break;
      // The string voices have already returned above, so this branch only satisfies the switch.
      default: break;
    }
    out[i] = x * env * rel;
  }
  if (v == Voice::fiddle) {
    lowpass(out, 3500);
    Resonator body;
    body.set(2800, 900);
    // The resonance is added to the dry tone after the low pass, so the body colours the bowed
    // sound without replacing it.
    for (double& s : out) s = s + 0.6 * body.step(s);
  }
  if (v == Voice::brass) lowpass(out, 4000);
  return out;
}

Buf sequence(Voice v, const std::vector<std::pair<double, double>>& notes, double beat, uint64_t seed,
             double gain = 1) {
  Buf out;
  double at = 0;
  for (size_t k = 0; k < notes.size(); ++k) {
    // A note of 0 is a rest: nothing is mixed, but time still moves on. Sounding notes are held
    // for 92 percent of their length so that repeated ones stay distinct.
    if (notes[k].first > 0)
      mix(out, note(v, midi_hz(notes[k].first), notes[k].second * beat * 0.92, seed + k), frames(at), gain);
    at += notes[k].second * beat;
  }
  return out;
}

// ---- music ----------------------------------------------------------------

// A song of `bars` bars of four beats, built as a seamless loop.
struct Song {
  double bpm;
  int bars;
  Buf loop;
  // The length is fixed here from tempo and bars: 96 bpm and 8 bars give 0.625 * 32 = 20 s. It
  // uses the arguments b and n, so it does not depend on the order of the members.
  Song(double b, int n) : bpm(b), bars(n), loop(size_t(frames(60.0 / b * 4 * n)), 0.0) {}
  double beat() const { return 60.0 / bpm; }
  // Positions are rounded from the song's start each time, so rounding errors do not add up from
  // note to note.
  int at(double beats) const { return frames(beats * beat()); }
  void add(Voice v, double midi, double beats_at, double beats_long, double gain, uint64_t seed) {
    mix_loop(loop, note(v, midi_hz(midi), beats_long * beat() * 0.95, seed), at(beats_at), gain);
  }
  // Melody: pairs of (midi note or 0 for rest, beats).
  void melody(Voice v, const std::vector<std::pair<double, double>>& notes, double start, double gain,
              uint64_t seed) {
    double b = start;
    for (size_t k = 0; k < notes.size(); ++k) {
      if (notes[k].first > 0) add(v, notes[k].first, b, notes[k].second, gain, seed + k * 7);
      b += notes[k].second;
    }
  }
};

// Chord roots as midi notes with major (true) or minor (false) triads.
struct Chord {
  int root;
  bool major;
};

void comp(Song& s, const std::vector<Chord>& chords, Voice v, double gain, uint64_t seed, bool boom_chick) {
  for (int bar = 0; bar < s.bars; ++bar) {
    // A chord list shorter than the song repeats from its start; it must not be empty.
    const Chord& c = chords[size_t(bar) % chords.size()];
    int third = c.major ? 4 : 3;
    for (int beat = 0; beat < 4; ++beat) {
      double b = bar * 4 + beat;
      if (boom_chick) {
        if (beat % 2 == 0) {
          // The bass plays the root on the first beat and the fifth on the third, an octave down.
          // For root 60 that is 48 and then 55, answered by the chord 72, 76, 79 on the other
          // beats.
          s.add(Voice::bass, c.root - 12 + (beat == 2 ? 7 : 0), b, 0.9, gain * 1.3, seed + bar * 31 + beat);
        } else {
          for (int n : {0, third, 7})
            s.add(v, c.root + 12 + n, b, 0.5, gain * 0.45, seed + bar * 31 + beat + n);
        }
      } else {
        if (beat == 0) s.add(Voice::bass, c.root - 12, b, 3.8, gain * 1.1, seed + bar);
        // The chord is strummed: each note starts 0.02 beats later per semitone above the root, so
        // the fifth comes 0.14 beats after it.
        for (int n : {0, third, 7})
          s.add(v, c.root + n, b + (n ? 0.02 * n : 0), 0.9, gain * 0.35, seed + bar * 13 + beat + n);
      }
    }
  }
}

void drums(Song& s, uint64_t seed, bool gallop) {
  Rng r(seed);
  for (int bar = 0; bar < s.bars; ++bar)
    for (int eighth = 0; eighth < 8; ++eighth) {
      double b = bar * 4 + eighth * 0.5;
      Buf hit(size_t(frames(0.12)));
      // In gallop mode the low drum falls on every beat, otherwise on the first and third. The
      // remaining eighths get a quiet noise tick.
      bool accent = gallop ? (eighth % 2 == 0) : (eighth % 4 == 0);
      for (size_t i = 0; i < hit.size(); ++i) {
        double t = double(i) / RATE;
        hit[i] = accent ? std::sin(2 * PI * (60 + 90 * std::exp(-t * 30)) * t) * std::exp(-t * 25)
                        : r.signed_() * std::exp(-t * 60) * 0.35;
      }
      // Only the tick is filtered; a high pass at 3000 Hz would remove nearly all of the low drum.
      if (!accent) highpass(hit, 3000);
      mix_loop(s.loop, hit, s.at(b), accent ? 0.5 : 0.25);
      // A hoof sounds a sixteenth after each off-beat, so a beat is struck at 0, 0.5 and 0.75. The
      // last hoof of the song runs past the end and wraps to the start.
      if (gallop && eighth % 2 == 1)
        mix_loop(s.loop, hoof(seed + bar * 8 + eighth, 0.6, 1.0), s.at(b + 0.25), 0.25);
    }
}

// Songs are scaled but not faded, because a fade would leave a gap at the point where the loop
// repeats.
Buf finish(Song& s) {
  normalise(s.loop, 0.8);
  return s.loop;
}

Buf title_theme() {  // warm, open, country waltz feel in 4
  Song s(96, 8);
  std::vector<Chord> ch = {{60, true},  {65, true}, {67, true}, {60, true},
                           {69, false}, {65, true}, {67, true}, {60, true}};
  comp(s, ch, Voice::pluck, 0.5, 11, false);
  s.melody(Voice::fiddle,
           {{67, 1.5}, {69, 0.5}, {72, 2}, {72, 1}, {74, 1}, {76, 1}, {74, 1},   {72, 2},   {69, 2},
            {71, 1.5}, {72, 0.5}, {74, 2}, {72, 1}, {71, 1}, {67, 2}, {69, 1.5}, {67, 0.5}, {64, 2},
            {65, 1},   {69, 1},   {72, 2}, {71, 1}, {72, 1}, {74, 2}, {72, 4}},
           0, 0.45, 101);
  return finish(s);
}

Buf race_theme() {  // driving, with a galloping rhythm
  Song s(138, 8);
  std::vector<Chord> ch = {{62, false}, {62, false}, {58, true}, {60, true},
                           {62, false}, {65, true},  {60, true}, {57, true}};
  comp(s, ch, Voice::pluck, 0.55, 21, true);
  drums(s, 23, true);
  s.melody(Voice::brass,
           {{74, 1}, {74, 0.5}, {72, 0.5}, {74, 1}, {77, 1}, {76, 1.5}, {74, 0.5}, {72, 2},   {70, 1},
            {72, 1}, {74, 1},   {70, 1},   {72, 3}, {0, 1},  {74, 1},   {77, 1},   {81, 1.5}, {79, 0.5},
            {77, 1}, {76, 1},   {77, 2},   {76, 1}, {74, 1}, {72, 1},   {73, 1},   {74, 4}},
           0, 0.35, 201);
  return finish(s);
}

Buf pasture_theme() {  // gentle and airy
  Song s(80, 8);
  std::vector<Chord> ch = {{65, true}, {62, false}, {70, true}, {72, true},
                           {65, true}, {69, false}, {70, true}, {72, true}};
  for (int bar = 0; bar < s.bars; ++bar) {
    // The list is indexed directly here, without wrapping, so it needs at least one chord per bar.
    const Chord& c = ch[size_t(bar)];
    int third = c.major ? 4 : 3;
    // The figure climbs and returns in eight eighths. Over the first chord, 65 major played an
    // octave down, it gives 53, 60, 65, 69, 72, 69, 65, 60.
    int arp[8] = {0, 7, 12, third + 12, 19, third + 12, 12, 7};
    for (int k = 0; k < 8; ++k)
      s.add(Voice::pluck, c.root - 12 + arp[k], bar * 4 + k * 0.5, 1.0, 0.35, 300 + bar * 8 + k);
    s.add(Voice::soft, c.root - 24, bar * 4, 4, 0.35, 350 + bar);
  }
  s.melody(Voice::marimba,
           {{77, 2},
            {76, 1},
            {74, 1},
            {72, 4},
            {74, 2},
            {77, 1},
            {79, 1},
            {81, 4},
            {79, 2},
            {77, 1},
            {76, 1},
            {74, 3},
            {72, 1},
            {70, 2},
            {72, 2},
            {77, 4}},
           0, 0.4, 401);
  return finish(s);
}

Buf barn_dance() {  // a quick reel for fiddle over boom-chick
  Song s(150, 8);
  std::vector<Chord> ch = {{67, true}, {67, true}, {72, true}, {67, true},
                           {67, true}, {62, true}, {67, true}, {62, true}};
  comp(s, ch, Voice::pluck, 0.5, 31, true);
  drums(s, 33, false);
  std::vector<std::pair<double, double>> reel;
  // These 64 entries of half a beat fill the 32 beats exactly, with the final 0 as a rest. Adding
  // or removing entries would run past the loop or leave a hole.
  const int line[] = {67, 71, 74, 71, 79, 74, 71, 74, 72, 76, 79, 76, 72, 76, 79, 81, 79, 78, 79, 74, 71, 74,
                      79, 83, 81, 79, 78, 76, 74, 72, 71, 69, 67, 71, 74, 71, 79, 74, 71, 74, 72, 76, 79, 76,
                      72, 76, 79, 81, 79, 83, 81, 79, 78, 76, 74, 72, 71, 74, 72, 69, 67, 66, 67, 0};
  for (int n : line) reel.push_back({double(n), 0.5});
  s.melody(Voice::fiddle, reel, 0, 0.4, 501);
  return finish(s);
}

// ---- ambience ---------------------------------------------------------------

Buf ambience(uint64_t seed, double seconds, int birds, double wind) {
  Rng r(seed);
  Buf loop(size_t(frames(seconds)), 0.0);
  // Wind: brown-ish noise with a slow swell that repeats within the loop,
  // made longer than the loop and folded so the end runs into the start.
  int blend = frames(0.5);
  Buf w(loop.size() + size_t(blend));
  for (double& v : w) v = r.signed_();
  lowpass(w, 350);
  lowpass(w, 600);
  for (size_t i = 0; i < w.size(); ++i) {
    double u = double(i) / double(loop.size());
    // The swell uses whole cycles, 2 and 3 per loop, so it has the same value at the start and one
    // loop length later. That is what lets the overhang below blend in without a step in loudness.
    w[i] *= wind * (0.6 + 0.4 * std::sin(2 * PI * 2 * u) * std::sin(2 * PI * 3 * u + 1));
  }
  for (int i = 0; i < blend; ++i) {
    double a = double(i) / blend;
    // The first frame is taken wholly from the noise that follows the loop's last frame, then the
    // mix moves over to the original start within half a second. The repeat is therefore as smooth
    // as any other step in the noise.
    w[size_t(i)] = w[size_t(i)] * a + w[loop.size() + size_t(i)] * (1 - a);
  }
  w.resize(loop.size());
  // The filters have weakened the noise, so it is brought to a known peak before the birds join at
  // gains of 0.12 to 0.22. The final normalise keeps that ratio, so wind sets a balance and not an
  // absolute loudness.
  normalise(w, wind);
  mix_loop(loop, w, 0);
  // Birds: chirps and short trills.
  for (int b = 0; b < birds; ++b) {
    double at = r.next() * seconds, base = 2500 + 2200 * r.next();
    int chirps = 2 + int(r.next() * 5);
    // The gap includes the chirp's own length plus at least 30 ms, so the chirps of one bird do
    // not run into each other.
    double len = 0.04 + 0.08 * r.next(), gap = len + 0.03 + 0.05 * r.next();
    double sweep = r.signed_() * 0.35;
    for (int c = 0; c < chirps; ++c) {
      Buf chirp(size_t(frames(len)));
      double phase = 0;
      for (size_t i = 0; i < chirp.size(); ++i) {
        double u = double(i) / double(chirp.size());
        double f = base * (1 + sweep * u + 0.06 * std::sin(2 * PI * 3 * u));
        phase += 2 * PI * f / RATE;
        chirp[i] = std::sin(phase) * std::sin(PI * u);
      }
      mix_loop(loop, chirp, frames(at + c * gap), 0.12 + 0.1 * r.next());
    }
  }
  normalise(loop, 0.5);
  return loop;
}

// ---- crowd, bells and effects -------------------------------------------

Buf clap(Rng& r) {
  Buf c(size_t(frames(0.05)));
  for (size_t i = 0; i < c.size(); ++i) c[i] = r.signed_() * std::exp(-double(i) / RATE * 120);
  Resonator res;
  // The generator is passed by reference, so each clap continues the sequence and gets its own
  // noise and a centre between 1000 and 2500 Hz.
  res.set(1000 + 1500 * r.next(), 800);
  for (double& s : c) s = s * 0.3 + res.step(s) * 3;
  return c;
}

Buf applause(uint64_t seed, double seconds, int people) {
  Rng r(seed);
  Buf out(size_t(frames(seconds + 0.2)), 0.0);
  for (int p = 0; p < people; ++p) {
    // Each person claps 3.5 to 6 times a second and stops somewhere in the last 40 percent of the
    // time, so the applause thins out instead of ending at once.
    double rate = 3.5 + 2.5 * r.next(), start = r.next() * 0.3, stop = seconds * (0.6 + 0.4 * r.next());
    for (double t = start; t < stop; t += 1 / rate * (0.9 + 0.2 * r.next())) {
      double env = std::min(1.0, t * 4) * std::min(1.0, (stop - t) * 2 + 0.2);
      mix(out, clap(r), frames(t), env * (0.5 + 0.5 * r.next()));
    }
  }
  fade(out, 0.05, 0.4);
  normalise(out, 0.75);
  return out;
}

Buf cheer(uint64_t seed, double seconds) {
  Rng r(seed);
  Buf out = applause(seed + 1, seconds, 30);
  // The applause is halved to serve as a bed under the voices mixed in below.
  for (double& v : out) v *= 0.5;
  for (int p = 0; p < 14; ++p) {
    double start = r.next() * 0.6;
    double len = seconds * (0.4 + 0.5 * r.next());
    char vowel = "aoeuy"[p % 5];
    double pitch = 180 + 250 * r.next();
    // Each yell is a short breath followed by one vowel that rises and then drops. The seed
    // differs per person, as do the pitch and length. A late, long yell may run past the applause,
    // which extends the buffer, so the fade comes last.
    Buf yell = speak({V('h', 0.05, 1.0), V(vowel, len * 0.6, 1.15), V(vowel, len * 0.4, 0.85)}, pitch,
                     seed + 50 + p);
    mix(out, yell, frames(start), 0.25);
  }
  fade(out, 0.05, 0.5);
  normalise(out, 0.8);
  return out;
}

Buf chime(const std::vector<double>& notes, double step, Voice v, uint64_t seed) {
  Buf out;
  for (size_t k = 0; k < notes.size(); ++k)
    mix(out, note(v, midi_hz(notes[k]), step * 1.2, seed + k), frames(step * double(k)), 1.0);
  fade(out, 0.002, 0.1);
  normalise(out, 0.7);
  return out;
}

Buf fanfare(const std::vector<std::pair<double, double>>& notes, double beat, uint64_t seed,
            bool with_crowd) {
  Buf out = sequence(Voice::brass, notes, beat, seed);
  Buf harmony;
  std::vector<std::pair<double, double>> low;
  // The second part runs five semitones below the tune, so 72 is joined by 67. Rests stay 0 and
  // keep both parts in step.
  for (auto n : notes) low.push_back({n.first > 0 ? n.first - 5 : 0, n.second});
  harmony = sequence(Voice::brass, low, beat, seed + 100, 0.5);
  mix(out, harmony, 0);
  // The crowd starts at 0.3 s and lasts slightly longer than the brass, so the clapping carries on
  // after the last note.
  if (with_crowd) mix(out, applause(seed + 7, double(out.size()) / RATE, 25), frames(0.3), 0.25);
  fade(out, 0.005, 0.3);
  normalise(out, 0.8);
  return out;
}

Buf tick_tock() {  // exactly one second, so the loop keeps time
  Buf loop(size_t(RATE), 0.0);
  for (int k = 0; k < 2; ++k) {
    Buf t(size_t(frames(0.06)));
    double hz = k ? 1600 : 2100;
    for (size_t i = 0; i < t.size(); ++i) {
      double s = double(i) / RATE;
      t[i] = std::sin(2 * PI * hz * s) * std::exp(-s * 120) +
             0.5 * std::sin(2 * PI * hz * 2.7 * s) * std::exp(-s * 200);
    }
    // The two ticks sit exactly half a second apart. Each has decayed to almost nothing after its
    // 60 ms, so this loop needs no fade.
    mix_loop(loop, t, frames(0.5 * k), 0.6);
  }
  return loop;
}

Buf alarm() {
  Buf out(size_t(frames(1.6)), 0.0);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE;
    // Each 0.2 s slot sounds for 140 ms and rests for 60 ms. The pitch changes at the start of a
    // slot, so every beep keeps one pitch.
    double gate = std::fmod(t, 0.2) < 0.14 ? 1 : 0;
    double hz = std::fmod(t, 0.4) < 0.2 ? 880 : 660;
    out[i] = gate * (std::sin(2 * PI * hz * t) > 0 ? 0.5 : -0.5);
  }
  lowpass(out, 3000);
  fade(out, 0.005, 0.05);
  normalise(out, 0.6);
  return out;
}

Buf barrel_knock() {  // a wooden barrel bumped and rocking
  Rng r(77);
  Buf out(size_t(frames(0.9)), 0.0);
  const double modes[] = {110, 176, 245, 390, 610};
  for (int hit = 0; hit < 3; ++hit) {
    // The hits come at 0, 0.45 and 0.65 s with gains of 1, 0.35 and 0.175, like a barrel rocking
    // to rest. The last one ends at 1.15 s, so mix extends the buffer past its initial 0.9 s.
    double at = hit == 0 ? 0 : 0.25 + 0.2 * hit, g = hit == 0 ? 1 : 0.35 / hit;
    Buf h(size_t(frames(0.5)));
    for (size_t i = 0; i < h.size(); ++i) {
      double t = double(i) / RATE;
      double x = 0;
      for (int m = 0; m < 5; ++m)
        x += std::sin(2 * PI * modes[m] * t) * std::exp(-t * (12 + m * 9)) / (1 + m * 0.6);
      x += r.signed_() * std::exp(-t * 150) * 0.6;
      h[i] = x;
    }
    mix(out, h, frames(at), g);
  }
  fade(out, 0.001, 0.1);
  normalise(out, 0.8);
  return out;
}

Buf explosion() {
  Rng r(99);
  Buf out(size_t(frames(2.2)), 0.0);
  Buf boom(out.size());
  for (size_t i = 0; i < boom.size(); ++i) {
    double t = double(i) / RATE;
    boom[i] = r.signed_() * std::exp(-t * 3.5) * std::min(1.0, t * 400);
  }
  lowpass(boom, 300);
  lowpass(boom, 500);
  // Two low passes leave the boom weak, so it is raised to full scale first; otherwise the crack
  // at 0.9 would drown it.
  normalise(boom, 1);
  mix(out, boom, 0);
  Buf crack(size_t(frames(0.08)));
  for (size_t i = 0; i < crack.size(); ++i) crack[i] = r.signed_() * std::exp(-double(i) / RATE * 60);
  mix(out, crack, 0, 0.9);
  // Crackle of falling sparks.
  for (int k = 0; k < 60; ++k) {
    Buf c(size_t(frames(0.01)));
    for (size_t i = 0; i < c.size(); ++i) c[i] = r.signed_() * std::exp(-double(i) / RATE * 500);
    highpass(c, 2000);
    // The exponent crowds the sparks towards the start of the span from 0.3 to 1.9 s, and later
    // ones are mixed more quietly.
    double t = 0.3 + 1.6 * std::pow(r.next(), 1.5);
    mix(out, c, frames(t), 0.5 * (1 - t / 2.2));
  }
  fade(out, 0.001, 0.3);
  normalise(out, 0.9);
  return out;
}

Buf blip(double hz_from, double hz_to, double seconds, double decay) {
  Buf out(size_t(frames(seconds)), 0.0);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE, u = t / seconds;
    // The pitch moves linearly from hz_from to hz_to. Adding up the phase keeps the sweep smooth,
    // and the overtone uses twice the same phase, so it follows along.
    phase += 2 * PI * (hz_from + (hz_to - hz_from) * u) / RATE;
    out[i] = (std::sin(phase) + 0.25 * std::sin(2 * phase)) * std::exp(-t * decay) * std::min(1.0, t * 2000);
  }
  fade(out, 0.001, 0.01);
  normalise(out, 0.6);
  return out;
}

Buf negative() {  // two low, falling buzzes
  Buf out;
  for (int k = 0; k < 2; ++k) {
    Buf b(size_t(frames(0.18)));
    for (size_t i = 0; i < b.size(); ++i) {
      // A sawtooth at 185 Hz is followed by one at 150 Hz. They start 0.2 s apart and last 0.18 s,
      // which leaves a short silence between them.
      double t = double(i) / RATE, hz = (k ? 150 : 185);
      double ph = std::fmod(hz * t, 1.0);
      b[i] = (2 * ph - 1) * std::min(1.0, t * 200) * std::exp(-t * 6);
    }
    lowpass(b, 1500);
    mix(out, b, frames(0.2 * k));
  }
  fade(out, 0.002, 0.05);
  normalise(out, 0.6);
  return out;
}

Buf sad_horn() {  // a falling "wah wah"
  Buf out = sequence(Voice::brass, {{67, 1}, {66, 1}, {65, 1}, {64, 3}}, 0.32, 901);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / RATE;
    // The volume swings between 0.2 and full 4.5 times a second, which makes the wah over the
    // falling semitones.
    out[i] *= 0.6 + 0.4 * std::sin(2 * PI * 4.5 * t);
  }
  lowpass(out, 1800);
  fade(out, 0.005, 0.3);
  normalise(out, 0.7);
  return out;
}

}  // namespace

// Every call seeds its own generator, so calls can be added, removed or reordered without altering
// the other sounds. Changing a seed alters just the sound it belongs to.
void generate_sounds(const std::string& root) {
  // Hoof strikes: four gallop strikes (the lead leg heavier), two trot and one walk.
  save(root, "GallopDirt1a", hoof(1, 1.0, 1.0));
  save(root, "GallopDirt1b", hoof(2, 0.85, 1.1));
  save(root, "GallopDirt1c", hoof(3, 0.9, 0.9));
  save(root, "GallopDirt1d", hoof(4, 0.95, 1.2));
  save(root, "TrotDirt6", hoof(6, 0.7, 0.9));
  save(root, "TrotDirt7", hoof(7, 0.65, 1.0));
  save(root, "WalkDirt3", hoof(3003, 0.45, 0.7));

  save(root, "Whinney1", whinny(11, 1.3, 820));
  save(root, "Whinney2", whinny(12, 1.0, 900));
  save(root, "Whinney3", whinny(13, 1.6, 760));
  save(root, "Whinney4", whinny(14, 1.1, 980));
  save(root, "Whinney7", whinny(17, 1.9, 700));
  save(root, "Exhale1", exhale(21, 0.9, 0.1));
  save(root, "Exhale2", exhale(22, 1.2, 0.2));
  save(root, "Exhale3", exhale(23, 0.7, 0.5));
  save(root, "Exhale4", exhale(24, 1.4, 0.3));
  save(root, "Snuffle1", snuffle(31, 2));
  save(root, "Snuffle2", snuffle(32, 3));
  save(root, "Snuffle3", snuffle(33, 1));
  save(root, "Snuffle4", snuffle(34, 4));
  save(root, "Snuffle5", snuffle(35, 2));

  // The rider's praise calls.
  save(root, "Beautiful1",
       speak(word("buitiful", {0.05, 0.16, 0.05, 0.09, 0.05, 0.08, 0.12, 0.14},
                  {1.2, 1.25, 1.2, 1.1, 1.05, 1.0, 0.9, 0.8}),
             190, 41));
  save(root, "Beautiful2",
       speak(word("buitifal", {0.05, 0.2, 0.05, 0.1, 0.05, 0.09, 0.1, 0.2},
                  {1.0, 1.35, 1.3, 1.2, 1.1, 1.0, 0.95, 0.75}),
             175, 42));
  save(root, "Allright",
       speak(word("olrait", {0.2, 0.06, 0.07, 0.18, 0.16, 0.05}, {1.0, 1.0, 1.1, 1.3, 1.1, 1.0}), 160, 43));
  save(
      root, "VeryGood",
      speak(word("verigud", {0.06, 0.12, 0.06, 0.12, 0.05, 0.2, 0.06}, {1.2, 1.25, 1.2, 1.1, 1.0, 0.9, 0.85}),
            170, 44));
  save(root, "VeryImpressive",
       speak(word("verimpresiv", {0.06, 0.1, 0.05, 0.1, 0.06, 0.05, 0.05, 0.16, 0.12, 0.08, 0.09},
                  {1.1, 1.15, 1.1, 1.05, 1.0, 1.0, 1.1, 1.35, 1.2, 1.0, 0.9}),
             180, 45));
  save(root, "WooHoo1", speak(word("wuhu", {0.08, 0.22, 0.06, 0.4}, {1.0, 1.3, 1.5, 1.9}), 220, 46));
  save(root, "Yeeha1", speak(word("iiha", {0.05, 0.3, 0.05, 0.35}, {1.3, 1.8, 1.7, 1.2}), 200, 47));
  save(root, "Yeeha2", speak(word("iiha", {0.05, 0.22, 0.04, 0.45}, {1.5, 2.0, 1.8, 1.1}), 230, 48));

  save(root, "NegResp2", negative());
  save(root, "Select4", blip(1200, 700, 0.12, 25));
  save(root, "Posresp2c", chime({72, 79}, 0.1, Voice::marimba, 61));
  save(root, "Select1", blip(1800, 2000, 0.05, 60));
  save(root, "Posresp5c", chime({72, 76, 79, 84, 88}, 0.08, Voice::marimba, 62));
  save(root, "Crowd-Appl3", applause(63, 3.0, 40));
  save(root, "Crowd-Cheer1", cheer(64, 3.5));
  save(root, "1stPlace",
       fanfare({{67, 0.5}, {72, 0.5}, {76, 0.5}, {79, 1}, {76, 0.5}, {79, 2}}, 0.3, 65, true));
  save(root, "2ndPlace", fanfare({{67, 0.5}, {72, 0.5}, {76, 1}, {74, 0.5}, {76, 2}}, 0.3, 66, true));
  save(root, "3rdPlace", fanfare({{67, 0.5}, {72, 0.5}, {74, 0.5}, {72, 2}}, 0.3, 67, false));
  save(root, "NotinTop3", sad_horn());
  {
    // The note itself is only 0.1 s long, but the bell voice adds 1.5 s, so the file rings for
    // about 1.6 s.
    Buf b = note(Voice::bell, midi_hz(84), 0.1, 68);
    normalise(b, 0.7);
    fade(b, 0.0005, 0.3);
    save(root, "bell", b);
  }
  save(root, "ticktock", tick_tock());
  save(root, "alarm1", alarm());
  save(root, "posresp3c", chime({76, 81, 88}, 0.09, Voice::bell, 69));
  save(root, "barrel", barrel_knock());
  save(root, "explosion", explosion());

  save(root, "Hoofbeat2", title_theme());
  save(root, "Race", race_theme());
  save(root, "ThePasture", pasture_theme());
  save(root, "BarnDance", barn_dance());
  save(root, "PastureAmbience1", ambience(81, 16.0, 14, 0.5));
  save(root, "PastureAmbience3", ambience(83, 16.0, 22, 0.35));
}
