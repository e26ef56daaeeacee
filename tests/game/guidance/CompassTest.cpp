// The compass reminder through the real loop: when the countdown finds enough money, the
// tutorial camera tours every pad still for sale, once per run.

#include "tests/common/PadPark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace game {
namespace {

using namespace test;
using namespace test::pads;

constexpr int kPadA = 2000, kPadB = 2010, kPadC = 2020;

json Countdown() { return {{"id", kCountdown}, {"name", "Countdown"}, {"components", {{{"type", "CompassCountdown"}}}}}; }

// A tour as the run saw it start: when, and the pads in its queue.
struct TourStart {
    double at;
    std::vector<int> places;
};

TEST(CompassTest, TheListKeepsDuplicatesAndRemovesTheFirstOccurrence) {
    PadRun run;
    run.Load(0, {{{"id", 3000}, {"name", "P"}}, {{"id", 3001}, {"name", "Q"}}});
    Compass& compass = run.CompassList();
    eng::Transform& p = run.Obj(3000).transform();
    eng::Transform& q = run.Obj(3001).transform();
    for (eng::Transform* t : {&p, &q, &p}) compass.AddCompassObject(*t);
    compass.RemoveCompassObject(p);
    compass.RemoveCompassObject(run.Obj(kPlayer).transform());  // not listed: nothing
    ASSERT_EQ(compass.compassObjects.size(), 2u);
    EXPECT_EQ(compass.compassObjects[0].get(), &q);
    EXPECT_EQ(compass.compassObjects[1].get(), &p);
}

TEST(CompassTest, TheFirstCountdownThatFindsEnoughMoneyToursThePadsForSaleOnce) {
    struct Case {
        const char* what;
        int money;
        // Run before the frame whose clock first reaches the time.
        std::vector<std::pair<double, std::function<void(PadRun&)>>> script;
        std::vector<TourStart> tours;
    } cases[] = {
        {"150 at the first test", 150, {}, {{90, {kPadA, kPadB}}}},
        {"exactly the required 100", 100, {}, {{90, {kPadA, kPadB}}}},
        {"50 at 90 s, 120 at 180 s", 50, {{120, [](PadRun& r) { r.Wallet().ModifyMoney(70); }}}, {{180, {kPadA, kPadB}}}},
        {"a tour under way swallows it", 500,
         {{89.5, [](PadRun& r) { r.Tour().AddNewTutorialObject(r.Obj(kPlayer).transform()); }}},
         {{89.5, {kPlayer}}}},
        {"a pad paid off before is not visited", 500,
         {{10, [](PadRun& r) { r.StandOn(kPadA); }}, {20, [](PadRun& r) { r.MovePlayer(kOffPads); }}},
         {{90, {kPadB}}}},
        {"a pad switched on later comes last", 150,
         {{30, [](PadRun& r) { r.Obj(kPadC).SetActive(true); }}},
         {{90, {kPadA, kPadB, kPadC}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PadRun run;
        run.Load(c.money, {Pad(kPadA, 5, 30), Pad(kPadB, -5, 400), Pad(kPadC, 15, 400, false, false), Countdown()});
        std::vector<TourStart> tours;
        std::size_t next = 0;
        bool running = false;
        eng::Time& clock = run.t.runtime.time();
        // Four countdowns' worth: enough to see that no second reminder comes.
        while (clock.time() < 370) {
            const double upcoming = clock.time() + 1.0 / 60;
            while (next < c.script.size() && c.script[next].first <= upcoming + 1e-9) c.script[next++].second(run);
            TutorialManager& tour = run.Tour();
            if (tour.tutorialRunning && !running) {
                TourStart s{clock.time(), {}};
                for (auto& place : tour.tutorialObjects) s.places.push_back(place ? place->object().id() : 0);
                tours.push_back(s);
            }
            running = tour.tutorialRunning;
            run.t.Frames(1);
        }
        ASSERT_EQ(tours.size(), c.tours.size());
        for (std::size_t i = 0; i < tours.size(); ++i) {
            EXPECT_NEAR(tours[i].at, c.tours[i].at, 0.05) << "tour " << i;
            EXPECT_EQ(tours[i].places, c.tours[i].places) << "tour " << i;
        }
    }
}

}  // namespace
}  // namespace game
