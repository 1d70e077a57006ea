// The scrapbook's book and turning page over the default asset tree: pages
// from the season record, certificates by placing, a missing photograph
// removed from the season, and the defaults and certificates kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/render/renderobject_humanoid.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/texture.h"
#include "game/interface/scrapbook_book.h"
#include "game/season/season_record.h"
#include "interface_fixture.h"

using interface_test::Interface;

namespace {

constexpr const char* PHOTO = "captures\\Anna_Star_12192026130700";
constexpr const char* PORTRAIT = "captures\\Anna_Star_12192026130800";

// Shared ground for the scrapbook tests: two photographs that exist on disk, and a blank season in
// the global save_data. That record is shared by the whole test program, so it is copied on entry
// and put back by the destructor; otherwise placings set here would reach later tests.
class Scrapbook : public testing::Test {
 protected:
  Scrapbook() : ui(800, 600) {
    folder.link("scrapbook");
    folder.link("page");
    folder.photo("Anna_Star_12192026130700");
    folder.photo("Anna_Star_12192026130800");
    // The copy has to come before the reset, or the destructor would put back the blank record.
    kept = save_data;
    reset_save_data();
  }
  ~Scrapbook() override { save_data = kept; }

  // Gives the texture itself, not its content. The tests tell default, photograph and certificate
  // apart by comparing pointers, and a figure without a render object gives null.
  static Texture* shown(const ScrapbookFigure& f, const char* material) {
    return f.render_object ? f.render_object->get_material_texture(material) : nullptr;
  }
  // The pointer no longer knows the array's size, so field must be an array of SEASON_PATH_SIZE
  // characters. Longer text is cut and still ends in a zero.
  static void name(char* field, const char* text) { std::snprintf(field, SEASON_PATH_SIZE, "%s", text); }

  Interface ui;
  interface_test::ScratchFolder folder;
  SaveGameData kept;
};

TEST_F(Scrapbook, FiguresLoadWithTheirDefaultsAndCertificates) {
  ScrapbookBook book;
  ScrapbookPageTurn page;
  ASSERT_TRUE(book.loaded());
  ASSERT_TRUE(page.loaded());
  for (const char* m : {"pic1", "pic2"}) EXPECT_NE(shown(book, m), nullptr) << m;
  for (const char* m : {"pic3", "pic4"}) EXPECT_NE(shown(page, m), nullptr) << m;
  // Index 0 holds the left default (pic1 or pic3) and index 1 the right one (pic2 or pic4).
  EXPECT_EQ(book.default_textures[0], shown(book, "pic1"));
  EXPECT_EQ(page.default_textures[1], shown(page, "pic4"));
  for (const std::unique_ptr<Texture>& c : certificates) {
    auto* t = dynamic_cast<PltTexture*>(c.get());
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->image_width(), 0u) << "loaded";
  }
  book.draw(true);
  page.draw_shadowed();
}

TEST_F(Scrapbook, ASeasonWithoutPhotographsShowsOnlyTheFirstPage) {
  ScrapbookBook book;
  ScrapbookPageTurn page;
  // Starts at 1 because page 0 is the exception: it is accepted without any photograph and shows
  // the defaults.
  for (std::uint32_t p = 1; p < NUM_EVENTS; ++p) {
    EXPECT_FALSE(book.set_pages(p)) << p;
    EXPECT_FALSE(page.set_pages(p)) << p;
  }
  EXPECT_FALSE(book.set_pages(NUM_EVENTS)) << "past the season's events";
  EXPECT_TRUE(book.set_pages(0));
  EXPECT_EQ(shown(book, "pic1"), book.default_textures[0]);
  EXPECT_EQ(shown(book, "pic2"), book.default_textures[1]);

  // The portrait belongs to page 0 and changes only its left side; the right side stays on the
  // default.
  name(save_data.portrait_name, PORTRAIT);
  EXPECT_TRUE(book.set_pages(0));
  EXPECT_NE(shown(book, "pic1"), book.default_textures[0]) << "the portrait on the left";
  EXPECT_EQ(shown(book, "pic2"), book.default_textures[1]);
  EXPECT_TRUE(page.set_pages(0));
  EXPECT_NE(shown(page, "pic3"), page.default_textures[0]);
  EXPECT_EQ(shown(page, "pic4"), page.default_textures[1]);
}

TEST_F(Scrapbook, PlacingsShowTheirCertificates) {
  ScrapbookBook book;
  ScrapbookPageTurn page;
  // One row per placing, with the texture expected on the right. Placings 1 to 3 map to
  // certificates 0 to 2; 4 and 0 earn none.
  struct Case {
    std::uint32_t placing;
    Texture* right;
  } cases[] = {{1, certificates[0].get()},
               {2, certificates[1].get()},
               {3, certificates[2].get()},
               {4, book.default_textures[1]},
               {0, book.default_textures[1]}};
  for (const Case& c : cases) {
    save_data.events[5].placing = c.placing;
    name(save_data.events[5].picture_name, PHOTO);
    ASSERT_TRUE(book.set_pages(5)) << c.placing;
    Texture* left = shown(book, "pic1");
    EXPECT_NE(left, book.default_textures[0]) << c.placing;
    // A null texture would also differ from the default, so it is ruled out separately.
    EXPECT_NE(left, nullptr);
    EXPECT_EQ(shown(book, "pic2"), c.right) << c.placing;
    ASSERT_TRUE(page.set_pages(5)) << c.placing;
    // The rows for 4 and 0 hold the book's default, but the turning page has defaults of its own.
    // Placing 2 therefore wants certificates[1] on both figures, and placing 4 wants
    // page.default_textures[1] here.
    Texture* want = c.placing >= 1 && c.placing <= 3 ? c.right : page.default_textures[1];
    EXPECT_EQ(shown(page, "pic4"), want) << c.placing;
  }
  // Turning back and forth and clearing keeps the defaults and the
  // certificates: they are shown again, never freed.
  save_data.events[5].placing = 1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(book.set_pages(5));
    ASSERT_TRUE(book.set_pages(0));
    book.clear_pages();
  }
  EXPECT_EQ(shown(book, "pic1"), book.default_textures[0]);
  EXPECT_EQ(shown(book, "pic2"), book.default_textures[1]);
  ASSERT_TRUE(book.set_pages(5));
  EXPECT_EQ(shown(book, "pic2"), certificates[0].get());
  EXPECT_GT(dynamic_cast<PltTexture*>(certificates[0].get())->image_width(), 0u);
}

TEST_F(Scrapbook, APhotographThatDoesNotLoadLeavesTheSeason) {
  ScrapbookBook book;
  name(save_data.events[2].picture_name, "captures\\Anna_Star_01012027000000");
  save_data.events[2].placing = 1;
  Texture* before = shown(book, "pic1");
  // A failed load changes the season but not the picture: the name is emptied, false is returned
  // and the old texture stays.
  EXPECT_FALSE(book.set_pages(2));
  EXPECT_EQ(save_data.events[2].picture_name[0], 0) << "the season no longer names it";
  EXPECT_EQ(shown(book, "pic1"), before);
  EXPECT_FALSE(book.set_pages(2)) << "and the page counts as empty";

  name(save_data.events[0].picture_name, "captures\\Anna_Star_01012027000000");
  EXPECT_FALSE(book.set_pages(0));
  EXPECT_EQ(save_data.events[0].picture_name[0], 0);
  // Page 0 fails once for the missing file. With the name gone it is an ordinary first page again,
  // and the second call succeeds.
  EXPECT_TRUE(book.set_pages(0));
}

TEST_F(Scrapbook, ReleasingTheBookFirstLeavesThePageItsDefaults) {
  // Held by pointer so that the book can be destroyed while the page is still alive.
  auto book = std::make_unique<ScrapbookBook>();
  ScrapbookPageTurn page;
  save_data.events[4].placing = 2;
  name(save_data.events[4].picture_name, PHOTO);
  ASSERT_TRUE(page.set_pages(4));
  ASSERT_EQ(shown(page, "pic4"), certificates[1].get());
  book.reset();  // the certificates go with the book
  for (const std::unique_ptr<Texture>& c : certificates) EXPECT_EQ(c, nullptr);
  // The page was showing certificates[1], which has just been destroyed, so it must have been
  // moved back to its own default rather than left with a dangling pointer.
  EXPECT_EQ(shown(page, "pic4"), page.default_textures[1]);
  page.release();
  EXPECT_FALSE(page.loaded());
}

}  // namespace
