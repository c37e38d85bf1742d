#pragma once
// What the numbers in the case files mean: suspect numbers (also cell codes 31 to 40) and weapon
// numbers (also cell codes 11 to 20), both counted from 1. Room numbers index the layout's rooms.
#include <array>
#include <string_view>

namespace gh {

inline constexpr std::array<std::string_view, 10> suspectNames = {
    "William", "Jeana", "Randy", "Lynda", "Russ", "Karen", "Roger", "Cindy", "John", "Missy"};

inline constexpr std::array<std::string_view, 10> weaponNames = {
    "Axe", "Gun", "Knife", "Poison", "Rope", "Lamp", "Sword", "Pipe", "Ashtray", "Poker"};

// Cell codes of the mansion map.
inline constexpr float kBlockedCell = 1;
inline constexpr float kWeaponBase = 10;   // weapon w is 10 + w
inline constexpr float kSuspectBase = 30;  // suspect s is 30 + s
inline constexpr float kSceneMarker = 99;

}  // namespace gh
