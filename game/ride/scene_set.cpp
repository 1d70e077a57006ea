/*
 * Holds the arena tables as constants and loads one scene's world models beside them. The ground
 * tables are lifted to Vector4 arrays at program start, the descriptors point into those arrays,
 * and load copies the pointers into the scene set without owning them. Movement then goes through
 * fence_zone and slide_along_fence, which walk the scene's polygons, while the gate tests look up
 * their lines by course number, apart from the loaded scene. current_gate and overlay_enabled are
 * globals shared by all scene sets. A scene without polygons or gates is valid: its tests find
 * nothing and movement is free.
 */
#include "game/ride/scene_set.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/file/missing_assets.h"
#include "engine/input/input.h"
#include "engine/render/immediate.h"
#include "engine/render/render.h"
#include "engine/render/renderobject.h"
#include "engine/render/renderobject_world.h"
#include "engine/system/base/engine.h"
#include "game/ride/arena_geometry.h"

const char* const COURSE_NAMES[COURSE_COUNT] = {"Triangle",      "Barrels",    "Slalom 1", "Big T",
                                                "Speed Barrels", "Quadrangle", "Slalom 2", "The Big One"};

// The overlay colours are red, green, blue and alpha from 0 to 255: red path, blue gates, white
// for the current gate and yellow for the zone.
const Vector4 OVERLAY_PATH_COLOUR(255, 0, 0, 255);
const Vector4 OVERLAY_GATE_COLOUR(0, 0, 255, 255);
const Vector4 OVERLAY_CURRENT_GATE_COLOUR(255, 255, 255, 255);
const Vector4 OVERLAY_FENCE_COLOUR(255, 255, 0, 255);
std::uint8_t overlay_enabled = 0;
// crossed_gate reads this as the progress of the run and draw_overlay as the gate to highlight.
// When it equals the course's gate count the run has no gate left.
std::uint32_t current_gate = 0;

SceneSet* arena_scene = nullptr;
SceneSet* backdrop_scene = nullptr;

namespace {

constexpr float ZONE_Z = 0.05f;
constexpr float PATH_Z = 0.05f;
constexpr float PATH_W = 255.0f;
constexpr float GATE_Z = 0.05f;

struct XY {
  float x, y;
};

// A table of ground points lifted to Vector4s with the given z and w.
template <std::size_t N>
struct Points {
  Vector4 v[N];
  // N is deduced from the array passed in, so v has exactly as many points as its table. This runs
  // during static initialisation, so the points are filled in only then, although their addresses
  // are constant from the start.
  Points(const XY (&xy)[N], float z, float w) {
    for (std::size_t i = 0; i < N; ++i) v[i] = Vector4(xy[i].x, xy[i].y, z, w);
  }
};

// The corral's polygons (practice and competition hold equal copies).
constexpr XY CORRAL_ZONE_XY[] = {{32.318f, -3.937f}, {32.318f, 3.542f}, {5.71f, 5.426f},
                                 {-10.8f, 31.35f},   {-69.23f, 31.05f}, {-69.23f, -22.61f},
                                 {-7.9f, -22.61f},   {5.74f, -5.821f},  {32.318f, -3.937f}};
// Lies about one unit outside the zone polygon: its right side is at x 33.318 against 32.318. A
// mover therefore comes within range of the zone before it meets the fence.
constexpr XY CORRAL_FENCE_XY[] = {
    {33.318f, -4.937f},  {33.318f, 4.542f},   {4.822f, 4.542f},     {-8.229f, 29.864f},   {-10.09f, 32.041f},
    {-67.072f, 32.041f}, {-70.225f, 28.877f}, {-70.225f, -21.782f}, {-67.057f, -23.606f}, {-6.904f, -23.606f},
    {-3.574f, -22.098f}, {4.857f, -4.937f},   {33.318f, -4.937f}};
constexpr XY PASTURE_ZONE_XY[] = {
    {32.07f, -60.51f},  {31.7f, -7.0f},    {32.43f, 60.26f},   {4.55f, 60.34f},     {-10.64f, 87.48f},
    {-126.16f, 87.56f}, {-128.4f, 84.69f}, {-128.47f, -77.0f}, {-126.26f, -78.63f}, {-5.85f, -78.63f},
    {-4.75f, -76.75f},  {2.55f, -60.51f},  {31.32f, -60.51f}};
constexpr XY PASTURE_FENCE_XY[] = {
    {33.07f, -61.51f},  {32.7f, -7.0f},    {33.43f, 61.26f},   {5.25f, 61.04f},     {-9.94f, 88.48f},
    {-126.16f, 88.56f}, {-129.4f, 85.39f}, {-129.47f, -77.7f}, {-126.26f, -79.63f}, {-5.85f, -79.73f},
    {-4.05f, -78.05f},  {3.25f, -61.51f},  {33.32f, -61.51f}};

const Points PRACTICE_ZONE(CORRAL_ZONE_XY, ZONE_Z, 0.0f);
const Points PRACTICE_FENCE(CORRAL_FENCE_XY, 0.0f, 0.0f);
const Points COMPETITION_ZONE(CORRAL_ZONE_XY, ZONE_Z, 0.0f);
const Points COMPETITION_FENCE(CORRAL_FENCE_XY, 0.0f, 0.0f);
const Points PASTURE_ZONE(PASTURE_ZONE_XY, ZONE_Z, 0.0f);
const Points PASTURE_FENCE(PASTURE_FENCE_XY, 0.0f, 0.0f);

// The counts are segments, one less than the points in each table. A count equal to the number of
// points would make the segment loops read past the end.
const FenceData PRACTICE_FENCES = {8, PRACTICE_ZONE.v, 12, PRACTICE_FENCE.v};
const FenceData COMPETITION_FENCES = {8, COMPETITION_ZONE.v, 12, COMPETITION_FENCE.v};
const FenceData PASTURE_FENCES = {12, PASTURE_ZONE.v, 12, PASTURE_FENCE.v};

// An open line: the last point does not return to the first, and 29 points give 28 drawn pieces.
constexpr XY CORRAL_LAP_XY[] = {
    {-2.601f, 1.13f},     {-8.165f, 2.581f},   {-14.152f, 6.826f},   {-15.734f, 12.655f},
    {-13.888f, 15.609f},  {-10.803f, 15.345f}, {-9.906f, 12.18f},    {-12.068f, 7.908f},
    {-15.207f, 1.051f},   {-16.499f, -4.487f}, {-15.919f, -10.869f}, {-13.651f, -15.748f},
    {-11.145f, -16.223f}, {-9.668f, -14.14f},  {-10.275f, -11.951f}, {-13.413f, -9.393f},
    {-20.798f, -5.648f},  {-28.578f, -1.534f}, {-36.226f, 2.132f},   {-40.577f, 3.134f},
    {-43.557f, 1.868f},   {-44.375f, -0.584f}, {-43.135f, -2.72f},   {-39.496f, -3.38f},
    {-35.804f, -3.142f},  {-28.683f, -2.879f}, {-19.69f, -2.641f},   {-12.754f, -2.378f},
    {-2.574f, -2.114f}};
constexpr XY NIGHT_LAP_XY[] = {
    {10, 0},          {0, 0},          {-1, 0.2f},     {-2, 0.5f},      {-3, 1.25f},
    {-4, 2.2f},       {-8, 6.2f},      {-9, 6.95f},    {-10, 7.5f},     {-11, 7.75f},
    {-12, 7.9f},      {-13, 8},        {-14, 7.9f},    {-15, 7.75f},    {-16, 7.5f},
    {-17.75f, 6.95f}, {-18.15f, 6.2f}, {-18.5f, 5.3f}, {-18.75f, 4.3f}, {-18.85f, 3.3f},
    {-18.85f, 2.3f},  {-18.7f, 1.3f},  {-18.3f, 0.3f}, {-18.8f, -1.3f}, {-18.8f, -2.3f}};
const Points CORRAL_LAP(CORRAL_LAP_XY, PATH_Z, PATH_W);
const Points NIGHT_LAP(NIGHT_LAP_XY, PATH_Z, PATH_W);

// Gate lines: start then end of each.
struct Gate {
  XY a, b;
};

template <std::size_t N>
struct GateLines {
  // Starts and ends are kept as two parallel arrays because the descriptors and course tables take
  // them as separate pointers. Gate i is starts[i] with ends[i].
  Vector4 starts[N];
  Vector4 ends[N];
  explicit GateLines(const Gate (&g)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      starts[i] = Vector4(g[i].a.x, g[i].a.y, GATE_Z, 0.0f);
      ends[i] = Vector4(g[i].b.x, g[i].b.y, GATE_Z, 0.0f);
    }
  }
};

// In this and the other gate tables the first and last entries are the same line with its ends
// swapped, so the start line is also the finish. The order of entries is the order of the run,
// since current_gate counts through them.
constexpr Gate GATES_0[] = {{{-2.975f, -20}, {-2.975f, 20}},
                            {{-24.126f, 3.539f}, {-6.167f, 11.525f}},
                            {{-32.303f, 13.28f}, {-12.296f, 13.282f}},
                            {{-12.277f, 41.312f}, {-12.278f, 13.354f}},
                            {{-1.988f, 13.265f}, {-12.228f, 13.267f}},
                            {{-4.867f, -5.567f}, {-31.3f, -16.622f}},
                            {{-12.359f, -14.353f}, {-31.39f, -14.356f}},
                            {{-12.146f, -14.42f}, {-12.146f, -36.087f}},
                            {{-12.046f, -14.355f}, {-2.165f, -14.355f}},
                            {{-31.086f, -18.918f}, {-31.086f, 14.375f}},
                            {{-41.617f, -0.273f}, {-41.617f, 24.626f}},
                            {{-41.752f, -0.368f}, {-71.59f, -0.368f}},
                            {{-41.631f, -0.443f}, {-41.631f, -25.933f}},
                            {{-31.086f, 14.375f}, {-31.086f, -18.918f}},
                            {{-2.975f, 20}, {-2.975f, -20}}};
// Shares its thirteen inner gates with GATES_0; only the start and finish line differs, 9.2 wide
// here and 40 wide there. A change to an inner gate has to be made in both tables if they are to
// stay alike.
constexpr Gate GATES_1[] = {
    {{-2.975f, -4.6f}, {-2.975f, 4.6f}},         {{-24.126f, 3.539f}, {-6.167f, 11.525f}},
    {{-32.303f, 13.28f}, {-12.296f, 13.282f}},   {{-12.277f, 41.312f}, {-12.278f, 13.354f}},
    {{-1.988f, 13.265f}, {-12.228f, 13.267f}},   {{-4.867f, -5.567f}, {-31.3f, -16.622f}},
    {{-12.359f, -14.353f}, {-31.39f, -14.356f}}, {{-12.146f, -14.42f}, {-12.146f, -36.087f}},
    {{-12.046f, -14.355f}, {-2.165f, -14.355f}}, {{-31.086f, -18.918f}, {-31.086f, 14.375f}},
    {{-41.617f, -0.273f}, {-41.617f, 24.626f}},  {{-41.752f, -0.368f}, {-71.59f, -0.368f}},
    {{-41.631f, -0.443f}, {-41.631f, -25.933f}}, {{-31.086f, 14.375f}, {-31.086f, -18.918f}},
    {{-2.975f, 4.6f}, {-2.975f, -4.6f}}};
// The gates alternate sides of y 0 on the way out and use the opposite side on the way back. At x
// -10 the outward gate spans y 0 to 20 and the returning one 0 to -20, which forces a weave around
// the points between them.
constexpr Gate GATES_2[] = {{{0, -4.6f}, {0, 4.6f}}, {{-10, 0}, {-10, 20}},  {{-20, -20}, {-20, 0}},
                            {{-30, 0}, {-30, 20}},   {{-40, -20}, {-40, 0}}, {{-50, 0}, {-50, 20}},
                            {{-60, -20}, {-60, 0}},  {{-60, 0}, {-80, 0}},   {{-60, 20}, {-60, 0}},
                            {{-50, 0}, {-50, -20}},  {{-40, 20}, {-40, 0}},  {{-30, 0}, {-30, -20}},
                            {{-20, 20}, {-20, 0}},   {{-10, 0}, {-10, -20}}, {{0, 4.6f}, {0, -4.6f}}};
constexpr Gate GATES_3[] = {{{0, -4.6f}, {0, 4.6f}}, {{-10, 0}, {-10, 20}},  {{-20, -20}, {-20, 0}},
                            {{-30, 0}, {-30, 20}},   {{-60, -7}, {-40, -7}}, {{-20, -7}, {-40, -7}},
                            {{-20, 7}, {-40, 7}},    {{-60, 7}, {-40, 7}},   {{-30, 0}, {-30, -20}},
                            {{-20, 20}, {-20, 0}},   {{-10, 0}, {-10, -20}}, {{0, 4.6f}, {0, -4.6f}}};
constexpr Gate GATES_4[] = {{{0, -4.6f}, {0, 4.6f}}, {{-10, 0}, {-10, 20}},  {{-20, -20}, {-20, 0}},
                            {{-30, 0}, {-30, 20}},   {{-30, 0}, {-50, 0}},   {{-30, 0}, {-30, -20}},
                            {{-20, 20}, {-20, 0}},   {{-10, 0}, {-10, -20}}, {{0, 4.6f}, {0, -4.6f}}};
constexpr Gate GATES_5[] = {{{0, -4.6f}, {0, 4.6f}}, {{-12, -9}, {-22, -9}}, {{-12, -9}, {-2, -9}},
                            {{-12, 9}, {-2, 9}},     {{-12, 9}, {-22, 9}},   {{-5, -20}, {-8, 20}},
                            {{5, -20}, {8, 20}},     {{22, -9}, {12, -9}},   {{2, -9}, {12, -9}},
                            {{2, 9}, {12, 9}},       {{22, 9}, {12, 9}},     {{0, 4.6f}, {0, -4.6f}}};
// A line may appear more than once: the one from (-60, 0) to (-80, 0) is both gate 3 and gate 16.
// A gate is known by its index, not by its place.
constexpr Gate GATES_6[] = {
    {{0, -4.6f}, {0, 4.6f}}, {{-25, 0}, {-25, 20}},  {{-50, 0}, {-50, 20}},  {{-60, 0}, {-80, 0}},
    {{-60, 0}, {-60, -20}},  {{-50, 20}, {-50, 0}},  {{-40, 0}, {-40, -20}}, {{-30, 20}, {-30, 0}},
    {{-20, 0}, {-20, -20}},  {{10, 0}, {-10, 0}},    {{-10, -20}, {-10, 0}}, {{-20, 0}, {-20, 20}},
    {{-30, -20}, {-30, 0}},  {{-40, 0}, {-40, 20}},  {{-50, -20}, {-50, 0}}, {{-60, 0}, {-60, 20}},
    {{-60, 0}, {-80, 0}},    {{-50, 0}, {-50, -20}}, {{-25, 0}, {-25, -20}}, {{0, 4.6f}, {0, -4.6f}}};
constexpr Gate GATES_7[] = {{{0, -4.6f}, {0, 4.6f}},   {{-15, -5}, {-35, -5}},     {{-15, -5}, {5, -5}},
                            {{-15, 30}, {-15, 10}},    {{-15, -10}, {-15, 10}},    {{-30, 10}, {-50, 10}},
                            {{-30, 10}, {-10, 10}},    {{-50, 25}, {-30, 25}},     {{-30, 35}, {-10, 35}},
                            {{-50, 45}, {-30, 45}},    {{-30, 55}, {-10, 55}},     {{-30, 85}, {-30, 65}},
                            {{-20, 65}, {-20, 45}},    {{-20, 75}, {-20, 95}},     {{-55, 55}, {-65, 55}},
                            {{-30, 20}, {-70, 20}},    {{-15, -32}, {-55, -32}},   {{-40, -60}, {-40, -40}},
                            {{-40, -20}, {-40, -40}},  {{-25, -35}, {-5, -35}},    {{-25, -35}, {-25, -15}},
                            {{-70, -35}, {-90, -35}},  {{-70, -35}, {-50, -35}},   {{-70, 15}, {-70, -5}},
                            {{-70, -25}, {-70, -5}},   {{-90, -20}, {-110, -20}},  {{-70, -35}, {-50, -35}},
                            {{-70, -5}, {-70, 15}},    {{-90, -20}, {-110, -20}},  {{-70, -35}, {-50, -35}},
                            {{-90, 30}, {-90, 10}},    {{-90, -10}, {-90, 10}},    {{-90, 40}, {-90, 20}},
                            {{-90, 0}, {-90, 20}},     {{-90, 50}, {-90, 30}},     {{-90, 10}, {-90, 30}},
                            {{-89, 50}, {-89, 10}},    {{-65, 35}, {-65, 15}},     {{-85, 30}, {-85, 70}},
                            {{-110, 60}, {-130, 60}},  {{-103, 25}, {-105, 25}},   {{-110, -10}, {-112, -10}},
                            {{-85, -45}, {-105, -45}}, {{-125, -45}, {-105, -45}}, {{-100, -63}, {-100, -23}},
                            {{-70, -35}, {-70, -55}},  {{-40, -20}, {-40, -40}},   {{-25, -35}, {-25, -55}},
                            {{0, 4.6f}, {0, -4.6f}}};

const GateLines G0(GATES_0);
const GateLines G1(GATES_1);
const GateLines G2(GATES_2);
const GateLines G3(GATES_3);
const GateLines G4(GATES_4);
const GateLines G5(GATES_5);
const GateLines G6(GATES_6);
const GateLines G7(GATES_7);

// The gate counts are written again as plain numbers in COURSE_GATE_COUNTS and the descriptors.
// These checks stop the build when a table changes length, as a reminder to change those numbers
// as well.
static_assert(std::size(GATES_0) == 15 && std::size(GATES_1) == 15 && std::size(GATES_2) == 15 &&
              std::size(GATES_3) == 12 && std::size(GATES_4) == 9 && std::size(GATES_5) == 12 &&
              std::size(GATES_6) == 20 && std::size(GATES_7) == 49);
// These sizes are the path counts given in the descriptors, 29 and 25.
static_assert(std::size(CORRAL_LAP_XY) == 29 && std::size(NIGHT_LAP_XY) == 25);
static_assert(std::size(CORRAL_ZONE_XY) == 9 && std::size(CORRAL_FENCE_XY) == 13);
static_assert(std::size(PASTURE_ZONE_XY) == 13 && std::size(PASTURE_FENCE_XY) == 13);

constexpr const char* STALL_WORLDS[] = {"stall\\stall.world", nullptr};
constexpr const char* STALL2_WORLDS[] = {"stall2\\stall2.world", nullptr};
// load walks a list until its null, so the null must stay. The order matters too: models are drawn
// in it, and the overlay takes its world matrix from the first model loaded.
constexpr const char* CORRALCOMP_WORLDS[] = {"corralcomp\\corralcomp.world",
                                             "corralcomp\\trees6.world",
                                             "corralcomp\\trees5.world",
                                             "corralcomp\\trees4.world",
                                             "corralcomp\\trees3.world",
                                             "corralcomp\\trees2.world",
                                             "corralcomp\\trees.world",
                                             "corralcomp\\flowers2.world",
                                             "corralcomp\\flowers1.world",
                                             "corralcomp\\fence.world",
                                             nullptr};
constexpr const char* NIGHTCORRAL_WORLDS[] = {"nightcorral\\corralcomp.world",
                                              "nightcorral\\trees6.world",
                                              "nightcorral\\trees5.world",
                                              "nightcorral\\trees4.world",
                                              "nightcorral\\trees3.world",
                                              "nightcorral\\trees2.world",
                                              "nightcorral\\trees.world",
                                              "nightcorral\\flowers2.world",
                                              "nightcorral\\flowers1.world",
                                              "nightcorral\\fence.world",
                                              nullptr};
constexpr const char* PASTURE_WORLDS[] = {"pasture\\pasture.world", "pasture\\trees7.world",
                                          "pasture\\trees6.world",  "pasture\\trees5.world",
                                          "pasture\\trees4.world",  "pasture\\trees3.world",
                                          "pasture\\trees2.world",  "pasture\\trees1.world",
                                          "pasture\\fence.world",   nullptr};
constexpr const char* DESK_WORLDS[] = {"desk\\desk.world", nullptr};
constexpr const char* CORRAL_WORLDS[] = {
    "corral\\corral.world",   "corral\\trees5.world", "corral\\trees4.world",   "corral\\trees3.world",
    "corral\\trees2.world",   "corral\\trees1.world", "corral\\flowers3.world", "corral\\flowers2.world",
    "corral\\flowers1.world", "corral\\fence2.world", "corral\\fence1.world",   nullptr};
constexpr const char* LOAD_SCREEN_WORLDS[] = {"loading\\load_screen.world", nullptr};
constexpr const char* MAIN_MENU_WORLDS[] = {"menus\\main_menu.world", nullptr};
constexpr const char* LOGO1_WORLDS[] = {"interface\\logo1\\logo1.world", nullptr};
constexpr const char* LOGO2_WORLDS[] = {"interface\\logo2\\logo2.world", nullptr};
constexpr const char* LOGO3_WORLDS[] = {"interface\\logo3\\logo3.world", nullptr};

constexpr const char* COMP_TWO_SIDED[] = {"fence01", "fenceWhite", "wFence", "wfenceplain", nullptr};
constexpr const char* PASTURE_TWO_SIDED[] = {"pasturefence", nullptr};
constexpr const char* CORRAL_TWO_SIDED[] = {"fence01", "fenceWhite", "wFence", nullptr};

// For scenes with nothing to ride in. The null pointers make fence_zone return 0,
// slide_along_fence move freely and draw_overlay return at once.
constexpr SceneDescriptor plain_scene(const char* const* worlds) {
  return {nullptr, worlds, nullptr, nullptr, nullptr, 0, GATE_COUNT_NONE, nullptr};
}

}  // namespace

// Indexed by CourseId, as are the two tables below. crossed_finish subtracts one from an entry
// without a test, so an entry must not be 0.
const std::uint32_t COURSE_GATE_COUNTS[COURSE_COUNT] = {15, 15, 15, 12, 9, 12, 20, 49};
const Vector4* const COURSE_GATE_STARTS[COURSE_COUNT] = {G0.starts, G1.starts, G2.starts, G3.starts,
                                                         G4.starts, G5.starts, G6.starts, G7.starts};
const Vector4* const COURSE_GATE_ENDS[COURSE_COUNT] = {G0.ends, G1.ends, G2.ends, G3.ends,
                                                       G4.ends, G5.ends, G6.ends, G7.ends};

const SceneDescriptor SCENE_STALL = plain_scene(STALL_WORLDS);
const SceneDescriptor SCENE_STALL2 = plain_scene(STALL2_WORLDS);
// draw_overlay draws the gate lines given here, those of course 0. crossed_gate and crossed_finish
// do not use them; they take their lines from the course tables.
const SceneDescriptor SCENE_CORRALCOMP = {
    &COMPETITION_FENCES, CORRALCOMP_WORLDS, CORRAL_LAP.v, G0.starts, G0.ends, 29, 15, COMP_TWO_SIDED};
// Uses the daytime competition scene's polygons and gate lines but its own lap path of 25 points.
const SceneDescriptor SCENE_NIGHTCORRAL = {
    &COMPETITION_FENCES, NIGHTCORRAL_WORLDS, NIGHT_LAP.v, G0.starts, G0.ends, 25, 15, COMP_TWO_SIDED};
// Has a fence but no gates, so movers are held in while draw_overlay returns before drawing even
// the zone.
const SceneDescriptor SCENE_PASTURE = {&PASTURE_FENCES, PASTURE_WORLDS,   nullptr, nullptr, nullptr, 0,
                                       GATE_COUNT_NONE, PASTURE_TWO_SIDED};
const SceneDescriptor SCENE_DESK = plain_scene(DESK_WORLDS);
const SceneDescriptor SCENE_CORRAL = {
    &PRACTICE_FENCES, CORRAL_WORLDS, CORRAL_LAP.v, G0.starts, G0.ends, 29, 15, CORRAL_TWO_SIDED};
const SceneDescriptor SCENE_LOAD_SCREEN = plain_scene(LOAD_SCREEN_WORLDS);
const SceneDescriptor SCENE_MAIN_MENU = plain_scene(MAIN_MENU_WORLDS);
const SceneDescriptor SCENE_LOGO1 = plain_scene(LOGO1_WORLDS);
const SceneDescriptor SCENE_LOGO2 = plain_scene(LOGO2_WORLDS);
const SceneDescriptor SCENE_LOGO3 = plain_scene(LOGO3_WORLDS);

const SceneDescriptor* const SCENE_DESCRIPTORS[12] = {
    &SCENE_STALL,  &SCENE_STALL2,      &SCENE_CORRALCOMP, &SCENE_NIGHTCORRAL, &SCENE_PASTURE, &SCENE_DESK,
    &SCENE_CORRAL, &SCENE_LOAD_SCREEN, &SCENE_MAIN_MENU,  &SCENE_LOGO1,       &SCENE_LOGO2,   &SCENE_LOGO3};

std::uint32_t course_gate_count(std::uint32_t course) {
  return course < COURSE_COUNT ? COURSE_GATE_COUNTS[course] : 0;
}

void set_nodes_two_sided(RenderObject* object, const char* const* names) {
  if (object == nullptr || names == nullptr) return;
  for (; *names != nullptr; ++names) object->set_material_draw_mode(*names, 4);
}

void set_node_mode(RenderObject* object, const char* name) {
  if (object == nullptr || name == nullptr) return;
  object->set_material_draw_mode(name, 1);
}

// Defined here and not in the header because the vector of unique_ptr needs the full RenderObject
// type to destroy its elements, and the header only declares that type.
SceneSet::SceneSet() = default;

SceneSet::~SceneSet() { unload(); }

void SceneSet::load(const SceneDescriptor* d) {
  // Descriptors are compared by address. Loading null when nothing is loaded also ends here.
  if (d == descriptor) return;
  unload();
  // Has to follow unload, which sets descriptor to null.
  descriptor = d;
  if (d == nullptr) return;
  if (d->fence_data != nullptr) {
    zone_count = d->fence_data->zone_count;
    zone_points = d->fence_data->zone_points;
    fence_count = d->fence_data->fence_count;
    fence_points = d->fence_data->fence_points;
  }
  path_points = d->path_points;
  gate_starts = d->gate_starts;
  gate_ends = d->gate_ends;
  path_count = d->path_count;
  gate_count = d->gate_count;
  // -1 matches no model, so without an arrows model draw shows everything. The flag is cleared as
  // well, so a newly loaded scene starts with its arrows hidden.
  arrows_index = -1;
  show_arrows = 0;
  // Without a renderer the set still has its polygons and gates, so the fence tests work with no
  // models loaded.
  if (d->world_names == nullptr || Engine::renderer == nullptr) return;
  // A scene's models are files the game cannot go without.
  AssetScope scope;
  for (const char* const* name = d->world_names; *name != nullptr; ++name) {
    std::unique_ptr<RenderObject> model = Engine::renderer->create_render_object(RENDER_OBJECT_WORLD);
    // A model that could not be created is skipped, so a position in models can be lower than the
    // position of its name in the list.
    if (!model) continue;
    // The cast holds because a world object was asked for by type above.
    static_cast<RenderObjectWorld*>(model.get())->load(*name);
    set_nodes_two_sided(model.get(), d->two_sided_materials);
    if (std::strstr(*name, "arrows") != nullptr) {
      // Taken before the push, when the size is the index this model is about to get: with two
      // models already stored it is 2. If several names contain "arrows" the last one wins.
      arrows_index = static_cast<std::int32_t>(models.size());
      set_node_mode(model.get(), "white");
    }
    models.push_back(std::move(model));
  }
}

// Clearing the vector destroys the models. The point tables are constants, so their pointers are
// only dropped. A null descriptor lets the same scene be loaded again afterwards.
void SceneSet::unload() {
  models.clear();
  zone_count = 0;
  zone_points = nullptr;
  fence_count = 0;
  fence_points = nullptr;
  path_points = nullptr;
  path_count = 0;
  descriptor = nullptr;
}

void SceneSet::update() {
  for (auto& m : models) m->update_matrix();
}

void SceneSet::draw() {
  for (std::size_t i = 0; i < models.size(); ++i) {
    // The index is cast to signed so that it can be compared with -1.
    if (static_cast<std::int32_t>(i) == arrows_index && show_arrows == 0) continue;
    models[i]->render();
  }
}

// Returns the old flag so that a caller can put it back later.
std::uint8_t SceneSet::set_show_arrows(std::uint8_t flag) {
  const std::uint8_t previous = show_arrows;
  show_arrows = flag;
  return previous;
}

// All segments are tested at the near distance before any is tested at the wide one. In a single
// pass a position 2.0 from segment 0 and 1.0 from segment 1 would stop at segment 0 with 1, while
// the right answer is 2. Only the distance to the lines counts, not which side of them the
// position is on.
std::uint32_t SceneSet::fence_zone(const Vector4& position) const {
  if (zone_points == nullptr) return 0;
  for (std::uint32_t i = 0; i < zone_count; ++i)
    if (point_near_segment(zone_points[i], zone_points[i + 1], position, FENCE_NEAR_DISTANCE)) return 2;
  for (std::uint32_t i = 0; i < zone_count; ++i)
    if (point_near_segment(zone_points[i], zone_points[i + 1], position, FENCE_ZONE_DISTANCE)) return 1;
  return 0;
}

namespace {

// Changes the step v so that it no longer runs into the line through a and b. A sloping line keeps
// only the part of the step along it; a line parallel to an axis sets one component from p and
// leaves the other free.
void correct_step_against_segment(const Vector4& a, const Vector4& b, const Vector4& p, Vector4& v) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  if (std::fabs(dx) >= 0.001f && std::fabs(dy) >= 0.001f) {
    // Projects the step on the line's direction. With a direction of (3, 4) and a step of (1, 0),
    // k is 3 / 25 = 0.12 and the step becomes (0.36, 0.48). The divisor cannot be 0 because both
    // differences are at least 0.001 here, and swapping a and b gives the same result.
    const float k = (v.x * dx + v.y * dy) / (dx * dx + dy * dy);
    v.x = dx * k;
    v.y = dy * k;
    return;
  }
  if (std::fabs(dx) < 0.01f) {
    // Places the mover exactly 1.25 from the line, on the side where it already is. With the line
    // at x -70.225 and p.x at -69, v.x becomes -70.225 + 1.25 + 69 = 0.025 and the mover ends at
    // -68.975. v.y is kept, so it slides along the line. A point on the line counts as being on
    // the positive side.
    v.x = p.x - a.x >= 0.0f ? a.x + FENCE_NEAR_DISTANCE - p.x : a.x - FENCE_NEAR_DISTANCE - p.x;
  } else {
    v.y = p.y - a.y >= 0.0f ? a.y + FENCE_NEAR_DISTANCE - p.y : a.y - FENCE_NEAR_DISTANCE - p.y;
  }
}

}  // namespace

// Tries the whole step first and takes it if no segment is met. Otherwise the step is corrected
// against the first segment found and then against that segment's two neighbours, and position
// moves by what is left.
bool SceneSet::slide_along_fence(Vector4& position, const Vector4& step) const {
  Vector4 wanted(position.x + step.x, position.y + step.y, 0.0f, 0.0f);
  // fence_count stands for no hit, since valid indices are below it. It keeps this value when
  // there is no fence, so the points are not read in that case.
  std::uint32_t hit = fence_count;
  if (fence_points != nullptr) {
    for (std::uint32_t i = 0; i < fence_count; ++i) {
      if (point_near_fence_segment(fence_points[i], fence_points[i + 1], wanted, position,
                                   FENCE_NEAR_DISTANCE)) {
        hit = i;
        break;
      }
    }
  }
  if (hit == fence_count) {
    position.x = wanted.x;
    position.y = wanted.y;
    return false;
  }
  Vector4 v(step.x, step.y, 0.0f, 0.0f);
  correct_step_against_segment(fence_points[hit], fence_points[hit + 1], position, v);
  // The neighbours wrap around the ring: with 12 segments, a hit on 0 gives 1 and 11, and a hit on
  // 11 gives 0 and 10.
  const std::uint32_t neighbours[2] = {hit + 1 < fence_count ? hit + 1 : 0,
                                       hit == 0 ? fence_count - 1 : hit - 1};
  for (std::uint32_t j : neighbours) {
    // Rebuilt for each neighbour so that the test sees the step as corrected so far. In a corner,
    // sliding along one side can lead into the next. Where a vertical and a horizontal side meet,
    // the first correction sets x, the second sets y, and the mover is held by both.
    wanted = Vector4(position.x + v.x, position.y + v.y, 0.0f, 0.0f);
    if (point_near_fence_segment(fence_points[j], fence_points[j + 1], wanted, position, FENCE_NEAR_DISTANCE))
      correct_step_against_segment(fence_points[j], fence_points[j + 1], position, v);
  }
  position.x += v.x;
  position.y += v.y;
  return true;
}

bool SceneSet::crossed_gate(const Vector4& p0, const Vector4& p1, std::uint32_t gate,
                            std::uint32_t course) const {
  if (course >= COURSE_COUNT) return false;
  const std::uint32_t count = COURSE_GATE_COUNTS[course];
  // Once current_gate has reached the count, no gate of the course can be crossed any more. The
  // gate asked about need not be the current one, so a caller can also test for a wrong gate.
  if (current_gate >= count || gate >= count) return false;
  // p0 to p1 is the path of the movement. Results other than SEGMENTS_INTERSECT count as not
  // crossed.
  return segments_intersect(p0, p1, COURSE_GATE_STARTS[course][gate], COURSE_GATE_ENDS[course][gate]) ==
         SEGMENTS_INTERSECT;
}

bool SceneSet::crossed_finish(const Vector4& p0, const Vector4& p1, std::uint32_t course) const {
  // Written as a negated comparison so that standing still, moving toward -x and a NaN are all
  // refused. On course 0 the finish is gate 14 at x -2.975: moving from (-3.5, 0) to (-2.5, 0)
  // crosses it, while the way back does not count. current_gate is not looked at, so the caller
  // has to know whether the other gates are done.
  if (course >= COURSE_COUNT || !(p0.x < p1.x)) return false;
  const std::uint32_t last = COURSE_GATE_COUNTS[course] - 1;
  return segments_intersect(p0, p1, COURSE_GATE_STARTS[course][last], COURSE_GATE_ENDS[course][last]) ==
         SEGMENTS_INTERSECT;
}

void SceneSet::draw_overlay() {
  // Comes before the key is read, so F2 has no effect in a scene without gate lines.
  if (gate_starts == nullptr) return;
  if (Engine::input != nullptr && (Engine::input->pad_pressed(0) & PAD_F2) != 0)
    overlay_enabled = overlay_enabled ? 0 : 1;
  if (overlay_enabled == 0 || Engine::renderer == nullptr) return;
  // Puts the lines in the space of the scene's first model. With no models the matrix already set
  // is used.
  if (!models.empty()) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, models[0]->world_matrix);
  auto draw_path = [this] {
    // Adding 1 to i rather than subtracting from path_count keeps a count of 0 from wrapping
    // around. Each call draws one line, from point i to the point after it.
    for (std::uint32_t i = 0; path_points != nullptr && i + 1 < path_count; ++i)
      draw_lines(&path_points[i], 1, &OVERLAY_PATH_COLOUR);
  };
  draw_path();
  // The marker for no gates is a large number, so it has to become 0 or the loop would run far
  // beyond the table.
  const std::uint32_t gates = gate_count == GATE_COUNT_NONE ? 0 : gate_count;
  for (std::uint32_t i = 0; gate_ends != nullptr && i < gates; ++i) {
    // The two ends come from different arrays, so they are copied side by side for draw_lines.
    // After the last gate no index equals current_gate and all the lines are blue.
    const Vector4 line[2] = {gate_starts[i], gate_ends[i]};
    draw_lines(line, 1, i == current_gate ? &OVERLAY_CURRENT_GATE_COLOUR : &OVERLAY_GATE_COLOUR);
  }
  draw_path();
  // These yellow lines are the zone polygon that fence_zone measures against. The fence polygon
  // that stops movers is not drawn.
  for (std::uint32_t i = 0; zone_points != nullptr && i < zone_count; ++i)
    draw_lines(&zone_points[i], 1, &OVERLAY_FENCE_COLOUR);
}
