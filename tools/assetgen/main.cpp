// assetgen ROOT: builds the default asset tree into ROOT.
// assetgen --preview DIR [ROOT]: writes contact sheets of the tree (built into
// a folder under DIR when ROOT is not given).
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/manifest.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: assetgen ROOT\n       assetgen --preview DIR [ROOT]\n");
  return 2;
}

int build(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  generate_folders(root);
  generate_font(root);
  generate_particles(root);
  generate_sounds(root);
  generate_pictures(root);
  generate_models(root);

  std::set<std::string> made(written_assets().begin(), written_assets().end());
  int missing = 0;
  for (const auto& name : manifest::asset_files())
    if (!made.count(name)) {
      std::fprintf(stderr, "assetgen: %s was not made\n", name.c_str());
      ++missing;
    }
  if (missing) return 1;
  std::printf("assetgen: %zu files in %s\n", made.size(), root.c_str());
  return 0;
}

}  // namespace

// Under the leak checker: fontconfig keeps its configuration to the end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int run(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--preview") != 0) return build(argv[1]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--preview") == 0) {
    std::string out = argv[2];
    std::string root = argc == 4 ? argv[3] : (std::filesystem::path(out) / "tree").string();
    if (argc == 3 && build(root) != 0) return 1;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    preview_pictures(root, out);
    preview_models(root, out);
    return 0;
  }
  return usage();
}

int main(int argc, char** argv) {
  int status = run(argc, argv);
  cairo_debug_reset_static_data();  // the font caches of the label drawing
  return status;
}
