#pragma once

#include "engine/core/FieldBinder.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace game {

// Full-body pose of a character, played on the animator's "Base Layer".
enum class AnimState : std::int32_t {
    Idle = 0,
    Walk = 1,
    Toilet = 2,  // recorded only; nothing is played
    Sit = 3,
    SitAfraid = 4,
    Carousel = 5,
    FlyingCarpet = 6,
    FreeFall = 7,
    BumperCar = 8,
    Sleep = 9,
};

// Upper-body overlay, played on the animator's "UpperBody" layer.
enum class UpperBodyAnimState : std::int32_t {
    Empty = 0,
    Carry = 1,
    Host = 2,    // recorded only
    Toilet = 3,  // recorded only
};

}  // namespace game

template <>
struct eng::EnumNames<game::AnimState> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names = {
            {"Idle", 0},     {"Walk", 1},         {"Toilet", 2},   {"Sit", 3},       {"SitAfraid", 4},
            {"Carousel", 5}, {"FlyingCarpet", 6}, {"FreeFall", 7}, {"BumperCar", 8}, {"Sleep", 9}};
        return &names;
    }
};

template <>
struct eng::EnumNames<game::UpperBodyAnimState> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names = {
            {"Empty", 0}, {"Carry", 1}, {"Host", 2}, {"Toilet", 3}};
        return &names;
    }
};
