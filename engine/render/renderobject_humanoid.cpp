/*
 * Turns the skinned vertices of an AnimationPlayer into drawable data and draws them, with a
 * flattened copy of the same geometry as shadow. The base class expands the triangles into a block
 * of memory per submesh; the platform class keeps one entry per mesh vertex in a device buffer and
 * adds an index buffer that is filled once. Call allocate first, then build whenever the skinned
 * vertices change, then a render method; world_matrix must be up to date by then. Separately,
 * build_adjacency prepares the neighbour table from which find_silhouette collects outline edges.
 */
#include "engine/render/renderobject_humanoid.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/animation/animation_player.h"
#include "engine/animation/mesh.h"
#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/platform/console.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"

using namespace plt;

namespace {

// Position, normal, diffuse colour and one texture pair take 12 + 12 + 4 + 8 = 36 bytes. The
// platform build writes the fields at offsets 0, 12, 24 and 28, so this format, those offsets and
// HUMANOID_VERTEX_SIZE must change together.
constexpr uint32_t HUMANOID_FVF = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
constexpr float BATCH_GREY = 128.0f;

void put_f32(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void put_vec4(uint8_t* p, float x, float y, float z, float w) {
  put_f32(p, x);
  put_f32(p + 4, y);
  put_f32(p + 8, z);
  put_f32(p + 12, w);
}

// A submesh's faces when its range lies inside the mesh; none otherwise.
int32_t valid_face_count(const Mesh& m, const SubmeshRange& s) {
  // Comparing count with num_faces - first avoids the overflow of first + count. In a mesh of 100
  // faces, first 90 with count 20 fails because 20 > 10, and the whole submesh is dropped, not
  // shortened.
  if (s.first < 0 || s.count < 0 || s.first > m.num_faces || s.count > m.num_faces - s.first) return 0;
  return s.count;
}

// The material must not be null. A missing texture, or one that is not a PltTexture, gives null.
const GpuTexture* device_texture(const Material* m) {
  auto* t = dynamic_cast<const PltTexture*>(m->get_texture());
  return t ? t->get_d3d_texture() : nullptr;
}

}  // namespace

Matrix4 humanoid_shadow_matrix(const Matrix4& world, float height) {
  const float h = world.m[2][3];
  // The shadow shrinks as the object rises: height 4 gives d = 0.5, and at height 2 or below the
  // result is held at 1. Zero height divides to infinity and negative heights give a negative d;
  // both end up as 1 too.
  float d = 1.0f / (0.5f * h);
  if (d > 1.0f || d < 0.0f) d = 1.0f;
  Matrix4 s;
  s.m[0][0] = d;
  s.m[1][1] = d;
  s.m[2][2] = 0.0f;
  // Callers multiply world * s, so this acts on object points before the world matrix adds h back.
  // With h = 1 and height 0.06, z becomes -0.94 and lands at 0.06, provided the world matrix
  // neither tilts the object nor scales its z.
  s.m[2][3] = height - h;
  return s;
}

// ---- base object -----------------------------------------------------------

RenderObjectHumanoid::RenderObjectHumanoid() { RenderObjectHumanoid::reset(); }

RenderObjectHumanoid::~RenderObjectHumanoid() {
  RenderObjectHumanoid::free_buffers();
  free_object();
  delete[] adjacency;
  delete[] edges;
  delete_materials();
}

void RenderObjectHumanoid::reset() {
  RenderObject::reset();
  batch = nullptr;
  object_data = nullptr;
  object_size = 0;
  submeshes = nullptr;
  adjacency = nullptr;
  adjacency_count = 0;
  edges = nullptr;
  edge_capacity = 0;
  num_triangles = 0;
  num_submeshes = 0;
  position = Vector4(0.0f, 0.0f, 0.0f, position.w);
  orientation = Quaternion::IDENTITY;
  shadow_lift = 0.03f;
}

void RenderObjectHumanoid::release() { delete_materials(); }

int RenderObjectHumanoid::allocate(int32_t triangles, int32_t submesh_count) {
  RenderObjectHumanoid::free_buffers();
  num_triangles = std::max(triangles, 0);
  num_submeshes = std::max(submesh_count, 0);
  // The zeroed entries have no faces and no block size, so a render before the first build steps
  // over them. The extra element keeps the allocation non-empty for a count of 0.
  submeshes = new HumanoidSubmesh[static_cast<size_t>(num_submeshes) + 1]();
  const size_t bytes = static_cast<size_t>(num_triangles) * HUMANOID_TRIANGLE_BATCH_SIZE;
  batch = new uint8_t[bytes + 1]();
  return GPU_OK;
}

void RenderObjectHumanoid::free_buffers() {
  delete[] batch;
  batch = nullptr;
  delete[] submeshes;
  submeshes = nullptr;
}

void RenderObjectHumanoid::build(AnimationPlayer& player) {
  const Mesh* m = player.mesh;
  const Vector4* sv = player.get_skinned_vertices();
  // Leaves the previous batch as it was when something is missing or the player has room for fewer
  // vertices than the mesh needs.
  if (!m || !m->submeshes || !batch || !submeshes || !sv || player.capacity < m->num_vertices) return;
  const int32_t n = std::min(num_submeshes, m->num_submeshes);
  size_t faces_left = static_cast<size_t>(num_triangles);
  uint8_t* block = batch;
  for (int32_t i = 0; i < n; ++i) {
    const SubmeshRange& range = m->submeshes[i];
    const auto k =
        static_cast<size_t>(std::min<size_t>(static_cast<size_t>(valid_face_count(*m, range)), faces_left));
    // faces_left keeps the writes inside the batch: with 100 triangles allocated, submeshes of 60
    // and 70 faces get 60 and 40.
    faces_left -= k;
    submeshes[i] = {static_cast<int32_t>(k), range.material,
                    static_cast<int32_t>(k * HUMANOID_TRIANGLE_BATCH_SIZE), 0};
    // Each block holds four arrays in a row, not interleaved vertices. For k = 2 there are 6
    // corners, so normals start at byte 96, colours at 192 and texture pairs at 288, ending at
    // 336. HUMANOID_TRIANGLE_BATCH_SIZE must therefore cover 168 bytes.
    const size_t corners = 3 * k;
    uint8_t* positions = block;
    uint8_t* normals = positions + corners * 16;
    uint8_t* colours = normals + corners * 16;
    uint8_t* uvs = colours + corners * 16;
    for (size_t c = 0; c < corners; ++c) {
      const int v = m->face_vertices[static_cast<size_t>(range.first) * 3 + c];
      put_vec4(positions + c * 16, sv[v].x, sv[v].y, sv[v].z, 1.0f);
      put_vec4(normals + c * 16, m->normals[v].x, m->normals[v].y, m->normals[v].z, 0.0f);
      put_vec4(colours + c * 16, BATCH_GREY, BATCH_GREY, BATCH_GREY, BATCH_GREY);
      put_f32(uvs + c * 8, m->uvs[v * 2]);
      // v is flipped here, 0.25 becoming 0.75; the platform build copies it unchanged.
      put_f32(uvs + c * 8 + 4, 1.0f - m->uvs[v * 2 + 1]);
    }
    block += k * HUMANOID_TRIANGLE_BATCH_SIZE;
  }
}

void RenderObjectHumanoid::render() {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  if (!batch || !submeshes) return;
  const uint8_t* block = batch;
  for (int32_t i = 0; i < num_submeshes; ++i) {
    const HumanoidSubmesh& s = submeshes[i];
    draw_triangle_batch(block, material_at(s.material), static_cast<uint32_t>(s.face_count), false);
    block += s.block_size;
  }
}

// The flag has no effect here; in the base class the shadow is a separate call to render_shadow.
void RenderObjectHumanoid::render_with_shadow(bool) { render(); }

void RenderObjectHumanoid::render_shadow() {
  if (!batch || !submeshes) return;
  // With the lift of 0.03 from reset, the shadow lies at height 0.08.
  const Matrix4 s = humanoid_shadow_matrix(world_matrix, 0.05f + shadow_lift);
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix * s);
  const uint8_t* block = batch;
  for (int32_t i = 0; i < num_submeshes; ++i) {
    const HumanoidSubmesh& sub = submeshes[i];
    draw_triangle_batch(block, material_at(sub.material), static_cast<uint32_t>(sub.face_count), true);
    block += sub.block_size;
  }
}

void RenderObjectHumanoid::load_object(const char* name) {
  File* f = Engine::file_system ? Engine::file_system->open(name, "rb") : nullptr;
  if (!f) fatal_error("render/renderobject_humanoid", 71, "Unable to open object");
  free_object();
  object_size = f->size();
  object_data = new uint8_t[object_size + 1]();
  // Keeps the number of bytes read, not the file size. The buffer is zeroed and one byte longer,
  // so a zero byte follows the data.
  object_size = f->read(object_data, object_size);
  Engine::file_system->close(f);
}

void RenderObjectHumanoid::free_object() {
  delete[] object_data;
  object_data = nullptr;
  object_size = 0;
}

// Compares each edge of each face with the edges of all other faces, so the time grows with the
// square of the face count; run it once per mesh, not per frame. Edges match by vertex index, so
// two vertices at the same place but with different indices do not join their faces.
void RenderObjectHumanoid::build_adjacency(AnimationPlayer& player) {
  const Mesh* m = player.mesh;
  if (!m) return;
  plt::console_write("Creating adjacency table\n");
  delete[] adjacency;
  adjacency_count = m->num_faces;
  adjacency = new HumanoidAdjacency[static_cast<size_t>(adjacency_count) + 1];
  for (int32_t f = 0; f < adjacency_count; ++f) adjacency[f] = {{-1, -1, -1}, 0};
  int matches = 0;
  const uint16_t* fv = m->face_vertices;
  for (int32_t f = 0; f < adjacency_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      const uint16_t a = fv[f * 3 + k], b = fv[f * 3 + (k + 1) % 3];
      for (int32_t g = 0; g < adjacency_count; ++g) {
        if (g == f) continue;
        for (int j = 0; j < 3; ++j) {
          const uint16_t c = fv[g * 3 + j], d = fv[g * 3 + (j + 1) % 3];
          // Neighbours wound the same way run along a shared edge in opposite directions, which
          // the second half catches; the first half accepts opposite winding. If several faces
          // share the edge, the last one found stays. Matches are counted from both sides, so two
          // triangles with one common edge report 2.
          if ((a == c && b == d) || (a == d && b == c)) {
            adjacency[f].neighbours[k] = g;
            ++matches;
          }
        }
      }
    }
  }
  plt::console_printf("Adjacent face matches found: %d\n", matches);
}

void RenderObjectHumanoid::find_silhouette(AnimationPlayer& player) {
  const Mesh* m = player.mesh;
  const Vector4* sv = player.get_skinned_vertices();
  if (!m || !adjacency || adjacency_count != m->num_faces || !sv || !Engine::renderer) return;
  const Matrix4& camera = Engine::renderer->get_matrix(RENDER_MATRIX_CAMERA);
  const Matrix4 rt = camera.transposed_3x3();
  const Matrix4 w_inv = world_matrix.inverse(1e-6f);
  const Vector4 t = camera.get_column(3);
  const Vector4 e = (rt * w_inv) * t;
  const Vector3 eye(e.x, e.y, e.z);
  for (int32_t f = 0; f < adjacency_count; ++f) {
    const Vector4& a = sv[m->face_vertices[f * 3]];
    const Vector4& b = sv[m->face_vertices[f * 3 + 1]];
    const Vector4& c = sv[m->face_vertices[f * 3 + 2]];
    const Vector3 pa(a.x, a.y, a.z), pb(b.x, b.y, b.z), pc(c.x, c.y, c.z);
    Vector3 n = (pb - pa).cross(pc - pa);
    n.normalize();
    // 1 means the normal (b - a) x (c - a) does not point back towards `eye`; a face seen exactly
    // edge-on counts as 1.
    adjacency[f].facing = (pa - eye).dot(n) >= 0.0f ? 1 : 0;
  }
  // Three edges per face is the upper limit. The buffer has a 16-byte header and 32 bytes per
  // edge, hence 96 per face, and is replaced just when it is too small.
  const uint32_t capacity = static_cast<uint32_t>(adjacency_count) * 3;
  if (!edges || edge_capacity < capacity) {
    delete[] edges;
    edge_capacity = capacity;
    edges = new uint8_t[16 + static_cast<size_t>(adjacency_count) * 96 + 1]();
  }
  uint32_t count = 0;
  uint8_t* out = edges + 16;
  for (int32_t f = 0; f < adjacency_count; ++f) {
    if (!adjacency[f].facing) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t g = adjacency[f].neighbours[k];
      // An edge belongs to the outline when this face has the flag and its neighbour does not.
      // Since the unflagged side is skipped above, the edge is written from one side. Edges
      // without a neighbour (-1) are left out.
      if (g < 0 || adjacency[g].facing || count >= edge_capacity) continue;
      const Vector4& p = sv[m->face_vertices[f * 3 + k]];
      const Vector4& q = sv[m->face_vertices[f * 3 + (k + 1) % 3]];
      put_vec4(out, p.x, p.y, p.z, 1.0f);
      put_vec4(out + 16, q.x, q.y, q.z, 1.0f);
      out += 32;
      ++count;
    }
  }
  put_u32(edges, count);
  put_u32(edges + 4, count * 64);
}

// Reads the count that find_silhouette stored in the first four bytes; 0 before its first
// successful run.
uint32_t RenderObjectHumanoid::silhouette_edge_count() const {
  if (!edges) return 0;
  uint32_t n;
  std::memcpy(&n, edges, 4);
  return n;
}

// ---- platform object -------------------------------------------------------

PltRenderObjectHumanoid::PltRenderObjectHumanoid() = default;

// Leaves `submeshes` null, so the base destructor that follows does not delete it a second time.
PltRenderObjectHumanoid::~PltRenderObjectHumanoid() { PltRenderObjectHumanoid::free_buffers(); }

int PltRenderObjectHumanoid::allocate(int32_t triangles, int32_t submesh_count) {
  PltRenderObjectHumanoid::free_buffers();
  num_triangles = std::max(triangles, 0);
  num_submeshes = std::max(submesh_count, 0);
  submeshes = new HumanoidSubmesh[static_cast<size_t>(num_submeshes) + 1]();
  // Without a renderer this fails but keeps the submesh table, which is enough for a later build
  // to create the vertex buffer itself.
  PltRenderer* r = drawing_renderer();
  if (!r) return GPU_FAIL;
  vertex_buffer = r->device->create_buffer(static_cast<size_t>(num_triangles) * 3 * HUMANOID_VERTEX_SIZE);
  return vertex_buffer ? GPU_OK : GPU_FAIL;
}

void PltRenderObjectHumanoid::free_buffers() {
  vertex_buffer.reset();
  // An empty index_buffer is what makes the next build write the indices and ranges again.
  index_buffer.reset();
  delete[] index_ranges;
  index_ranges = nullptr;
  delete[] submeshes;
  submeshes = nullptr;
  mesh = nullptr;
}

int32_t PltRenderObjectHumanoid::drawn_submeshes() const {
  if (!mesh || !submeshes || !index_ranges) return 0;
  // The tables here are sized by num_submeshes and the mesh has its own count, so the smaller one
  // bounds the draw loops.
  return std::min(num_submeshes, mesh->num_submeshes);
}

void PltRenderObjectHumanoid::build(AnimationPlayer& player) {
  Mesh* m = player.mesh;
  PltRenderer* r = drawing_renderer();
  if (!m || !m->submeshes || !r || !submeshes) return;
  Device& d = *r->device;
  // The vertex buffer holds every mesh vertex, however many per triangle.
  const size_t vertex_bytes = static_cast<size_t>(std::max(m->num_vertices, 0)) * HUMANOID_VERTEX_SIZE;
  if (!vertex_buffer || vertex_buffer->size() < vertex_bytes) vertex_buffer = d.create_buffer(vertex_bytes);
  uint8_t* v = vertex_buffer ? vertex_buffer->lock(0, vertex_bytes) : nullptr;
  if (!v) return;

  // Indices do not change with the pose, so they are written on the first build after allocate.
  // Switching to another mesh needs a new allocate, or the old indices stay in use.
  if (!index_buffer) {
    const int32_t n = std::min(num_submeshes, m->num_submeshes);
    delete[] index_ranges;
    index_ranges = new IndexRange[static_cast<size_t>(num_submeshes) + 1]();
    const size_t index_bytes = static_cast<size_t>(std::max(m->num_faces, 0)) * 6;
    index_buffer = d.create_buffer(index_bytes);
    uint8_t* ib = index_buffer ? index_buffer->lock(0, index_bytes) : nullptr;
    // Dropping the index buffer lets the next build try again, and the vertex buffer locked above
    // must be unlocked before leaving. An empty mesh needs no index bytes, so a null pointer is
    // accepted for it.
    if (!ib && index_bytes > 0) {
      index_buffer.reset();
      vertex_buffer->unlock();
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      const SubmeshRange& range = m->submeshes[i];
      const int32_t count = valid_face_count(*m, range);
      submeshes[i] = {count, range.material, 0, 0};
      // The two start at opposite ends so that the first index replaces them. Indices 10, 12 and
      // 11 give lowest 10 and a count of 3.
      int32_t lowest = m->num_vertices, highest = 0;
      for (int32_t f = range.first; f < range.first + count; ++f) {
        for (int c = 0; c < 3; ++c) {
          const uint16_t index = m->face_vertices[f * 3 + c];
          std::memcpy(ib + (static_cast<size_t>(f) * 3 + c) * 2, &index, 2);
          lowest = std::min<int32_t>(lowest, index);
          highest = std::max<int32_t>(highest, index);
        }
      }
      // A submesh without faces draws nothing.
      index_ranges[i] =
          count > 0 ? IndexRange{static_cast<uint16_t>(lowest), static_cast<uint16_t>(highest + 1 - lowest)}
                    : IndexRange{0, 0};
    }
    if (index_buffer) index_buffer->unlock();
  }

  const Vector4* sv = player.get_skinned_vertices();
  if (sv && player.capacity >= m->num_vertices) {
    for (int32_t i = 0; i < m->num_vertices; ++i, v += HUMANOID_VERTEX_SIZE) {
      put_f32(v, sv[i].x);
      put_f32(v + 4, sv[i].y);
      put_f32(v + 8, sv[i].z);
      put_f32(v + 12, m->normals[i].x);
      put_f32(v + 16, m->normals[i].y);
      put_f32(v + 20, m->normals[i].z);
      // Must be written on every build, because shadow_pass overwrites the colour of each vertex.
      put_u32(v + 24, HUMANOID_VERTEX_COLOUR);
      put_f32(v + 28, m->uvs[i * 2]);
      put_f32(v + 32, m->uvs[i * 2 + 1]);
    }
  }
  vertex_buffer->unlock();
  // Set last: until a build has got this far after allocate, drawn_submeshes returns 0 and neither
  // pass draws.
  mesh = m;
}

void PltRenderObjectHumanoid::main_pass() {
  PltRenderer* r = drawing_renderer();
  const int32_t n = drawn_submeshes();
  if (!r || !vertex_buffer || n == 0) return;
  Device& d = *r->device;
  r->enable_light(0);
  r->apply_lit_states();
  if (d.begin_scene() != GPU_OK) return;
  r->load_draw_transform(world_matrix);
  d.set_stream_source(vertex_buffer.get(), 0, HUMANOID_VERTEX_SIZE);
  d.set_fvf(HUMANOID_FVF);
  d.set_render_state(RS_FILLMODE, r->is_wireframe() ? FILL_WIREFRAME : FILL_SOLID);
  d.set_render_state(RS_ZFUNC, depth_test == 1 ? CMP_LESSEQUAL : CMP_ALWAYS);
  d.set_indices(index_buffer.get());
  for (int32_t i = 0; i < n; ++i) {
    const Material* mat = material_at(submeshes[i].material);
    if (mat && !mat->get_visible()) continue;
    if (mat) {
      // MODULATE2X doubles the product of its arguments, so a factor of 0.5 leaves the other one
      // unchanged.
      d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
      d.set_texture(0, device_texture(mat));
      d.set_render_state(RS_CULLMODE, mat->get_draw_mode() == MATERIAL_DRAW_NO_CULL ? CULL_NONE : CULL_CW);
    } else {
      d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
    }
    // Faces sit in the index buffer at their mesh position, three indices each, so a submesh whose
    // first face is 10 starts at index 30.
    if (submeshes[i].face_count > 0)
      d.draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(mesh->num_vertices),
                               static_cast<uint32_t>(mesh->submeshes[i].first) * 3,
                               static_cast<uint32_t>(submeshes[i].face_count));
  }
  d.end_scene();
}

void PltRenderObjectHumanoid::shadow_pass() {
  PltRenderer* r = drawing_renderer();
  const int32_t n = drawn_submeshes();
  if (!r || !vertex_buffer || n == 0) return;
  Device& d = *r->device;
  // Replaces the lift from reset, so this shadow lies at height 0.01.
  shadow_lift = 0.01f;
  const Matrix4 f = world_matrix * humanoid_shadow_matrix(world_matrix, shadow_lift);
  r->apply_unlit_states();
  d.set_render_state(RS_ZWRITEENABLE, 0);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG2);

  // Recolours the whole buffer, including room beyond the mesh's vertices. This has to come after
  // main_pass, which needs the normal colour; the next build puts that back.
  const size_t count = vertex_buffer->size() / HUMANOID_VERTEX_SIZE;
  if (uint8_t* v = vertex_buffer->lock(0, count * HUMANOID_VERTEX_SIZE)) {
    for (size_t i = 0; i < count; ++i) put_u32(v + i * HUMANOID_VERTEX_SIZE + 24, HUMANOID_SHADOW_COLOUR);
    vertex_buffer->unlock();
  }

  if (d.begin_scene() == GPU_OK) {
    r->load_draw_transform(f);
    d.set_stream_source(vertex_buffer.get(), 0, HUMANOID_VERTEX_SIZE);
    d.set_fvf(HUMANOID_FVF);
    d.set_indices(index_buffer.get());
    d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
    for (int32_t i = 0; i < n; ++i) {
      const Material* mat = material_at(submeshes[i].material);
      if ((mat && !mat->get_visible()) || submeshes[i].face_count <= 0) continue;
      d.draw_indexed_primitive(PT_TRIANGLELIST, 0, index_ranges[i].lowest, index_ranges[i].count,
                               static_cast<uint32_t>(mesh->submeshes[i].first) * 3,
                               static_cast<uint32_t>(submeshes[i].face_count));
    }
    d.end_scene();
  }
  // main_pass leaves CMP_ALWAYS behind when depth_test is not 1; this restores the usual
  // comparison for later draws.
  d.set_render_state(RS_ZFUNC, CMP_LESSEQUAL);
}

void PltRenderObjectHumanoid::render() {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  main_pass();
  // drawing_shadow is 1 just while shadow_pass runs.
  drawing_shadow = 1;
  shadow_pass();
  drawing_shadow = 0;
}

void PltRenderObjectHumanoid::render_with_shadow(bool shadow) {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  main_pass();
  // Without the shadow the vertex colours stay as build wrote them, so the object can be drawn
  // again without a new build.
  if (shadow) {
    drawing_shadow = 1;
    shadow_pass();
    drawing_shadow = 0;
  }
}
