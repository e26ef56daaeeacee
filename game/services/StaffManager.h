#pragma once

#include "engine/core/Ref.h"
#include "game/core/Singleton.h"
#include "game/services/IGetItem.h"

#include <vector>

namespace game {

// Keeps the places workers deliver to, in registration order, and picks a worker's next one.
class StaffManager : public Singleton<StaffManager> {
public:
    std::vector<eng::Ref<IGetItem>> IGetItemList;  // in registration order; never shrinks

    // Called by each stand before its first frame.
    void AddIGetItemInstance(IGetItem& IGetItemInstance);
    // The earliest-registered place with room; nullptr when there is none. There is no
    // reservation: several workers asking at once all get the same place.
    IGetItem* CheckIGetItemList();
};

}  // namespace game
