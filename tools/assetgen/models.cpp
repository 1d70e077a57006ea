// Worlds with their material lists, the actors' meshes, animation sets and
// animations.
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/geometry_actors.h"
#include "tools/assetgen/geometry_tree.h"
#include "tools/assetkit/materials_writer.h"
#include "tools/assetkit/mesh_writer.h"

namespace models {

// Pairs a mesh path with its materials path and material names. The names eye01, skin01, cover and
// pages are left out on purpose: write_meshes writes those textures itself, from a surface kind
// and one colour. A material added to a mesh therefore needs an entry here or a texture call
// there.
std::vector<MeshSpec> mesh_specs() {
  return {
      {"horse\\horse.ABM",
       "horse\\horse.materials",
       {"horse01", "mane01", "saddle01", "pad01", "tail02", "Rein01", "belt01", "bit01", "stirrup01"}},
      {"rider\\rider.ABM",
       "rider\\rider.materials",
       {"hat01", "hair01", "shirtBlue", "jeans01", "boot04", "stirrup01", "saddle01", "trnasparent"}},
      {"scrapbook\\scrapbook.ABM", "scrapbook\\scrapbook.materials", {"pic1", "pic2"}},
      {"page\\page.ABM", "page\\page.materials", {"pic3", "pic4"}},
  };
}

// The one list mats is handed to the mesh builders in turn, and horse_mesh, book_mesh and
// page_mesh replace its whole content with the materials of the mesh just built. The materials
// file must be encoded straight after its own mesh, before the next builder runs; swapping the
// pairs would store one model's materials under another's name.
void write_meshes(const std::string& root) {
  std::vector<std::string> mats;
  write_asset(root, "horse\\horse.ABM", assetkit::write_mesh_file(actors::horse_mesh(mats)));
  write_asset(root, "horse\\horse.materials", assetkit::encode_materials(mats, true));
  write_surface_texture(root, "horse\\", "eye01", Surface::plain, 0x1c130e);

  write_asset(root, "rider\\rider.ABM", assetkit::write_mesh_file(actors::rider_mesh(mats)));
  write_asset(root, "rider\\rider.materials", assetkit::encode_materials(mats, true));
  write_surface_texture(root, "rider\\", "skin01", Surface::plain, 0xe2b48e);
  write_surface_texture(root, "rider\\", "eye01", Surface::plain, 0x2a2018);

  write_asset(root, "scrapbook\\scrapbook.ABM", assetkit::write_mesh_file(actors::book_mesh(mats)));
  write_asset(root, "scrapbook\\scrapbook.materials", assetkit::encode_materials(mats, true));
  write_surface_texture(root, "scrapbook\\", "cover", Surface::leather, 0x7a2a1e);
  write_surface_texture(root, "scrapbook\\", "pages", Surface::paper, 0xefe6d0);

  write_asset(root, "page\\page.ABM", assetkit::write_mesh_file(actors::page_mesh(mats)));
  write_asset(root, "page\\page.materials", assetkit::encode_materials(mats, true));
}

}  // namespace models

void generate_models(const std::string& root) {
  models::write_meshes(root);
  models::write_animations(root);
  models::write_worlds(root);
}
