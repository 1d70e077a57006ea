// Contact sheets of the models.
#include "tools/assetgen/assetgen.h"

void preview_models(const std::string&, const std::string&) {}
