/*
 * Tries connect at least once, then every 50 ms until 5 seconds have passed; unsigned tick
 * subtraction stays right across a wrap.
 */
#include "engine/platform/busy_server.h"

#include <SDL.h>

namespace plt {

bool connect_while_server_busy(const std::function<bool()>& connect) {
  constexpr Uint32 LIMIT_MS = 5000;
  constexpr Uint32 PAUSE_MS = 50;
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    if (connect()) return true;
    if (SDL_GetTicks() - start >= LIMIT_MS) return false;
    SDL_Delay(PAUSE_MS);
  }
}

}  // namespace plt
