#include "game/progression/MoneyBlock.h"

#include "game/core/ParkStats.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "engine/core/KeyValueStore.h"
#include "game/characters/Player.h"
#include "game/core/AudioManager.h"
#include "game/progression/MoneyPoolManager.h"

#include <algorithm>
#include <climits>
#include <string>

namespace game {

namespace {
int Saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
}  // namespace

int MoneyBlock::VisibleCount(int amount, int objectCount) {
    if (amount == 0 || objectCount <= 0) return 0;
    if (amount < kUnitsPerObject) return 1;  // negative amounts too: any debt still shows
    return std::min(amount / kUnitsPerObject, objectCount);
}

void MoneyBlock::Fields(eng::FieldBinder& b) {
    b.Field("moneyValue", moneyValue);
    b.Field("moneys", moneys);
}

void MoneyBlock::Validate(eng::LevelCheck& check) const {
    // Any amount but 0 shows the first object, so a pile without one could never show money.
    check.Require(!moneys.empty(), "moneys", "at least one money object");
}

void MoneyBlock::OnFirstFrame() {
    Load();
    OpenMoneyBlocks();
}

void MoneyBlock::Load() {
    if (loaded_) return;
    loaded_ = true;
    saveString = std::to_string(object().id());
    eng::KeyValueStore& store = runtime().store();
    if (!store.HasKey(saveString)) return;  // the level's amount stands
    const int stored = store.GetInt(saveString, moneyValue);
    // The game never saves a pile below 0: only an edited save holds one, and every payment
    // into it would vanish into the hole before any money showed.
    moneyValue = std::max(stored, 0);
    if (moneyValue != stored)
        runtime().log().Warning("save key '" + saveString + "': the money pile's amount " + std::to_string(stored) +
                                " is below 0; it reads as 0");
}

void MoneyBlock::IncreaseMoney(int value) {
    // A payment may come before the pile's first frame (its earning place ran first): load
    // the saved amount now so the payment adds to it instead of being overwritten by it.
    Load();
    const int before = moneyValue;
    moneyValue = Saturate(static_cast<long long>(moneyValue) + value);
    ParkStats::Of(runtime()).MoneyPaid(object().id(), static_cast<long long>(moneyValue) - before);
    runtime().store().SetInt(saveString, moneyValue);
    OpenMoneyBlocks();
}

void MoneyBlock::OpenMoneyBlocks() {
    for (auto& m : moneys)
        if (eng::SceneObject* o = m.get()) o->SetActive(false);
    const int visible = VisibleCount(moneyValue, static_cast<int>(moneys.size()));
    for (int i = 0; i < visible; ++i)
        if (eng::SceneObject* o = moneys[i].get()) o->SetActive(true);
}

void MoneyBlock::CloseBlocks(int launchedAmount) {
    const int visible = VisibleCount(moneyValue, static_cast<int>(moneys.size()));
    for (int i = visible - 1; i >= 0; --i)
        if (eng::SceneObject* o = moneys[i].get()) o->SetActive(false);

    const int count = static_cast<int>(moneys.size());
    const int pieces = std::min(std::max(VisibleCount(launchedAmount, count), 1), kMaxFlyingPieces);
    MoneyPoolManager* pool = MoneyPoolManager::Instance(runtime());
    if (!pool) return;
    for (int i = 0; i < pieces; ++i) {
        eng::SceneObject* piece = pool->GetPooledObject();
        if (!piece) continue;  // the pieces are only a display
        // The pieces never outnumber the objects; a destroyed object leaves the pile's own place.
        const eng::SceneObject* from = moneys[i].get();
        const eng::Transform& at = from ? from->transform() : transform();
        piece->transform().SetPositionAndRotation(at.position(), at.rotation());
        piece->SetActive(true);
    }
}

void MoneyBlock::OnBodyStay(eng::Collider& other) {
    if (moneyValue <= 0) return;
    Player* player = Player::OfBody(other);
    if (!player) return;
    Collect(*player);
}

void MoneyBlock::Collect(Player& player) {
    // The wallet takes only what fits under the 32-bit limit; the rest waits in the pile.
    const long long room = static_cast<long long>(INT_MAX) - player.money;
    const int credited = static_cast<int>(std::min<long long>(moneyValue, room));
    if (credited <= 0) return;
    const int left = moneyValue - credited;
    {
        // Wallet and pile change in one transaction: a crash between the two writes must
        // neither duplicate the amount nor lose it.
        eng::AtomicGroup group(runtime().store());
        CloseBlocks(credited);
        player.ModifyMoney(credited);
        moneyValue = left;
        runtime().store().SetInt(saveString, moneyValue);
    }
    ParkStats::Of(runtime()).MoneyCollected(credited);
    if (moneyValue != 0) OpenMoneyBlocks();
    if (AudioManager* audio = AudioManager::Instance(runtime())) audio->PlayCollectMoneyAudio();
}

}  // namespace game
