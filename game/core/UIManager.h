#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/UIText.h"
#include "game/core/Singleton.h"

namespace game {

// The money counter at the top of the screen. The wallet pushes every new amount here (the
// player loads the saved amount on its first frame and shows it then), so the counter does
// not need to know who holds the money.
class UIManager : public Singleton<UIManager> {
public:
    eng::Ref<eng::UIText> moneyText;

    void Fields(eng::FieldBinder& b) override;
    void UpdateMoneyText(int money);
};

}  // namespace game
