// Price pads through the real loop: the player stands on a pad and the physics steps pay.

#include "engine/audio/AudioDevice.h"
#include "engine/level/LevelError.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/physics/Collider.h"
#include "tests/common/PadPark.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

namespace game {
namespace {

using namespace test;
using test::pads::kBurst;

// A pad's id is also its save key written in decimal: pad 2000 keeps what is left to pay under
// "2000" and its shown flag under "2000_tutorial". The pad's burst has an id too, an offset from
// the pad's. Changing an id here means changing the string literals in the tests as well.
constexpr int kPadA = 2000, kPadB = 2010;

// A pad whose unlock counts the hooks, standing in for what a bought area would switch on.
class HookedArea : public OpenArea {
public:
    // The two counters tell the two ways into an open pad apart: a purchase in this run raises
    // `opened`, a pad found already paid when it starts raises `restored`. A pad that ran both
    // hooks would show up as 1 and 1.
    int opened = 0, restored = 0;
    PadSells Sells() const override { return PadSells::EarningPlace; }

protected:
    void OnOpen() override { ++opened; }
    void OnOpenLoad() override { ++restored; }
};

// Relies on the order in which Pad() lists its components: the trigger collider at 0, the price
// pad at 1. The JSON comes in by value, so the caller's pad keeps its own type.
json Hooked(json pad) {
    pad["components"][1]["type"] = "HookedArea";
    return pad;
}

// The pad's event is given this object's address and a method, so the counter has to stay alive
// for as long as the pad may still open.
struct EventCount {
    int raised = 0;
    void Hit() { ++raised; }
};

// The fixture is itself a pad park, so tests call Load, StandOn and Steps directly. Tests that
// need a prepared save, a restart or a fresh park per case build their own PadRun instead. The
// null default for the store lets gtest construct the fixture without arguments.
class OpenAreaTest : public ::testing::Test, protected PadRun {
protected:
    explicit OpenAreaTest(std::unique_ptr<eng::KeyValueStore> store = nullptr) : PadRun(std::move(store)) {
        // The level names component types as strings, so the type has to be registered before Load
        // meets "HookedArea". The registry belongs to one runtime: a PadRun built inside a test
        // needs its own registration.
        t.runtime.registry().Add<HookedArea>("HookedArea");
    }
    // Dereferences without a check, so use it just for pads that went through Hooked().
    HookedArea& Hooks(int id) { return *Obj(id).GetComponent<HookedArea>(); }
    // Counts what the silent audio device recorded. With no such device the result is 0, so only
    // an expected count above 0 also proves that the device was there.
    int Cues(const std::string& clip) {
        int n = 0;
        if (auto* device = eng::NullAudioDevice::Find(t.runtime))
            for (const auto& s : device->oneShots()) n += s.clip == clip ? 1 : 0;
        return n;
    }
    // The compass keeps transforms, not ids, so a pad is found by comparing addresses.
    bool Listed(int pad) {
        for (auto& place : CompassList().compassObjects)
            if (place.get() == &Obj(pad).transform()) return true;
        return false;
    }
};

TEST_F(OpenAreaTest, APadIsPaidSliceBySliceAndOpensOnTheLastStep) {
    Load(1000, {Hooked(Pad(kPadA, 5, 100)), Pad(kPadB, -5, 20)});
    EventCount paid;
    PadAt(kPadA).OnOpenArea.Add(&paid, &EventCount::Hit);
    t.Frames(1);
    EXPECT_EQ(Label(kPadA), "$100");
    EXPECT_FLOAT_EQ(Fill(kPadA), 0.0f);
    ASSERT_TRUE(Listed(kPadA));

    // 100 pays 3 a step: 33 steps leave 1.
    StandOn(kPadA);
    Steps(33);
    EXPECT_EQ(Label(kPadA), "$1");
    // The fill is the paid share of the full price: 99 of 100. Price and wallet are both in the
    // store already, with the pad still unfinished, because a step saves what it moved.
    EXPECT_NEAR(Fill(kPadA), 0.99f, 1e-6);
    EXPECT_EQ(Wallet().money, 901);
    EXPECT_EQ(Saved("2000"), 1);
    EXPECT_EQ(Saved("money"), 901);
    EXPECT_EQ(LightPulses(), 33u);
    EXPECT_EQ(paid.raised, 0);
    EXPECT_TRUE(Obj(kPadA).activeSelf());

    // The last step takes the 1 that is left, not the usual 3, so the wallet ends at 900 and not
    // at 898.
    Steps(1);
    EXPECT_EQ(Wallet().money, 900);
    EXPECT_EQ(Saved("2000"), 0);
    EXPECT_FALSE(Obj(kPadA).activeSelf());
    EXPECT_FALSE(Obj(kPadA).GetComponent<eng::Collider>()->enabled());
    EXPECT_FALSE(Listed(kPadA));
    EXPECT_TRUE(Listed(kPadB));
    EXPECT_EQ(Cues("openArea"), 1);
    EXPECT_EQ(Hooks(kPadA).opened, 1);
    EXPECT_EQ(Hooks(kPadA).restored, 0);
    EXPECT_EQ(paid.raised, 1);
    // The burst left the pad in place, so switching the pad off did not clear it.
    eng::SceneObject& burst = Obj(kPadA + kBurst);
    EXPECT_EQ(burst.transform().parent(), nullptr);
    EXPECT_TRUE(burst.activeInScene());
    EXPECT_TRUE(burst.GetComponent<eng::ParticleEffect>()->isPlaying());

    // Standing on where the pad was pays nothing more.
    Steps(5);
    EXPECT_EQ(Wallet().money, 900);
    EXPECT_EQ(paid.raised, 1);

    // A pad under 30 pays 1 a step.
    StandOn(kPadB);
    // Seven steps of 1 take the label from 20 to 13 and the wallet from 900 to 893. The step sizes
    // in these tests fit a thirtieth of the full price, rounded down but at least 1: 100 pays 3,
    // 60 pays 2, 20 pays 1.
    Steps(7);
    EXPECT_EQ(Label(kPadB), "$13");
    EXPECT_EQ(Wallet().money, 893);
}

TEST_F(OpenAreaTest, AnEmptyWalletStopsPaymentAndThePaidPartComesBackAfterARestart) {
    Load(10, {Pad(kPadA, 5, 100)});
    t.Frames(1);
    StandOn(kPadA);
    // The wallet goes 10, 7, 4, 1 while the price falls to 91. The next step can take just 1,
    // which leaves 0 and 90. The four steps after that move nothing and pulse no light, hence 4
    // pulses for 8 steps.
    Steps(3);
    EXPECT_EQ(Wallet().money, 1);
    EXPECT_EQ(Label(kPadA), "$91");
    // The last unit is a step of its own: the step never takes more than the wallet holds.
    Steps(5);
    EXPECT_EQ(Wallet().money, 0);
    EXPECT_EQ(Label(kPadA), "$90");
    EXPECT_EQ(LightPulses(), 4u);

    PadRun next(ReopenedPads(t.runtime.store()));
    next.Load(0, {Pad(kPadA, 5, 100)});
    next.t.Frames(1);
    EXPECT_EQ(next.PadAt(kPadA).currentPrice, 90);
    EXPECT_EQ(next.Label(kPadA), "$90");
    EXPECT_NEAR(next.Fill(kPadA), 0.1f, 1e-6);
}

TEST_F(OpenAreaTest, ANonPlayerBodyOrAPlayerSteeringPaysNothing) {
    struct Case {
        const char* what;
        std::function<void(PadRun&)> hold, release;
    } cases[] = {
        {"finger on the screen", [](PadRun& r) { r.Input().SetScriptedPointer(true); },
         [](PadRun& r) { r.Input().SetScriptedPointer(false); }},
        {"stick pushed", [](PadRun& r) { r.Input().SetScriptedStick(eng::Vec2(0.01f, 0)); },
         [](PadRun& r) { r.Input().SetScriptedStick(std::nullopt); }},
        {"movement key held", [](PadRun& r) { r.Input().SetKey(eng::Key::W, true); },
         [](PadRun& r) { r.Input().SetKey(eng::Key::W, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh park per case, so neither the wallet nor a held input carries over into the next
        // one.
        PadRun run;
        run.Load(500, {Pad(kPadA, 5, 90)});
        run.t.Frames(1);
        run.StandOn(kPadA);
        // The input starts after the player has arrived, so the contact with the pad exists and
        // only the steering can be what stops payment. A stick at 0.01 already counts as steering.
        c.hold(run);
        run.Steps(4);
        EXPECT_EQ(run.Wallet().money, 500);
        EXPECT_EQ(run.PadAt(kPadA).currentPrice, 90);
        c.release(run);
        // Back where it stood when the key moved it, the player pays again at once: three steps of 3.
        run.StandOn(kPadA);
        // On first arrival StandOn pays nothing, as the untouched 500 above shows. Here the player
        // was on the pad already, so StandOn accounts for one payment and the two steps for two
        // more: 500 - 3 * 3 = 491.
        run.Steps(2);
        EXPECT_EQ(run.Wallet().money, 491);
    }

    // A visitor (any body without the player) standing on the pad.
    json visitor = {{"id", 3000},
                    {"name", "Visitor"},
                    {"position", {5, 1, 0}},
                    {"components",
                     {{{"type", "RigidBody"}, {"isKinematic", true}}, {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}}}}};
    // The visitor is placed at the pad's own x of 5, and this park's player is not sent there, so
    // a payment could only come from the visitor's contact.
    Load(500, {Pad(kPadA, 5, 90), visitor});
    t.Frames(1);
    Steps(10);
    EXPECT_EQ(PadAt(kPadA).currentPrice, 90);
    EXPECT_EQ(Wallet().money, 500);
}

// Values no run of the game writes, typed into the save: the pad reads the nearest remainder it
// can have, says which key it read otherwise, and never takes more than its price.
TEST_F(OpenAreaTest, AnEditedRemainderOutsideThePriceIsClampedWithAWarningNamingTheKey) {
    struct Case {
        const char* what;
        int saved;
        int readsAs;
    } cases[] = {{"above the price", 150, 100}, {"the largest value in an opened pad", INT_MAX, 100}, {"far below 0", -1'000'000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = std::make_unique<eng::MemoryStore>();
        // The save is filled before the park takes the store over, because the pad reads its
        // remainder when it starts.
        store->SetInt("2000", c.saved);
        PadRun run(std::move(store));
        run.Load(1000, {Pad(kPadA, 5, 100), Pad(kPadB, -5, 40)});
        run.t.Frames(1);
        EXPECT_EQ(run.PadAt(kPadA).currentPrice, c.readsAs);
        EXPECT_TRUE(run.t.log().Contains("save key '2000'")) << "no warning names the key";
        EXPECT_TRUE(run.t.log().Contains(std::to_string(c.saved)));
        run.StandOn(kPadA);
        // More than enough steps: 100 at 3 a step is paid after 34, and the remaining ones must
        // take nothing. The wallet therefore ends at 900 for the values read as 100, and at 1000
        // for the one read as 0.
        run.Steps(60);
        EXPECT_EQ(run.PadAt(kPadA).currentPrice, 0);
        EXPECT_FALSE(run.Obj(kPadA).activeSelf());
        EXPECT_EQ(run.Wallet().money, 1000 - c.readsAs);
    }
}

TEST_F(OpenAreaTest, APadOpenedEarlierIsRestoredSwitchedOffWithOneRebuildAndNoEvent) {
    struct Case {
        const char* what;
        int startPrice;
        // Empty means the key is not written at all, which differs from a saved 0: the pad then
        // falls back to its start price, and a start price of 0 counts as opened.
        std::optional<int> saved;
    } cases[] = {{"paid off in an earlier run", 100, 0}, {"free, never saved", 0, std::nullopt}, {"saved below 0", 50, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = std::make_unique<eng::MemoryStore>();
        if (c.saved) store->SetInt("2000", *c.saved);
        PadRun run(std::move(store));
        run.t.runtime.registry().Add<HookedArea>("HookedArea");
        run.Load(500, {Hooked(Pad(kPadA, 5, c.startPrice)), Pad(kPadB, -5, 40)});
        EventCount paid;
        run.PadAt(kPadA).OnOpenArea.Add(&paid, &EventCount::Hit);
        // Taken after Load but before the first frame, so the rebuild that restoring causes falls
        // inside the count. Three frames follow to catch a second one.
        const int rebuildsBefore = run.Rebuilds();
        run.t.Frames(3);
        HookedArea& pad = *run.Obj(kPadA).GetComponent<HookedArea>();
        EXPECT_FALSE(run.Obj(kPadA).activeSelf());
        EXPECT_FALSE(run.Obj(kPadA).GetComponent<eng::Collider>()->enabled());
        EXPECT_EQ(pad.currentPrice, 0);
        EXPECT_EQ(pad.restored, 1);
        EXPECT_EQ(pad.opened, 0);
        EXPECT_EQ(paid.raised, 0);
        EXPECT_EQ(run.Rebuilds() - rebuildsBefore, 1);
        ASSERT_EQ(run.CompassList().compassObjects.size(), 1u);
        EXPECT_EQ(run.CompassList().compassObjects[0].get(), &run.Obj(kPadB).transform());
        int cues = 0;
        for (const auto& s : eng::NullAudioDevice::Find(run.t.runtime)->oneShots()) cues += s.clip == "openArea" ? 1 : 0;
        EXPECT_EQ(cues, 0);
    }
}

TEST_F(OpenAreaTest, APadIsShownOnceOverTheLifeOfTheSaveWhetherOrNotItIsPaid) {
    Load(0, {Pad(kPadA, 5, 100, true), Pad(kPadB, -5, 100, false)});
    t.Frames(1);
    EXPECT_EQ(Saved("2000_tutorial"), 1);
    // Pad B is not marked for showing, so no flag may be written for it; -999 is neither of the
    // values a flag would hold.
    EXPECT_EQ(Saved("2010_tutorial"), -999);
    ASSERT_EQ(Tour().tutorialObjects.size(), 1u);
    EXPECT_EQ(Tour().tutorialObjects[0].get(), &Obj(kPadA).transform());

    // Unpaid, restarted: not shown again.
    PadRun next(ReopenedPads(t.runtime.store()));
    next.Load(0, {Pad(kPadA, 5, 100, true), Pad(kPadB, -5, 100, false)});
    next.t.Frames(1);
    EXPECT_TRUE(next.Tour().tutorialObjects.empty());
    EXPECT_FALSE(next.Tour().tutorialRunning);
    EXPECT_EQ(next.PadAt(kPadA).currentPrice, 100);
}

TEST_F(OpenAreaTest, TheOutlinePulsesExactlyWhileTheWalletCoversTheRestJudgedBeforeEachStep) {
    // The limit is inclusive: a wallet of 60 covers a rest of 60 but not one of 61. No frame runs
    // between the ModifyMoney calls and the checks, so the outlines have to follow the wallet
    // within the call itself.
    Load(60, {Pad(kPadA, 5, 60), Pad(kPadB, -5, 61)});
    t.Frames(1);
    EXPECT_TRUE(Pulsing(kPadA));
    EXPECT_FALSE(Pulsing(kPadB));
    Wallet().ModifyMoney(1);
    EXPECT_TRUE(Pulsing(kPadB));
    Wallet().ModifyMoney(-2);
    EXPECT_FALSE(Pulsing(kPadA));
    EXPECT_FALSE(Pulsing(kPadB));
    Wallet().ModifyMoney(1);

    // 60 pays 2 a step; the wallet goes to 58 before the price does, so the outline is off
    // although wallet and price are both 58 afterwards.
    StandOn(kPadA);
    Steps(1);
    EXPECT_EQ(Wallet().money, 58);
    EXPECT_EQ(PadAt(kPadA).currentPrice, 58);
    EXPECT_FALSE(Pulsing(kPadA));
}

TEST_F(OpenAreaTest, APadListedBeforeThePlayerJudgesItsOutlineOnTheSavedWallet) {
    auto store = std::make_unique<eng::MemoryStore>();
    store->SetInt("money", 500);
    PadRun run(std::move(store));
    // The third argument lists objects ahead of the player, so the pad may start before the saved
    // wallet is in place. Judged on the starting wallet of 0, the outline would stay off.
    run.Load(0, {}, {Pad(kPadA, 5, 100)});
    run.t.Frames(1);
    EXPECT_EQ(run.Wallet().money, 500);
    EXPECT_TRUE(run.Pulsing(kPadA));
}

TEST_F(OpenAreaTest, APadWhosePriceALevelLoweredBelowWhatWasLeftAsksNoMoreThanTheNewPrice) {
    struct Case {
        const char* what;
        int price;
    } cases[] = {{"lowered to 30", 30}, {"made free", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Partly paid under the old price: 50 were left to pay.
        auto store = std::make_unique<eng::MemoryStore>();
        store->SetInt("2000", 50);
        PadRun run(std::move(store));
        run.Load(100, {Pad(kPadA, 5, c.price)});
        run.t.Frames(1);
        // The rest is the smaller of the saved 50 and the new price: 30 in the first case, 0 in
        // the second, which makes the pad an opened one. A price of 0 is also why the fill is
        // checked for NaN, since a paid share of 0 / 0 has no value.
        EXPECT_EQ(run.PadAt(kPadA).currentPrice, c.price);
        EXPECT_EQ(run.Obj(kPadA).activeSelf(), c.price > 0);
        EXPECT_FALSE(std::isnan(run.Fill(kPadA)));
        run.StandOn(kPadA);
        run.Steps(40);
        EXPECT_FALSE(run.Obj(kPadA).activeSelf());
        EXPECT_EQ(run.Wallet().money, 100 - c.price);
    }
}

TEST_F(OpenAreaTest, ABrokenPadIsALevelErrorNamingTheField) {
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        const char* expected;
    } cases[] = {
        {"negative price", [](json& p) { p["components"][1]["startPrice"] = -5; }, "startPrice"},
        {"no label", [](json& p) { p["components"][1].erase("currentPriceText"); }, "currentPriceText"},
        {"no fill", [](json& p) { p["components"][1].erase("fillImage"); }, "fillImage"},
        {"no outline", [](json& p) { p["components"][1].erase("outlineAnimator"); }, "outlineAnimator"},
        {"no burst", [](json& p) { p["components"][1].erase("particle"); }, "particle"},
        {"no trigger", [](json& p) { p["components"][0]["isTrigger"] = false; }, "trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the pad has exactly one thing wrong and the field named in
        // the message can only come from that.
        json pad = Pad(kPadA, 5, 100);
        c.breakIt(pad);
        PadRun run;
        try {
            run.Load(0, {pad});
            ADD_FAILURE() << "loaded";
        } catch (const eng::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // Two pads with one id: their saves would mix.
    PadRun run;
    EXPECT_THROW(run.Load(0, {Pad(kPadA, 5, 100), Pad(kPadA, -5, 50)}), eng::LevelError);
}

}  // namespace
}  // namespace game
