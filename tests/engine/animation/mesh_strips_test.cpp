/*
 * Checks the helpers that join triangle strips, sort a mesh's faces by material, find a face's
 * third corner and cut file extensions. The mesh tests fill the same four-face square in memory,
 * without reading a file, and compare the mesh's raw arrays. Merging, removing, sorting and
 * cutting work in place, so those expectations describe the argument after the call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/mesh.h"
#include "engine/math/matrix4.h"

namespace {

// Four faces on a square fan, materials 1, 0, 1, 0.
void fill_square(Mesh& mesh) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(mesh.alloc_materials(2));
  ASSERT_TRUE(mesh.alloc_faces(4));
  const std::uint16_t corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  const std::int32_t materials[4] = {1, 0, 1, 0};
  // Raw copies of 24 and 16 bytes: the element types above must stay as wide as those of the
  // mesh's arrays.
  std::memcpy(mesh.face_vertices, corners, sizeof(corners));
  std::memcpy(mesh.material_indices, materials, sizeof(materials));
}

std::vector<std::uint16_t> faces_of(const Mesh& mesh) {
  return std::vector<std::uint16_t>(mesh.face_vertices, mesh.face_vertices + 3 * mesh.num_faces);
}

}  // namespace

TEST(MeshStrips, MergeJoinsStripsSharingAnEdgeInEitherOrder) {
  struct Case {
    const char* name;
    MeshStripSet in;
    MeshStripSet out;
  } cases[] = {
      {"same order", {{0, 1, 2, 3}, {2, 3, 4, 5}}, {{0, 1, 2, 3, 4, 5}}},
      {"reversed edge", {{0, 1, 2, 3}, {3, 2, 4}}, {{0, 1, 2, 3, 4}}},
      // The joined strip ends on (4, 5), which the third begins with reversed.
      {"chain", {{0, 1, 2, 3}, {5, 4, 6}, {2, 3, 4, 5}}, {{0, 1, 2, 3, 4, 5, 6}}},
      // The earlier strip continues the later one: the later one grows.
      {"second first", {{2, 3, 4}, {0, 1, 2, 3}}, {{0, 1, 2, 3, 4}}},
      {"no shared edge", {{0, 1, 2}, {2, 3, 4}, {7}}, {{0, 1, 2}, {2, 3, 4}, {7}}},
      {"edge in the middle only", {{0, 1, 2, 3}, {1, 2, 9}}, {{0, 1, 2, 3}, {1, 2, 9}}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    merge_strips(c.in);
    EXPECT_EQ(c.in, c.out);
  }
  MeshStripSet set = {{1, 2, 3}, {4, 5, 6}};
  // Equal in content to set[1] but stored elsewhere. remove_strip goes by address, so it refuses
  // this one and leaves both strips in place.
  const MeshStrip outside = {4, 5, 6};
  EXPECT_FALSE(remove_strip(set, &outside));
  EXPECT_TRUE(remove_strip(set, &set[0]));
  EXPECT_EQ(set, (MeshStripSet{{4, 5, 6}}));
}

TEST(MeshStrips, RegroupOrdersFacesByMaterialKeepingTheirOrder) {
  Mesh mesh;
  fill_square(mesh);
  mesh.regroup_faces_by_material();
  // Material 0 owns faces 1 and 3, material 1 owns faces 0 and 2, so the face order becomes 1, 3,
  // 0, 2.
  EXPECT_EQ(faces_of(mesh), (std::vector<std::uint16_t>{0, 2, 3, 0, 4, 1, 0, 1, 2, 0, 3, 4}));
  EXPECT_EQ(std::vector<std::int32_t>(mesh.material_indices, mesh.material_indices + 4),
            (std::vector<std::int32_t>{0, 0, 1, 1}));
  // The regrouped faces cut into one run per material.
  const char* names[2] = {"", ""};
  mesh.bind_materials(names, 2);
  EXPECT_EQ(mesh.submeshes[0].first, 0);
  EXPECT_EQ(mesh.submeshes[0].count, 2);
  EXPECT_EQ(mesh.submeshes[1].first, 2);
  EXPECT_EQ(mesh.submeshes[1].count, 2);

  // A face naming no material is kept, after the others.
  Mesh damaged;
  fill_square(damaged);
  // Only materials 0 and 1 exist, so face 0 goes last: the order is 1, 3, 2, 0, and the index 5
  // moves with its face unchanged.
  damaged.material_indices[0] = 5;
  damaged.regroup_faces_by_material();
  EXPECT_EQ(faces_of(damaged), (std::vector<std::uint16_t>{0, 2, 3, 0, 4, 1, 0, 3, 4, 0, 1, 2}));
  EXPECT_EQ(damaged.material_indices[3], 5);
}

TEST(MeshStrips, ThirdCornerExtensionAndTranslation) {
  Mesh mesh;
  fill_square(mesh);
  // Face 1 is (0, 2, 3). Taking away 0 and 3 leaves 2, whichever of the two is given first.
  EXPECT_EQ(mesh.third_corner(1, 0, 3), 2);
  EXPECT_EQ(mesh.third_corner(1, 3, 2), 0);
  EXPECT_EQ(mesh.third_corner(3, 1, 0), 4);
  EXPECT_EQ(mesh.third_corner(1, 0, 1), -1);  // 1 is not a corner of face 1
  EXPECT_EQ(mesh.third_corner(1, 2, 2), -1);  // v0 == v1
  EXPECT_EQ(mesh.third_corner(4, 0, 1), -1);
  EXPECT_EQ(mesh.third_corner(-1, 0, 1), -1);

  struct Case {
    const char* in;
    const char* out;
  } names[] = {{"hat01.dds", "hat01"}, {"a.b.tga", "a.b"}, {"plain", "plain"}, {".hidden", ""}, {"", ""}};
  for (const Case& c : names) {
    char buffer[32];
    std::strcpy(buffer, c.in);
    // The cut is at the last dot, so "a.b.tga" keeps "a.b". It writes into its argument, hence the
    // copy into a buffer.
    strip_extension(buffer);
    EXPECT_STREQ(buffer, c.out);
  }
  strip_extension(nullptr);

  Matrix4 m;
  m.set_translation(1, 2, 3);
  EXPECT_EQ(m.get_translation(), Vector3(1, 2, 3));
}
