/*
 * Formats the amount in the user's locale through FormatMoney; with no text bound, the update is
 * dropped.
 */
#include "game/core/UIManager.h"

#include "engine/core/FieldBinder.h"
#include "game/core/MoneyText.h"

namespace game {

void UIManager::Fields(eng::FieldBinder& b) { b.Field("moneyText", moneyText); }

void UIManager::UpdateMoneyText(int money) {
    if (!moneyText) return;
    moneyText->SetText(FormatMoney(money));
}

}  // namespace game
