// The riding game's entry points are filled in as the game lands.
