/*
 * Display names of the season's events, indexed by event number, so the entries must keep that
 * order; a shorter list would leave null pointers.
 */
#include "game/season/event_names.h"

const char* const EVENT_NAMES[EVENT_COUNT] = {
    "Practice Barrel Racing",
    "Local Barrel Racing Championship",
    "City Barrel Racing Championship",
    "County Barrel Racing Championship",
    "Sectional Barrel Racing Championship",
    "Regional Barrel Racing Championship",
    "State Barrel Racing Qualifying",
    "State Barrel Racing Championship",
    "National Barrel Racing Qualifying",
    "National Barrel Racing Championship",
};
