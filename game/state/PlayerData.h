// The player profile: fifteen signed 32-bit fields, stored byte for byte (little-endian, 60 bytes)
// as the settings value "data".
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct PlayerData {
    std::int32_t curScore = 0;         // running score of the level mode
    std::int32_t curLevel = 1;         // current level of the level mode; never negative
    std::int32_t casualMaxScore = 0;   // best score of the level mode; only ever raised
    std::int32_t classicMaxScore = 0;  // best score of the classic mode; only ever raised
    std::int32_t classicCurScore = 0;  // score that belongs to the saved classic board
    std::int32_t surviveMaxScore = 0;  // best score of the survival mode; only ever raised
    std::int32_t surviveCurScore = 0;  // score that belongs to the saved survival board
    std::int32_t coins = 0;            // coins; never below 0
    std::int32_t yinBi = 0;            // second coin counter, kept as loaded
    std::int32_t maxLevel = 1;         // highest level, kept as loaded
    std::int32_t itemCount1 = 0;       // stock of play item 1
    std::int32_t itemCount2 = 0;       // stock of play item 2
    std::int32_t itemCount3 = 0;       // stock of play item 3
    std::int32_t initialized = 0;      // 1 once the first-run grant was given
    std::int32_t clickPattern = 1;     // touch mode: 0 select then burst, else burst at once
};

// The record is copied to and from the store as raw bytes, so its layout is fixed.
static_assert(sizeof(PlayerData) == 60, "the profile record is 60 bytes");
static_assert(std::is_trivially_copyable_v<PlayerData> && std::is_standard_layout_v<PlayerData>);
static_assert(offsetof(PlayerData, coins) == 28 && offsetof(PlayerData, clickPattern) == 56);
static_assert(std::endian::native == std::endian::little, "records are stored little-endian byte for byte");
