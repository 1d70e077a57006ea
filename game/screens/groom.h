#pragma once
// The grooming screen: the tool in the player's hand and the hot spots of
// the stall, in fractions of the client area.

#include <cstdint>

#include "game/interface/menu_set.h"

enum GroomTool : std::uint32_t {
  TOOL_NONE = 0,
  TOOL_APPLE = 1,
  TOOL_CARROT = 2,
  TOOL_BRUSH = 3,
};

// None whenever the screen is left.
extern GroomTool groom_tool;

inline const HitRect& BRUSH_PLACE_RECT = GROOM_SPOTS[0];
inline const HitRect& APPLE_PLACE_RECT = GROOM_SPOTS[1];
inline const HitRect& CARROT_PLACE_RECT = GROOM_SPOTS[2];
inline const HitRect& MOUTH_RECT = GROOM_SPOTS[3];
inline const HitRect& BODY_RECT = GROOM_SPOTS[4];
inline const HitRect& GROOM_BACK_RECT = GROOM_SPOTS[5];
