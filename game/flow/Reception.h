#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/Tweens.h"
#include "engine/core/FieldBinder.h"
#include "engine/ui/UIImage.h"
#include "game/flow/HostZone.h"
#include "game/flow/LineQueue.h"

#include <vector>

namespace game {

class Customer;
class MoneyBlock;

// The desk where every customer enters the park. Customers queue on its line points; while
// the desk is worked (the player has stood in its volume for a moment, or the hired host is
// switched on) and some ride can take one, the front customer is admitted by a short fill of
// the ring, pays into the desk's pile and is sent to a ride. Each admission calls one new
// customer a little later, so the line plus those on their way always fills every point.
class Reception : public eng::Component {
public:
    // [Units: s] How long the player stands at the desk before it admits anyone, so walking
    // past it does not start admissions.
    static constexpr double kFirstDelay = HostZone::kFirstDelay;
    // [Units: s] One admission: the ring's fill from empty to full.
    static constexpr double kAdmissionDuration = HostZone::kFillDuration;
    // [Units: s] From an admission to the new customer appearing at the spawn point.
    static constexpr double kSpawnDelay = 3.0;
    // The hired host's cross-fades, as a fraction of the state being left.
    static constexpr float kHostCrossFade = HostZone::kHostCrossFade;

    std::vector<eng::TemplateRef> customerPrefabs;      // customers are made from a random one
    eng::Ref<eng::Transform> spawnPoint;                // where new customers appear
    std::vector<eng::Ref<eng::Transform>> linePoints;   // front first
    eng::Ref<eng::Transform> lookPoint;                 // what the player faces at the desk
    std::vector<eng::Ref<Customer>> customers;          // the line, front first
    eng::Ref<eng::SceneObject> fillImageCanvas;         // holder of the ring, hidden when idle
    eng::Ref<eng::UIImage> fillImage;                   // the ring; empty when idle
    eng::Ref<eng::SceneObject> host;                    // the hired host: hosts while switched on itself
    eng::Ref<eng::Animator> hostAnimator;               // with the states "Host" and "Idle"
    eng::Ref<MoneyBlock> moneyBlock;                    // the desk's pile
    eng::Tween fillImageTween;                          // the admission running; guards against a second
    eng::RoutineHandle firstDelayCoroutine;             // the arrival delay started last
    bool firstDelay = true;                             // the player at the desk may not admit yet
    eng::Event OnGetCustomer;                           // after every completed admission

    void Fields(eng::FieldBinder& b) override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnBodyEnter(eng::Collider& other) override;
    void OnBodyStay(eng::Collider& other) override;
    void OnBodyLeave(eng::Collider& other) override;

    bool IsHostActive() const { return zone_.IsHostActive(); }
    bool IsAdmitting() const { return zone_.IsFilling(); }

private:
    void SpawnFirstCustomers();
    void GetCustomers();
    void CompleteAdmission();
    // Ends an admission without admitting: the customer stays, nothing is paid.
    void CancelAdmission();
    eng::Routine SpawnCustomer();
    // A random template, or none when the desk has none to draw from.
    const eng::TemplateRef* RandomPrefab();
    // Calls replacements for customers that were destroyed while they waited.
    void ReplaceGoneCustomers();
    LineQueue line_{customers, linePoints};
    HostZone zone_{*this,
                   {lookPoint, fillImageCanvas, fillImage, host, hostAnimator, fillImageTween, firstDelayCoroutine,
                    firstDelay},
                   HostZone::PlayerPose::Hosting};
    eng::Ref<Customer> admitting_;  // the front customer when the running admission began
};

}  // namespace game
