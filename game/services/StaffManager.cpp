#include "game/services/StaffManager.h"

#include "engine/core/Component.h"

namespace game {

void StaffManager::AddIGetItemInstance(IGetItem& IGetItemInstance) {
    // Held by the stand's own life, so a stand destroyed later is skipped rather than called.
    auto* owner = dynamic_cast<eng::Component*>(&IGetItemInstance);
    IGetItemList.push_back(owner ? eng::Ref<IGetItem>(&IGetItemInstance, owner->life())
                                 : eng::Ref<IGetItem>(&IGetItemInstance, std::make_shared<eng::LifeToken>()));
}

IGetItem* StaffManager::CheckIGetItemList() {
    for (const auto& ref : IGetItemList)
        if (IGetItem* target = ref.get(); target && !target->IsFull()) return target;
    return nullptr;
}

}  // namespace game
