#pragma once
// The engine's one global record, its settings, and the process-wide flags
// through which the window, the engine and the game talk to each other.

#include <cstdint>

class Renderer;
class FileSystem;
class Input;
class ParticleManager;
class AnimEventDispatcher;
class TrailSystem;
class DecalManager;
class DebugMenuStack;

namespace plt {
struct Window;
}

struct Engine {
  static inline std::uint8_t quit = 0;
  static inline Renderer* renderer = nullptr;
  static inline FileSystem* file_system = nullptr;
  static inline Input* input = nullptr;
  static inline ParticleManager* particles = nullptr;
  static inline AnimEventDispatcher* anim_events = nullptr;
  static inline TrailSystem* trails = nullptr;
  static inline DecalManager* decals = nullptr;
  static inline DebugMenuStack* debug_menus = nullptr;

  static void init();
  static void deinit();
};

struct EngineConfig {
  static inline char window_class_name[9] = "Fernwick";
  static inline std::uint8_t has_focus = 1;
  static inline std::uint8_t music_enabled = 1;
  static inline std::int32_t resolution_index = 1;
  static inline std::int32_t actual_resolution_index = 1;
  static inline std::int32_t window_width = 800;
  static inline std::int32_t window_height = 600;
  static inline std::int32_t client_width = 800;
  static inline std::int32_t client_height = 600;
};

inline plt::Window* main_window = nullptr;
inline void* app_instance = nullptr;  // no instance handle here; kept for the input devices
inline std::uint32_t frame_counter = 0;
inline std::uint8_t in_game_frame = 0;
inline std::uint8_t quit_requested = 0;
inline std::uint8_t fullscreen = 0;
inline std::uint8_t developer_mode = 0;
