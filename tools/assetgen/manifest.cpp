// The tables of names the game opens.
#include "tools/assetgen/manifest.h"

#include <cstdio>

namespace manifest {

namespace {

// One folder under interface with the bare stems of its pictures; interface_files adds the path
// around them and the "_0.tga" ending.
struct MenuPictures {
  const char* folder;
  std::vector<const char*> pictures;
};

// The table is built on the first call and shared by reference afterwards. Most rows begin with a
// picture named like the folder, but Groom and Hud have none: absent_files lists exactly those two
// names as ones that must not exist, so adding them here would contradict it.
const std::vector<MenuPictures>& menus() {
  static const std::vector<MenuPictures> table = {
      {"OptionsMenu",
       {"OptionsMenu", "musicOn", "musicCtrl", "fxOn", "fxCtrl", "gammaOn", "gammaCtrl", "backOn"}},
      {"MainMenu",
       {"MainMenu", "newGameOn", "loadGameOn", "scrapbookOn", "optionsOn", "replayOn", "replayDis",
        "quitOn"}},
      {"PauseMenu",
       {"PauseMenu", "hoofbeatOn", "stablesOn", "replayOn", "replayDis", "optionsOn", "saveOn", "loadOn",
        "deleteOn", "scrapbookOn", "mainOn"}},
      {"NewGame", {"NewGame", "quickPlayOn", "chooseRiderOn", "backOn"}},
      {"ChooseRider",
       {"ChooseRider", "hatOn", "hairOn", "shirtOn", "pantsOn", "bootsOn", "nameOn", "nameDis", "stableOn",
        "hoofbeatOn", "backOn", "ArrowLeft", "ArrowRight"}},
      {"ChooseHorse",
       {"ChooseHorse", "coatOn", "maneOn", "saddleOn", "padOn", "nameOn", "nameDis", "groomOn", "hoofbeatOn",
        "backOn", "ArrowLeft", "ArrowRight"}},
      {"ChooseEvent",
       {"ChooseEvent", "practiceOn", "competitionOn", "competitionDis", "pastureOn", "backOn"}},
      {"ChangeName", {"ChangeName", "okOn"}},
      {"SaveGame", {"SaveGame", "iconOn", "backOn"}},
      {"LoadGame", {"LoadGame", "iconOn", "backOn"}},
      {"DeleteGame", {"DeleteGame", "iconOn", "backOn"}},
      {"Confirm", {"Confirm", "yesOn", "noOn"}},
      {"Overwrite", {"Overwrite", "yesOn", "noOn"}},
      {"ConfirmSave", {"ConfirmSave", "yesOn", "noOn", "backOn"}},
      {"Scrapbook",
       {"Scrapbook", "arrowRightOn", "arrowRightDis", "arrowLeftOn", "arrowLeftDis", "printOn", "printDis",
        "backOn"}},
      {"Blank", {"Blank"}},
      {"Groom", {"backOn", "apple", "brush", "carrot"}},
      {"Hud", {"nextOn", "nextEventOn", "HudLong", "HudShort"}},
      {"LeaderSmall", {"LeaderSmall"}},
      {"LeaderLarge", {"LeaderLarge"}},
      {"SeasonSummary",
       {"SeasonSummary", "bigRibbonBlue", "bigRibbonRed", "bigRibbonWhite", "smallRibbonBlue",
        "smallRibbonRed", "smallRibbonWhite"}},
  };
  return table;
}

// Pads with zeros up to width, so ("horse", 2, 2) gives "horse02". The width is a minimum: a
// longer number is written whole. The buffer holds 63 characters, and a longer result would be
// cut.
std::string numbered(const char* stem, int n, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%0*d", stem, width, n);
  return buf;
}

// Both ends of the range are included, and folder must bring its own trailing backslash.
// ("horse\\", "mane", 2, 5, 2) adds four names, from "horse\\textures\\mane02_0.tga" to "mane05".
// The default skip of -1 matches no number in the ranges used here.
void add_range(std::vector<std::string>& out, const char* folder, const char* stem, int from, int to,
               int width, int skip = -1) {
  for (int n = from; n <= to; ++n)
    if (n != skip) out.push_back(std::string(folder) + "textures\\" + numbered(stem, n, width) + "_0.tga");
}

// Takes stems as they stand, for names that do not form a numbered run; the path and ending are
// the same as in add_range.
void add_names(std::vector<std::string>& out, const char* folder, std::initializer_list<const char*> names) {
  for (const char* n : names) out.push_back(std::string(folder) + "textures\\" + n + "_0.tga");
}

}  // namespace

// The letter case is part of each name and follows no single pattern: "Posresp2c" stands beside
// "posresp3c". Evening it out would change the file names that sound_files derives from this list.
std::vector<std::string> sound_names() {
  return {// horse sound bank
          "GallopDirt1a", "GallopDirt1b", "GallopDirt1c", "GallopDirt1d", "TrotDirt6", "TrotDirt7",
          "WalkDirt3", "Whinney1", "Whinney2", "Whinney3", "Whinney4", "Whinney7", "Exhale1", "Exhale2",
          "Exhale3", "Exhale4", "Snuffle1", "Snuffle2", "Snuffle3", "Snuffle4", "Snuffle5", "Beautiful1",
          "Beautiful2", "Allright", "VeryGood", "VeryImpressive", "WooHoo1", "Yeeha1", "Yeeha2",
          // interface and event sounds
          "NegResp2", "Select4", "Posresp2c", "Select1", "Posresp5c", "Crowd-Appl3", "Crowd-Cheer1",
          "1stPlace", "2ndPlace", "3rdPlace", "NotinTop3", "bell", "ticktock", "alarm1", "posresp3c",
          "barrel", "explosion",
          // music and ambience
          "Hoofbeat2", "Race", "ThePasture", "BarnDance", "PastureAmbience1", "PastureAmbience3"};
}

std::vector<std::string> sound_files() {
  std::vector<std::string> out;
  for (const auto& n : sound_names()) out.push_back("audio\\" + n + ".wav");
  return out;
}

// A stem may recur across menus, as backOn does, because the folder keeps the paths apart:
// "interface\\NewGame\\textures\\backOn_0.tga" and "interface\\LoadGame\\textures\\backOn_0.tga"
// are two files.
std::vector<std::string> interface_files() {
  std::vector<std::string> out;
  for (const auto& m : menus())
    for (const char* p : m.pictures)
      out.push_back(std::string("interface\\") + m.folder + "\\textures\\" + p + "_0.tga");
  return out;
}

std::vector<std::string> texture_files() {
  std::vector<std::string> out;
  add_names(out, "horse\\",
            {"horse01", "mane01", "saddle01", "pad01", "tail02", "Rein01", "belt01", "bit01", "stirrup01"});
  // These runs start at 2 because the 01 variants are already in the list above; starting at 1
  // would list them twice.
  add_range(out, "horse\\", "horse", 2, 12, 2);
  add_range(out, "horse\\", "mane", 2, 5, 2);
  add_range(out, "horse\\", "saddle", 2, 5, 2);
  add_range(out, "horse\\", "pad", 2, 18, 2);
  // Two numbers counted from 1 are joined without a separator: v = 1 gives "tail12", v = 5 gives
  // "tail21" and v = 59 gives "tail125". The second is a single digit from 1 to 5, so no two
  // values share a name. v = 0, which would be "tail11", is not listed.
  for (int v = 1; v <= 59; ++v)
    out.push_back("horse\\textures\\tail" + std::to_string(v / 5 + 1) + std::to_string(v % 5 + 1) + "_0.tga");
  add_names(out, "rider\\",
            {"hat01", "hair01", "shirtBlue", "jeans01", "boot04", "stirrup01", "saddle01", "trnasparent"});
  add_range(out, "rider\\", "hat", 2, 7, 2);
  add_range(out, "rider\\", "hair", 2, 6, 2);
  // Shirts start at 1, since the shirt named above, shirtBlue, has no number to collide with.
  add_range(out, "rider\\", "shirt", 1, 20, 2);
  add_range(out, "rider\\", "jeans", 2, 12, 2);
  // 4 is skipped because boot04 is named above, which leaves ten boots in this run.
  add_range(out, "rider\\", "boot", 1, 11, 2, 4);
  add_range(out, "barrel\\", "barrel", 1, 10, 2);
  add_names(out, "arrow\\", {"white", "red1", "red2", "red3", "red4", "red5"});
  add_names(out, "scrapbook\\", {"pic1", "pic2", "cert1", "cert2", "cert3"});
  add_names(out, "page\\", {"pic3", "pic4"});
  add_names(out, "", {"dust", "yellowglow", "horseshoe"});
  // Written out in full because the helpers can only build "textures\\<name>_0.tga" paths, which
  // fit neither the captures subfolder nor the .bmp files.
  out.push_back("textures\\captures\\defaultSave_0.tga");
  out.push_back("textures\\Certificate.bmp");
  out.push_back("textures\\ribbonBlue.bmp");
  out.push_back("textures\\ribbonRed.bmp");
  out.push_back("textures\\ribbonWhite.bmp");
  return out;
}

std::vector<std::string> other_files() {
  return {"fonts\\WEBSTER_.ttf", "fonts\\WEBSTER_-LICENSE.txt", "particles\\global.dvfx"};
}

std::vector<std::string> folders() { return {"textures\\captures"}; }

// Collects world paths without extension first, then expands them. The 54 worlds give 108 files,
// the four meshes eight and the animation sets four, 120 names in all.
std::vector<std::string> model_files() {
  std::vector<std::string> worlds = {"nightcorral\\lightglow",
                                     "arrow\\startLine",
                                     "arrow\\arrow",
                                     "arrow\\arrowLeft",
                                     "arrow\\arrowRight",
                                     "barrel\\barrel",
                                     "interface\\logo1\\logo1",
                                     "interface\\logo2\\logo2",
                                     "interface\\logo3\\logo3",
                                     "menus\\main_menu",
                                     "stall\\stall",
                                     "stall2\\stall2",
                                     "desk\\desk",
                                     "loading\\load_screen"};
  // Both folders hold the same ten worlds, so the main one is called corralcomp in nightcorral
  // too.
  for (const char* f : {"corralcomp\\", "nightcorral\\"})
    for (const char* n : {"corralcomp", "trees6", "trees5", "trees4", "trees3", "trees2", "trees", "flowers2",
                          "flowers1", "fence"})
      worlds.push_back(std::string(f) + n);
  for (const char* n :
       {"pasture", "trees7", "trees6", "trees5", "trees4", "trees3", "trees2", "trees1", "fence"})
    worlds.push_back(std::string("pasture\\") + n);
  for (const char* n : {"corral", "trees5", "trees4", "trees3", "trees2", "trees1", "flowers3", "flowers2",
                        "flowers1", "fence2", "fence1"})
    worlds.push_back(std::string("corral\\") + n);
  std::vector<std::string> out;
  for (const auto& w : worlds) {
    out.push_back(w + ".world");
    out.push_back(w + ".materials");
  }
  for (const char* a : {"horse\\horse", "rider\\rider", "scrapbook\\scrapbook", "page\\page"}) {
    out.push_back(std::string(a) + ".ABM");
    out.push_back(std::string(a) + ".materials");
  }
  // Set names are spelled out because they do not all follow the mesh name: the scrapbook's set is
  // scrap_anim.
  for (const char* s : {"horse\\horse_anim", "rider\\rider_anim", "scrapbook\\scrap_anim", "page\\page_anim"})
    out.push_back(std::string(s) + ".anim_def");
  return out;
}

// Seven names: Groom_0 and Hud_0 under three extensions each, and the .bmp of defaultSave_0. Its
// .tga is left out here because texture_files requires it.
std::vector<std::string> absent_files() {
  std::vector<std::string> out;
  for (const char* ext : {"dds", "tga", "bmp"}) {
    out.push_back(std::string("interface\\Groom\\textures\\Groom_0.") + ext);
    out.push_back(std::string("interface\\Hud\\textures\\Hud_0.") + ext);
  }
  out.push_back("textures\\captures\\defaultSave_0.bmp");
  return out;
}

// The build in main.cpp compares this list with the files written and fails if one is missing, so
// a name added to any of these four lists also needs a generator that writes it. Names from
// model_files are not part of that check.
std::vector<std::string> asset_files() {
  std::vector<std::string> out = sound_files();
  // The three functions share one signature, so the braces form a list of function pointers,
  // called in this order after the sounds.
  for (auto* part : {interface_files, texture_files, other_files}) {
    auto names = part();
    out.insert(out.end(), names.begin(), names.end());
  }
  return out;
}

}  // namespace manifest
