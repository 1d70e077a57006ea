#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/platform/keys.h"

namespace {

// Scancodes are USB HID keyboard usage ids.
struct KeyCase {
  int vk;
  std::vector<int> scancodes;
};

const KeyCase GAME_KEYS[] = {
    {plt::VK_UP, {82}},
    {plt::VK_DOWN, {81}},
    {plt::VK_LEFT, {80}},
    {plt::VK_RIGHT, {79}},
    {plt::VK_RETURN, {40, 88}},
    {plt::VK_ESCAPE, {41}},
    {plt::VK_F1, {58}},
    {plt::VK_F2, {59}},
    {plt::VK_F3, {60}},
    {plt::VK_NUMPAD1, {89}},
    {plt::VK_NUMPAD2, {90}},
    {plt::VK_NUMPAD3, {91}},
    {plt::VK_NUMPAD5, {93}},
    {plt::VK_SHIFT, {225, 229}},
    {plt::VK_SPACE, {44}},
    {'A', {4}},
    {'M', {16}},
    {'Z', {29}},
    {'0', {39}},
    {'1', {30}},
    {'9', {38}},
};

TEST(KeyTable, GameKeysMapToTheirScancodes) {
  for (const KeyCase& c : GAME_KEYS) {
    auto codes = plt::vk_scancodes(c.vk);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.scancodes) << "vk 0x" << std::hex << c.vk;
  }
}

TEST(KeyTable, EveryLetterHasItsOwnKey) {
  std::set<int> seen;
  for (int vk = 'A'; vk <= 'Z'; ++vk) {
    auto codes = plt::vk_scancodes(vk);
    ASSERT_EQ(codes.size(), 1u) << char(vk);
    EXPECT_EQ(codes[0], 4 + (vk - 'A')) << char(vk);
    EXPECT_TRUE(seen.insert(codes[0]).second) << char(vk);
  }
}

TEST(KeyTable, OutOfRangeAndUnmappedCodesHaveNoKey) {
  for (int vk : {-1, 0, 256, 1000, 0x07}) EXPECT_TRUE(plt::vk_scancodes(vk).empty()) << vk;
}

TEST(KeyTable, DownKeyReadsAsHighBit) {
  plt::FakeKeyboard k;
  k.set(plt::VK_UP, true);
  EXPECT_EQ(k.key_state(plt::VK_UP), plt::KEY_DOWN_STATE);
  EXPECT_EQ(k.key_state(plt::VK_DOWN), 0);
  EXPECT_EQ(k.key_state(300), 0);
}

}  // namespace

namespace {

TEST(TypedText, HandedOverOnceAndBounded) {
  plt::KeyboardSource& k = plt::system_keyboard();
  k.take_text();
  plt::note_typed_text("ab");
  plt::note_typed_text("c");
  EXPECT_EQ(k.take_text(), "abc");
  EXPECT_EQ(k.take_text(), "");
  std::string many(plt::MAX_TYPED_TEXT - 1, 'x');
  plt::note_typed_text(many);
  plt::note_typed_text("yz");  // would pass the bound: dropped whole
  plt::note_typed_text("y");
  EXPECT_EQ(k.take_text(), many + "y");

  plt::FakeKeyboard fake;
  fake.type("Em");
  EXPECT_EQ(fake.take_text(), "Em");
  EXPECT_EQ(fake.take_text(), "");
}

}  // namespace
