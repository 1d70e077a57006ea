/*
 * Checks reading mesh files and binding their materials to a list supplied by the caller. Most
 * tests start from a one-triangle description, change a field or two, turn it into bytes with the
 * asset writer and read those bytes back through a memory stream. Damaged input is made either in
 * the description, before writing, or by patching or shortening the finished bytes. Binding comes
 * after a successful read, since it works on the face materials and names the reader has stored.
 */
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/mesh.h"
#include "engine/render/material.h"
#include "tests/engine/animation/anim_fixtures.h"
#include "tools/assetkit/mesh_writer.h"

using namespace assetkit;
using animtest::ByteStream;
using animtest::expect_near;

namespace {

// One triangle on one bone, normals stored.
MeshFileData triangle() {
  MeshFileData m;
  m.flags = ABM_FLAG_NORMALS;
  m.materials = {{"hat01.dds", "", 0.0f}};
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.uvs = {{0, 0}, {1, 0}, {0, 1}};
  m.faces = {{0, 1, 2}};
  m.face_materials = {0};
  m.bones = {{"root", {}}};
  // An influence is a bone index, an offset x, y, z and a weight. There is one inner list per
  // vertex, so a test that changes the number of positions must resize this too.
  m.influences.assign(3, {{0, 0, 0, 0, 1}});
  return m;
}

bool read(const MeshFileData& data, Mesh& mesh) {
  ByteStream s(write_mesh_file(data));
  return read_mesh(s.stream, mesh);
}

}  // namespace

TEST(MeshFile, MinimalFileHasTheDocumentedLayout) {
  const std::vector<std::uint8_t> bytes = write_mesh_file(triangle());
  // Fatal on a wrong size, so that the comparison below cannot read past the end of a short
  // buffer.
  ASSERT_EQ(bytes.size(), 396u);
  const std::uint8_t start[] = {0, 0, 0, 0x90, 1, 2, 3, 4, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(bytes.data(), start, sizeof(start)), 0);
}

TEST(MeshFile, RoundTripOfEverySection) {
  MeshFileData m;
  m.flags = ABM_FLAG_NORMALS | ABM_FLAG_COLOURS | ABM_FLAG_FOUR_BYTE_COLOURS | ABM_FLAG_REMAP |
            ABM_FLAG_MATERIAL_PARAM | ABM_FLAG_SECOND_NAME;
  m.translation = {1, 2, 3};
  m.scale = {2, 2, 2};
  m.rotation = {0, 0, 0.6f, 0.8f};
  // The file's transform is a flat array by rows: element 3 arrives as row 0, column 3.
  m.transform[3] = 5.0f;
  m.materials = {{"skin", "skin_b", 0.25f}, {"eyes", "eyes_b", 0.5f}};
  m.positions = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, -2}};
  m.normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  m.colours = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  m.uvs = {{0.5f, 0.25f}, {1, 0}, {0, 1}, {0.75f, 0.125f}};
  m.remap = {0, 1, 2, 3};
  m.faces = {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}};
  m.face_materials = {0, 0, 1};
  // The second list is empty and still has to be counted, so the reader may not take a zero length
  // as the end of the lists.
  m.index_lists = {{7, {1, 2, 3}}, {9, {}}};
  m.bones = {{"hips", {}}, {"spine", {}}};
  // Vertex 1 has two influences and the others one, so the records have no fixed size per vertex
  // and a miscounted one would shift what is read after it.
  m.influences = {
      {{0, 1, 2, 3, 1}}, {{1, 0, 0, 1, 0.5f}, {0, 1, 0, 0, 0.5f}}, {{1, 0, 0, 0, 1}}, {{0, 0, 0, 0, 1}}};

  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  expect_near(mesh.translation, Vector3(1, 2, 3));
  expect_near(mesh.scale, Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(mesh.rotation.z, 0.6f);
  EXPECT_FLOAT_EQ(mesh.transform.m[0][3], 5.0f);
  ASSERT_EQ(mesh.num_materials, 2);
  EXPECT_STREQ(mesh.materials[1].name, "eyes");
  EXPECT_STREQ(mesh.materials[1].second_name, "eyes_b");
  EXPECT_FLOAT_EQ(mesh.materials[1].param, 0.5f);
  ASSERT_EQ(mesh.num_vertices, 4);
  expect_near(mesh.normals[1], Vector3(0, 1, 0));
  // The coordinates are stored flat in pairs: vertex 3 has its u at 6 and its v at 7.
  EXPECT_FLOAT_EQ(mesh.uvs[6], 0.75f);
  EXPECT_FLOAT_EQ(mesh.uvs[7], 0.125f);
  EXPECT_EQ(mesh.vertex_remap[3], 3);
  ASSERT_EQ(mesh.num_faces, 3);
  // Three corners per face, also flat: entry 3 is the first corner of face 1 and entry 8 the last
  // corner of face 2.
  EXPECT_EQ(mesh.face_vertices[3], 1);
  EXPECT_EQ(mesh.face_vertices[8], 3);
  EXPECT_EQ(mesh.material_indices[2], 1);
  ASSERT_EQ(mesh.index_lists.count(), 2u);
  auto* list = static_cast<MeshIndexList*>(mesh.index_lists.front());
  EXPECT_EQ(list->id, 7u);
  ASSERT_EQ(list->count, 3u);
  EXPECT_EQ(list->indices[2], 3);
  EXPECT_EQ(mesh.find_skeleton_node("spine"), 1);
  EXPECT_EQ(mesh.find_skeleton_node("tail"), -1);
  ASSERT_NE(mesh.skin, nullptr);
  EXPECT_EQ(mesh.skin[1].count, 2);
  EXPECT_EQ(mesh.skin[1].bone[0], 1);
  // Without ABM_FLAG_BIND_MATRICES the offset stays as it was written.
  expect_near(mesh.skin[0].offset[0], Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(mesh.skin[1].weight[1], 0.5f);
  // The bounding box comes from the positions, which the mesh then drops.
  expect_near(mesh.bbox_min, Vector3(0, 0, -2));
  // The box is taken from the positions as stored. The mesh's translation (1, 2, 3) and scale of 2
  // do not enter: x runs from 0 to 2, which gives a half size of 1 and a centre of 1.
  expect_near(mesh.bbox_max, Vector3(2, 4, 0));
  expect_near(mesh.half_size, Vector3(1, 2, 1));
  expect_near(mesh.bbox_centre, Vector3(1, 2, -1));
  EXPECT_EQ(mesh.positions, nullptr);
  EXPECT_EQ(mesh.colours, nullptr);
  EXPECT_EQ(mesh.bind_poses, nullptr);
}

TEST(MeshFile, MagicIsReadBigEndian) {
  Mesh mesh;
  EXPECT_TRUE(read(triangle(), mesh));
  std::vector<std::uint8_t> bytes = write_mesh_file(triangle());
  // The same four bytes back to front, which a reader using the other byte order would accept.
  const std::uint8_t reversed[] = {4, 3, 2, 1};
  std::memcpy(&bytes[ABM_OFF_MAGIC], reversed, 4);
  ByteStream s(bytes);
  Mesh other;
  EXPECT_FALSE(read_mesh(s.stream, other));
}

TEST(MeshFile, RemapWithoutStoredOneSharesEqualPositions) {
  MeshFileData m = triangle();
  // Negative zero equals zero as a float but has different bits, so vertex 2 is shared with vertex
  // 0 only if positions are compared by value.
  m.positions = {{0, 0, 0}, {1, 0, 0}, {-0.0f, 0, 0}};
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  EXPECT_EQ(mesh.vertex_remap[0], 0);
  EXPECT_EQ(mesh.vertex_remap[1], 1);
  EXPECT_EQ(mesh.vertex_remap[2], 0);
}

TEST(MeshFile, NormalsComputedFromFacesWhenAbsent) {
  MeshFileData m = triangle();
  m.flags = 0;
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  // The corners run (0, 0, 0), (1, 0, 0), (0, 1, 0), and the cross product of the two edges from
  // the first corner points along +Z. Reversing the winding would flip the normals.
  for (int i = 0; i < 3; ++i) expect_near(mesh.normals[i], Vector3(0, 0, 1));
}

TEST(MeshFile, ComputedNormalsAreSharedByVerticesAtOnePosition) {
  MeshFileData m = triangle();
  m.flags = 0;
  // Two triangles of a roof over the x axis; vertices 3 and 4 repeat 0 and 1.
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, -1, 1}};
  m.uvs.assign(6, {0, 0});
  // The second face lists 4 before 3 so that both sides of the roof face up. The face normals
  // point along (0, -1, 1) and (0, 1, 1), whose sum points along +Z: this is what the shared ridge
  // vertices get.
  m.faces = {{0, 1, 2}, {4, 3, 5}};
  m.face_materials = {0, 0};
  m.influences.assign(6, {{0, 0, 0, 0, 1}});
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  EXPECT_EQ(mesh.vertex_remap[3], 0);
  expect_near(mesh.normals[0], Vector3(0, 0, 1));
  expect_near(mesh.normals[3], Vector3(0, 0, 1));
  expect_near(mesh.normals[4], mesh.normals[1]);
  // Vertex 2 belongs to the first face alone and keeps that face's normal, at unit length.
  expect_near(mesh.normals[2], Vector3(0, -0.70710677f, 0.70710677f));
}

TEST(MeshFile, BindMatricesCarryOffsetsIntoTheBoneFrame) {
  MeshFileData m = triangle();
  m.flags |= ABM_FLAG_BIND_MATRICES;
  // 90 degrees about Z, translation (1, 2, 3).
  m.bones[0].bind = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  m.influences[0] = {{0, 1, 0, 0, 1}};
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  // The turn takes the offset (1, 0, 0) to (0, 1, 0), and the translation is then added: (1, 3,
  // 3). A zero offset, as on vertex 1, ends at the translation itself.
  expect_near(mesh.skin[0].offset[0], Vector3(1, 3, 3));
  expect_near(mesh.skin[1].offset[0], Vector3(1, 2, 3));
}

TEST(MeshFile, MeshWithoutBonesHasNoSkin) {
  MeshFileData m = triangle();
  m.bones.clear();
  // The influences go together with the bones, since each of them names a bone by index.
  m.influences.clear();
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  EXPECT_EQ(mesh.skin, nullptr);
  EXPECT_EQ(mesh.skeleton_node_names.count(), 0u);
}

TEST(MeshFile, UnterminatedNamesAreCutInsideTheirField) {
  MeshFileData m = triangle();
  m.materials[0].name = std::string(32, 'm');
  m.bones[0].name = std::string(32, 'b');
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  // The 32 characters leave no room for a terminator, so the last one is given up for it.
  EXPECT_EQ(std::strlen(mesh.materials[0].name), 31u);
  EXPECT_EQ(std::strlen(static_cast<const char*>(mesh.skeleton_node_names.front())), 31u);
}

TEST(MeshFile, EveryShortenedFileIsRefused) {
  MeshFileData m = triangle();
  // The optional sections are switched on so that the cuts below fall inside them as well.
  m.flags |= ABM_FLAG_BIND_MATRICES | ABM_FLAG_COLOURS | ABM_FLAG_REMAP | ABM_FLAG_MATERIAL_PARAM;
  m.colours.assign(3, {1, 2, 3, 0});
  m.remap = {0, 1, 2};
  m.index_lists = {{3, {0, 1, 2}}};
  const std::vector<std::uint8_t> bytes = write_mesh_file(m);
  // The full length is left out of the loop and tried afterwards. That last read shows that the
  // refusals come from the missing bytes and not from the content.
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    ByteStream s(bytes, len);
    Mesh mesh;
    EXPECT_FALSE(read_mesh(s.stream, mesh)) << "length " << len;
  }
  ByteStream whole(bytes);
  Mesh mesh;
  EXPECT_TRUE(read_mesh(whole.stream, mesh));
}

TEST(MeshFile, OutOfRangeContentIsRefusedSayingWhy) {
  struct Case {
    const char* what;
    std::function<void(MeshFileData&)> damage;
    const char* reason;
  };
  // Indices must be below their count: with one bone, one material and three vertices, bone 1,
  // material 1 and vertex 3 are the first bad values. A vertex with an empty influence list has no
  // message of its own and is reported as a file that is too short.
  const Case cases[] = {
      {"wrong version", [](MeshFileData& m) { m.version = 2; }, "not a mesh file of this version"},
      {"short header", [](MeshFileData& m) { m.header_size = 100; }, "header size"},
      {"no influence", [](MeshFileData& m) { m.influences[1].clear(); }, "more bytes than the file holds"},
      {"seven influences",
       [](MeshFileData& m) {
         m.influences[1].assign(7, {0, 0, 0, 0, 0.1f});
       },
       "more than the most"},
      {"bone index past the joints", [](MeshFileData& m) { m.influences[2][0].bone = 1; },
       "names a bone past"},
      {"face index past the vertices", [](MeshFileData& m) { m.faces[0][2] = 3; }, "names a vertex past"},
      {"material index past the materials", [](MeshFileData& m) { m.face_materials[0] = 1; },
       "names a material past"},
      {"stored remap past the vertices",
       [](MeshFileData& m) {
         // The flag has to be set as well, because without it the reader works out its own remap.
         m.flags |= ABM_FLAG_REMAP;
         m.remap = {0, 1, 7};
       },
       "remap entry is past"},
      {"more joints than nodes",
       [](MeshFileData& m) {
         m.bones.assign(76, {"j", {}});
       },
       "too many bones"},
  };
  for (const Case& c : cases) {
    // A fresh triangle for each case, so that one kind of damage cannot hide another.
    MeshFileData m = triangle();
    c.damage(m);
    Mesh mesh;
    ByteStream s(write_mesh_file(m));
    std::string why;
    EXPECT_FALSE(read_mesh(s.stream, mesh, &why)) << c.what;
    // Checking the reason matters: a file refused for some other fault would otherwise pass.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

TEST(MeshFile, HugeCountsInATinyFileAreRefused) {
  const std::size_t offsets[] = {ABM_OFF_NUM_MATERIALS, ABM_OFF_NUM_VERTICES, ABM_OFF_NUM_FACES,
                                 ABM_OFF_NUM_INDEX_LISTS};
  // The largest signed value, the two that turn negative when taken as signed, and a moderate
  // 65536 that is still far more than a file of 396 bytes can hold.
  const std::uint32_t values[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x10000u};
  for (std::size_t off : offsets) {
    for (std::uint32_t v : values) {
      std::vector<std::uint8_t> bytes = write_mesh_file(triangle());
      put_be32(bytes, off, v);
      ByteStream s(bytes);
      Mesh mesh;
      std::string why;
      EXPECT_FALSE(read_mesh(s.stream, mesh, &why)) << "offset " << off << " value " << v;
      // The one message for every count shows that the size check stops the file before the
      // content is looked at.
      EXPECT_EQ(why, "the counts need more bytes than the file holds") << "offset " << off << " value " << v;
    }
  }
}

TEST(MeshFile, LoadMeshGoesThroughTheFileSystem) {
  animtest::AssetFolder folder;
  folder.write("horse.ABM", write_mesh_file(triangle()));
  Mesh mesh;
  EXPECT_TRUE(load_mesh("horse.ABM", mesh));
  EXPECT_EQ(mesh.num_faces, 1);
  Mesh missing;
  std::string why;
  EXPECT_FALSE(load_mesh("absent.ABM", missing, &why));
  EXPECT_EQ(why, "the file is missing or cannot be read");
}

TEST(MeshBind, SubmeshesFollowRunsOfMaterial) {
  MeshFileData m = triangle();
  m.materials = {{"coat.dds", "", 0}, {"mane", "", 0}};
  m.faces.assign(5, {0, 1, 2});
  m.face_materials = {0, 0, 1, 1, 1};
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  // The null entry must be passed over. "coat.dds" has to find "coat", so the mesh's name loses
  // its extension before it is compared.
  const char* names[] = {"saddle", nullptr, "mane", "coat"};
  mesh.bind_materials(names, 4);
  ASSERT_EQ(mesh.num_submeshes, 2);
  EXPECT_EQ(mesh.submeshes[0].first, 0);
  EXPECT_EQ(mesh.submeshes[0].count, 2);
  EXPECT_EQ(mesh.submeshes[1].first, 2);
  EXPECT_EQ(mesh.submeshes[1].count, 3);
  EXPECT_STREQ(mesh.materials[0].name, "coat");
  // After binding, the material number is a place in the caller's list, not in the mesh: "coat" is
  // 0 in the mesh and 3 in the list.
  EXPECT_EQ(mesh.submeshes[0].material, 3);
  EXPECT_EQ(mesh.materials[0].index, 3);
  EXPECT_EQ(mesh.submeshes[1].material, 2);
}

TEST(MeshBind, UnsortedFacesStayInsideTheSubmeshes) {
  MeshFileData m = triangle();
  m.materials = {{"a", "", 0}, {"b", "", 0}};
  m.faces.assign(5, {0, 1, 2});
  // The materials alternate, so two runs cannot describe these faces. The test fixes no exact
  // split, only that the submeshes add up to five faces and that the last one ends at the fifth.
  m.face_materials = {0, 1, 0, 1, 0};
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  const char* names[] = {"a", "b"};
  mesh.bind_materials(names, 2);
  ASSERT_EQ(mesh.num_submeshes, 2);
  EXPECT_EQ(mesh.submeshes[0].count + mesh.submeshes[1].count, 5);
  EXPECT_EQ(mesh.submeshes[1].first + mesh.submeshes[1].count, 5);
}

TEST(MeshAttach, NodeNamesMapToKinds) {
  EXPECT_EQ(attach_node_type(nullptr), 0u);
  EXPECT_EQ(attach_node_type("Head"), 1u);
  EXPECT_EQ(attach_node_type("Tail"), 13u);
  EXPECT_EQ(attach_node_type("Attach__hat"), 14u);
  // Case matters: a name that is not recognised gives 0, as null does.
  EXPECT_EQ(attach_node_type("head"), 0u);
}

TEST(MeshBind, MatchesARenderObjectMaterialList) {
  MeshFileData m = triangle();
  Mesh mesh;
  ASSERT_TRUE(read(m, mesh));
  std::vector<std::unique_ptr<Material>> list(4);
  // Entry 0 stays null, so the search has to step over a gap in the list.
  for (std::size_t k = 1; k < list.size(); ++k) list[k] = std::make_unique<Material>();
  list[1]->set_name("hat01.dds");
  list[2]->set_name("hat01");
  list[3]->set_name("hat01");
  mesh.bind_materials(list);
  // Only the mesh's own name is cut, so "hat01.dds" at 1 does not match. Of the two equal names at
  // 2 and 3 the first one wins.
  EXPECT_EQ(mesh.submeshes[0].material, 2);
  EXPECT_STREQ(mesh.materials[0].name, "hat01");
}
