#pragma once

#include "engine/core/Event.h"
#include "game/characters/Human.h"

namespace eng {
class Collider;
}

namespace game {

// The player character: the wallet (saved under "money") and the one lookup the game uses to
// reach the player.
class Player : public Human {
public:
    static constexpr const char* kMoneyKey = "money";

    int money = 0;  // the wallet; the level's value is the default when nothing is saved
    eng::Event OnModifyMoney;

    // The first active player; logs an error when there is none.
    static Player* Instance(eng::Runtime& runtime);
    static Player* Instance(const eng::Component& caller) { return Instance(caller.runtime()); }
    // The player when `other` is its body, else nullptr. Trigger volumes ask this for every
    // body inside them on every step, customers mostly, so it compares with the one player
    // instead of searching each body's components; quiet when there is no player.
    static Player* OfBody(eng::Collider& other);

    void Fields(eng::FieldBinder& b) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnFirstFrame() override;

    // Reads the saved wallet once. Runs in the player's first frame, and earlier for anyone
    // who needs the wallet before that (a price pad listed before the player judges its
    // outline on the saved money, not on the level's default).
    void LoadMoney();
    // Adds a signed amount; the wallet saturates at the 32-bit limits instead of wrapping.
    void ModifyMoney(int value);
    // Faces the target at once, turning about the vertical axis only.
    void LookToTarget(const eng::Transform& target);

private:
    inline static eng::Ref<Player> _instance;
    bool moneyLoaded_ = false;
};

}  // namespace game
