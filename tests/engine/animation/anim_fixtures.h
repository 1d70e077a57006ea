#pragma once
// Shared fixtures of the animation tests: streams over written bytes, small
// animations built through the AB3 writer, and a temporary asset folder
// served by the engine's file system.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/skeletal.h"
#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"
#include "engine/util/mem_stream.h"
#include "tools/assetkit/anim_writer.h"

namespace animtest {

// A stream over its own copy of the bytes.
class ByteStream {
 public:
  explicit ByteStream(const std::vector<std::uint8_t>& bytes, std::size_t length = SIZE_MAX) {
    const std::size_t n = length < bytes.size() ? length : bytes.size();
    auto* copy = new unsigned char[n ? n : 1];
    for (std::size_t i = 0; i < n; ++i) copy[i] = bytes[i];
    stream.attach(copy, static_cast<std::uint32_t>(n), true);
  }
  MemStream stream;
};

inline std::array<std::int16_t, 4> rot_z(float radians) {
  return assetkit::pack_rotation(0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

inline std::array<std::int16_t, 4> rot_identity() { return assetkit::pack_rotation(0, 0, 0, 1); }

// A node whose every key has the same rotation and scale 1.
inline assetkit::Ab3Node node(const std::string& name, const std::string& parent,
                              std::vector<std::array<float, 3>> positions, int keys,
                              std::array<std::int16_t, 4> rotation = rot_identity()) {
  assetkit::Ab3Node n;
  n.name = name;
  n.parent = parent;
  n.positions = std::move(positions);
  n.scales = {{1, 1, 1}};
  n.rotations.assign(static_cast<std::size_t>(keys), rotation);
  return n;
}

inline std::unique_ptr<SkeletalAnimation> make_animation(const std::vector<assetkit::Ab3Node>& nodes,
                                                         int fps = 30, std::uint16_t flags = 0) {
  assetkit::AnimFileHeader h;
  h.fps = fps;
  ByteStream s(assetkit::write_ab3(h, nodes));
  auto anim = std::make_unique<SkeletalAnimation>();
  EXPECT_TRUE(read_ab3(s.stream, *anim));
  *anim->get_flags() = flags;
  return anim;
}

// A temporary folder on top of the engine file system's search path.
class AssetFolder {
 public:
  AssetFolder() {
    char tmpl[] = "/tmp/anim_test_XXXXXX";
    const char* made = mkdtemp(tmpl);
    dir = made ? made : "/tmp";
    saved = Engine::file_system;
    Engine::file_system = &fs;
    fs.push_path();
    fs.set_top_path((dir + "/").c_str());
  }
  ~AssetFolder() {
    Engine::file_system = saved;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    ASSERT_TRUE(assetkit::save_bytes((dir + "/" + name).c_str(), bytes));
  }

  std::string dir;
  PltFileSystem fs;
  FileSystem* saved = nullptr;
};

// Packed rotations hold about four decimal digits.
inline void expect_near(const Vector3& got, const Vector3& want, float eps = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

}  // namespace animtest
