#include "game/progression/OpenArea.h"

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/physics/Collider.h"
#include "engine/core/KeyValueStore.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"
#include "game/core/AudioManager.h"
#include "game/guidance/Compass.h"
#include "game/guidance/TutorialManager.h"
#include "game/scenery/NavMeshManager.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace game {

const char* PadSellsName(PadSells sells) {
    switch (sells) {
        case PadSells::Nothing: return "nothing";
        case PadSells::EarningPlace: return "earning place";
        case PadSells::Seat: return "seat";
        case PadSells::Helper: return "helper";
    }
    return "nothing";
}

void OpenArea::Fields(eng::FieldBinder& b) {
    b.Field("startPrice", startPrice);
    b.Field("tutorial", tutorial);
    b.Field("currentPriceText", currentPriceText);
    b.Field("fillImage", fillImage);
    b.Field("outlineAnimator", outlineAnimator);
    b.Field("particle", particle);
}

void OpenArea::Validate(eng::LevelCheck& check) const {
    // A negative price could never be paid: the pad would stay for sale for ever.
    // A kind of pad that does not say what it sells would rank behind every other pad unseen.
    check.Require(typeid(*this) == typeid(OpenArea) || Sells() != PadSells::Nothing, "",
                  "a pad kind that says what it sells (a kind of OpenArea overriding Sells)");
    check.Require(startPrice >= 0, "startPrice", "a price of 0 or more");
    check.Require(TriggerVolume() != nullptr, "", "a trigger collider on the pad's object");
    check.Require(static_cast<bool>(currentPriceText), "currentPriceText", "the pad's price label");
    check.Require(static_cast<bool>(fillImage), "fillImage", "the pad's fill image");
    check.Require(static_cast<bool>(outlineAnimator), "outlineAnimator", "the pad's outline animator");
    check.Require(static_cast<bool>(particle), "particle", "the pad's burst effect");
}

eng::Collider* OpenArea::TriggerVolume() const {
    for (eng::Collider* c : object().GetComponents<eng::Collider>())
        if (c->isTrigger) return c;
    return nullptr;
}

int OpenArea::SavedRemainder(int stored, int startPrice) {
    // Above the price the player would pay more than the pad costs; below 0 is no debt but an
    // open area.
    return std::clamp(stored, 0, std::max(startPrice, 0));
}

int OpenArea::StepSize(int currentPrice, int startPrice, int money) {
    const int m = std::min(currentPrice, startPrice / kStepsToPayOff);
    if (m < 1) return 1;
    return std::min(m, money);
}

float OpenArea::FillAmount(int currentPrice, int startPrice) {
    if (startPrice <= 0) return currentPrice > 0 ? 0.0f : 1.0f;
    return 1.0f - std::clamp(static_cast<float>(currentPrice) / static_cast<float>(startPrice), 0.0f, 1.0f);
}

// Runs at the pad's first frame, or at its first activation when it starts switched off:
// never during the level load, so the player's wallet and the managers are all in place.
void OpenArea::OnFirstFrame() { StartUp(); }

void OpenArea::StartUp() {
    if (started_) return;
    // Set first: restoring this pad may switch on others, whose openings may reach back here.
    started_ = true;
    saveString = std::to_string(object().id());
    ShowTutorial();
    LoadSave();
}

void OpenArea::SwitchOnAfter(double delay, const eng::Ref<eng::SceneObject>& target) {
    Delay(
        delay,
        [target] {
            if (target) SwitchOn(*target);
        },
        true);
}

void OpenArea::SwitchOn(eng::SceneObject& object) {
    object.SetActive(true);
    if (OpenArea* pad = object.GetComponent<OpenArea>(); pad && object.activeInScene()) pad->StartUp();
}

// An opened pad stays opened: one switched on again (a late delay, another pad's list) goes
// straight back off rather than showing itself for sale at "$0".
void OpenArea::OnEnable() {
    if (started_ && currentPrice == 0) object().SetActive(false);
}

void OpenArea::ShowTutorial() {
    if (!tutorial) return;
    eng::KeyValueStore& store = runtime().store();
    const std::string key = saveString + kTutorialSuffix;
    if (store.GetInt(key, 0) != 0) return;
    // Written before the camera is asked, so a restart during the tour never shows it again.
    store.SetInt(key, 1);
    if (TutorialManager* tour = TutorialManager::Instance(runtime())) tour->AddNewTutorialObject(transform());
}

void OpenArea::LoadSave() {
    eng::KeyValueStore& store = runtime().store();
    const int stored = store.GetInt(saveString, startPrice);
    // The person who edited the save learns which key was read otherwise.
    currentPrice = SavedRemainder(stored, startPrice);
    if (currentPrice != stored && store.HasKey(saveString))
        runtime().log().Warning("save key '" + saveString + "': the price pad's remaining price " + std::to_string(stored) +
                                " is outside 0 to its price " + std::to_string(startPrice) + "; it reads as " +
                                std::to_string(currentPrice));
    if (currentPrice == 0) {
        currentPrice = 0;
        SwitchOff();
        OnOpenLoad();
        if (NavMeshManager* nav = NavMeshManager::Instance(runtime())) nav->StartRoutine(nav->BuildNavMeshOverTime());
        return;
    }
    SetCurrentPriceText();
    SetFillImage();
    if (Compass* compass = Compass::Instance(runtime())) compass->AddCompassObject(transform());
    if (Player* player = Player::Instance(runtime())) {
        player->LoadMoney();
        CheckPlayerMoney();
        player->OnModifyMoney.Add(this, &OpenArea::CheckPlayerMoney);
    }
}

bool OpenArea::PaymentPaused(Player& player) const {
    eng::Runtime& rt = runtime();
    if (eng::Input::PointerHeld(rt)) return true;
    // The keyboard steers through the same stick as a finger does: a player walking with the
    // keys is not standing still on the pad either.
    const PlayerController* controller = player.GetComponent<PlayerController>();
    eng::Joystick* stick = controller ? controller->variableJoystick.get() : nullptr;
    if (!stick) return false;
    const eng::Vec2 dir = stick->Direction();
    return dir.x != 0.0f || dir.y != 0.0f;
}

void OpenArea::OnBodyStay(eng::Collider& other) {
    if (!started_) return;
    Player* player = Player::OfBody(other);
    if (!player) return;
    if (player->money < 1 || currentPrice < 1 || PaymentPaused(*player)) return;
    const int step = StepSize(currentPrice, startPrice, player->money);
    {
        // One step is one save: the wallet, the pad's remaining price and whatever the opening
        // writes (a tutorial that waits for this purchase) commit together or not at all.
        eng::AtomicGroup group(runtime().store());
        // The wallet moves first, so every pad's outline is judged on the price before this step.
        player->ModifyMoney(-step);
        DecreaseValue(step);
    }
    eng::Haptics::Pulse(runtime(), eng::HapticPreset::LightImpact, false);
}

void OpenArea::DecreaseValue(int value) {
    currentPrice -= value;
    runtime().store().SetInt(saveString, currentPrice);
    SetCurrentPriceText();
    SetFillImage();
    if (currentPrice != 0) return;

    if (AudioManager* audio = AudioManager::Instance(runtime())) audio->PlayOpenAreaAudio();
    if (Compass* compass = Compass::Instance(runtime())) compass->RemoveCompassObject(transform());
    if (eng::ParticleEffect* burst = particle.get()) {
        // Out from under the pad, in place, so switching the pad off does not clear the burst.
        burst->transform().SetParent(nullptr, true);
        burst->Play();
    }
    if (Player* player = Player::Instance(runtime())) player->OnModifyMoney.Remove(this, &OpenArea::CheckPlayerMoney);
    SwitchOff();
    OnOpen();
    OnOpenArea.Raise();
}

void OpenArea::SwitchOff() {
    if (eng::Collider* trigger = TriggerVolume()) trigger->SetEnabled(false);
    object().SetActive(false);
}

void OpenArea::SetCurrentPriceText() {
    if (eng::UIText* label = currentPriceText.get()) label->SetText("$" + std::to_string(currentPrice));
}

void OpenArea::SetFillImage() {
    if (eng::UIImage* fill = fillImage.get()) fill->SetFillAmount(FillAmount(currentPrice, startPrice));
}

void OpenArea::CheckPlayerMoney() {
    eng::Animator* outline = outlineAnimator.get();
    Player* player = Player::Instance(runtime());
    if (!outline || !player) return;
    outline->SetEnabled(player->money >= currentPrice);
}

}  // namespace game
