#pragma once
// The scrapbook as a 3D book lying open, and the page that turns over: two
// animated figures whose page materials ("pic1", "pic2" on the book, "pic3",
// "pic4" on the turning page) show the season's photographs and certificates.

#include <cstdint>
#include <memory>

#include "game/ride/actor.h"

class Texture;

extern const ActorAssets SCRAPBOOK_ASSETS;
extern const ActorAssets PAGE_TURN_ASSETS;

// The certificates of first, second and third place ("cert1" to "cert3"),
// loaded with the book and deleted by its release.
inline constexpr int CERTIFICATE_COUNT = 3;
extern std::unique_ptr<Texture> certificates[CERTIFICATE_COUNT];

// One figure with two page materials (left and right, or front and back).
class ScrapbookFigure : public AnimatedActor {
 public:
  ~ScrapbookFigure() override;

  // Shows a page (0 to 9, the season's event indices); false when the page
  // has nothing to show.
  virtual bool set_pages(std::uint32_t page) = 0;
  // Puts the default textures back.
  void clear_pages();
  // Draws the figure between its two lights.
  void draw(bool shadow);
  void draw_shadowed();
  // Deletes a page texture unless it is null, a default of this figure or a
  // certificate.
  void release_page_texture(Texture* texture);

  const char* material_names[2] = {nullptr, nullptr};
  Texture* default_textures[2] = {nullptr, nullptr};

 protected:
  ScrapbookFigure(const ActorAssets* assets, const char* first_animation, const char* first_material,
                  const char* second_material);
  // Shows `texture` on page material 0 or 1, releasing the one shown before.
  void show(int which, Texture* texture);
  // A new texture of the picture; null (deleted) when quiet and it fails.
  Texture* load_picture(const char* name, bool quiet);
  // The page of the certificate for a placing, or the default right page.
  Texture* certificate_or_default(std::uint32_t placing) const;
  // Every figure shows its default where it showed a certificate.
  static void forget_certificates();
};

class ScrapbookBook : public ScrapbookFigure {
 public:
  ScrapbookBook();
  ~ScrapbookBook() override;
  // Page 0: the portrait on "pic1", event 0's photograph on "pic2"; page i:
  // event i's photograph on "pic1" and its placing's certificate on "pic2".
  // A photograph that does not load is removed from the season.
  bool set_pages(std::uint32_t page) override;
  // clear_pages, the certificates, then the figure.
  void release();
};

class ScrapbookPageTurn : public ScrapbookFigure {
 public:
  ScrapbookPageTurn();
  ~ScrapbookPageTurn() override;
  // As the book's, on "pic3" (in place of "pic1") and "pic4" (of "pic2"),
  // with plain loads and no failure path.
  bool set_pages(std::uint32_t page) override;
  void release();
};
