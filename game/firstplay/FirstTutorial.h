#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Carousel;
class OpenArea;
class Reception;

// Walks a new player through the park's first loop. Buying the carousel puts an arrow over the
// desk (someone must stand there for visitors to come in); the first visitor let in moves the
// arrow to the carousel's host place; the carousel's first boarding takes it away and brings
// up the first seat upgrade. Buying the food stand shows the supply room once.
//
// Only the two purchases are saved, and each is saved in the same write as the purchase
// itself, so a save can never hold a bought carousel whose tutorial still waits for it. A
// restart past the carousel's purchase skips the arrows and offers the seat upgrade at once.
class FirstTutorial : public eng::Component {
public:
    static constexpr const char* kHostTutorialKey = "HostTutorial";
    static constexpr const char* kFoodStandTutorialKey = "FoodStandTutorial";

    eng::Ref<OpenArea> carouselOpenArea;     // the carousel's price pad
    eng::Ref<OpenArea> upgradeSeatOpenArea;  // the first seat upgrade's pad; off until the chain ends
    eng::Ref<eng::SceneObject> hostArrow;           // over the desk's host place; off in the level
    eng::Ref<eng::SceneObject> carouselHostArrow;   // over the carousel's host place; off in the level
    eng::Ref<Reception> reception;
    eng::Ref<Carousel> carousel;
    eng::Ref<OpenArea> foodStandOpenArea;    // the first food stand's price pad
    eng::Ref<eng::SceneObject> supplyRoom;   // shown once the food stand is bought

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;

private:
    // Each runs once and detaches itself.
    void HostTutorial();
    void CarouselHostTutorial();
    void OpenUpgradeSeat();
    void FoodStandTutorial();
};

}  // namespace game
