/*
 * Checks the player's wallet, the rule that one player exists per level, and turning toward a
 * target. Load builds a level from the objects a test passes in, and the tests then read the
 * wallet through Player::Instance and the counter through the level's money label. StoreReader
 * subscribes to the wallet's change event to record what is already written by the time
 * subscribers run.
 */
#include "engine/level/LevelLoader.h"
#include "engine/ui/UIText.h"
#include "game/GameModule.h"
#include "game/characters/Player.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <climits>

namespace game {
namespace {

using test::json;

json PlayerObject(int money) {
    return {{"id", 1000}, {"name", "Player"}, {"components", {{{"type", "Player"}, {"money", money}}}}};
}

class PlayerTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    // The level names its components by type string, so the types are registered before it loads.
    void Load(const std::vector<json>& extra) {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(test::LevelWith(extra));
    }
    // Dereferences without a check, so the level must hold a player; the test for a missing one
    // calls Instance directly.
    Player& P() { return *Player::Instance(t.runtime); }
    std::string Counter() { return t.scene().FindById(test::ids::kMoneyText)->GetComponent<eng::UIText>()->text(); }
};

struct StoreReader : eng::Component {
    int seenInStore = -1;
    int seenInWallet = -1;
    int calls = 0;
    void Read() {
        ++calls;
        seenInStore = runtime().store().GetInt("money", -1);
        seenInWallet = Player::Instance(runtime())->money;
    }
};

TEST_F(PlayerTest, WalletComesFromTheStoreOrTheLevelBeforeTheFirstFrame) {
    Load({PlayerObject(25)});
    t.Frames(1);
    EXPECT_EQ(P().money, 25);
    EXPECT_EQ(Counter(), "$25");
    EXPECT_FALSE(t.runtime.store().HasKey("money"));  // nothing saved until the first change

    // A second runtime has its own store, so the 1500 saved here must win over the level's 25.
    eng::test::TestRuntime next;
    next.runtime.store().SetInt("money", 1500);
    RegisterAllComponents(next.runtime.registry());
    next.LoadLevel(test::LevelWith({PlayerObject(25)}));
    next.Frames(1);
    EXPECT_EQ(Player::Instance(next.runtime)->money, 1500);
    EXPECT_EQ(next.scene().FindById(test::ids::kMoneyText)->GetComponent<eng::UIText>()->text(), "$1.5K");
}

TEST_F(PlayerTest, ModifyMoneySavesBeforeSubscribersRunAndZeroStillCounts) {
    Load({PlayerObject(100)});
    t.Frames(1);
    auto& reader = t.scene().CreateObject("reader").AddComponent<StoreReader>();
    P().OnModifyMoney.Add(&reader, &StoreReader::Read);
    P().ModifyMoney(-30);
    EXPECT_EQ(reader.seenInStore, 70);
    EXPECT_EQ(reader.seenInWallet, 70);
    EXPECT_EQ(Counter(), "$70");
    t.runtime.store().SetInt("money", 12345);  // proves the next call writes again
    P().ModifyMoney(0);
    EXPECT_EQ(reader.calls, 2);
    // Adding zero leaves 70 in the wallet, yet it still overwrites the planted 12345 and notifies
    // the reader a second time.
    EXPECT_EQ(t.runtime.store().GetInt("money", 0), 70);
}

TEST_F(PlayerTest, WalletSaturatesAtThe32BitLimits) {
    Load({PlayerObject(INT_MAX - 5)});
    t.Frames(1);
    // The true sum would be 95 past INT_MAX, so the wallet stops at 2147483647, which the counter
    // rounds to 2147.5M.
    P().ModifyMoney(100);
    EXPECT_EQ(P().money, INT_MAX);
    EXPECT_EQ(Counter(), "$2147.5M");
    P().money = INT_MIN + 5;
    P().ModifyMoney(-100);
    EXPECT_EQ(P().money, INT_MIN);
    EXPECT_EQ(t.runtime.store().GetInt("money", 0), INT_MIN);
}

TEST_F(PlayerTest, ASecondPlayerDestroysItselfWhenCreated) {
    Load({PlayerObject(1), {{"id", 1001}, {"name", "Impostor"}, {"components", {{{"type", "Player"}, {"money", 9}}}}}});
    // No frame has run yet, so the second player is already gone when loading ends.
    EXPECT_EQ(t.scene().FindById(1001), nullptr);
    eng::SceneObject& copy = eng::Instantiate(t.runtime, *t.scene().FindById(1000), eng::Vec3(0), eng::IdentityQuat());
    EXPECT_TRUE(copy.destroyed());
    t.Frames(1);
    EXPECT_EQ(&P().object(), t.scene().FindById(1000));
}

TEST_F(PlayerTest, MissingPlayerIsLoggedAsAnError) {
    Load({});
    EXPECT_EQ(Player::Instance(t.runtime), nullptr);
    ASSERT_FALSE(t.log().entries().empty());
    // Looks at the newest entry only, so nothing that logs may come between the lookup and this
    // line.
    EXPECT_EQ(t.log().entries().back().level, eng::LogLevel::Error);
}

TEST_F(PlayerTest, LookToTargetTurnsAboutTheVerticalAxisOnly) {
    Load({PlayerObject(0), {{"id", 1001}, {"name", "Desk"}, {"position", {3, 5, 0}}},
          {{"id", 1002}, {"name", "Above"}, {"position", {0, 9, 0}}}});
    // The desk is 3 units east and 5 up; dropping the height leaves a heading of +X.
    P().LookToTarget(t.scene().FindById(1001)->transform());
    const eng::Vec3 f = P().transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.y, 0, 1e-5);
    const eng::Quat before = P().transform().rotation();
    P().LookToTarget(t.scene().FindById(1002)->transform());  // straight above: no heading
    const eng::Quat after = P().transform().rotation();
    EXPECT_FALSE(std::isnan(after.w));
    EXPECT_NEAR(glm::dot(before, after), 1, 1e-6);
}

}  // namespace
}  // namespace game
