#pragma once

#include "tests/common/PadPark.h"

#include <string>

// Level pieces shared by the first-play tests: plain marker objects, price pads of a given
// kind, and the walk-through wired to the places it watches.
namespace game::test {

inline json Thing(int id, eng::Vec3 at, bool active = false) {
    return {{"id", id}, {"name", "Thing" + std::to_string(id)}, {"active", active}, {"position", {at.x, at.y, at.z}}};
}

// A pad from Pad() turned into one of its kinds, with that kind's own fields.
inline json Variant(json pad, const char* type, const json& fields) {
    json& area = pad["components"][1];
    area["type"] = type;
    for (auto it = fields.begin(); it != fields.end(); ++it) area[it.key()] = it.value();
    return pad;
}

// The ids of everything the walk-through watches or switches.
struct WalkThroughIds {
    int tutorial, carouselPad, upgradePad, hostArrow, carouselArrow, reception, carousel, foodPad, supplyRoom;
};

inline json WalkThrough(const WalkThroughIds& ids) {
    return {{"id", ids.tutorial},
            {"name", "FirstTutorial"},
            {"components",
             {{{"type", "FirstTutorial"},
               {"carouselOpenArea", IdRef(ids.carouselPad)},
               {"upgradeSeatOpenArea", IdRef(ids.upgradePad)},
               {"hostArrow", IdRef(ids.hostArrow)},
               {"carouselHostArrow", IdRef(ids.carouselArrow)},
               {"reception", IdRef(ids.reception)},
               {"carousel", IdRef(ids.carousel)},
               {"foodStandOpenArea", IdRef(ids.foodPad)},
               {"supplyRoom", IdRef(ids.supplyRoom)}}}}};
}

}  // namespace game::test
