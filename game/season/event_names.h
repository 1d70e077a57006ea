#pragma once
// The ten events of a season by name.

#include "game/event_mode.h"

extern const char* const EVENT_NAMES[EVENT_COUNT];
