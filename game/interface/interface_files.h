#pragma once
// What the menus and the scrapbook share to load their pictures: a folder
// on the search-path stack for a scope, and a texture loaded by name.

#include <memory>

class Texture;

// The folder ("interface\\MainMenu\\", "scrapbook\\") on top of the
// file system's search-path stack while the object lives.
class SearchFolder {
 public:
  explicit SearchFolder(const char* folder);
  ~SearchFolder();
  SearchFolder(const SearchFolder&) = delete;
  SearchFolder& operator=(const SearchFolder&) = delete;

 private:
  bool pushed_ = false;
};

// A new texture of the picture; quiet: a missing picture shows no error.
// *loaded says whether it loaded. Null without a renderer.
std::unique_ptr<Texture> load_texture(const char* name, bool quiet, bool* loaded);
