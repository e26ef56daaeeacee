#pragma once

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/MemoryStore.h"
#include "game/GameModule.h"
#include "game/characters/Player.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/MoneyPoolManager.h"
#include "game/progression/ProgressionModule.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <memory>
#include <string>
#include <vector>

namespace game::test {

// Ids of the money test park.
namespace money {
inline constexpr int kPlayer = 1100, kPool = 1200, kPileA = 2000, kPileB = 2100;
}

// [Units: m] Where the player waits between collections, far from every pile.
inline const eng::Vec3 kAway{0, 1, -20};

// A pile at `x` with a 2 m trigger cube and `objects` money objects as children (ids id+1 on).
inline json Pile(int id, float x, int objects, int moneyValue = 0) {
    json children = json::array();
    json moneys = json::array();
    for (int i = 0; i < objects; ++i) {
        children.push_back({{"id", id + 1 + i}, {"name", "Money" + std::to_string(i)},
                            {"position", {0.3f * (i % 4), 0.1f * (i / 4), 0}}});
        moneys.push_back("#" + std::to_string(id + 1 + i));
    }
    return {{"id", id},
            {"name", "Pile" + std::to_string(id)},
            {"position", {x, 1, 0}},
            {"components",
             {{{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"isTrigger", true}},
              {{"type", "MoneyBlock"}, {"moneyValue", moneyValue}, {"moneys", moneys}}}},
            {"children", children}};
}

// The player as a kinematic capsule, moved by writing its transform.
inline json PlayerBody(int money = 0, eng::Vec3 at = kAway) {
    return {{"id", money::kPlayer},
            {"name", "Player"},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{{"type", "Player"}, {"money", money}},
              {{"type", "RigidBody"}, {"isKinematic", true}},
              {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}}}}};
}

inline json Pool(int pooledAmount = 20, bool withTemplate = true) {
    json pool = {{"type", "MoneyPoolManager"}, {"pooledAmount", pooledAmount}};
    if (withTemplate) pool["pooledObject"] = "$Money";
    return {{"id", money::kPool}, {"name", "MoneyPool"}, {"components", json::array({pool})}};
}

// The basic managers, the flying-money template and `extra`.
inline json MoneyPark(const std::vector<json>& extra) {
    json level = LevelWith(extra);
    level["templates"] = {{"Money", {{"id", 0}, {"name", "Money"}, {"components", {{{"type", "FollowingMoney"}}}}}}};
    return level;
}

// Counts fixed steps, so tests can pace themselves by physics steps rather than frames.
struct StepCounter : eng::Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
};

class MoneyRun {
public:
    explicit MoneyRun(std::uint64_t seed = 7, std::unique_ptr<eng::KeyValueStore> store = nullptr) : t(seed) {
        if (store) t.runtime.SetStore(std::move(store));
        RegisterAllComponents(t.runtime.registry());
    }

    eng::test::TestRuntime t;
    StepCounter* counter = nullptr;

    void Load(const std::vector<json>& extra) {
        t.LoadLevel(MoneyPark(extra));
        counter = &t.scene().CreateObject("Steps").AddComponent<StepCounter>();
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    MoneyBlock& PileAt(int id) { return *Obj(id).GetComponent<MoneyBlock>(); }
    Player& Wallet() { return *Obj(money::kPlayer).GetComponent<Player>(); }
    MoneyPoolManager& PoolManager() { return *Obj(money::kPool).GetComponent<MoneyPoolManager>(); }
    void MovePlayer(eng::Vec3 to) { Obj(money::kPlayer).transform().SetPosition(to); }
    void EnterPile(int id) { MovePlayer(Obj(id).transform().position()); }

    // Runs whole frames until `n` more fixed steps have run.
    void Steps(int n) {
        const int until = counter->steps + n;
        while (counter->steps < until) t.Frames(1);
    }
    int VisibleMoney(int pileId) {
        int n = 0;
        for (auto& m : PileAt(pileId).moneys) n += m->activeSelf() ? 1 : 0;
        return n;
    }
    int FlyingPieces() {
        int n = 0;
        for (auto& p : PoolManager().pooledObjects) n += p->activeSelf() ? 1 : 0;
        return n;
    }
};

// A fresh store holding what `from` committed: the save as the next start of the game finds it.
inline std::unique_ptr<eng::KeyValueStore> Reopened(eng::KeyValueStore& from) {
    auto store = std::make_unique<eng::MemoryStore>();
    for (auto& [key, value] : from.All()) store->SetInt(key, value);
    return store;
}

}  // namespace game::test
