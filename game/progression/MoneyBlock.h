#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace eng {
class SceneObject;
}

namespace game {

class Player;

// A money pile beside an earning place. Payments add to it and show one money object per
// five units; the player collects the whole amount by walking into its trigger volume. The
// amount is saved under the pile's object id so uncollected money survives a restart.
class MoneyBlock : public eng::Component {
public:
    // Below this amount a non-zero pile still shows one object; above it, one per this many.
    static constexpr int kUnitsPerObject = 5;
    // Pieces launched by one collection: enough for the burst to read, few enough for the pool.
    static constexpr int kMaxFlyingPieces = 20;

    int moneyValue = 0;  // uncollected amount; the level's value is the default when nothing is saved
    std::vector<eng::Ref<eng::SceneObject>> moneys;  // shown in this order as the pile fills
    std::string saveString;  // the store key, set before the first frame

    // The visible-object rule: how many of `objectCount` objects an amount shows.
    static int VisibleCount(int amount, int objectCount);

    // The one way an activity pays. Saturates at the 32-bit limits instead of wrapping.
    void IncreaseMoney(int value);

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;
    void OnBodyStay(eng::Collider& other) override;

private:
    // Reads the saved amount once, before the first frame or the first payment.
    void Load();
    void OpenMoneyBlocks();
    // Hides the visible objects and launches pooled pieces for the amount being collected.
    void CloseBlocks(int launchedAmount);
    void Collect(Player& player);

    bool loaded_ = false;
};

}  // namespace game
