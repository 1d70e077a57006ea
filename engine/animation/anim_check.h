#pragma once
// Internal consistency checks of the animation code: the engine's checks
// (engine/system/base/check.h) under the animation code's name.

#include "engine/system/base/check.h"

#define ANIM_CHECK(source, cond, text) FW_CHECK(source, cond, text)
