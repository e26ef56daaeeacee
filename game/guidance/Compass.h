#pragma once

#include "engine/core/Ref.h"
#include "game/core/Singleton.h"

#include <vector>

namespace eng {
class Transform;
}

namespace game {

// The list of everything the player could still buy. Price pads keep it themselves: they add
// themselves when they start for sale and take themselves off when paid off.
class Compass : public Singleton<Compass> {
public:
    std::vector<eng::Ref<eng::Transform>> compassObjects;  // pads for sale, in the order they started

    // No duplicate check: a pad that adds itself twice is listed (and toured) twice.
    void AddCompassObject(eng::Transform& compassObject);
    // Takes off the first occurrence; a place not listed changes nothing.
    void RemoveCompassObject(eng::Transform& compassObject);
    // Tours every listed place, unless a tour is already under way: then the reminder is lost.
    void ShowCompassObjects();
};

}  // namespace game
