#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/common/PadPark.h"

#include <string>
#include <vector>

namespace game::test {

// A pad of the given variant: the pad park's pad with its component's type and own fields.
inline json VariantPad(const char* type, int id, float x, int startPrice, const json& fields, bool active = true,
                       bool tutorial = false) {
    json pad = Pad(id, x, startPrice, tutorial, active);
    json& area = pad["components"][1];
    area["type"] = type;
    for (auto it = fields.begin(); it != fields.end(); ++it) area[it.key()] = it.value();
    return pad;
}

// A plain object a pad switches: a thing to unlock, an extra object or a camera holder.
inline json Thing(int id, eng::Vec3 at, bool active = false, eng::Vec3 scale = {1, 1, 1}, json components = json::array()) {
    return {{"id", id},
            {"name", "Thing" + std::to_string(id)},
            {"active", active},
            {"position", {at.x, at.y, at.z}},
            {"scale", {scale.x, scale.y, scale.z}},
            {"components", components}};
}

inline json IdRefs(std::initializer_list<int> ids) {
    json list = json::array();
    for (int id : ids) list.push_back(IdRef(id));
    return list;
}

// [Units: s] Long enough for every reveal to finish.
inline constexpr double kRevealDone = 0.6;

// The pad park with price pads that open things.
class UnlockRun : public PadRun {
public:
    using PadRun::PadRun;

    // Pays the pad off from a full wallet and steps the player off again: returns with the
    // pad just opened, at the end of the frame of its last payment step.
    void PayOff(int pad) {
        StandOn(pad);
        for (int i = 0; i < 2000 && Obj(pad).activeSelf(); ++i) Steps(1);
        MovePlayer(kOffPads);
    }
    bool On(int id) { return Obj(id).activeSelf(); }
    eng::Vec3 Scale(int id) { return Obj(id).transform().localScale(); }
    bool Queued(int id) {
        for (auto& place : Tour().tutorialObjects)
            if (place.get() == &Obj(id).transform()) return true;
        return false;
    }
    bool Listed(int id) {
        for (auto& place : CompassList().compassObjects)
            if (place.get() == &Obj(id).transform()) return true;
        return false;
    }
};

}  // namespace game::test
