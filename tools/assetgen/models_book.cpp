// The scrapbook lying open and the sheet that turns over its spine.
#include <cmath>

#include "tools/assetgen/geometry_actors.h"

namespace actors {

using geo::Builder;
using geo::PI;
using geo::Quat;
using geo::V3;

namespace {
constexpr float PAGE_W = 0.52f;  // across x, from the spine
constexpr float PAGE_H = 0.70f;  // along y
constexpr float BLOCK = 0.03f;   // thickness of each half
constexpr float GAP = 0.01f;     // from the spine to the paper
// The spine lies this far along x from the figures' origin and root joint:
// the game turns them a quarter turn about z at the origin, which puts the
// book under the middle of the scrapbook camera's view.
const V3 SPINE(0.45f, 0, 0);

void shift_to_spine(Builder& b) {
  for (auto& v : b.vertices()) v.p = v.p + SPINE;
}
}  // namespace

geo::Skeleton book_skeleton() {
  geo::Skeleton s;
  s.add("Book", -1, V3(0, 0, 0), V3(0, 0, 0.05f));
  s.add("Back", "Book", SPINE + V3(0, 0, BLOCK), SPINE + V3(0.55f, 0, BLOCK));
  s.add("Front", "Book", SPINE + V3(0, 0, BLOCK), SPINE + V3(-0.55f, 0, BLOCK));
  return s;
}

assetkit::MeshFileData book_mesh(std::vector<std::string>& materials) {
  const geo::Skeleton s = book_skeleton();
  Builder b;
  std::vector<std::vector<int>> groups = {{s.find("Back")}, {s.find("Front")}};
  // Page pictures first, so that the page materials head the list.
  const float top = BLOCK + 0.0008f, hh = PAGE_H / 2;
  b.material("pic1");
  b.group(1);
  b.quad(V3(-GAP - PAGE_W, -hh, top), V3(-GAP, -hh, top), V3(-GAP, hh, top), V3(-GAP - PAGE_W, hh, top), 0, 1,
         1, 0);
  b.material("pic2");
  b.group(0);
  b.quad(V3(GAP, -hh, top), V3(GAP + PAGE_W, -hh, top), V3(GAP + PAGE_W, hh, top), V3(GAP, hh, top), 0, 1, 1,
         0);
  b.material("cover");
  b.group(0);
  b.box(V3(0.275f, 0, 0.004f), V3(0.275f, 0.37f, 0.004f), 2.0f);
  b.box(V3(0.0f, 0, 0.016f), V3(0.012f, 0.37f, 0.016f), 2.0f);
  b.group(1);
  b.box(V3(-0.275f, 0, 0.004f), V3(0.275f, 0.37f, 0.004f), 2.0f);
  b.material("pages");
  b.group(0);
  b.box(V3(GAP + PAGE_W / 2, 0, 0.008f + (BLOCK - 0.008f) / 2), V3(PAGE_W / 2, hh, (BLOCK - 0.008f) / 2),
        4.0f);
  b.group(1);
  b.box(V3(-GAP - PAGE_W / 2, 0, 0.008f + (BLOCK - 0.008f) / 2), V3(PAGE_W / 2, hh, (BLOCK - 0.008f) / 2),
        4.0f);
  shift_to_spine(b);
  materials = b.materials();
  std::vector<std::vector<geo::Influence>> w;
  for (const auto& v : b.vertices()) w.push_back({{groups[std::size_t(v.group)][0], 1.0f}});
  return b.to_mesh(s.names(), s.rest_positions(), w);
}

geo::Pose book_pose(const geo::Skeleton& s, float angle) {
  std::vector<Quat> local(std::size_t(s.size()));
  local[std::size_t(s.find("Front"))] = geo::rot_y(angle);
  geo::Pose p;
  geo::forward(s, local, p);
  return p;
}

geo::Skeleton page_skeleton() {
  geo::Skeleton s;
  const float z = BLOCK + 0.0016f;
  s.add("Page", -1, V3(0, 0, 0), V3(0, 0, 0.05f));
  s.add("Sheet1", "Page", SPINE + V3(0, 0, z), SPINE + V3(0.18f, 0, z));
  s.add("Sheet2", "Sheet1", SPINE + V3(0.18f, 0, z), SPINE + V3(0.36f, 0, z));
  s.add("Sheet3", "Sheet2", SPINE + V3(0.36f, 0, z), SPINE + V3(GAP + PAGE_W, 0, z));
  return s;
}

assetkit::MeshFileData page_mesh(std::vector<std::string>& materials) {
  const geo::Skeleton s = page_skeleton();
  Builder b;
  const float z = BLOCK + 0.0016f, hh = PAGE_H / 2;
  const int nx = 12, ny = 3;
  std::vector<std::vector<int>> groups = {{s.find("Sheet1"), s.find("Sheet2"), s.find("Sheet3")}};
  b.group(0);
  for (int side = 0; side < 2; ++side) {
    b.material(side == 0 ? "pic3" : "pic4");
    for (int i = 0; i < nx; ++i)
      for (int k = 0; k < ny; ++k) {
        const float x0 = GAP + PAGE_W * float(i) / nx, x1 = GAP + PAGE_W * float(i + 1) / nx;
        const float y0 = -hh + PAGE_H * float(k) / ny, y1 = -hh + PAGE_H * float(k + 1) / ny;
        const float u0 = float(i) / nx, u1 = float(i + 1) / nx;
        const float v0 = 1 - float(k) / ny, v1 = 1 - float(k + 1) / ny;
        if (side == 1)  // front, face up while the sheet lies on the right
          b.quad(V3(x0, y0, z), V3(x1, y0, z), V3(x1, y1, z), V3(x0, y1, z), u0, v0, u1, v1);
        else  // back, read from the left once the sheet has turned
          b.quad(V3(x1, y0, z), V3(x0, y0, z), V3(x0, y1, z), V3(x1, y1, z), 1 - u1, v0, 1 - u0, v1);
      }
  }
  shift_to_spine(b);
  materials = b.materials();
  auto weights = geo::skin_weights(b.vertices(), s.segments(), groups, 0.02f, 2);
  return b.to_mesh(s.names(), s.rest_positions(), weights);
}

geo::Pose page_pose(const geo::Skeleton& s, float angle, float curl) {
  std::vector<Quat> local(std::size_t(s.size()));
  local[std::size_t(s.find("Sheet1"))] = geo::rot_y(angle);
  local[std::size_t(s.find("Sheet2"))] = geo::rot_y(curl);
  local[std::size_t(s.find("Sheet3"))] = geo::rot_y(curl * 1.3f);
  geo::Pose p;
  geo::forward(s, local, p);
  return p;
}

}  // namespace actors
