/*
 * Times and shows one piece of work at a place served by a hired host or the player. A player's
 * visit passes through Enter, Stay and Leave, and firstDelay holds work back until the arrival
 * routine clears it. The tween handle in the owner's fields is what marks a fill as running:
 * StartFill sets it, and Finish or Cancel replaces it with an empty one. The owner's onFull has to
 * end in Finish, or the ring stays visible and full.
 */
#include "game/flow/HostZone.h"

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/physics/Collider.h"
#include "game/characters/AnimState.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Player.h"
#include "game/core/AudioManager.h"

#include <memory>

namespace game {

namespace {

// One carrying boxes keeps its carry pose whatever the zone asks.
void SetUpperBodyIfFree(Player& player, UpperBodyAnimState state) {
    if (!player.IsStackEmpty()) return;
    if (AnimationController* anim = player.animController.get()) anim->SetUpperBodyAnimationState(state);
}

}  // namespace

Player* HostZone::PlayerOf(eng::Collider& other) { return Player::OfBody(other); }

bool HostZone::IsHostActive() const { return f_.host && f_.host->activeSelf(); }

void HostZone::Enter(eng::Collider& other) {
    if (!PlayerOf(other)) return;
    owner_.StopRoutine(f_.firstDelayCoroutine);
    f_.firstDelayCoroutine = owner_.StartRoutine(StartFirstDelay());
}

// Calls `work` again on each report, also during a fill, so the owner's work must itself refuse a
// second start. With a delay of 0.3 s and a fill of 1 s, the first piece ends 1.3 s after entry at
// the earliest.
void HostZone::Stay(eng::Collider& other, const std::function<void()>& work) {
    Player* player = PlayerOf(other);
    if (!player) return;
    if (!f_.firstDelay && !IsHostActive()) work();
    if (f_.lookPoint) player->LookToTarget(*f_.lookPoint);
}

void HostZone::Leave(eng::Collider& other) {
    Player* player = PlayerOf(other);
    if (!player) return;
    SetUpperBodyIfFree(*player, UpperBodyAnimState::Empty);
    if (IsFilling() && !IsHostActive()) Cancel();
    // The pending delay has to be stopped too: a player crossing in 0.2 s would otherwise have the
    // flag cleared 0.1 s later, with nobody there.
    owner_.StopRoutine(f_.firstDelayCoroutine);
    f_.firstDelay = true;
}

eng::Routine HostZone::StartFirstDelay() {
    co_await eng::Wait::Seconds(kFirstDelay);
    f_.firstDelay = false;
}

void HostZone::StartFill(std::function<void()> onFull) {
    if (IsHostActive()) {
        if (f_.hostAnimator) f_.hostAnimator->CrossFade("Host", kHostCrossFade);
    } else if (pose_ == PlayerPose::Hosting) {
        if (Player* player = Player::Instance(owner_)) SetUpperBodyIfFree(*player, UpperBodyAnimState::Host);
    }

    if (f_.fillImageCanvas) f_.fillImageCanvas->SetActive(true);
    if (eng::UIImage* ring = f_.fillImage.get()) {
        f_.fillImageTween = ring->TweenFill(1.0f, kFillDuration);
    } else {
        // No ring to show: the work still takes its time, tied to the owner itself.
        auto progress = std::make_shared<float>(0.0f);
        // Both callbacks share ownership of the float, since they run after this function's locals
        // are gone.
        f_.fillImageTween = owner_.runtime().tweens().Float([progress] { return *progress; },
                                                            [progress](float v) { *progress = v; }, 1.0f,
                                                            kFillDuration, &owner_, owner_.life());
    }
    // The ring may outlive its owner; an owner destroyed mid-fill does no work.
    f_.fillImageTween.SetEase(eng::Ease::Linear).OnComplete([onFull = std::move(onFull), alive = owner_.life()] {
        if (alive->alive) onFull();
    });
}

void HostZone::Finish() {
    if (IsHostActive()) {
        if (f_.hostAnimator) f_.hostAnimator->CrossFade("Idle", kHostCrossFade);
    } else {
        if (Player* player = Player::Instance(owner_)) SetUpperBodyIfFree(*player, UpperBodyAnimState::Empty);
        if (AudioManager* audio = AudioManager::Instance(owner_)) audio->PlayReceptionAudio();
        eng::Haptics::Pulse(owner_.runtime(), eng::HapticPreset::MediumImpact, false);
    }
    f_.fillImageTween = eng::Tween();
    ResetRing();
}

void HostZone::Cancel() {
    f_.fillImageTween.Kill(false);
    f_.fillImageTween = eng::Tween();
    ResetRing();
}

void HostZone::ResetRing() {
    if (f_.fillImageCanvas) f_.fillImageCanvas->SetActive(false);
    // The next fill names only its end value, so the ring has to be back at 0 first.
    if (f_.fillImage) f_.fillImage->SetFillAmount(0.0f);
}

}  // namespace game
