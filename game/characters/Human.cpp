/*
 * Keeps a character's carried items as a list with the bottom first, and places each new one on
 * the recorded height of the one below. GetItem and GiveItem first drop destroyed entries, then
 * change the list, then refresh the carry pose from it. The const queries cannot clean the list,
 * so they skip dead references instead.
 */
#include "game/characters/Human.h"

#include "engine/core/Runtime.h"
#include "engine/haptics/Haptics.h"
#include "engine/core/FieldBinder.h"
#include "game/characters/Player.h"
#include "game/characters/StackItem.h"
#include "game/core/AudioManager.h"

#include <algorithm>

namespace game {

void Human::Fields(eng::FieldBinder& b) {
    b.Field("capacity", capacity);
    b.Field("itemList", itemList);
    b.Field("firstItemPosition", firstItemPosition);
    b.Field("animController", animController);
}

// Survivors keep their recorded heights. With items of height 1 at 0, 1 and 2, losing the middle
// one still puts the next item at 3.
void Human::DropDeadItems() {
    std::erase_if(itemList, [](const eng::Ref<eng::SceneObject>& r) { return !r; });
}

bool Human::IsPlayer() const { return dynamic_cast<const Player*>(this) != nullptr; }

void Human::GetItem(eng::SceneObject& item) {
    DropDeadItems();
    eng::Tweens& tweens = runtime().tweens();
    // Ends tweens already running on the item, such as an earlier hop, which would compete with
    // the ones started below.
    tweens.Kill(&item, false);
    itemList.push_back(item.ref());

    eng::Transform& anchor = firstItemPosition ? *firstItemPosition : transform();
    eng::Transform& t = item.transform();
    t.SetParent(&anchor, true);
    tweens.LocalRotate(t, eng::IdentityQuat(), kHopDuration).SetEase(eng::Ease::Linear);

    float targetHeight = 0;
    if (itemList.size() > 1) {
        // The new item is already in the list, so the one below is second from the end, and
        // DropDeadItems has ensured that it is live. If it sits at 1.0 with height 0.5, the target
        // is 1.5; without a StackItem the target stays 0.
        eng::SceneObject& below = *itemList[itemList.size() - 2];
        if (const auto* s = below.GetComponent<StackItem>()) targetHeight = s->GetCurrentYPos() + s->GetHeight();
    }
    // Recorded before the hop ends, so another item taken meanwhile still stacks on the final
    // height.
    if (auto* s = item.GetComponent<StackItem>()) s->SetCurrentYPos(targetHeight);
    tweens.LocalJump(t, eng::Vec3(0, targetHeight, 0), kHopHeight, 1, kHopDuration).SetEase(eng::Ease::Linear);

    SetCarryAnimation();
    if (IsPlayer()) {
        if (auto* audio = AudioManager::Instance(runtime())) audio->PlayGetItemAudio();
        eng::Haptics::Pulse(runtime(), eng::HapticPreset::MediumImpact, false);
    }
}

eng::SceneObject* Human::GiveItem() {
    DropDeadItems();
    if (itemList.empty()) return nullptr;
    eng::SceneObject* top = itemList.back().get();
    itemList.pop_back();
    // Runs after the removal, so giving away the last item switches the pose to Empty.
    SetCarryAnimation();
    if (IsPlayer()) {
        if (auto* audio = AudioManager::Instance(runtime())) audio->PlayGiveItemAudio();
        eng::Haptics::Pulse(runtime(), eng::HapticPreset::MediumImpact, false);
    }
    return top;
}

bool Human::IsStackEmpty() const {
    return std::none_of(itemList.begin(), itemList.end(), [](const auto& r) { return static_cast<bool>(r); });
}

ItemType Human::GetStackType() const {
    for (const auto& r : itemList)
        if (r) {
            const auto* s = r->GetComponent<StackItem>();
            // The first live item decides; if it has no StackItem, a stack that is not empty also
            // reads as None.
            return s ? s->GetItemType() : ItemType::None;
        }
    return ItemType::None;
}

bool Human::CanGetItem(ItemType type) const { return IsStackEmpty() || type == GetStackType(); }

bool Human::IsCapacityAvailable() const {
    // Counts live items only: with capacity 3 and three entries, one of them destroyed, 2 < 3
    // leaves room.
    const auto live = std::count_if(itemList.begin(), itemList.end(), [](const auto& r) { return static_cast<bool>(r); });
    return live < capacity;
}

void Human::SetCarryAnimation() {
    if (!animController) return;
    animController->SetUpperBodyAnimationState(IsStackEmpty() ? UpperBodyAnimState::Empty : UpperBodyAnimState::Carry);
}

}  // namespace game
