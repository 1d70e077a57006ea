#pragma once
// The platform system: creates the engine's singletons at start and deletes
// them at the end, each in a fixed order.

#include "engine/system/system.h"

class PltSystem : public System {
 public:
  ~PltSystem() override = default;
  void init() override;
  void deinit() override;
};

extern PltSystem platform_system;
