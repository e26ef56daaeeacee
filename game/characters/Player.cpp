/*
 * Gives access to the player through a shared static reference and manages the saved wallet. Both
 * lookups reuse that reference while it is live and belongs to the asking runtime, and otherwise
 * search the scene again. The wallet is loaded once, on the first frame or at the first change,
 * and each change updates the display and the store before listeners are told.
 */
#include "game/characters/Player.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider.h"
#include "game/core/UIManager.h"

#include <algorithm>
#include <climits>

namespace game {

namespace {
// Directions shorter than this have no heading to turn to.
constexpr float kMinHeadingLength = 1e-5f;
}  // namespace

Player* Player::Instance(eng::Runtime& runtime) {
    Player* p = _instance.get();
    // The reference is static and so shared between runtimes; one from another runtime is treated
    // as missing.
    if (!p || &p->runtime() != &runtime) {
        p = runtime.scene().FindFirst<Player>();
        _instance = p ? p->RefAs<Player>() : eng::Ref<Player>();
    }
    if (!p) runtime.log().Error("There must be one active Player in the scene");
    return p;
}

Player* Player::OfBody(eng::Collider& other) {
    eng::SceneObject& body = other.body();
    Player* p = _instance.get();
    if (!p || &p->runtime() != &body.runtime()) {
        p = body.scene().FindFirst<Player>();
        _instance = p ? p->RefAs<Player>() : eng::Ref<Player>();
    }
    return p && &p->object() == &body ? p : nullptr;
}

void Player::Fields(eng::FieldBinder& b) {
    Human::Fields(b);
    b.Field("money", money);
}

void Player::OnCreate() {
    Player* current = _instance.get();
    // A second player in the same runtime removes its whole object; one left from another runtime
    // is simply replaced.
    if (current && current != this && &current->runtime() == &runtime()) {
        scene().Destroy(object());
        return;
    }
    _instance = RefAs<Player>();
}

void Player::OnDestroy() {
    // A destroyed duplicate must not clear the reference to the player that stays.
    if (_instance.get() == this) _instance.reset();
}

void Player::OnFirstFrame() {
    LoadMoney();
    if (auto* ui = UIManager::Instance(runtime())) ui->UpdateMoneyText(money);
}

void Player::LoadMoney() {
    if (moneyLoaded_) return;
    moneyLoaded_ = true;
    // The current amount is the fallback, so it survives when nothing is saved.
    money = runtime().store().GetInt(kMoneyKey, money);
}

void Player::ModifyMoney(int value) {
    // A change before the first frame adds to the saved wallet instead of being overwritten by it.
    LoadMoney();
    // Added in 64 bits because the int sum could overflow: 2147483000 + 1000 is clamped to
    // 2147483647. Negative results are kept, so 30 with -50 gives -20.
    const long long sum = static_cast<long long>(money) + value;
    money = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    if (auto* ui = UIManager::Instance(runtime())) ui->UpdateMoneyText(money);
    runtime().store().SetInt(kMoneyKey, money);
    // Raised last, so listeners read the new amount both here and in the store.
    OnModifyMoney.Raise();
}

void Player::LookToTarget(const eng::Transform& target) {
    eng::Vec3 dir = target.position() - transform().position();
    dir.y = 0;
    if (glm::length(dir) <= kMinHeadingLength) return;  // straight above or below: keep facing
    transform().SetRotation(eng::LookRotation(glm::normalize(dir), eng::kUp));
}

}  // namespace game
