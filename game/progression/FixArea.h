#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/UIImage.h"

namespace game {

// The repair zone of a ride or the toilet. Inert while its owner works; once the owner calls
// SetAreaFixed(false) the player repairs it by standing in the zone until the display has
// filled. Leaving pauses the repair and the fill keeps what was done: the fill amount is the
// only record of progress.
class FixArea : public eng::Component {
public:
    bool areaFixed = true;                    // the owner works; only a broken zone can be repaired
    eng::Ref<eng::SceneObject> fillImageCanvas;  // shown exactly while broken
    eng::Ref<eng::UIImage> fillImage;         // its fill amount is the repair progress [Limit: 0 .. 1]
    float fillDuration = 1;                   // [Units: s] [Limit: >= 0] from empty to full while the player stays
    eng::RoutineHandle fillingCoroutine;      // the repair started last, stopped when the player leaves
    bool isFilling = false;                   // a repair routine runs
    eng::Event OnAreaFixed;                   // once at the end of every completed repair

    void Fields(eng::FieldBinder& b) override;
    void OnCreate() override;
    void OnBodyStay(eng::Collider& other) override;
    void OnBodyLeave(eng::Collider& other) override;
    void OnDisable() override;

    // Shows the display when broken, hides it when fixed; the fill and a running repair are
    // left as they are.
    void SetAreaFixed(bool value);
    bool IsAreaFixed() const { return areaFixed; }

private:
    eng::Routine Fix();
    // Stops the repair where it is; the fill keeps the progress.
    void PauseRepair();
    static bool IsPlayerBody(eng::Collider& other);
};

}  // namespace game
