#pragma once

#include "engine/core/Ref.h"
#include "engine/core/FieldBinder.h"
#include "game/core/Singleton.h"

#include <vector>

namespace game {

// Makes the flying money pieces once and lends them out: a switched-off piece is free.
class MoneyPoolManager : public Singleton<MoneyPoolManager> {
public:
    static constexpr int kDefaultPooledAmount = 20;  // one full collection's burst

    eng::TemplateRef pooledObject;                   // the piece; stored switched on
    int pooledAmount = kDefaultPooledAmount;         // [Limit: >= 0] pieces made before the first frame
    std::vector<eng::Ref<eng::SceneObject>> pooledObjects;

    void Fields(eng::FieldBinder& b) override;
    // A piece stored switched off would meet the player for the first time on a pile, as a
    // pile switches it on, and stay there for good: the pool never gets it back.
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;

    // A free piece, growing the pool when every piece is out; nullptr without a template.
    eng::SceneObject* GetPooledObject();

private:
    eng::SceneObject* Make();
};

}  // namespace game
