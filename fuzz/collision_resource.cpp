// Collision resource files from outside: the reader must refuse what it
// cannot hold, and whatever it accepts must stay safe to query and write.

#include "engine/collision/collision_resource.h"
#include "engine/collision/cres.h"
#include "engine/math/isect_tribvh_v.h"
#include "engine/util/mem_stream.h"

#include "tools/assetkit/collision_resource_writer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A valid image with every kind of primitive, for inputs that patch it.
std::vector<unsigned char> make_seed() {
  // Two sets are built: "body" chains root, arm and foot, with hull also under root, and "ground"
  // has a single mesh without a parent.
  CollisionResource* r = create_collision_resource();
  CollisionSet* a = add_collision_set(*r, "body");
  CollisionPrimitive* root =
      add_collision_primitive(*a, make_sphere_primitive(Vector4(0, 0, 1), 2), "root", 0, nullptr);
  // The box axes are a quarter turn about z, so the oriented box is not simply axis-aligned.
  const Vector4 axes[3] = {Vector4(0, 1, 0), Vector4(-1, 0, 0), Vector4(0, 0, 1)};
  CollisionPrimitive* arm = add_collision_primitive(
      *a, make_oriented_box_primitive(Vector4(1, 0, 1), Vector4(0.5f, 0.2f, 0.2f), axes), "arm", 1, root);
  add_collision_primitive(*a, make_box_primitive(Vector4(0, 0, 0), Vector4(1, 1, 1)), "foot", 2, arm);
  std::vector<CollisionTriangle> tris;
  for (int i = 0; i < 12; ++i) {
    // Lays the triangles out on a grid 4 wide and 3 high: i = 5 gives x = 1, y = 1. Each one's
    // third corner is raised by 0.5, so the mesh has depth.
    const float x = static_cast<float>(i % 4), y = static_cast<float>(i / 4);
    tris.push_back({Vector4(x, y, 0), Vector4(x + 1, y, 0), Vector4(x, y + 1, 0.5f)});
  }
  add_collision_primitive(*a, make_mesh_primitive(SHAPE_TRANSFORMED_MESH, tris, {2, 40}), "hull", 3, root);
  CollisionSet* b = add_collision_set(*r, "ground");
  add_collision_primitive(*b, make_mesh_primitive(SHAPE_STATIC_MESH, tris, {2, 40}), "floor", 0, nullptr);
  MemStream out;
  std::vector<unsigned char> image;
  // The bytes are copied out of the stream, so the image outlives it. A failed write leaves the
  // image empty.
  if (cres_write_resource(out, r)) image.assign(out.buffer(), out.buffer() + out.size());
  destroy_collision_resource(r);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs above 1 MiB are skipped.
  if (size > (1u << 20)) return 0;
  std::vector<unsigned char> bytes;
  // The first byte picks the mode: 0xA5 patches the seed, and anything else is loaded as a raw
  // file, that byte included.
  if (size >= 1 && data[0] == 0xA5) {
    // Patch mode: a cut length, then (offset, byte) pairs on the seed image.
    static const std::vector<unsigned char> seed = make_seed();
    bytes = seed;
    std::size_t i = 1;
    if (i + 2 <= size) {
      // The length is a little-endian 16-bit value reduced to 0 through the seed's size. Bytes 10
      // 00 (hex) keep the first 16 bytes of a longer seed, and 0 leaves it uncut.
      const std::size_t cut = (data[i] | data[i + 1] << 8) % (seed.size() + 1);
      if (cut != 0) bytes.resize(cut);
      i += 2;
    }
    // Each patch takes three bytes, a 16-bit offset and the new value. The offset wraps at the
    // current length, so an empty image must be excluded to avoid a modulo by zero; one or two
    // leftover bytes are ignored.
    for (; i + 3 <= size && !bytes.empty(); i += 3)
      bytes[(data[i] | data[i + 1] << 8) % bytes.size()] = data[i + 2];
  } else {
    bytes.assign(data, data + size);
  }
  // The vector keeps ownership of the storage, so the stream must not delete it.
  MemStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
  CollisionResource* resource = cres_load(in);
  if (resource == nullptr) return 0;
  for (std::uint32_t s = 0; s < resource->sets.count(); ++s) {
    CollisionSet* set = resource->sets[s];
    for (std::uint32_t i = 0; i < set->primitives.count(); ++i) {
      CollisionPrimitive* p = set->get_primitive(i);
      (void)p->count_descendants();
      // Only the two mesh kinds may be cast to MeshPrimitive and have a tree to query.
      if (p->kind != SHAPE_STATIC_MESH && p->kind != SHAPE_TRANSFORMED_MESH) continue;
      KDTree& tree = static_cast<MeshPrimitive*>(p)->kdtree;
      // The queries are derived from the tree's own bounds, so the boxes cover its whole extent.
      const Vector4 c = tree.centre(), h = tree.half_extent();
      const Vector4 axes[3] = {Vector4(1, 0, 0), Vector4(0, 1, 0), Vector4(0, 0, 1)};
      Vector4 n;
      isect_tribvh_aabb(tree, c, h, &n);
      isect_tribvh_obb(tree, c, h, axes, &n);
      // Starts at the low corner c - h; adding h * 2 reaches the opposite corner c + h, a full
      // diagonal. The ray below starts at that far corner and points back.
      isect_tribvh_seg(tree, c - h, h * 2.0f, nullptr, nullptr, nullptr);
      isect_tribvh_ray(tree, c + h, h * -1.0f, nullptr, nullptr, nullptr);
    }
  }
  // Whatever was accepted is also written out again; the result is ignored because only the run
  // itself matters.
  MemStream out;
  cres_write_resource(out, resource);
  destroy_collision_resource(resource);
  return 0;
}
