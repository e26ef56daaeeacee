#include "game/core/UIManager.h"

#include "engine/level/FieldBinder.h"
#include "game/characters/Player.h"
#include "game/core/MoneyText.h"

namespace game {

void UIManager::Fields(eng::FieldBinder& b) { b.Field("moneyText", moneyText); }

void UIManager::OnFirstFrame() { UpdateMoneyText(); }

void UIManager::UpdateMoneyText() {
    Player* player = Player::Instance(runtime());
    if (!player || !moneyText) return;
    moneyText->SetText(FormatMoney(player->money, UserLocale()));
}

}  // namespace game
