// The pad kinds as the game registers them, and the guarantee that each says what it sells.

#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelError.h"
#include "game/GameModule.h"
#include "game/progression/PadKinds.h"
#include "tests/game/progression/UnlockPark.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace game {
namespace {

using namespace test;

constexpr int kPad = 3000, kTarget = 3100;
constexpr int kRich = 1000;
constexpr int kPrice = 30;

// A kind made straight from OpenArea that forgot to say what it sells.
class SilentPad : public OpenArea {};

// The autopilot and the balance tool read a pad's kind through this answer alone: every kind
// the game registers gives one, and only the bare pad sells nothing.
TEST(PadKindsTest, EveryRegisteredKindOfPadSaysWhatItSells) {
    eng::ComponentRegistry registry;
    RegisterAllComponents(registry);
    bool sawBarePad = false;
    for (const std::string& name : registry.Names()) {
        const std::unique_ptr<eng::Component> component = registry.Create(name);
        const auto* pad = dynamic_cast<const OpenArea*>(component.get());
        if (!pad) continue;
        SCOPED_TRACE(name);
        if (name == "OpenArea") {
            sawBarePad = true;
            EXPECT_EQ(pad->Sells(), PadSells::Nothing);
        } else {
            EXPECT_NE(pad->Sells(), PadSells::Nothing);
        }
    }
    EXPECT_TRUE(sawBarePad);
}

TEST(PadKindsTest, AKindThatDoesNotSayWhatItSellsIsALevelErrorAtThePad) {
    UnlockRun run;
    run.t.runtime.registry().Add<SilentPad>("SilentPad");
    try {
        run.Load(kRich, {VariantPad("SilentPad", kPad, 5, kPrice, json::object()), Thing(kTarget, {5, 0, 8})});
        ADD_FAILURE() << "loaded";
    } catch (const eng::LevelError& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("says what it sells"), std::string::npos) << said;
        EXPECT_NE(said.find("/components/1"), std::string::npos) << "names the pad's component: " << said;
    }
}

}  // namespace
}  // namespace game
