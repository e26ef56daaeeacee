#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

#include <string>

namespace eng {
class Animator;
class Collider;
class ParticleEffect;
class UIImage;
class UIText;
}  // namespace eng

namespace game {

class Player;

// What buying a pad gets the park, as the pad's sign shows a person: the autopilot and the
// balance tool ask a pad this rather than knowing its kinds.
enum class PadSells {
    Nothing,       // the bare pad: it opens nothing
    EarningPlace,  // a ride, a stand or a toilet: a new pile of takings
    Seat,          // one more seat of a ride
    Helper,        // a host, a worker or a cleaner who does a job for the player
};
// A word or two for reports: "earning place", "seat", "helper", "nothing".
const char* PadSellsName(PadSells sells);

// A price pad on the park's floor. The player pays by standing still on it: every physics
// step a slice of the price moves from the wallet into the pad, and the remaining price is
// saved under the pad's object id, so a partly paid pad survives a restart. When nothing is
// left to pay the pad switches itself off and the area opens.
//
// The pad itself opens nothing: what an area unlocks lives in the pad kinds (PadKinds.h),
// which override OnOpen (opened by paying) and OnOpenLoad (opened in an earlier run, restored
// at start) and say what they sell.
class OpenArea : public eng::Component {
public:
    // A pad of this price or more is paid off in about this many steps; cheaper pads pay 1.
    static constexpr int kStepsToPayOff = 30;
    static constexpr const char* kTutorialSuffix = "_tutorial";

    int startPrice = 0;     // [Units: money] full price [Limit: >= 0; 0 opens at start]
    bool tutorial = true;   // the tutorial camera shows the pad the first time it is active
    int currentPrice = 0;   // [Units: money] still to pay; 0 means open [Limit: >= 0]
    eng::Ref<eng::UIText> currentPriceText;    // "$" and the remaining price
    eng::Ref<eng::UIImage> fillImage;          // how much of the price is paid [Limit: 0 .. 1]
    eng::Ref<eng::Animator> outlineAnimator;   // pulses while the player can afford the rest
    eng::Ref<eng::ParticleEffect> particle;    // the burst of the opening
    eng::Event OnOpenArea;                     // raised once, when paid off (never on restore)
    std::string saveString;                    // the store key, set when the pad starts

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnBodyStay(eng::Collider& other) override;

    // What buying the pad gets the park. Every kind says it; only the bare pad sells nothing,
    // and a kind that does not say is a level error on the first pad of it.
    virtual PadSells Sells() const { return PadSells::Nothing; }

    // Starts the pad now (reads its save, joins the compass, asks for its tour) unless it has
    // started already. Its first frame would do the same a step later; an opening that
    // switches pads on starts them at once instead, so a restored chain of pads settles in
    // the frame its first pad starts and no opened pad is ever drawn for sale.
    void StartUp();
    // Switches `object` on, and starts it at once when it is a price pad.
    static void SwitchOn(eng::SceneObject& object);
    // Whether the pad has read its save: before that, `currentPrice` is not yet its price.
    bool Started() const { return started_; }

    // The step rule: what one physics step moves from a wallet of `money` into the pad.
    static int StepSize(int currentPrice, int startPrice, int money);
    // 1 − clamp01(current / start); a pad without a positive full price is empty while
    // anything is owed and full at 0, never NaN.
    static float FillAmount(int currentPrice, int startPrice);
    // The remaining price a saved value stands for: within 0 to the price, the only values the
    // game writes. Anything else comes from an edited save.
    static int SavedRemainder(int stored, int startPrice);

protected:
    // Switches `target` on after `delay` real seconds, when it still exists then. The pad owns
    // the call, so it runs although the pad is already switched off by its opening.
    void SwitchOnAfter(double delay, const eng::Ref<eng::SceneObject>& target);
    // The area was opened by paying; the pad is already switched off.
    virtual void OnOpen() {}
    // The area was opened in an earlier run and is being restored; the pad is already off.
    virtual void OnOpenLoad() {}

private:
    void ShowTutorial();
    void LoadSave();
    void DecreaseValue(int value);
    void SetCurrentPriceText();
    void SetFillImage();
    void CheckPlayerMoney();
    // Switches the trigger volume and the pad's object off: shared by opening and restoring.
    void SwitchOff();
    eng::Collider* TriggerVolume() const;
    bool PaymentPaused(Player& player) const;

    bool started_ = false;
};

}  // namespace game
