#pragma once
// The season hub, the event menu and the save, load and delete screens: the
// values they keep between frames and the menu rules other screens share.

#include <cstdint>

#include "game/screen_state.h"

class ButtonMenu;

// The event menu's choice of the previous frame, acted on in the next one.
extern std::int32_t event_menu_choice;
// The slot chosen on the save list (for the overwrite question).
extern std::uint32_t save_slot;
// The slot chosen on the delete list.
extern std::uint32_t delete_slot;
// Where the delete question returns to.
extern ScreenState delete_return_state;
// A save into an empty slot starts the next season (set by SCREEN_NO_FREE_SLOT).
extern std::uint8_t new_season_pending;
// The last save of the save chain failed: SCREEN_SAVE_DONE says so and the
// chain returns to a menu instead of going on.
extern std::uint8_t save_failed;
// The last season chosen on the load list could not be loaded.
extern std::uint8_t load_failed;
// The season's replay could not be loaded: the menu it was chosen on says so
// until its next choice.
extern std::uint8_t replay_failed;

// The replay refusal notice, drawn under the menu the replay was chosen on.
void replay_notice();
// Event 9 has been tried and placed first.
bool season_won();
// Disables a menu item (moving the selection up first when it is on it), or
// sets it back to normal when it is disabled.
void set_item_available(ButtonMenu* menu, std::uint32_t item, bool available);
// The event menu's "competition" item disabled once the season is won.
void apply_won_season_rule();
// The stall tack: the horse's reins, the rider's stirrups and saddle.
void set_stall_tack_visible(bool visible);
// Where the save chain goes when it is left (from the question or from the
// slot list), or when its save failed: the main menu for a pending quit or
// new game, the hub for a pending load, otherwise the pending state.
ScreenState save_chain_way_back();
