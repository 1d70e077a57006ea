// Placeholder until the models and animations are written.
#include "tools/assetgen/assetgen.h"

void generate_models(const std::string&) {}
void preview_models(const std::string&, const std::string&) {}
