#pragma once
// The optional 16-byte little-endian stamp at the start of material lists,
// world files and morph objects: magic, two words and a float.

#include <cstdint>
#include <cstdio>

constexpr std::uint32_t VERSION_STAMP_MAGIC = 0x5EA1F11E;
constexpr std::uint32_t VERSION_STAMP_SIZE = 16;

struct VersionStamp {
  // Sets the magic only.
  VersionStamp() : magic(VERSION_STAMP_MAGIC) {}

  // Looks at the first bytes of a file held in memory (available bytes of
  // it). Returns 16 when they start with the magic (the data begins 16 bytes
  // in; the other fields are kept when all 16 bytes are there), else 0. The
  // caller still checks that its data start lies within the bytes present.
  std::uint32_t read(const void* bytes, std::uint32_t available);
  // Writes the four fields, 4 bytes each, little-endian.
  void write(std::FILE* file) const;

  std::uint32_t magic;
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
  float value = 0.0f;
};
