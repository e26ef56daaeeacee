#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/Tweens.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/ui/UIImage.h"
#include "game/flow/HostZone.h"
#include "game/flow/IMainActivity.h"
#include "game/flow/LineQueue.h"

#include <cstddef>
#include <vector>

namespace game {

class Customer;
class Economy;
class FixArea;
class MoneyBlock;
class RideSeat;

// The operation cycle every ride shares: customers wait in the ride's line; while the ride
// is hosted (the player has stood in its host zone for a moment, or its hired host is
// switched on) one-second boardings move them onto free seats, each paying as it boards;
// once every seat of the boarding's list is taken the ride runs, lets its riders off and
// counts a use, and every `useLimit`-th use may break it until the player repairs it.
//
// A ride supplies only what is its own: its seat list, its payout value and its run. The
// run gets the boarding's seat list and owns both the motion and the letting off, so a ride
// may let riders off together, one by one, or leave it to its carriages; it ends with
// CycleEnd().
class RideCycle : public eng::Component, public IMainActivity {
public:
    // [Units: s] How long the player stands in the host zone before boarding starts, so
    // walking past does not start it.
    static constexpr double kFirstDelay = HostZone::kFirstDelay;
    // [Units: s] One boarding: the ring's fill from empty to full.
    static constexpr double kBoardingDuration = HostZone::kFillDuration;
    // The hired host's cross-fades, as a fraction of the state being left.
    static constexpr float kHostCrossFade = HostZone::kHostCrossFade;
    // Room in the line beyond one customer per seat, so the next load is already waiting.
    static constexpr int kExtraLineRoom = 2;

    std::vector<eng::Ref<Customer>> activeCustomers;   // boarded for the coming run, in boarding order
    std::vector<eng::Ref<Customer>> lineCustomers;     // the line, front first
    eng::Ref<eng::Transform> lookPoint;                // what the player faces in the host zone
    std::vector<eng::Ref<eng::Transform>> linePoints;  // front first; at least one
    // (each ride's seat list and its own fields come here in its level data)
    int useLimit = 3;                                  // runs between breakdown checks; below 1 never breaks
    int useCount = 0;                                  // runs since the last check
    eng::Ref<FixArea> fixArea;                         // the repair zone
    eng::Ref<eng::SceneObject> unFixObject;            // shown while broken
    eng::Ref<eng::ParticleEffect> fixParticle;         // played on repair
    eng::Ref<eng::SceneObject> fillImageCanvas;        // holder of the boarding ring, hidden when idle
    eng::Ref<eng::UIImage> fillImage;                  // the boarding ring; empty when idle
    eng::Ref<eng::SceneObject> host;                   // the hired host: hosts while switched on itself
    eng::Ref<eng::Animator> hostAnimator;              // with the states "Host" and "Idle"
    eng::Ref<MoneyBlock> moneyBlock;                   // the ride's pile
    eng::Tween fillImageTween;                         // the boarding running; guards against a second
    eng::RoutineHandle firstDelayCoroutine;            // the arrival delay started last
    bool firstDelay = true;                            // the player in the zone may not board yet
    bool isActive = false;                             // running, or broken: boards nobody

    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnBodyEnter(eng::Collider& other) override;
    void OnBodyStay(eng::Collider& other) override;
    void OnBodyLeave(eng::Collider& other) override;

    eng::Routine Subscribe() override;
    void GetCustomer(Customer& customer) override;
    bool IsAvailable() override;

    // Active seats plus the extra room, clamped to 1 .. the number of line points (0 without
    // line points, which a level may not have).
    int LineLimit();
    bool IsHostActive() const { return zone_.IsHostActive(); }
    bool IsBoarding() const { return zone_.IsFilling(); }
    // Broken and waiting for its repair.
    bool IsBroken() const { return broken_; }

protected:
    // The shared fields before the seat list, and after the ride's own fields.
    void BindLeadingFields(eng::FieldBinder& b);
    void BindTrailingFields(eng::FieldBinder& b);

    // The seats switched on in the scene, in list order, as the cycle sees them.
    virtual std::vector<eng::Ref<RideSeat>> ActiveRideSeats() = 0;
    // How many of them there are, without building the list: asked on every availability check.
    virtual int ActiveSeatCount() const = 0;
    virtual int PayoutValue(const Economy& economy) const = 0;
    // Starts the ride's run on the boarding's seat list.
    virtual void StartRun(const std::vector<eng::Ref<RideSeat>>& seats) = 0;
    // After every completed boarding, also one that took nobody.
    virtual void OnBoardingCompleted() {}
    // Some seat of the ride, switched on or not, has this customer as its rider.
    virtual bool SeatsHold(const Customer& customer) = 0;

    // The end of every run: counts the use and may break the ride.
    void CycleEnd();

public:
    // Every seat's rider sits (true for an empty list). A seat gone meanwhile, or one whose rider
    // went away (before or after the run began waiting), has nobody left to wait for.
    template <class Seat>
    static bool SeatsReady(const std::vector<eng::Ref<Seat>>& seats) {
        for (const auto& seat : seats)
            if (const Seat* s = seat.get(); s && s->Rider() && !s->isReady) return false;
        return true;
    }

protected:
    // Lets every seat of the list off, in list order.
    template <class Seat>
    static void RemoveAllCustomers(const std::vector<eng::Ref<Seat>>& seats) {
        for (const auto& seat : seats)
            if (Seat* s = seat.get()) s->RemoveCustomers();
    }

private:
    void DropGoneRiders();
    void GetCustomers();
    // `seats` and `take` are the boarding's, remembered when its ring started filling.
    void CompleteBoarding(const std::vector<eng::Ref<RideSeat>>& seats, std::size_t take);
    void ReorderLine() { line_.ReorderLine(); }
    void Fix();
    void Unfix();

    LineQueue line_{lineCustomers, linePoints};
    HostZone zone_{*this,
                   {lookPoint, fillImageCanvas, fillImage, host, hostAnimator, fillImageTween, firstDelayCoroutine,
                    firstDelay},
                   HostZone::PlayerPose::Unchanged};
    bool broken_ = false;                            // a breakdown was granted and not yet repaired
};

}  // namespace game
