#include "tools/assetgen/assetgen.h"
void generate_pictures(const std::string&) {}
void preview_pictures(const std::string&, const std::string&) {}
