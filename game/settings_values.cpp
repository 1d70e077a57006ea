/*
 * Defines the one shared settings object, which starts at the default values.
 */
#include "game/settings_values.h"

Settings settings;
