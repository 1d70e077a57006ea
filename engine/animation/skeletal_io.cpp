// Readers of the little-endian AB3 and AB2 skeletal animation files.

#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/skeletal.h"
#include "engine/platform/console.h"
#include "engine/platform/refuse.h"
#include "engine/util/byte_order.h"
#include "engine/util/mem_stream.h"

namespace {

// Only the fields at bytes 0, 4, 8, 16 and 28 are used. The whole 48 bytes are still taken, so the
// stream stands at the first node record afterwards.
constexpr std::uint32_t HEADER_BYTES = 48;
// Frame, value and vector take 4 + 4 + 12 = 20 bytes, then come two 32-byte names: 20 + 32 + 32 =
// 84.
constexpr std::uint32_t EVENT_BYTES = 84;

struct AB2_Header {
  std::uint32_t magic;
  std::uint32_t ver;
  std::int32_t fps;
  std::int32_t num_nodes;
  std::int32_t num_events;
};

bool read_header(MemStream& s, AB2_Header& h) {
  const unsigned char* p = s.take(HEADER_BYTES);
  if (!p) return false;
  h.magic = read_le32(p);
  h.ver = read_le32(p + 4);
  h.fps = static_cast<std::int32_t>(read_le32(p + 8));
  h.num_nodes = static_cast<std::int32_t>(read_le32(p + 16));
  h.num_events = static_cast<std::int32_t>(read_le32(p + 28));
  return true;
}

// Checks shared by both forms; makes the node tables on first use.
bool begin_read(MemStream& s, SkeletalAnimation& a, AB2_Header& h, std::string* error) {
  if (!read_header(s, h)) return plt::refuse(error, "the file ends inside its header");
  if (h.magic != AB2_MAGIC || h.ver != AB2_CURRENT_VER)
    return plt::refuse(error, "not an animation file of this version");
  // Zero becomes 1 because finish_read divides by the rate.
  if (h.fps == 0) h.fps = 1;
  if (h.fps < 0) return plt::refuse(error, "a negative frame rate");
  if (h.num_nodes < 0 || h.num_nodes >= MAX_ANIMATION_NODES)
    return plt::refuse(error, "a node count out of range");
  // An animation that already has its tables can be read into again, but only with the same node
  // count, since the loops index those tables by the file's count.
  if (a.tracks) {
    if (a.get_num_nodes() != h.num_nodes)
      return plt::refuse(error, "a node count other than the animation's");
  } else if (!a.make_nodes(h.num_nodes)) {
    return plt::refuse(error, "out of memory");
  }
  return true;
}

void copy_name32(char* out, const unsigned char* p) {
  std::memcpy(out, p, 32);
  // The file need not terminate a name that fills all 32 bytes; such a name loses its last
  // character here.
  out[31] = '\0';
}

// The parent must be an earlier node, so no ancestor walk can loop.
bool link_parent(SkeletalAnimation& a, int i, std::string* error) {
  // Names are resolved while the nodes are being read, so this must run after read_track_head has
  // stored this node's own names. A negative result is stored as it is, and bake_node_matrices
  // treats such a node as a root.
  const int parent = a.find_node(a.tracks[i].parent_name);
  if (parent >= i) return plt::refuse(error, "a node's parent is not an earlier node");
  a.node_parent_indices[i] = parent;
  return true;
}

// Runs after the tracks are read, because the first track's key count stands for the whole
// animation. 31 keys at 30 frames a second span 30 intervals, so the duration is 30 / 30 = 1
// second; a single key lasts one frame, 1/30 second. With no nodes the duration stays 1 and
// num_frames is not touched.
void finish_read(SkeletalAnimation& a, std::int32_t fps) {
  a.fps = fps;
  a.duration = 1.0f;
  if (a.get_num_nodes() > 0) {
    a.num_frames = a.tracks[0].num_keys;
    if (a.num_frames == 1) a.duration = 1.0f / static_cast<float>(fps);
    else a.duration = static_cast<float>(a.num_frames - 1) / static_cast<float>(fps);
  }
}

// trunc(c * 32767), held inside the s16 range.
std::int16_t pack_component(float c) {
  const float v = std::trunc(c * 32767.0f);
  // NaN fails a comparison with itself. It has to be caught here, because it would pass both range
  // tests below and converting it to an integer is undefined. For ordinary input, 0.5 gives
  // 16383.5 and is stored as 16383.
  if (!(v == v)) return 0;
  if (v > 32767.0f) return 32767;
  if (v < -32768.0f) return -32768;
  return static_cast<std::int16_t>(v);
}

bool key_count_ok(const SkeletalAnimation& a, int i, std::int32_t n) {
  // The upper limit is what the 16-bit key_count of a track can hold.
  if (n < 1 || n > 65535) return false;
  // The first node sets the count for the others. It is exempt because its num_keys is stored only
  // after this check has passed.
  return i == 0 || n == a.tracks[0].num_keys;
}

// The head both track records share: names, key count, depth.
bool read_track_head(const SkeletalAnimation& a, int i, const unsigned char* p, std::int32_t& n,
                     std::string* error) {
  AnimationTrack& t = a.tracks[i];
  copy_name32(t.name, p);
  copy_name32(t.parent_name, p + 32);
  // The count goes back through n and not into the track, so num_keys changes only once the caller
  // has made arrays of that size.
  n = static_cast<std::int32_t>(read_le32(p + 64));
  if (!key_count_ok(a, i, n))
    return plt::refuse(error, "a key count out of range or other than the first node's");
  t.depth = static_cast<std::int32_t>(read_le32(p + 68));
  return true;
}

}  // namespace

bool read_ab3(MemStream& s, SkeletalAnimation& a, std::string* error) {
  AB2_Header h;
  if (!begin_read(s, a, h, error)) return false;
  int node_count = 0;
  for (int i = 0; i < h.num_nodes; ++i) {
    // 32 + 32 bytes of names, then key count, depth and key flags of 4 bytes each.
    const unsigned char* p = s.take(76);
    if (!p) return plt::refuse(error, "the file ends inside a node");
    AnimationTrack& t = a.tracks[i];
    std::int32_t n = 0;
    if (!read_track_head(a, i, p, n, error)) return false;
    const std::uint32_t key_flags = read_le32(p + 72);
    // Bit 0 means one position serves all keys, bit 1 the same for scale. Rotations are stored for
    // every key regardless.
    t.one_position = (key_flags & 1u) ? 1 : 0;
    t.one_scale = (key_flags & 2u) ? 1 : 0;
    const std::uint32_t np = t.one_position ? 1u : static_cast<std::uint32_t>(n);
    const std::uint32_t ns = t.one_scale ? 1u : static_cast<std::uint32_t>(n);
    // With n = 10 and bit 0 set, this is 12 * 1 + 12 * 10 + 8 * 10 = 212 bytes. Testing it before
    // anything is freed or allocated keeps a false key count from causing a large allocation, and
    // it is why the take below needs no null check.
    const std::uint64_t bytes = 12ull * np + 12ull * ns + 8ull * static_cast<std::uint32_t>(n);
    if (bytes > s.remaining()) return plt::refuse(error, "the file ends inside a node's keys");
    delete[] t.positions;
    delete[] t.scales;
    delete[] t.rotations;
    t.positions = new Vector3[np];
    t.scales = new Vector3[ns];
    t.rotations = new PackedRotation[static_cast<std::size_t>(n)];
    t.num_keys = n;
    t.key_count = static_cast<std::uint16_t>(n);
    const unsigned char* d = s.take(static_cast<std::uint32_t>(bytes));
    for (std::uint32_t k = 0; k < np; ++k, d += 12)
      t.positions[k].set(read_le_f32(d), read_le_f32(d + 4), read_le_f32(d + 8));
    for (std::uint32_t k = 0; k < ns; ++k, d += 12)
      t.scales[k].set(read_le_f32(d), read_le_f32(d + 4), read_le_f32(d + 8));
    for (std::int32_t k = 0; k < n; ++k, d += 8) {
      PackedRotation& r = t.rotations[k];
      // Rotations are already packed in this form, so the four s16 values are only assembled from
      // their bytes, low byte first.
      r.x = static_cast<std::int16_t>(d[0] | (d[1] << 8));
      r.y = static_cast<std::int16_t>(d[2] | (d[3] << 8));
      r.z = static_cast<std::int16_t>(d[4] | (d[5] << 8));
      r.w = static_cast<std::int16_t>(d[6] | (d[7] << 8));
    }
    if (!link_parent(a, i, error)) return false;
    ++node_count;
  }
  if (node_count != a.get_num_nodes()) return plt::refuse(error, "fewer nodes than the animation has");
  // The header's event count is not looked at in this form; reading ends with the last node.
  finish_read(a, h.fps);
  return true;
}

bool read_ab2(MemStream& s, SkeletalAnimation& a, std::string* error) {
  AB2_Header h;
  if (!begin_read(s, a, h, error)) return false;
  int node_count = 0;
  for (int i = 0; i < h.num_nodes; ++i) {
    const unsigned char* p = s.take(72);
    if (!p) return plt::refuse(error, "the file ends inside a node");
    AnimationTrack& t = a.tracks[i];
    std::int32_t n = 0;
    if (!read_track_head(a, i, p, n, error)) return false;
    // Each key is a position of three floats and a rotation of four, 12 + 16 = 28 bytes. There is
    // no flags word, so every key carries both.
    const std::uint64_t bytes = 28ull * static_cast<std::uint32_t>(n);
    if (bytes > s.remaining()) return plt::refuse(error, "the file ends inside a node's keys");
    delete[] t.positions;
    delete[] t.scales;
    delete[] t.rotations;
    // This form has no scale data; the null pointer tells that apart from a track with a single
    // scale.
    t.scales = nullptr;
    t.one_scale = 0;
    t.positions = new Vector3[static_cast<std::size_t>(n)];
    t.rotations = new PackedRotation[static_cast<std::size_t>(n)];
    t.num_keys = n;
    t.key_count = static_cast<std::uint16_t>(n);
    const unsigned char* d = s.take(static_cast<std::uint32_t>(bytes));
    bool all_equal = true;
    for (std::int32_t k = 0; k < n; ++k, d += 28) {
      t.positions[k].set(read_le_f32(d), read_le_f32(d + 4), read_le_f32(d + 8));
      PackedRotation& r = t.rotations[k];
      r.x = pack_component(read_le_f32(d + 12));
      r.y = pack_component(read_le_f32(d + 16));
      r.z = pack_component(read_le_f32(d + 20));
      r.w = pack_component(read_le_f32(d + 24));
      // Compares against the first key, not the previous one, so a slow drift still counts as
      // movement.
      if (!(t.positions[k] == t.positions[0])) all_equal = false;
    }
    t.one_position = 0;
    // A constant position is reduced to one entry, the same layout read_ab3 makes from flag bit 0:
    // 100 equal positions become an array of one with one_position set. The value is copied out
    // before its array is freed.
    if (all_equal) {
      const Vector3 first = t.positions[0];
      delete[] t.positions;
      t.positions = new Vector3[1];
      t.positions[0] = first;
      t.one_position = 1;
    }
    if (!link_parent(a, i, error)) return false;
    ++node_count;
  }
  if (node_count != a.get_num_nodes()) return plt::refuse(error, "fewer nodes than the animation has");
  // Must come before the events, whose times use num_frames and duration.
  finish_read(a, h.fps);

  // The negative test comes first, since a negative count would turn into a huge unsigned one in
  // the product.
  if (h.num_events < 0 || std::uint64_t(h.num_events) * EVENT_BYTES > s.remaining())
    return plt::refuse(error, "the event count needs more bytes than the file holds");
  for (int e = 0; e < h.num_events; ++e) {
    const unsigned char* p = s.take(EVENT_BYTES);
    if (!p) return plt::refuse(error, "the file ends inside an event");
    auto* ev = new AnimationEvent();
    ev->frame = static_cast<std::int32_t>(read_le32(p));
    // The file holds an integer here, which is converted by value and not reinterpreted as float
    // bits.
    ev->value = static_cast<float>(static_cast<std::int32_t>(read_le32(p + 4)));
    ev->vector.set(read_le_f32(p + 8), read_le_f32(p + 12), read_le_f32(p + 16));
    char node[32];
    copy_name32(node, p + 20);
    copy_name32(ev->tag, p + 52);
    ev->tag_index = find_anim_event_tag(ev->tag);
    ev->node_index = a.find_node(node);
    // With 31 frames and a duration of 1 second, frame 15 gets 15 / 31 * 1 = 0.484.
    ev->time = static_cast<float>(ev->frame) / static_cast<float>(a.num_frames) * a.duration;
    a.events.push_back(ev);
  }
  return true;
}

// The last character of the name picks the reader, '2' or '3', and any other ending is turned away
// before the file is opened. The caller owns the returned animation; null stands for every kind of
// failure.
SkeletalAnimation* load_skeletal_animation(const char* file_name, float rate) {
  (void)rate;
  if (!file_name || !file_name[0]) return nullptr;
  const char last = file_name[std::strlen(file_name) - 1];
  if (last != '2' && last != '3') return nullptr;
  MemStream stream;
  if (!load_file_to_stream(file_name, stream)) return nullptr;
  auto* anim = new SkeletalAnimation();
  std::string why;
  const bool ok = (last == '2') ? read_ab2(stream, *anim, &why) : read_ab3(stream, *anim, &why);
  // A refused read can leave some tracks filled and others not, so the animation is discarded
  // whole.
  if (!ok) {
    plt::console_printf("Animation not loaded: %s: %s\n", file_name, why.c_str());
    delete anim;
    return nullptr;
  }
  return anim;
}
