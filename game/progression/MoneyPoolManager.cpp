/*
 * Builds pieces from a template ahead of use and hands out the first one that is switched off.
 * Both the initial fill and later growth go through Make, so each piece ends up in the list. The
 * borrower switches a piece on, and switching it off is all that returns it.
 */
#include "game/progression/MoneyPoolManager.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelError.h"
#include "engine/level/LevelLoader.h"
#include "engine/level/Template.h"

namespace game {

void MoneyPoolManager::Fields(eng::FieldBinder& b) {
    b.Field("pooledObject", pooledObject);
    b.Field("pooledAmount", pooledAmount);
}

void MoneyPoolManager::Validate(eng::LevelCheck& check) const {
    if (!pooledObject) return;
    const auto& tree = pooledObject->tree();
    const auto active = tree.find("active");
    // A missing or non-boolean "active" entry counts as switched on.
    const bool storedOn = active == tree.end() || !active->is_boolean() || active->get<bool>();
    check.Require(storedOn, "pooledObject",
                  "a piece template stored switched on, but \"$" + pooledObject->name() + "\" has \"active\": false");
}

void MoneyPoolManager::OnFirstFrame() {
    if (!pooledObject) return;
    for (int i = 0; i < pooledAmount; ++i) Make();
}

eng::SceneObject* MoneyPoolManager::Make() {
    // Made switched on so each piece meets the player once, inside the pool, before its first flight.
    eng::SceneObject& piece = eng::Instantiate(runtime(), *pooledObject);
    piece.SetActive(false);
    pooledObjects.push_back(piece.ref());
    return &piece;
}

eng::SceneObject* MoneyPoolManager::GetPooledObject() {
    if (!pooledObject) return nullptr;
    // Taking a piece does not reserve it: until it is switched on, the next call returns the same
    // one.
    for (auto& p : pooledObjects)
        if (eng::SceneObject* o = p.get(); o && !o->activeInScene()) return o;
    return Make();
}

}  // namespace game
