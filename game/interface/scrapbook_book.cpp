/*
 * Swaps pictures on the page materials of the book and of the turning page, and settles when a
 * texture is deleted. set_pages picks the textures from save_data, and show puts them on the
 * materials and disposes of the ones they replace. The certificates are one global set that both
 * figures can show, so a list of live figures lets the book take them off every figure before it
 * frees them.
 */
#include "game/interface/scrapbook_book.h"

#include <algorithm>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/render/render.h"
#include "engine/render/renderobject_humanoid.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "game/interface/interface_files.h"
#include "game/season/season_record.h"

const ActorAssets SCRAPBOOK_ASSETS = {"scrapbook\\", "scrapbook\\scrapbook.ABM",
                                      "scrapbook\\scrapbook.materials", "scrap_anim.anim_def"};
const ActorAssets PAGE_TURN_ASSETS = {"page\\", "page\\page.ABM", "page\\page.materials",
                                      "page_anim.anim_def"};

std::unique_ptr<Texture> certificates[CERTIFICATE_COUNT];

namespace {

// A static inside the function is built on the first call, so the list exists before the first
// figure enters itself.
std::vector<ScrapbookFigure*>& live_figures() {
  static std::vector<ScrapbookFigure*> figures;
  return figures;
}

bool is_certificate(const Texture* t) {
  return t && std::any_of(std::begin(certificates), std::end(certificates),
                          [t](const std::unique_ptr<Texture>& c) { return c.get() == t; });
}

// Light 0 dim from the front without ambient, light 1 dimmer from behind.
void lights_on() {
  if (!Engine::renderer) return;
  screen_set_directional_light(0, 0.3f, 0.3f, 0.3f, 0.0f, 0.0f, -1.0f);
  screen_set_light_ambient(0, 0.0f, 0.0f, 0.0f);
  screen_set_directional_light(1, 0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 1.0f);
  screen_enable_light(1);
}

// Gives light 0 its ambient part back and turns light 1 off, so that light 1 does not fall on what
// is drawn after the figure.
void lights_off() {
  if (!Engine::renderer) return;
  screen_set_light_ambient(0, 0.25f, 0.25f, 0.25f);
  screen_disable_light(1);
}

}  // namespace

ScrapbookFigure::ScrapbookFigure(const ActorAssets* table, const char* first_animation,
                                 const char* first_material, const char* second_material) {
  material_names[0] = first_material;
  material_names[1] = second_material;
  // load comes first because it makes the animation set and the render object the next steps use.
  // If it fails, play finds nothing and both defaults stay null.
  load(table);
  play(first_animation, true);
  if (render_object) {
    Quaternion q;
    q.set_euler(0.0f, 0.0f, 1.57f);
    render_object->set_orientation(q);
    render_object->set_position(0.0f, 0.0f, 0.0f);
  }
  SearchFolder folder(table->folder);
  // Read before any page is shown: these pointers are what clear_pages puts back and what
  // release_page_texture knows a default by.
  for (int i = 0; i < 2; ++i)
    default_textures[i] = render_object ? render_object->get_material_texture(material_names[i]) : nullptr;
  live_figures().push_back(this);
}

// Leaves the list, so that forget_certificates does not reach a destroyed figure.
ScrapbookFigure::~ScrapbookFigure() {
  auto& figures = live_figures();
  figures.erase(std::remove(figures.begin(), figures.end(), this), figures.end());
}

void ScrapbookFigure::release_page_texture(Texture* texture) {
  if (!texture || texture == default_textures[0] || texture == default_textures[1] || is_certificate(texture))
    return;
  delete texture;
}

// Takes over `texture` on every path: it ends on the material or goes to release_page_texture, so
// the caller must not delete it afterwards.
void ScrapbookFigure::show(int which, Texture* texture) {
  if (!render_object) {
    release_page_texture(texture);
    return;
  }
  Texture* old = render_object->get_material_texture(material_names[which]);
  // Without this return, showing the same picture again would delete the texture still on the
  // material.
  if (old == texture) return;
  if (!render_object->set_material_texture(material_names[which], texture)) {
    release_page_texture(texture);
    return;
  }
  // Released only after the material has the new texture, so the material does not point at a
  // deleted one.
  release_page_texture(old);
}

void ScrapbookFigure::clear_pages() {
  for (int i = 0; i < 2; ++i) show(i, default_textures[i]);
}

// The caller owns the result. A failed quiet load is deleted as `t` goes out of scope; a failed
// load that is not quiet still hands over whatever load_texture returned.
Texture* ScrapbookFigure::load_picture(const char* name, bool quiet) {
  bool ok = false;
  std::unique_ptr<Texture> t = load_texture(name, quiet, &ok);
  if (!ok && quiet) return nullptr;
  return t.release();
}

// Placings count from 1 and the array from 0: placing 2 gives certificates[1], while 0 (no
// placing) and 4 give the default. The pointer is borrowed, the array stays the owner.
Texture* ScrapbookFigure::certificate_or_default(std::uint32_t placing) const {
  if (placing >= 1 && placing <= CERTIFICATE_COUNT && certificates[placing - 1])
    return certificates[placing - 1].get();
  return default_textures[1];
}

// Sets the defaults directly instead of through show, since the certificates taken off belong to
// the array and are freed by the caller.
void ScrapbookFigure::forget_certificates() {
  for (ScrapbookFigure* f : live_figures()) {
    if (!f->render_object) continue;
    for (int i = 0; i < 2; ++i)
      if (is_certificate(f->render_object->get_material_texture(f->material_names[i])))
        f->render_object->set_material_texture(f->material_names[i], f->default_textures[i]);
  }
}

void ScrapbookFigure::draw(bool shadow) {
  lights_on();
  AnimatedActor::draw(shadow);
  lights_off();
}

void ScrapbookFigure::draw_shadowed() {
  lights_on();
  AnimatedActor::draw_shadowed();
  lights_off();
}

// --- The book ---

ScrapbookBook::ScrapbookBook() : ScrapbookFigure(&SCRAPBOOK_ASSETS, "scrap_idle", "pic1", "pic2") {
  SearchFolder folder(SCRAPBOOK_ASSETS.folder);
  const char* names[CERTIFICATE_COUNT] = {"cert1", "cert2", "cert3"};
  for (int i = 0; i < CERTIFICATE_COUNT; ++i) {
    certificates[i].reset();
    if (Engine::renderer) certificates[i] = Engine::renderer->create_texture();
    if (certificates[i]) certificates[i]->load(names[i]);
  }
}

// The base destructor frees only the actor, so the pages must be cleared here, while the materials
// still exist.
ScrapbookBook::~ScrapbookBook() { release(); }

// The order matters: clear_pages needs the render object to find and delete the photographs, and
// the certificates must be off the turning page too before they are freed. A second call finds no
// render object and leaves the defaults alone.
void ScrapbookBook::release() {
  clear_pages();
  forget_certificates();
  for (std::unique_ptr<Texture>& c : certificates) c.reset();
  AnimatedActor::release();
}

// The photograph is loaded before anything is shown, so a failure leaves the open pages as they
// were. For example, page 3 with placing 2 shows event 3's photograph on the first material and
// the second certificate on the other.
bool ScrapbookBook::set_pages(std::uint32_t page) {
  if (page >= NUM_EVENTS) return false;
  EventRecord& event = save_data.events[page];
  Texture* photo = nullptr;
  if (event.picture_name[0]) {
    photo = load_picture(event.picture_name, true);
    if (!photo) {
      // Emptying the name changes save_data: the next call for page 0 shows the default picture
      // instead, and for a later page returns false without trying the file again.
      event.picture_name[0] = 0;
      return false;
    }
  }
  if (page == 0) {
    show(1, photo ? photo : default_textures[1]);
    show(0, save_data.portrait_name[0] ? load_picture(save_data.portrait_name, false) : default_textures[0]);
    return true;
  }
  if (!photo) return false;
  show(0, photo);
  show(1, certificate_or_default(event.placing));
  return true;
}

// --- The turning page ---

ScrapbookPageTurn::ScrapbookPageTurn() : ScrapbookFigure(&PAGE_TURN_ASSETS, "page_turn", "pic3", "pic4") {}

ScrapbookPageTurn::~ScrapbookPageTurn() { release(); }

void ScrapbookPageTurn::release() {
  clear_pages();
  AnimatedActor::release();
}

// Loads its own textures instead of borrowing the book's, so each figure can delete what it shows
// without touching the other. A name whose picture fails to load stays in save_data here.
bool ScrapbookPageTurn::set_pages(std::uint32_t page) {
  if (page >= NUM_EVENTS) return false;
  const EventRecord& event = save_data.events[page];
  if (page == 0) {
    show(1, event.picture_name[0] ? load_picture(event.picture_name, false) : default_textures[1]);
    show(0, save_data.portrait_name[0] ? load_picture(save_data.portrait_name, false) : default_textures[0]);
    return true;
  }
  if (!event.picture_name[0]) return false;
  show(0, load_picture(event.picture_name, false));
  show(1, certificate_or_default(event.placing));
  return true;
}
