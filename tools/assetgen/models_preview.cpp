// Contact sheets of the models: the tree's worlds, meshes and animations read
// back through the engine's loaders and drawn into PNG sheets, by the GL
// device on a hidden window (humanoid and world render objects read back from
// the back buffer) or, without a display, by a small software rasteriser
// (textured, depth-buffered, flat-lit meshes).
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_player.h"
#include "engine/animation/animation_set.h"
#include "engine/animation/mesh.h"
#include "engine/animation/skeletal.h"
#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/image_io.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_renderobject_world.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/rmatrix.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/geometry.h"

namespace {

using geo::V3;

// Pixels for the software rasteriser. A width of 0 marks a texture that could not be loaded; it
// then reads as flat grey, so the model still shows.
struct Image {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
  std::uint32_t at(float u, float v) const {
    if (w == 0) return 0xb0b0b0;
    // Coordinates outside 0 to 1 repeat the image. The remainder keeps the sign of a negative
    // number, so it is brought back into range: with a width of 4, u = -0.25 gives -1 and then
    // column 3.
    int x = int(std::floor(u * float(w))) % w, y = int(std::floor(v * float(h))) % h;
    if (x < 0) x += w;
    if (y < 0) y += h;
    return rgb[std::size_t(y * w + x)];
  }
};

// Textures by host path, loaded once.
const Image* texture(const std::string& root, const std::string& folder, const std::string& material) {
  // The triangles keep plain pointers to these images, which stay valid because a map does not
  // move its entries as it grows. The key has no root in it, so the calls of one run must share
  // the same root.
  static std::map<std::string, Image> cache;
  // Folder "horse\\" and material "horse01" give horse/textures/horse01_0. with the extension
  // still to come.
  std::string base = folder + "textures\\" + material + "_0.";
  for (char& c : base)
    if (c == '\\') c = '/';
  auto it = cache.find(base);
  if (it != cache.end()) return &it->second;
  Image img;
  // The tga is tried first and the bmp stands in for it. If neither loads, the empty image is
  // cached too, so a missing texture is looked for once and not once per face.
  for (const char* ext : {"tga", "bmp"}) {
    plt::Image pic;
    if (!plt::load_image(root + "/" + base + ext, pic) || pic.width <= 0 || pic.height <= 0) continue;
    img.w = pic.width;
    img.h = pic.height;
    img.rgb.resize(std::size_t(img.w) * std::size_t(img.h));
    for (std::size_t i = 0; i < img.rgb.size(); ++i)
      img.rgb[i] = (std::uint32_t(pic.rgba[i * 4]) << 16) | (std::uint32_t(pic.rgba[i * 4 + 1]) << 8) |
                   pic.rgba[i * 4 + 2];
    break;
  }
  return &cache.emplace(base, std::move(img)).first->second;
}

// Holds a world position at first; Raster::draw works on copies whose p is right, up and depth as
// seen from the camera. The colours default to white, which leaves the texture as it is.
struct Corner {
  V3 p;
  float r = 1, g = 1, b = 1;
  float u = 0, v = 0;
};
// The image belongs to the cache in texture. Without one the corner colours are drawn alone. World
// triangles leave light off, as their colours come from the vertices.
struct Tri {
  Corner c[3];
  const Image* tex = nullptr;
  bool light = false;  // flat Lambert from the face normal
};

// The angle of view is in degrees and, in the rasteriser, spans the height of the picture.
struct Camera {
  V3 eye, target;
  float fov = 40;
};

class Raster {
 public:
  Raster(int w, int h, std::uint32_t clear)
      : w_(w), h_(h), px_(std::size_t(w * h), clear), z_(std::size_t(w * h), 1e30f) {}
  void draw(const Camera& cam, const std::vector<Tri>& tris) {
    const V3 f = geo::normalized(cam.target - cam.eye);
    // Takes z as up, so the camera must not look straight along z: the cross product would be zero
    // and leave no sideways axis.
    const V3 r = geo::normalized(geo::cross(f, V3(0, 0, 1)));
    const V3 u = geo::cross(r, f);
    // Pixels per unit at depth 1; dividing by 360 and not 180 gives the half angle in radians. A
    // 270 pixel cell at 40 degrees gives about 371.
    const float focal = float(h_) / 2 / std::tan(cam.fov * geo::PI / 360);
    const V3 light = geo::normalized(V3(0.4f, 0.3f, 0.85f));
    for (const Tri& t : tris) {
      float shade = 1;
      if (t.light) {
        V3 n = geo::normalized(geo::cross(t.c[1].p - t.c[0].p, t.c[2].p - t.c[0].p));
        // Turns the normal toward the eye, so faces are lit alike whichever way they are wound. No
        // face is dropped for its winding.
        if (geo::dot(n, cam.eye - t.c[0].p) < 0) n = -n;
        shade = 0.42f + 0.58f * std::max(0.0f, geo::dot(n, light));
      }
      std::vector<Corner> poly;
      for (const Corner& c : t.c) {
        Corner v = c;
        const V3 d = c.p - cam.eye;
        v.p = V3(geo::dot(d, r), geo::dot(d, u), geo::dot(d, f));
        poly.push_back(v);
      }
      // Must come before the division by depth in fill, which would go wrong for corners at or
      // behind the eye.
      clip_near(poly);
      // Cutting a triangle with one plane leaves nothing, a triangle or a four-sided shape. The
      // fan from corner 0 draws two triangles for the last, and the loop does not run for an empty
      // shape.
      for (std::size_t k = 1; k + 1 < poly.size(); ++k)
        fill(poly[0], poly[k], poly[k + 1], focal, t.tex, shade);
    }
  }
  const std::vector<std::uint32_t>& pixels() const { return px_; }

 private:
  static void clip_near(std::vector<Corner>& poly) {
    const float near_z = 0.05f;
    std::vector<Corner> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Corner &a = poly[i], &b = poly[(i + 1) % poly.size()];
      // Walks round the edges, keeps the corners in front and adds a new one where an edge crosses
      // the plane. The division is sound because it is reached just when the two depths lie on
      // different sides. An edge from depth -0.95 to 1.05 is cut halfway, and colours and texture
      // coordinates are taken at the same fraction.
      const bool ain = a.p.z >= near_z, bin = b.p.z >= near_z;
      if (ain) out.push_back(a);
      if (ain != bin) {
        const float t = (near_z - a.p.z) / (b.p.z - a.p.z);
        Corner c;
        c.p = geo::lerp(a.p, b.p, t);
        c.r = a.r + (b.r - a.r) * t;
        c.g = a.g + (b.g - a.g) * t;
        c.b = a.b + (b.b - a.b) * t;
        c.u = a.u + (b.u - a.u) * t;
        c.v = a.v + (b.v - a.v) * t;
        out.push_back(c);
      }
    }
    poly.swap(out);
  }
  void fill(const Corner& a, const Corner& b, const Corner& c, float focal, const Image* tex, float shade) {
    auto sx = [&](const Corner& k) { return float(w_) / 2 + k.p.x / k.p.z * focal; };
    auto sy = [&](const Corner& k) { return float(h_) / 2 - k.p.y / k.p.z * focal; };
    const float x0 = sx(a), y0 = sy(a), x1 = sx(b), y1 = sy(b), x2 = sx(c), y2 = sy(c);
    // Twice the signed area. The weights below are divided by it, so they come out positive inside
    // for both windings. A triangle seen edge-on has almost none and is skipped to avoid that
    // division.
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-8f) return;
    // The box is limited to the picture, so triangles partly or wholly outside need no clipping at
    // the sides.
    const int minx = std::max(0, int(std::floor(std::min({x0, x1, x2}))));
    const int maxx = std::min(w_ - 1, int(std::ceil(std::max({x0, x1, x2}))));
    const int miny = std::max(0, int(std::floor(std::min({y0, y1, y2}))));
    const int maxy = std::min(h_ - 1, int(std::ceil(std::max({y0, y1, y2}))));
    const float iz[3] = {1 / a.p.z, 1 / b.p.z, 1 / c.p.z};
    for (int y = miny; y <= maxy; ++y)
      for (int x = minx; x <= maxx; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        float w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
        float w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // One over depth varies evenly across the screen while depth itself does not, so the
        // inverse is blended and turned back.
        const float q = w0 * iz[0] + w1 * iz[1] + w2 * iz[2];
        const float z = 1 / q;
        float& depth = z_[std::size_t(y * w_ + x)];
        // At equal depth the earlier triangle stays, which also settles pixels on an edge shared
        // by two triangles.
        if (z >= depth) continue;
        depth = z;
        // Weights corrected for perspective, which add up to 1. Halfway on screen between depths 1
        // and 3 the depth is 1.5 and the weights are 0.75 and 0.25, so the near corner counts for
        // more.
        const float p0 = w0 * iz[0] * z, p1 = w1 * iz[1] * z, p2 = w2 * iz[2] * z;
        float cr = (a.r * p0 + b.r * p1 + c.r * p2) * shade, cg = (a.g * p0 + b.g * p1 + c.g * p2) * shade,
              cb = (a.b * p0 + b.b * p1 + c.b * p2) * shade;
        if (tex) {
          const std::uint32_t t = tex->at(a.u * p0 + b.u * p1 + c.u * p2, a.v * p0 + b.v * p1 + c.v * p2);
          cr *= float((t >> 16) & 0xff) / 255;
          cg *= float((t >> 8) & 0xff) / 255;
          cb *= float(t & 0xff) / 255;
        }
        auto ch = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
        px_[std::size_t(y * w_ + x)] = (ch(cr) << 16) | (ch(cg) << 8) | ch(cb);
      }
  }
  int w_, h_;
  std::vector<std::uint32_t> px_;
  std::vector<float> z_;
};

// Keeps the closing backslash, so a file name can be joined on directly. A name without a folder
// gives an empty string.
std::string folder_of(const std::string& name) {
  const auto cut = name.rfind('\\');
  return cut == std::string::npos ? "" : name.substr(0, cut + 1);
}

// A world's triangles as loaded by the engine's world reader.
void world_tris(PltRenderer& renderer, const std::string& root, const std::string& name,
                std::vector<Tri>& out) {
  std::unique_ptr<PltRenderObjectWorld> o =
      owner_cast<PltRenderObjectWorld>(renderer.create_render_object(RENDER_OBJECT_WORLD));
  o->load(name.c_str());
  // A world that gave no buffers adds no triangles, and the rest of the shot is still drawn.
  if (!o->vertex_buffer || !o->index_buffer) return;
  const auto& vb = o->vertex_buffer->bytes;
  const auto& ib = o->index_buffer->bytes;
  // A vertex takes 24 bytes: three floats of position, a packed colour at 12 and two floats of
  // texture coordinates at 16. The fields are copied out because a byte array promises no
  // alignment.
  auto vertex = [&](std::uint16_t i) {
    Corner c;
    float f[3];
    std::uint32_t argb;
    float uv[2];
    std::memcpy(f, vb.data() + std::size_t(i) * 24, 12);
    std::memcpy(&argb, vb.data() + std::size_t(i) * 24 + 12, 4);
    std::memcpy(uv, vb.data() + std::size_t(i) * 24 + 16, 8);
    c.p = V3(f[0], f[1], f[2]);
    c.r = float((argb >> 16) & 0xff) / 255;
    c.g = float((argb >> 8) & 0xff) / 255;
    c.b = float(argb & 0xff) / 255;
    c.u = uv[0];
    c.v = uv[1];
    return c;
  };
  for (const auto& b : o->batches) {
    const int m = b.header.material;
    const Material* mat = o->material_at(m);
    const Image* tex = mat && mat->get_name() ? texture(root, folder_of(name), mat->get_name()) : nullptr;
    // The header's command field serves as the number of triangles here, and first counts indices,
    // not bytes. With first = 30, corner 1 of triangle 2 is index 37, read at byte 74.
    for (int t = 0; t < b.header.command; ++t) {
      Tri tri;
      tri.tex = tex;
      for (int k = 0; k < 3; ++k) {
        std::uint16_t idx;
        std::memcpy(&idx, ib.data() + (std::size_t(b.first) + std::size_t(t * 3 + k)) * 2, 2);
        tri.c[k] = vertex(idx);
      }
      out.push_back(tri);
    }
  }
}

// A skinned actor posed by the engine's player at `time` into an animation.
struct Actor {
  // The actor owns its animation set and frees it in the destructor. GlPainter finds its render
  // objects by the actor's address, so an actor has to stay where it is while it is being drawn.
  Mesh mesh;
  AnimationSet* set = nullptr;
  std::string folder;
  std::vector<std::string> materials;  // mesh material names
  bool ok = false;
  Actor(const std::string& abm, const std::string& folder_, const std::string& set_file) : folder(folder_) {
    ok = load_mesh(abm.c_str(), mesh);
    set = load_animation_set_in(folder.c_str(), set_file.c_str());
    for (int i = 0; i < mesh.num_materials; ++i) materials.push_back(mesh.materials[i].name);
  }
  ~Actor() { destroy_animation_set(set); }
  // Poses `player` at `phase` of the named animation.
  bool pose(AnimationPlayer& player, const char* anim, float phase) {
    // A missing mesh, set or animation gives false, and the callers then leave the actor out of
    // the picture.
    if (!ok || !set) return false;
    AnimDef_Record* r = set->find_by_name(anim);
    if (!r || !r->animation) return false;
    player.set_mesh(&mesh);
    player.play(r->animation, 0, 0.0f);
    // Time has to pass before the phase is set, or the pose would still be mixed with the start.
    // The closing update of zero length applies the new fraction without moving on from it, and
    // skin has to come last to use that pose.
    player.update(0.3f, 0, 0, nullptr);
    player.update(0.2f, 0, 0, nullptr);  // past the start's transition
    player.channels[0].set_fraction(std::clamp(phase, 0.0f, 1.0f));
    player.update(0.0f, 0, 0, nullptr);
    player.skin();
    return true;
  }
  // Software path for an actor: poses a fresh player and appends the skinned faces, turned by yaw
  // about z and then moved to at. A quarter turn takes a point on +x to +y.
  void tris(const std::string& root, const char* anim, float phase, const V3& at, float yaw,
            std::vector<Tri>& out, const std::vector<std::string>& hidden = {}) {
    AnimationPlayer player(MAX_ANIMATION_NODES);
    if (!pose(player, anim, phase)) return;
    const Vector4* sv = player.get_skinned_vertices();
    const float c = std::cos(yaw), s = std::sin(yaw);
    for (int f = 0; f < mesh.num_faces; ++f) {
      const int m = mesh.material_indices[f];
      const std::string& name = materials[std::size_t(m)];
      // Hiding goes by exact material name and drops the whole face.
      if (std::find(hidden.begin(), hidden.end(), name) != hidden.end()) continue;
      Tri t;
      t.light = true;
      t.tex = texture(root, folder, name);
      for (int k = 0; k < 3; ++k) {
        const int i = mesh.face_vertices[f * 3 + k];
        const Vector4& p = sv[i];
        t.c[k].p = at + V3(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
        t.c[k].u = mesh.uvs[i * 2];
        t.c[k].v = mesh.uvs[i * 2 + 1];
      }
      out.push_back(t);
    }
  }
};

// What one cell shows: posed actors and worlds under a camera.
struct Posed {
  // Points to an actor owned by the caller, which must outlive the drawing of the shot.
  Actor* actor;
  std::string anim;
  float phase;
  float yaw;
  std::vector<std::string> hidden;
};
struct Shot {
  Camera cam;
  std::vector<Posed> actors;
  std::vector<std::string> worlds;
};

// Same direction as the light in Raster::draw, and the strengths 0.42 and 0.58 are the same too,
// so both ways of drawing shade alike. It points toward the light; the device is given the
// opposite.
const V3 LIGHT_TOWARDS(0.4f, 0.3f, 0.85f);

// Draws shots on the GL device of a hidden window, at twice the cell's size
// and averaged down.
class GlPainter {
 public:
  static constexpr int SS = 2;
  // Returns null when there is no device, with the error string passed on to the call that failed.
  // The constructor is private, which is why the object is made with new and not make_unique.
  static std::unique_ptr<GlPainter> open(int w, int h, std::string* error) {
    auto device = plt::create_hidden_gl_device(std::uint32_t(w * SS), std::uint32_t(h * SS), error);
    if (!device) return nullptr;
    return std::unique_ptr<GlPainter>(new GlPainter(w, h, std::move(device)));
  }
  ~GlPainter() {
    // The render objects go before the renderer that made them. The engine's pointer is put back
    // while the renderer still exists, and just when it still points here, so a later owner is not
    // displaced.
    humanoids_.clear();
    worlds_.clear();
    if (Engine::renderer == renderer_.get()) Engine::renderer = previous_;
    renderer_.reset();
  }
  std::vector<std::uint32_t> draw(const Shot& shot, std::uint32_t clear) {
    PltRenderer& r = *renderer_;
    plt::Device& d = *r.device;
    d.clear_depth(1.0f);  // the backdrop passes the depth test everywhere
    backdrop(clear);
    // Wipes the depth left by the backdrop, which would otherwise hide anything lying behind
    // 0.999.
    d.clear_depth(1.0f);
    r.set_fov(shot.cam.fov);
    r.set_matrix(RENDER_MATRIX_CAMERA, look_at(shot.cam));
    // Worlds are drawn before the light is set up; backdrop has switched light 0 off. It is
    // switched on for the actors and off again after them.
    for (const auto& name : shot.worlds)
      if (PltRenderObjectWorld* w = world(name)) {
        w->set_position(0, 0, 0);
        w->update_matrix();
        w->render();
      }
    const V3 l = -geo::normalized(LIGHT_TOWARDS);
    r.set_light_ambient(0, 0.42f, 0.42f, 0.42f);
    r.set_directional_light(0, 0.58f, 0.58f, 0.58f, l.x, l.y, l.z);
    r.enable_light(0);
    for (const Posed& p : shot.actors) {
      AnimationPlayer player(MAX_ANIMATION_NODES);
      if (!p.actor->pose(player, p.anim.c_str(), p.phase)) continue;
      PltRenderObjectHumanoid* o = humanoid(*p.actor);
      if (!o) continue;
      // The render object is kept for later shots, so hidden materials are shown again after the
      // draw. Without that, one shot's choice would carry over to the next.
      for (const auto& m : p.hidden) o->set_material_visible(m.c_str(), 0);
      o->build(player);
      o->set_position(0, 0, 0);
      o->set_orientation_euler(0, 0, p.yaw);
      o->update_matrix();
      o->render();
      for (const auto& m : p.hidden) o->set_material_visible(m.c_str(), 1);
    }
    r.disable_light(0);
    const std::vector<std::uint8_t> px = d.read_back_buffer(0, 0, w_ * SS, h_ * SS);
    std::vector<std::uint32_t> out(std::size_t(w_) * std::size_t(h_), clear);
    // If the read gives too few bytes, the cell comes back as plain background instead of running
    // past the end of the buffer.
    if (px.size() < std::size_t(w_ * SS) * std::size_t(h_ * SS) * 4) return out;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        unsigned sum[3] = {0, 0, 0};
        for (int j = 0; j < SS; ++j)
          for (int i = 0; i < SS; ++i) {
            const std::uint8_t* q =
                &px[(std::size_t(y * SS + j) * std::size_t(w_ * SS) + std::size_t(x * SS + i)) * 4];
            for (int c = 0; c < 3; ++c) sum[c] += q[c];
          }
        // Adding half the count rounds to the nearest value: 10, 10, 11 and 11 add up to 42, and
        // (42 + 2) / 4 gives 11.
        const unsigned n = SS * SS;
        out[std::size_t(y * w_ + x)] =
            ((sum[0] + n / 2) / n << 16) | ((sum[1] + n / 2) / n << 8) | ((sum[2] + n / 2) / n);
      }
    return out;
  }

 private:
  GlPainter(int w, int h, std::unique_ptr<plt::Device> device) : w_(w), h_(h) {
    // Takes over the engine's global renderer and remembers the one before it. Painters must
    // therefore be closed in the reverse order of opening, as the blocks in preview_models do.
    previous_ = Engine::renderer;
    renderer_ = std::make_unique<PltRenderer>(std::move(device));
    Engine::renderer = renderer_.get();
    render_matrices.reset();
  }
  // Engine camera space: forward is -x, right +y, up +z.
  static Matrix4 look_at(const Camera& cam) {
    // The rows are backward, right and up, and the last column moves the eye to the origin. A
    // point one unit ahead of the eye becomes (-1, 0, 0).
    const V3 f = geo::normalized(cam.target - cam.eye);
    const V3 r = geo::normalized(geo::cross(f, V3(0, 0, 1)));
    const V3 u = geo::cross(r, f);
    const V3 b = -f;
    return Matrix4(b.x, b.y, b.z, -geo::dot(b, cam.eye), r.x, r.y, r.z, -geo::dot(r, cam.eye), u.x, u.y, u.z,
                   -geo::dot(u, cam.eye), 0, 0, 0, 1);
  }
  void backdrop(std::uint32_t rgb) {
    PltRenderer& r = *renderer_;
    plt::Device& d = *r.device;
    // The corners are given in pixels, so the camera plays no part. The stage takes the vertex
    // colour alone, culling is off so winding does not matter, and the added top byte makes the
    // colour opaque.
    r.apply_unlit_states();
    r.disable_light(0);
    d.set_texture(0, nullptr);
    d.set_texture_stage_state(0, plt::TSS_COLOROP, plt::TOP_SELECTARG2);
    d.set_render_state(plt::RS_CULLMODE, plt::CULL_NONE);
    struct V {
      float x, y, z, rhw;
      std::uint32_t colour;
    };
    const std::uint32_t c = 0xFF000000u | rgb;
    const float W = float(w_ * SS), H = float(h_ * SS);
    const V q[6] = {{0, 0, 0.999f, 1, c}, {W, 0, 0.999f, 1, c}, {W, H, 0.999f, 1, c},
                    {0, 0, 0.999f, 1, c}, {W, H, 0.999f, 1, c}, {0, H, 0.999f, 1, c}};
    d.set_fvf(plt::FVF_XYZRHW | plt::FVF_DIFFUSE);
    d.draw_primitive_up(plt::PT_TRIANGLELIST, 2, q, sizeof(V));
  }
  PltRenderObjectWorld* world(const std::string& name) {
    auto it = worlds_.find(name);
    // A stored null counts as found, so an object that could not be made is not tried again in
    // later shots.
    if (it != worlds_.end()) return it->second.get();
    std::unique_ptr<PltRenderObjectWorld> o =
        owner_cast<PltRenderObjectWorld>(renderer_->create_render_object(RENDER_OBJECT_WORLD));
    if (o) o->load(name.c_str());
    return worlds_.emplace(name, std::move(o)).first->second.get();
  }
  PltRenderObjectHumanoid* humanoid(Actor& a) {
    auto it = humanoids_.find(&a);
    if (it != humanoids_.end()) return it->second.get();
    std::unique_ptr<PltRenderObjectHumanoid> o =
        owner_cast<PltRenderObjectHumanoid>(renderer_->create_render_object(RENDER_OBJECT_HUMANOID));
    if (o) {
      FileSystem* fs = Engine::file_system;
      // The material names have no folder, so the actor's own folder is put on top of the search
      // path while they are created and taken off again afterwards.
      fs->push_path();
      fs->set_top_path(a.folder.c_str());
      for (const auto& name : a.materials) o->materials.push_back(renderer_->create_material(name.c_str()));
      fs->pop_path();
      if (o->allocate(a.mesh.num_faces, a.mesh.num_materials) != plt::GPU_OK) {
        // Giving up here stores null for the actor, and draw then skips it.
        o.reset();
      } else {
        a.mesh.bind_materials(o->materials);
        AnimationPlayer player(MAX_ANIMATION_NODES);  // the shadow's silhouettes
        player.set_mesh(&a.mesh);
        o->build_adjacency(player);
      }
    }
    return humanoids_.emplace(&a, std::move(o)).first->second.get();
  }

  int w_, h_;
  Renderer* previous_ = nullptr;
  std::unique_ptr<PltRenderer> renderer_;
  std::map<Actor*, std::unique_ptr<PltRenderObjectHumanoid>> humanoids_;
  std::map<std::string, std::unique_ptr<PltRenderObjectWorld>> worlds_;
};

// Cells of one size, drawn by the GL painter when it opened, else by the
// software rasteriser.
class Painter {
 public:
  // The fallback renderer is held by reference and has to outlive the painter. It is used for
  // loading worlds when no GL device opened; the drawing is then done by Raster.
  Painter(PltRenderer& fallback, const std::string& root, int w, int h, bool use_gl)
      : fallback_(fallback), root_(root), w_(w), h_(h) {
    if (use_gl) gl_ = GlPainter::open(w, h, &error_);
  }
  bool gl() const { return gl_ != nullptr; }
  const std::string& error() const { return error_; }
  std::vector<std::uint32_t> draw(const Shot& shot, std::uint32_t clear) {
    if (gl_) return gl_->draw(shot, clear);
    // Worlds and actors go into one list, so a single depth buffer sorts out what hides what.
    std::vector<Tri> t;
    for (const auto& w : shot.worlds) world_tris(fallback_, root_, w, t);
    for (const Posed& p : shot.actors)
      p.actor->tris(root_, p.anim.c_str(), p.phase, V3(), p.yaw, t, p.hidden);
    Raster r(w_, h_, clear);
    r.draw(shot.cam, t);
    return r.pixels();
  }

 private:
  PltRenderer& fallback_;
  std::string root_;
  int w_, h_;
  std::unique_ptr<GlPainter> gl_;
  std::string error_;
};

// Owns the cairo surface and destroys it, so a sheet must not be copied. The format keeps a pixel
// in 32 bits with the top byte unused, which lets 0xRRGGBB values be stored as they are.
struct Sheet {
  int cols, rows, cw, ch;
  cairo_surface_t* s;
  Sheet(int cols_, int rows_, int cw_, int ch_) : cols(cols_), rows(rows_), cw(cw_), ch(ch_) {
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cw, rows * ch);
  }
  ~Sheet() { cairo_surface_destroy(s); }
  void put(int col, int row, const std::vector<std::uint32_t>& px, const std::string& caption) {
    // Cairo asks for a flush before its pixels are touched directly and for a dirty mark
    // afterwards; without them the captions could be drawn over stale content.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        *reinterpret_cast<std::uint32_t*>(data + (row * ch + y) * stride + (col * cw + x) * 4) =
            px[std::size_t(y * cw + x)];
    cairo_surface_mark_dirty(s);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14);
    // The caption is written twice, in black and then in white one pixel up and left, so it can be
    // read on light and dark pictures.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, col * cw + 7, row * ch + 19);
    cairo_show_text(cr, caption.c_str());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, col * cw + 6, row * ch + 18);
    cairo_show_text(cr, caption.c_str());
    cairo_destroy(cr);
  }
  void save(const std::string& path, bool gl) {
    cairo_surface_write_to_png(s, path.c_str());
    std::printf("assetgen: preview %s (%s)\n", path.c_str(), gl ? "GL device" : "software rasteriser");
  }
};

}  // namespace

void preview_models(const std::string& root, const std::string& out_dir) {
  // The loaders are given names relative to the tree, so the process works from inside root until
  // the end. The output folder is resolved against the old directory; an absolute out_dir is kept
  // as given.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(root);
  const std::string out = std::filesystem::absolute(old / out_dir).string();
  PltFileSystem files;
  Engine::file_system = &files;
  // Needs no display, so meshes and worlds can be loaded even where no GL device opens. The
  // engine's globals point at these locals and are cleared before they go out of scope.
  PltRenderer renderer(std::make_unique<plt::RecordingDevice>(64, 64));
  Engine::renderer = &renderer;
  texture_load_quiet = 1;
  const std::string here = std::filesystem::current_path().string();
  bool use_gl = true;
  // The first failure switches GL off for later painters as well, so the message is printed once
  // and the sheets that follow go straight to the rasteriser.
  auto painter = [&](int w, int h) {
    auto p = std::make_unique<Painter>(renderer, here, w, h, use_gl);
    if (use_gl && !p->gl()) {
      std::printf("assetgen: no GL device (%s): models drawn by the software rasteriser\n",
                  p->error().c_str());
      use_gl = false;
    }
    return p;
  };

  Actor horse("horse\\horse.ABM", "horse\\", "horse_anim.anim_def");
  Actor rider("rider\\rider.ABM", "rider\\", "rider_anim.anim_def");
  Actor book("scrapbook\\scrapbook.ABM", "scrapbook\\", "scrap_anim.anim_def");
  Actor page("page\\page.ABM", "page\\", "page_anim.anim_def");
  const std::uint32_t backdrop = 0x8aa6bf;
  const int CW = 360, CH = 270;
  // Has to match the material name letter for letter, since hiding compares whole strings.
  const std::vector<std::string> no_veil = {"trnasparent"};

  // Models in their idle poses.
  {
    // One painter serves a whole block, which lets its cached render objects be reused from cell
    // to cell. It closes with the block, before the next one opens.
    auto p = painter(CW, CH);
    Sheet sheet(3, 2, CW, CH);
    const std::vector<std::pair<std::string, Shot>> items = {
        {"horse (idle)", {{V3(2.2f, -3.6f, 1.9f), V3(-0.3f, 0, 1.0f), 40}, {{&horse, "idle", 0, 0, {}}}, {}}},
        {"horse and rider (front)",
         {{V3(4.3f, 0.0f, 2.8f), V3(-1.0f, 0, 1.2f), 45},
          {{&horse, "idle", 0, 0, {}}, {&rider, "r_idle", 0, 0, no_veil}},
          {}}},
        {"rider (standing)",
         {{V3(2.2f, -0.6f, 1.3f), V3(0, 0, 0.95f), 45}, {{&rider, "r_idle01", 0, 0, no_veil}}, {}}},
        {"horse and rider (side)",
         {{V3(-0.2f, -4.6f, 1.6f), V3(-0.2f, 0, 1.1f), 40},
          {{&horse, "idle", 0, 0, {}}, {&rider, "r_idle", 0, 0, no_veil}},
          {}}},
        {"scrapbook (open)",
         {{V3(1.3f, 0.45f, 3.0f), V3(0, 0.0f, 0), 25}, {{&book, "scrap_open", 1, geo::PI / 2, {}}}, {}}},
        {"page turning",
         {{V3(1.3f, 0.45f, 3.0f), V3(0, 0.0f, 0), 25},
          {{&page, "page_turn", 0.5f, geo::PI / 2, {}}, {&book, "scrap_open", 1, geo::PI / 2, {}}},
          {}}},
    };
    // Fills the grid row by row: item 4 lands in column 1 of row 1.
    for (std::size_t i = 0; i < items.size(); ++i)
      sheet.put(int(i % 3), int(i / 3), p->draw(items[i].second, backdrop), items[i].first);
    sheet.save(out + "/models_idle.png", p->gl());
  }

  // Every animation as a strip of frames.
  struct SetView {
    Actor* actor;
    const char* file;
    std::vector<const char*> anims;
    Camera cam;
    float yaw;
  };
  const SetView views[] = {
      {&horse,
       "anim_horse.png",
       {"idle", "walk", "trot", "turn_left", "turn_right", "gallop", "backup", "st_idle01", "st_idle02",
        "st_idle03"},
       {V3(-0.3f, -4.8f, 1.4f), V3(-0.3f, 0, 1.0f), 40},
       0},
      {&rider,
       "anim_rider.png",
       {"r_idle", "r_idle01", "r_walk", "r_trot", "r_gallop", "r_turn_left", "r_turn_right", "r_backup01"},
       {V3(0.3f, -3.6f, 1.5f), V3(-0.1f, 0, 1.1f), 40},
       0},
      {&book,
       "anim_scrapbook.png",
       {"scrap_idle", "scrap_open"},
       {V3(1.6f, 0.45f, 2.4f), V3(0, 0, 0), 32},
       geo::PI / 2},
      {&page,
       "anim_page.png",
       {"page_turn", "page_reverse"},
       {V3(1.6f, 0.45f, 2.4f), V3(0, 0, 0), 32},
       geo::PI / 2},
  };
  const int FRAMES = 8, FW = 240, FH = 180;
  {
    auto p = painter(FW, FH);
    for (const SetView& v : views) {
      Sheet sheet(FRAMES, int(v.anims.size()), FW, FH);
      for (std::size_t a = 0; a < v.anims.size(); ++a)
        for (int k = 0; k < FRAMES; ++k) {
          // Dividing by one less than the frame count makes the strip include both ends: 0, 0.14
          // and so on up to 1.00.
          const float phase = float(k) / float(FRAMES - 1);
          Shot shot{v.cam, {{v.actor, v.anims[a], phase, v.yaw, no_veil}}, {}};
          // Riding animations are shown on the horse in the matching gait at the same phase, so
          // seat and saddle can be compared. In r_idle01 the rider stands alone. The lookup throws
          // for an unknown name, so a new riding animation needs a line in this table.
          if (v.actor == &rider && std::string(v.anims[a]) != "r_idle01") {
            static const std::map<std::string, std::string> gait = {
                {"r_idle", "idle"},      {"r_walk", "walk"},           {"r_trot", "trot"},
                {"r_gallop", "gallop"},  {"r_turn_left", "turn_left"}, {"r_turn_right", "turn_right"},
                {"r_backup01", "backup"}};
            shot.actors.push_back({&horse, gait.at(v.anims[a]), phase, 0, {}});
          }
          // The turning sheet is shown over the book in its fully open pose, with the same turn so
          // that the spines line up.
          if (v.actor == &page) shot.actors.push_back({&book, "scrap_open", 1, v.yaw, {}});
          char caption[64];
          std::snprintf(caption, sizeof caption, "%s %.2f", v.anims[a], double(phase));
          sheet.put(k, int(a), p->draw(shot, backdrop), caption);
        }
      sheet.save(out + "/" + v.file, p->gl());
    }
  }

  // Scenes.
  struct Scene {
    const char* caption;
    std::vector<std::string> worlds;
    Camera cam;
    bool horse;
  };
  // Works on its own copy of the names, so comp can serve two folders: "corral\\" and "fence1"
  // become corral\fence1.world.
  auto arena = [](const std::string& folder, std::vector<std::string> names) {
    for (auto& n : names) n = folder + n + ".world";
    return names;
  };
  const std::vector<std::string> corral = {"corral",   "trees5",   "trees4",   "trees3", "trees2", "trees1",
                                           "flowers3", "flowers2", "flowers1", "fence2", "fence1"};
  const std::vector<std::string> comp = {"corralcomp", "trees6", "trees5",   "trees4",   "trees3",
                                         "trees2",     "trees",  "flowers2", "flowers1", "fence"};
  const std::vector<std::string> pasture = {"pasture", "trees7", "trees6", "trees5", "trees4",
                                            "trees3",  "trees2", "trees1", "fence"};
  // The flat screen cards face +z; the eye sits a hair to -y so that z stays up.
  const Camera SCREEN_CARD_VIEW{V3(0, -0.001f, 1.25f), V3(0, 0, 0), 45};
  std::vector<Scene> scenes = {
      {"corral: race camera", arena("corral\\", corral), {V3(4.3f, 0, 2.8f), V3(-4, 0, 1.0f), 50}, true},
      {"corral: overview", arena("corral\\", corral), {V3(40, -70, 45), V3(-18, 4, 0), 50}, false},
      {"corralcomp: stands", arena("corralcomp\\", comp), {V3(-20, -20, 6), V3(-38, 38, 2), 60}, false},
      {"nightcorral", arena("nightcorral\\", comp), {V3(4.3f, 0, 2.8f), V3(-4, 0, 1.0f), 50}, true},
      {"pasture: overview", arena("pasture\\", pasture), {V3(60, -130, 70), V3(-48, 4, 0), 55}, false},
      {"pasture: race camera", arena("pasture\\", pasture), {V3(4.3f, 0, 2.8f), V3(-4, 0, 1.0f), 50}, true},
      {"barrels, arrows and start line",
       {"barrel\\barrel.world", "arrow\\arrow.world", "arrow\\arrowLeft.world", "arrow\\arrowRight.world",
        "arrow\\startLine.world"},
       {V3(5, -6, 4), V3(0, 0, 0.3f), 45},
       false},
      {"stall (rider screens)",
       {"stall\\stall.world"},
       {V3(0.041f, 2.2f, 1.0f), V3(0.3f, -1.0f, 1.0f), 60},
       false},
      {"stall2 (horse screens)",
       {"stall2\\stall2.world"},
       {V3(2.041f, 2.4f, 2.0f), V3(-0.5f, 0, 0.8f), 60},
       true},
      {"desk", {"desk\\desk.world"}, {V3(3.0f, 0.45f, 4.0f), V3(0, 0, 0), 40}, false},
      {"main menu", {"menus\\main_menu.world"}, SCREEN_CARD_VIEW, false},
      {"loading", {"loading\\load_screen.world"}, SCREEN_CARD_VIEW, false},
      {"logo1", {"interface\\logo1\\logo1.world"}, SCREEN_CARD_VIEW, false},
      {"logo2", {"interface\\logo2\\logo2.world"}, SCREEN_CARD_VIEW, false},
      {"logo3", {"interface\\logo3\\logo3.world"}, SCREEN_CARD_VIEW, false},
  };
  {
    auto p = painter(480, 320);
    // Rounds the row count up so that a part-filled last row has room: 15 scenes need 5 rows and a
    // sixteenth would need 6.
    Sheet sheet(3, int((scenes.size() + 2) / 3), 480, 320);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      Shot shot{scenes[i].cam, {}, scenes[i].worlds};
      if (scenes[i].horse) {
        // Horse and rider get the same half turn, so they face -x, into the scene as the race
        // cameras look at it, and the rider stays in the saddle.
        shot.actors.push_back({&horse, "idle", 0, geo::PI, {}});
        shot.actors.push_back({&rider, "r_idle", 0, geo::PI, no_veil});
      }
      sheet.put(int(i % 3), int(i / 3), p->draw(shot, 0x202020), scenes[i].caption);
    }
    sheet.save(out + "/worlds.png", p->gl());
  }

  // Undoes the changes to shared state. The pointers must be cleared here because the renderer and
  // file system they name are locals of this function.
  texture_load_quiet = 0;
  Engine::renderer = nullptr;
  Engine::file_system = nullptr;
  std::filesystem::current_path(old);
}
