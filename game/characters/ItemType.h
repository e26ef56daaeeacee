#pragma once

#include "engine/core/FieldBinder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

// The kinds of things a character can carry or wear; assigned per object in level data.
enum class ItemType : std::int32_t {
    None = 0,
    HotDog = 1,
    IceCream = 2,
    HotDogBox = 3,
    IceCreamBox = 4,
    SupplyBox = 5,
    SleepEffect = 6,
};

// The enumeration's name ("SleepEffect"); a value outside it reads as its number.
inline std::string ItemTypeName(ItemType type);

}  // namespace game

template <>
struct eng::EnumNames<game::ItemType> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names = {
            {"None", 0},        {"HotDog", 1},    {"IceCream", 2},   {"HotDogBox", 3},
            {"IceCreamBox", 4}, {"SupplyBox", 5}, {"SleepEffect", 6}};
        return &names;
    }
};

inline std::string game::ItemTypeName(ItemType type) {
    const int value = static_cast<int>(type);
    for (const auto& [name, v] : *eng::EnumNames<ItemType>::get())
        if (v == value) return name;
    return std::to_string(value);
}
