#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/Tweens.h"
#include "engine/ui/UIImage.h"

#include <functional>

namespace eng {
class Collider;
class Component;
class SceneObject;
}  // namespace eng

namespace game {

class Player;

// The one way a place is worked by someone: the reception desk and every ride share it.
// The place is hosted while its hired host is switched on, or once the player has stood in
// its volume for a moment; each piece of work (an admission, a boarding) is a short fill of
// the place's ring, and the player walking off without a host cancels it. When the ring is
// full the owner does its own work and then calls Finish(), which thanks whoever hosted: the
// host turns back to idle, or the player hears the cue and feels the pulse.
//
// Like the line queue, the zone works on fields its owner keeps as its own (so level data
// and copies stay the owner's) and runs its routines and tweens on the owner.
class HostZone {
public:
    // [Units: s] How long the player stands in the volume before work starts, so walking
    // past does not start it.
    static constexpr double kFirstDelay = 0.3;
    // [Units: s] One piece of work: the ring's fill from empty to full.
    static constexpr double kFillDuration = 1.0;
    // The hired host's cross-fades, as a fraction of the state being left.
    static constexpr float kHostCrossFade = 0.15f;

    // What the player's upper body does while the ring fills: the desk shows the player at
    // work, a ride leaves the pose alone.
    enum class PlayerPose { Unchanged, Hosting };

    // The owner's fields the zone reads and writes.
    struct Fields {
        eng::Ref<eng::Transform>& lookPoint;
        eng::Ref<eng::SceneObject>& fillImageCanvas;
        eng::Ref<eng::UIImage>& fillImage;
        eng::Ref<eng::SceneObject>& host;
        eng::Ref<eng::Animator>& hostAnimator;
        eng::Tween& fillImageTween;
        eng::RoutineHandle& firstDelayCoroutine;
        bool& firstDelay;
    };

    HostZone(eng::Component& owner, Fields fields, PlayerPose pose) : owner_(owner), f_(fields), pose_(pose) {}
    HostZone(const HostZone&) = delete;
    HostZone& operator=(const HostZone&) = delete;

    // The player, when `other` is the player's body; every other body is ignored.
    static Player* PlayerOf(eng::Collider& other);

    // The hired host is itself switched on (its parents do not matter).
    bool IsHostActive() const;
    bool IsFilling() const { return f_.fillImageTween.IsActive(); }

    // Trigger reactions. Enter starts the arrival delay over; Stay runs `work` when the
    // player has stood long enough and no hired host does the work, then turns the player to
    // the look point; Leave cancels a fill no host carries on and forgets the delay.
    void Enter(eng::Collider& other);
    void Stay(eng::Collider& other, const std::function<void()>& work);
    void Leave(eng::Collider& other);

    // Starts one piece of work: the host or the player takes up the pose, and the ring fills
    // over kFillDuration. `onFull` runs when it is full, unless the fill was cancelled or the
    // owner destroyed meanwhile; it ends with Finish().
    void StartFill(std::function<void()> onFull);
    // The tail of every completed piece of work; the ring is idle again afterwards.
    void Finish();
    // Stops a fill without its work: nothing is done and the ring is empty.
    void Cancel();
    // The ring hidden and empty.
    void ResetRing();

private:
    eng::Routine StartFirstDelay();

    eng::Component& owner_;
    Fields f_;
    PlayerPose pose_;
};

}  // namespace game
