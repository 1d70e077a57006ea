// The generated tree: every name of the manifest present in its exact case,
// the names that must not exist absent, and every picture, sound, the font
// and the particle dictionary readable by the engine's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/font_raster.h"
#include "engine/platform/host_path.h"
#include "engine/platform/image_io.h"
#include "engine/platform/wav_reader.h"
#include "tests/assets/tree_support.h"
#include "tools/assetgen/manifest.h"

namespace assets_test {

// The tests take name lists from the manifest, turn each name into a host path with exact(), and
// check the file's presence, spelling or content through the engine's readers. They read the tree
// without changing it, and the one piece of shared state, the registered font, is undone by the
// test that sets it. read_bytes sits outside the unnamed namespace because other test files call
// it through tree_support.h. It returns an empty vector for a file it cannot open, so callers
// check the size before they index.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

namespace fs = std::filesystem;

// Each component of the name listed in its folder with exactly this spelling.
bool present_exactly(const std::string& name) {
  // The name is walked one folder at a time: for "textures\captures", "textures" must be listed in
  // the tree's root, then "captures" in its textures folder.
  std::string folder = tree(), rest = name;
  for (char& c : rest)
    if (c == '\\') c = '/';
  size_t start = 0;
  while (start <= rest.size()) {
    size_t slash = rest.find('/', start);
    std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A trailing slash leaves start at the end of the string, where the part is empty; the walk
    // stops there and the name counts as present.
    if (part.empty()) break;
    std::vector<std::string> listing = plt::list_folder(folder);
    // Comparing with the listing catches a wrong case even on a file system that ignores case,
    // where opening the file would succeed.
    if (std::find(listing.begin(), listing.end(), part) == listing.end()) return false;
    folder += "/" + part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

TEST(AssetTree, EveryManifestNameIsPresentInItsExactCase) {
  std::vector<std::string> names = manifest::asset_files();
  // An empty or cut-down manifest would let the loops below pass with little or nothing checked.
  ASSERT_GT(names.size(), 300u);
  for (const auto& n : names) {
    EXPECT_TRUE(fs::is_regular_file(exact(n))) << n;
    EXPECT_TRUE(present_exactly(n)) << n;
  }
  for (const auto& f : manifest::folders()) EXPECT_TRUE(fs::is_directory(exact(f))) << f;
}

TEST(AssetTree, ModelNamesArePresentOnceTheModelsAreMade) {
  std::vector<std::string> names = manifest::model_files();
  size_t found = 0;
  for (const auto& n : names) found += fs::is_regular_file(exact(n));
  // A tree with no model at all skips the test, but a single model makes all the others required,
  // so a partly made set fails.
  if (found == 0) GTEST_SKIP() << "the tree holds no models yet";
  for (const auto& n : names) EXPECT_TRUE(present_exactly(n)) << n;
}

TEST(AssetTree, NamesThatMustNotExistAreAbsentInAnyCase) {
  for (const auto& n : manifest::absent_files()) {
    // host_path matches case-insensitively, as the game opens files.
    EXPECT_FALSE(fs::exists(plt::host_path(exact(n)))) << n;
  }
  // A BMP in the captures folder is deleted by the shutdown clean-up unless a
  // save names it, so the shipped folder holds none.
  for (const auto& f : plt::list_folder(exact("textures\\captures"))) {
    std::string ext = fs::path(f).extension().string();
    // Lowered so that ".BMP" is caught as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    EXPECT_NE(ext, ".bmp") << f;
  }
}

TEST(AssetTree, ManifestNamesAreUnique) {
  std::vector<std::string> names = manifest::asset_files();
  auto models = manifest::model_files();
  names.insert(names.end(), models.begin(), models.end());
  std::vector<std::string> lower;
  for (auto n : names) {
    // Names that differ only in case would be one file to the game, which ignores case when it
    // opens files. Once lowered and sorted, such pairs stand next to each other.
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    lower.push_back(n);
  }
  std::sort(lower.begin(), lower.end());
  EXPECT_EQ(std::adjacent_find(lower.begin(), lower.end()), lower.end());
}

// Header bits of a TGA: image type 2 (true colour), the pixel depth.
int tga_depth(const std::string& path) {
  std::vector<uint8_t> b = read_bytes(path);
  // The header takes 18 bytes. A missing or short file gives 0, as does another image type such as
  // run-length coded, and 0 fails the caller's comparison with 32.
  if (b.size() < 18 || b[2] != 2) return 0;
  return b[16];
}

TEST(AssetTree, EveryPictureLoadsThroughTheImageReader) {
  std::vector<std::string> pictures = manifest::interface_files();
  auto textures = manifest::texture_files();
  pictures.insert(pictures.end(), textures.begin(), textures.end());
  for (const auto& n : pictures) {
    plt::Image img;
    ASSERT_TRUE(plt::load_image(exact(n), img)) << n;
    EXPECT_GT(img.width, 0) << n;
    EXPECT_EQ(img.rgba.size(), size_t(img.width) * size_t(img.height) * 4) << n;
  }
}

TEST(AssetTree, InterfacePicturesAreTgaWithAlphaAndNotBlank) {
  for (const auto& n : manifest::interface_files()) {
    EXPECT_EQ(tga_depth(exact(n)), 32) << n;
    plt::Image img;
    ASSERT_TRUE(plt::load_image(exact(n), img)) << n;
    size_t opaque = 0;
    // Alpha is the fourth byte of each pixel. More than a fiftieth of the pixels must be mostly
    // opaque: a 256 x 64 picture has 16384 pixels, so at least 328 of them.
    for (size_t i = 3; i < img.rgba.size(); i += 4) opaque += img.rgba[i] > 128;
    EXPECT_GT(opaque, img.rgba.size() / 4 / 50) << n << ": almost nothing drawn";
  }
}

TEST(AssetTree, PrintPicturesAreBmpsLargeEnoughForTheirCaptions) {
  struct Case {
    const char* name;
    int min_width;
  } cases[] = {{"textures\\Certificate.bmp", 1400},
               {"textures\\ribbonBlue.bmp", 400},
               {"textures\\ribbonRed.bmp", 400},
               {"textures\\ribbonWhite.bmp", 400}};
  for (const auto& c : cases) {
    std::vector<uint8_t> b = read_bytes(exact(c.name));
    ASSERT_FALSE(b.empty()) << c.name;
    // The kind is told from the bytes, so a picture of another format under a .bmp name fails
    // here.
    EXPECT_EQ(plt::image_kind(b.data(), b.size()), plt::ImageKind::bmp) << c.name;
    plt::Image img;
    ASSERT_TRUE(plt::decode_image(b.data(), b.size(), img)) << c.name;
    EXPECT_GE(img.width, c.min_width) << c.name;
  }
  // The captions go at (700, 472) and (700, 600): inside, on light paper.
  plt::Image cert;
  ASSERT_TRUE(plt::load_image(exact("textures\\Certificate.bmp"), cert));
  for (int y : {472, 600}) {
    // Leaves room for the caption's height, and stops the test before the pixel index below can
    // run past the last row.
    ASSERT_GT(cert.height, y + 60);
    const uint8_t* p = &cert.rgba[(size_t(y) * size_t(cert.width) + 700) * 4];
    // The three colour channels must average above 170, a sum above 510.
    EXPECT_GT(p[0] + p[1] + p[2], 3 * 170) << "caption background at y " << y;
  }
}

TEST(AssetTree, TransparentMaterialTextureIsFullyClear) {
  plt::Image img;
  ASSERT_TRUE(plt::load_image(exact("rider\\textures\\trnasparent_0.tga"), img));
  for (size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 0);
}

TEST(AssetTree, EverySoundLoadsThroughTheWavReaderAndIsAudible) {
  for (const auto& n : manifest::sound_files()) {
    plt::PcmSound s;
    ASSERT_TRUE(plt::load_wav_file(exact(n), s)) << n;
    EXPECT_GE(s.rate, 22050) << n;
    // Longer than a fiftieth of a second: at 22050 Hz, more than 441 frames.
    EXPECT_GT(s.frames(), size_t(s.rate) / 50) << n;
    float peak = 0;
    double energy = 0;
    for (float v : s.samples) {
      // std::max keeps the old peak when it meets a NaN, so the peak alone would not show one.
      ASSERT_TRUE(std::isfinite(v)) << n;
      peak = std::max(peak, std::fabs(v));
      energy += double(v) * v;
    }
    EXPECT_GT(peak, 0.2f) << n;
    EXPECT_LE(peak, 1.0f) << n;
    // The root mean square catches a sound that is silent but for one loud click, which the peak
    // test would let through.
    EXPECT_GT(std::sqrt(energy / double(s.samples.size())), 0.01) << n << ": nearly silent";
  }
}

TEST(AssetTree, LoopedSoundsJoinWithoutAClick) {
  // Music and ambience are played looped: the step across the loop point is
  // no larger than all but the sharpest steps inside the sound.
  for (const char* n :
       {"Hoofbeat2", "Race", "ThePasture", "BarnDance", "PastureAmbience1", "PastureAmbience3", "ticktock"}) {
    plt::PcmSound s;
    ASSERT_TRUE(plt::load_wav_file(exact(std::string("audio\\") + n + ".wav"), s)) << n;
    // With one channel, neighbouring samples follow each other in time; with two, the steps below
    // would compare left with right.
    ASSERT_EQ(s.channels, 1);
    std::vector<float> steps;
    for (size_t i = 1; i < s.samples.size(); ++i) steps.push_back(std::fabs(s.samples[i] - s.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    // The step at 99.9 percent of the sorted list: of 44099 steps it is number 44054 counting from
    // 0, which leaves the 44 sharpest out.
    float usual = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::fabs(s.samples.front() - s.samples.back()), usual) << n;
  }
}

TEST(AssetTree, TheFontIsATrueTypeFaceTheRasterCanOpen) {
  std::string path = exact("fonts\\WEBSTER_.ttf");
  std::vector<uint8_t> b = read_bytes(path);
  ASSERT_GE(b.size(), 12u);
  // memcmp with a length is needed because the TrueType version tag holds zero bytes, which would
  // end a string comparison at once.
  EXPECT_EQ(std::memcmp(b.data(), "\x00\x01\x00\x00", 4), 0);
  ASSERT_TRUE(plt::add_font_resource(path));
  {
    // The face is asked for by name, not by path, so the file has to be registered first. The
    // inner block lets go of the face before the file is unregistered.
    auto font = plt::FontRaster::open("webster", 24, false, false);
    ASSERT_NE(font, nullptr);
    int w = 0, h = 0;
    font->extent('W', &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
  }
  EXPECT_TRUE(plt::remove_font_resource(path));
  EXPECT_GT(read_bytes(exact("fonts\\WEBSTER_-LICENSE.txt")).size(), 500u);
}

TEST(AssetTree, ParticleDictionaryIsAValidEmptyDictionary) {
  std::vector<uint8_t> b = read_bytes(exact("particles\\global.dvfx"));
  ASSERT_EQ(b.size(), 16u);
  auto u32 = [&](size_t at) {
    // Puts the word together from its low byte up, whatever the host's byte order: 528 is stored
    // as 10 02 00 00 in hex. The casts come before the shifts so that a high byte cannot overflow
    // a signed int.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  EXPECT_EQ(u32(0), 0u);
  EXPECT_EQ(u32(4), 528u);
  EXPECT_EQ(u32(8), 0u);
  EXPECT_EQ(u32(12), 104u);
}

}  // namespace
}  // namespace assets_test
