#pragma once
// The owner of the game's start-up objects. Each object is made by game_init
// or the loader and kept here; its global (loader.h and the ride headers) is
// a handle that names it. release_game_media releases them in the shutdown
// order, each handle set to null, and reports each name to shutdown_trace.

#include <memory>
#include <utility>

#include "game/screens/loader.h"

class Horse;
class Rider;
class BarrelSet;
class CourseArrows;
class SceneSet;

// One start-up object: its owner and the handle that names it.
template <typename T>
class Held {
 public:
  Held(T*& handle, const char* name) : handle_(handle), name_(name) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { release(); }

  // Takes the object (releasing the one held) and points the handle at it.
  T* keep(std::unique_ptr<T> object) {
    release();
    object_ = std::move(object);
    handle_ = object_.get();
    return handle_;
  }
  // Releases the object held, if any, and nulls the handle.
  void release() {
    if (!object_) return;
    object_.reset();
    handle_ = nullptr;
    if (shutdown_trace) shutdown_trace(name_);
  }

 private:
  T*& handle_;
  const char* name_;
  std::unique_ptr<T> object_;
};

// Members are destroyed from the last declared up, so the list reads the
// shutdown order from the bottom: the glow model goes first, the backdrop
// scene last.
struct GameMedia {
  GameMedia();
  ~GameMedia();

  Held<SceneSet> backdrop_scene;
  Held<SceneSet> arena_scene;
  Held<Horse> player_horse;
  Held<Rider> player_rider;
  Held<ScrapbookPageTurn> scrapbook_page_turn;
  Held<ScrapbookBook> scrapbook_book;
  Held<CourseArrows> course_arrows;
  Held<BarrelSet> barrel_set;
  Held<ButtonMenu> main_menu;
  Held<ButtonMenu> pause_menu;
  Held<ButtonMenu> new_game_menu;
  Held<ButtonMenu> choose_rider_menu;
  Held<ButtonMenu> choose_horse_menu;
  Held<ButtonMenu> choose_event_menu;
  Held<ButtonMenu> blank_menu;
  Held<ButtonMenu> change_name_menu;
  Held<SliderMenu> options_menu;
  Held<SlotMenu> load_game_menu;
  Held<SlotMenu> save_game_menu;
  Held<SlotMenu> delete_game_menu;
  Held<ButtonMenu> confirm_save_menu;
  Held<ButtonMenu> confirm_menu;
  Held<ButtonMenu> overwrite_menu;
  Held<Sprite> brush_sprite;
  Held<Sprite> carrot_sprite;
  Held<Sprite> apple_sprite;
  Held<Sprite> hud_long_sprite;
  Held<Sprite> hud_short_sprite;
  Held<ImagePanel> season_summary_panel;
  Held<ImagePanel> leader_large_panel;
  Held<ImagePanel> leader_small_panel;
  Held<ButtonMenu> groom_menu;
  Held<ButtonMenu> next_challenge_menu;
  Held<ButtonMenu> back_button_menu;
  Held<ButtonMenu> next_button_menu;
  Held<ButtonMenu> scrapbook_menu;
  Held<RenderObject> start_line_model;
  Held<RenderObject> glow_model;
};

// The owner, made on first use.
GameMedia& game_media();
// Releases every object held, in the shutdown order.
void release_game_media();
