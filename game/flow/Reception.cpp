#include "game/flow/Reception.h"

#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/level/LevelLoader.h"
#include "engine/physics/Collider.h"
#include "game/characters/AnimState.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/core/AudioManager.h"
#include "game/core/Economy.h"
#include "game/flow/CustomerManager.h"
#include "game/progression/MoneyBlock.h"
#include "game/core/ParkStats.h"

namespace game {

namespace {

void SetUpperBody(Player& player, UpperBodyAnimState state) {
    if (AnimationController* anim = player.animController.get()) anim->SetUpperBodyAnimationState(state);
}

}  // namespace

void Reception::Fields(eng::FieldBinder& b) {
    b.Field("customerPrefabs", customerPrefabs);
    b.Field("spawnPoint", spawnPoint);
    b.Field("linePoints", linePoints);
    b.Field("lookPoint", lookPoint);
    b.Field("fillImageCanvas", fillImageCanvas);
    b.Field("fillImage", fillImage);
    b.Field("host", host);
    b.Field("hostAnimator", hostAnimator);
    b.Field("moneyBlock", moneyBlock);
}

bool Reception::IsHostActive() const { return host && host->activeSelf(); }

Player* Reception::PlayerOf(eng::Collider& other) { return Player::OfBody(other); }

void Reception::OnFirstFrame() {
    // The ring starts idle whatever the level drew it at, so the first fill runs the full time.
    ResetRing();
    SpawnFirstCustomers();
}

void Reception::SpawnFirstCustomers() {
    for (const auto& point : linePoints) {
        eng::Transform* p = point.get();
        const eng::TemplateRef* prefab = RandomPrefab();
        if (!p || !prefab) continue;
        // Placed, not walked: with no destination the agent reports itself arrived at once.
        eng::SceneObject& o = eng::Instantiate(runtime(), **prefab, p->position(), p->rotation());
        if (auto* c = o.GetComponent<Customer>()) customers.push_back(c->RefAs<Customer>());
        ParkStats::Of(runtime()).CustomerCreated();
    }
}

void Reception::OnFrame() {
    ReplaceGoneCustomers();
    if (IsHostActive()) GetCustomers();
}

void Reception::OnBodyEnter(eng::Collider& other) {
    if (!PlayerOf(other)) return;
    StopRoutine(firstDelayCoroutine);
    firstDelayCoroutine = StartRoutine(StartFirstDelay());
}

void Reception::OnBodyStay(eng::Collider& other) {
    Player* player = PlayerOf(other);
    if (!player) return;
    if (!firstDelay && !IsHostActive()) GetCustomers();
    if (lookPoint) player->LookToTarget(*lookPoint);
}

void Reception::OnBodyLeave(eng::Collider& other) {
    Player* player = PlayerOf(other);
    if (!player) return;
    if (player->IsStackEmpty()) SetUpperBody(*player, UpperBodyAnimState::Empty);
    if (IsAdmitting() && !IsHostActive()) CancelAdmission();
    StopRoutine(firstDelayCoroutine);
    firstDelay = true;
}

eng::Routine Reception::StartFirstDelay() {
    co_await eng::Wait::Seconds(kFirstDelay);
    firstDelay = false;
}

void Reception::GetCustomers() {
    ReplaceGoneCustomers();
    if (line_.Empty() || IsAdmitting()) return;
    CustomerManager* manager = CustomerManager::Instance(*this);
    if (!manager || manager->GetAvailableMainActivityCount() == 0) return;
    if (!line_.IsFrontReady()) return;

    if (IsHostActive()) {
        if (hostAnimator) hostAnimator->CrossFade("Host", kHostCrossFade);
    } else if (Player* player = Player::Instance(*this); player && player->IsStackEmpty()) {
        SetUpperBody(*player, UpperBodyAnimState::Host);  // one carrying boxes keeps the carry pose
    }

    if (fillImageCanvas) fillImageCanvas->SetActive(true);
    admitting_ = line_.Front()->RefAs<Customer>();
    if (eng::UIImage* ring = fillImage.get()) {
        fillImageTween = ring->TweenFill(1.0f, kAdmissionDuration);
    } else {
        // No ring to show: the admission still takes its time, tied to the desk itself.
        auto progress = std::make_shared<float>(0.0f);
        fillImageTween = runtime().tweens().Float([progress] { return *progress; },
                                                  [progress](float v) { *progress = v; }, 1.0f,
                                                  kAdmissionDuration, this, life());
    }
    // The ring may outlive the desk; a desk destroyed mid-fill admits nobody.
    fillImageTween.SetEase(eng::Ease::Linear).OnComplete([this, alive = life()] {
        if (alive->alive) CompleteAdmission();
    });
}

void Reception::CompleteAdmission() {
    Customer* customer = admitting_.get();
    admitting_.reset();
    if (!customer) {
        // Destroyed during the fill (the frame's own check had no chance yet): nobody to admit.
        CancelAdmission();
        ReplaceGoneCustomers();
        return;
    }

    CustomerManager* manager = CustomerManager::Instance(*this);
    // A ride can fill up during the fill. The customer has been served and pays all the same;
    // it walks out instead of standing on the front point under the next customer.
    if (manager && !manager->SelectMainActivity(*customer)) manager->SendToLeavePoint(*customer);
    ParkStats::Of(runtime()).Admitted();
    line_.Remove(*customer);
    line_.ReorderLine();
    StartRoutine(SpawnCustomer());
    if (moneyBlock)
        if (Economy* economy = Economy::Instance(*this)) moneyBlock->IncreaseMoney(economy->receptionValue);

    if (IsHostActive()) {
        if (hostAnimator) hostAnimator->CrossFade("Idle", kHostCrossFade);
    } else {
        if (Player* player = Player::Instance(*this); player && player->IsStackEmpty())
            SetUpperBody(*player, UpperBodyAnimState::Empty);
        if (AudioManager* audio = AudioManager::Instance(*this)) audio->PlayReceptionAudio();
        eng::Haptics::Pulse(runtime(), eng::HapticPreset::MediumImpact, false);
    }

    fillImageTween = eng::Tween();
    ResetRing();
    OnGetCustomer.Raise();
}

void Reception::CancelAdmission() {
    fillImageTween.Kill(false);
    fillImageTween = eng::Tween();
    admitting_.reset();
    ResetRing();
}

void Reception::ResetRing() {
    if (fillImageCanvas) fillImageCanvas->SetActive(false);
    if (fillImage) fillImage->SetFillAmount(0.0f);
}

void Reception::ReplaceGoneCustomers() {
    for (int gone = line_.TakeGoneCount(); gone > 0; --gone) StartRoutine(SpawnCustomer());
    // The customer being admitted was one of them: the ring has nobody to fill for.
    if (IsAdmitting() && !admitting_) CancelAdmission();
}

eng::Routine Reception::SpawnCustomer() {
    co_await eng::Wait::Seconds(kSpawnDelay);
    const eng::TemplateRef* prefab = RandomPrefab();
    if (!prefab || !spawnPoint) co_return;
    const eng::Vec3 at = spawnPoint->position();
    // Placed at the spawn point as it is made, keeping the template's own rotation: moving it
    // afterwards would read as a warp to its agent and drop the walk to the line.
    eng::SceneObject& o = eng::LevelLoader::Instantiate(runtime(), **prefab, nullptr, &at, nullptr);
    ParkStats::Of(runtime()).CustomerCreated();
    Customer* customer = o.GetComponent<Customer>();
    if (!customer) co_return;
    ReplaceGoneCustomers();
    // Cannot be refused while every admission calls exactly one customer; should it be, the
    // newcomer would have no point to stand on.
    if (!line_.Join(*customer)) scene().Destroy(o);
}

const eng::TemplateRef* Reception::RandomPrefab() {
    if (customerPrefabs.empty()) return nullptr;
    const eng::TemplateRef& t = customerPrefabs[random().Range(0, static_cast<int>(customerPrefabs.size()))];
    return t ? &t : nullptr;
}

}  // namespace game
