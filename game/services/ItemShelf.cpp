#include "game/services/ItemShelf.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelLoader.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "game/characters/Player.h"
#include "game/characters/StackItem.h"
#include "game/services/Staff.h"
#include "game/services/detail/TriggerVolume.h"

#include <algorithm>

namespace game {

void ItemShelf::Fields(eng::FieldBinder& b) {
    b.Field("itemList", itemList);
    b.Field("givingItem", givingItem);
}

void ItemShelf::Validate(eng::LevelCheck& check) const {
    check.Require(!itemList.empty(), "itemList", "at least one box slot");
    for (std::size_t i = 0; i < itemList.size(); ++i)
        check.Require(static_cast<bool>(itemList[i]), "itemList/" + std::to_string(i), "a box slot with a StackItem");
    // Workers walk to the shelf's own position and wait there to be handed boxes.
    check.Require(services_detail::TriggerContains(object(), transform().position()), "",
                  "a trigger collider that contains the shelf's own position (workers wait there)");
}

void ItemShelf::OnEnable() {
    for (auto& slot : refilling_)
        if (slot) slot->SetActive(true);
    refilling_.clear();
}

void ItemShelf::OnDisable() {
    // A hand-out cut short by switching the shelf off would otherwise block the shelf for good.
    StopAllRoutines();
    givingItem = false;
}

bool ItemShelf::IsShelfEmpty() const {
    return std::none_of(itemList.begin(), itemList.end(), [](const eng::Ref<StackItem>& s) {
        return s && s->object().activeSelf();
    });
}

void ItemShelf::OnBodyStay(eng::Collider& other) {
    // Nothing to hand out: asked before who is standing here, which costs a search.
    if (givingItem || IsShelfEmpty()) return;
    eng::SceneObject& body = other.body();
    if (Player* player = Player::OfBody(other)) {
        // The player's type check reads the first slot only, available or not: a shelf holds
        // one kind of box.
        const StackItem* first = itemList.empty() ? nullptr : itemList.front().get();
        if (player->IsCapacityAvailable() && first && player->CanGetItem(first->GetItemType()))
            StartRoutine(GiveFoodWithDelay(*player));
    }
    if (Staff* staff = body.GetComponent<Staff>()) {
        if (!givingItem && !IsShelfEmpty() && staff->IsCapacityAvailable()) StartRoutine(GiveFoodWithDelay(*staff));
    }
}

eng::Routine ItemShelf::GiveFoodWithDelay(Human& human) {
    givingItem = true;
    for (const auto& slot : itemList) {
        if (!slot || !slot->object().activeSelf()) continue;
        eng::SceneObject& box = slot->object();
        eng::SceneObject& copy = eng::Instantiate(runtime(), box, box.transform().position(), box.transform().rotation());
        human.GetItem(copy);
        box.SetActive(false);
        refilling_.push_back(box.ref());
        StartRoutine(ReOpenItem(box.ref()));
        break;
    }
    co_await eng::Wait::Seconds(kGiveInterval);
    givingItem = false;
}

eng::Routine ItemShelf::ReOpenItem(eng::Ref<eng::SceneObject> item) {
    co_await eng::Wait::Seconds(kRefillDelay);
    if (!item) co_return;
    item->SetActive(true);
    std::erase_if(refilling_, [&](const eng::Ref<eng::SceneObject>& r) { return !r || r.get() == item.get(); });
}

}  // namespace game
