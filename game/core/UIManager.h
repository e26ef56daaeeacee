#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/UIText.h"
#include "game/core/Singleton.h"

namespace game {

// Keeps the money counter at the top of the screen in step with the wallet.
class UIManager : public Singleton<UIManager> {
public:
    eng::Ref<eng::UIText> moneyText;

    void Fields(eng::FieldBinder& b) override;
    void OnFirstFrame() override;
    void UpdateMoneyText();
};

}  // namespace game
