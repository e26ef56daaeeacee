/*
 * Runs the walk-through as one-shot event handlers, each removing itself as it runs. The carousel
 * chain goes from pad opened, to reception gets a customer, to carousel gets a customer, and a
 * step subscribes the next one only when it runs. The food stand step is a separate branch with
 * its own key. The steps use their references without testing them, so they rely on what Validate
 * requires.
 */
#include "game/firstplay/FirstTutorial.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/flow/Reception.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/OpenArea.h"
#include "game/rides/Carousel.h"

namespace game {

void FirstTutorial::Fields(eng::FieldBinder& b) {
    b.Field("carouselOpenArea", carouselOpenArea);
    b.Field("upgradeSeatOpenArea", upgradeSeatOpenArea);
    b.Field("hostArrow", hostArrow);
    b.Field("carouselHostArrow", carouselHostArrow);
    b.Field("reception", reception);
    b.Field("carousel", carousel);
    b.Field("foodStandOpenArea", foodStandOpenArea);
    b.Field("supplyRoom", supplyRoom);
}

void FirstTutorial::Validate(eng::LevelCheck& check) const {
    check.Require(static_cast<bool>(carouselOpenArea), "carouselOpenArea", "the carousel's price pad");
    check.Require(static_cast<bool>(upgradeSeatOpenArea), "upgradeSeatOpenArea", "the first seat upgrade's price pad");
    check.Require(static_cast<bool>(hostArrow), "hostArrow", "the arrow over the desk");
    check.Require(static_cast<bool>(carouselHostArrow), "carouselHostArrow", "the arrow over the carousel's host place");
    check.Require(static_cast<bool>(reception), "reception", "the reception desk");
    check.Require(static_cast<bool>(carousel), "carousel", "the carousel");
    check.Require(static_cast<bool>(foodStandOpenArea), "foodStandOpenArea", "the food stand's price pad");
    check.Require(static_cast<bool>(supplyRoom), "supplyRoom", "the place shown after the food stand");
    // A free pad opens at start without its event, so the tutorial would wait for ever.
    if (carouselOpenArea)
        check.Require(carouselOpenArea->startPrice > 0, "carouselOpenArea", "a pad with a price above 0 (a free pad never raises its purchase)");
    // Tested before the price is read through it, so this check does not depend on the earlier
    // Require stopping at an empty reference.
    if (foodStandOpenArea)
        check.Require(foodStandOpenArea->startPrice > 0, "foodStandOpenArea", "a pad with a price above 0 (a free pad never raises its purchase)");
}

// The keys are read here and not at creation, because OldSaveUpgrade may write the host key while
// the level is being created.
void FirstTutorial::OnFirstFrame() {
    eng::KeyValueStore& store = runtime().store();
    if (store.GetInt(kHostTutorialKey, 0) != 0)
        OpenArea::SwitchOn(upgradeSeatOpenArea->object());
    else
        carouselOpenArea->OnOpenArea.Add(this, &FirstTutorial::HostTutorial);
    // Independent of the carousel's key, so the two purchases may come in either order.
    if (store.GetInt(kFoodStandTutorialKey, 0) == 0)
        foodStandOpenArea->OnOpenArea.Add(this, &FirstTutorial::FoodStandTutorial);
}

// Runs inside the pad's payment write, so the key lands together with the purchase.
void FirstTutorial::HostTutorial() {
    runtime().store().SetInt(kHostTutorialKey, 1);
    carouselOpenArea->OnOpenArea.Remove(this, &FirstTutorial::HostTutorial);
    hostArrow->SetActive(true);
    // The tour is optional: with no active TutorialManager the arrow still shows and the chain
    // goes on.
    if (TutorialManager* tour = TutorialManager::Instance(runtime())) tour->AddNewTutorialObject(hostArrow->transform());
    // Subscribed only now, so customers let in before the carousel was bought do not advance the
    // chain.
    reception->OnGetCustomer.Add(this, &FirstTutorial::CarouselHostTutorial);
}

void FirstTutorial::CarouselHostTutorial() {
    // Detached first; if it stayed, another customer would bring the arrow back and subscribe
    // OpenUpgradeSeat again.
    reception->OnGetCustomer.Remove(this, &FirstTutorial::CarouselHostTutorial);
    hostArrow->SetActive(false);
    carouselHostArrow->SetActive(true);
    if (TutorialManager* tour = TutorialManager::Instance(runtime()))
        tour->AddNewTutorialObject(carouselHostArrow->transform());
    carousel->OnGetCustomer.Add(this, &FirstTutorial::OpenUpgradeSeat);
}

// Ends the chain without storing anything: the key was written at the purchase, and after a
// restart OnFirstFrame switches this pad on by itself.
void FirstTutorial::OpenUpgradeSeat() {
    carousel->OnGetCustomer.Remove(this, &FirstTutorial::OpenUpgradeSeat);
    carouselHostArrow->SetActive(false);
    OpenArea::SwitchOn(upgradeSeatOpenArea->object());
}

// Runs inside the food stand's payment write, like the carousel's step.
void FirstTutorial::FoodStandTutorial() {
    runtime().store().SetInt(kFoodStandTutorialKey, 1);
    foodStandOpenArea->OnOpenArea.Remove(this, &FirstTutorial::FoodStandTutorial);
    // Unlike the arrows, the supply room is not activated here, only handed to the tour.
    if (TutorialManager* tour = TutorialManager::Instance(runtime())) tour->AddNewTutorialObject(supplyRoom->transform());
}

}  // namespace game
