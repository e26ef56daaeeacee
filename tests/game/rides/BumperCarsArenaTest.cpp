#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavAgent.h"
#include "game/GameModule.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/flow/CustomerManager.h"
#include "game/rides/BumperCars.h"
#include "tests/game/rides/ShippedArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace game {
namespace {

namespace shipped = test::shipped;

// Where the cars are steered in a pile-up case.
enum class Aim {
    Rule,        // the ride's own headings: random, and new at every hit
    OneCorner,   // every car into the arena's north-west corner, whatever it hits
    EachOther,   // every car at the car nearest to it
};

struct PileUpCase {
    const char* name;
    Aim aim;
    // The car's body as levels wrote it before it had locks (the benchmarks' frozen copies of
    // the park still do): the car must hold it to the floor itself.
    bool bodyWithoutLocks = false;
};

// Takes the locks and the sweep off the car template's rigid body.
void DropBodyLocks(nlohmann::json& level) {
    for (auto& c : level.at("templates").at("BumperCar").at("components"))
        if (c.value("type", "") == "RigidBody")
            for (const char* f : {"freezeRotationX", "freezeRotationZ", "freezePositionY", "continuous"}) c.erase(f);
}

void PrintTo(const PileUpCase& c, std::ostream* os) { *os << c.name; }

class BumperCarsArenaTest : public ::testing::TestWithParam<PileUpCase> {
protected:
    // [Units: s] A run's drive, then the cars coast while riders change, as in the park.
    static constexpr double kDrive = 10, kCoast = 4;
    // [Units: s] Simulated time per seed.
    static constexpr double kDuration = 60;
    // [Units: m] A car never rises off the floor (a roof is 0.6 m up). Pressed into a corner
    // by the whole pile, or knocked for the step the solver takes to push it back out, it
    // may show in a wall's 0.4 m by a hand's breadth, never half of it.
    static constexpr float kMaxRise = 0.05f, kMaxHeldDepth = 0.1f, kMaxKnockDepth = 0.25f;
    // [Units: m] A car's centre stays inside the 9 m floor by half a car's width, less what a
    // knock may show.
    static constexpr float kInside = 4.5f - 0.65f + kMaxKnockDepth;
    // [Units: m/s] The upward shove the first coast gives every car, as a car wedged under
    // another in a pile-up is shoved: free to rise, it would jump 0.8 m.
    static constexpr float kShove = 4;
};

// Turns a driving car's target heading towards a point on the floor.
void AimAt(BumperCar& car, eng::Vec3 at) {
    const eng::Vec3 to = at - car.transform().position();
    if (std::hypot(to.x, to.z) < 1e-3f) return;
    car.targetRotation = eng::EulerToQuat(eng::Vec3(0, glm::degrees(std::atan2(to.x, to.z)), 0));
}

TEST_P(BumperCarsArenaTest, PiledUpCarsStayOnTheFloorAndOutOfTheWalls) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::test::TestRuntime t(seed);
        RegisterAllComponents(t.runtime.registry());
        nlohmann::json level = shipped::ArenaAlone();
        if (GetParam().bodyWithoutLocks) DropBodyLocks(level);
        t.LoadLevel(level, shipped::ParkFile());
        test::shipped::ArenaWatch watch;
        watch.Attach(t.scene());
        ASSERT_EQ(watch.cars.size(), static_cast<std::size_t>(shipped::kCarCount));
        const eng::Transform& arena = t.scene().FindById(shipped::kArena)->transform();
        // Each seed aims somewhere else in the corner, so the piles differ.
        const eng::Vec3 corner = arena.TransformPoint(eng::Vec3(-4.5f + 0.3f * seed, 0, -4.5f + 0.2f * seed));
        // Each seed starts the cars facing elsewhere.
        for (std::size_t i = 0; i < watch.cars.size(); ++i)
            watch.cars[i]->transform().SetRotation(eng::EulerToQuat(eng::Vec3(0, 53.0f * seed + 31.0f * i, 0)));
        const double cycle = kDrive + kCoast;
        bool shoved = false;
        while (t.runtime.time().time() < kDuration) {
            const double at = std::fmod(t.runtime.time().time(), cycle);
            if (!shoved && at >= kDrive) {
                for (auto& ref : watch.cars)
                    if (eng::RigidBody* body = ref->rb.get()) body->SetVelocity(body->velocity() + eng::Vec3(0, kShove, 0));
                shoved = true;
            }
            for (auto& ref : watch.cars) {
                BumperCar& car = *ref;
                car.move = at < kDrive;
                if (!car.move) continue;
                if (GetParam().aim == Aim::OneCorner) AimAt(car, corner);
                if (GetParam().aim == Aim::EachOther) {
                    const BumperCar* nearest = nullptr;
                    for (auto& other : watch.cars)
                        if (other.get() != &car &&
                            (!nearest || glm::length(other->transform().position() - car.transform().position()) <
                                             glm::length(nearest->transform().position() - car.transform().position())))
                            nearest = other.get();
                    AimAt(car, nearest->transform().position());
                }
            }
            t.runtime.RunFrame(eng::Time::kDefaultFixedDelta);
            watch.Measure();
        }
        // IDLEPARK_ARENA_FIGURES=1 prints what the limits below are checked against.
        if (std::getenv("IDLEPARK_ARENA_FIGURES"))
            std::printf("%s seed %llu: rise %.3f m, wall %.3f m (held %.3f m), cars %.3f m, off centre %.3f m\n",
                        GetParam().name, static_cast<unsigned long long>(seed), watch.maxRise, watch.maxWallDepth,
                        watch.maxHeldDepth, watch.maxCarDepth, watch.maxOffCentre);
        EXPECT_LE(watch.maxOffCentre, kInside) << "a car left the floor's square";
        EXPECT_LE(watch.maxRise, kMaxRise) << "a car was lifted off the floor";
        EXPECT_LE(watch.maxHeldDepth, kMaxHeldDepth) << "a car was pressed into a wall";
        EXPECT_LE(watch.maxWallDepth, kMaxKnockDepth) << "a car was knocked deep into a wall";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BumperCarsArenaTest,
                         ::testing::Values(PileUpCase{"Rule", Aim::Rule}, PileUpCase{"OneCorner", Aim::OneCorner},
                                           PileUpCase{"EachOther", Aim::EachOther},
                                           PileUpCase{"OneCornerBodyWithoutLocks", Aim::OneCorner, true}),
                         [](const ::testing::TestParamInfo<PileUpCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game

namespace game {
namespace {

// After a run the six riders walk out through the arena's gate while the next six walk in to
// the cars, and the line moves up behind them. Two walkers that meet head-on in the gate
// must get past each other: one that stood there for good kept the arena waiting for its
// rider for the rest of the day.
TEST(BumperCarsGateTest, RidersLeavingAndRidersBoardingGetPastEachOtherInTheGate) {
    constexpr int kRiders = shipped::kCarCount;
    constexpr double kWalk = 20;  // [Units: s] ample for anyone to cross the arena and the gate
    // Seeds 45 and 103 scatter the cars so that two walkers meet head-on in the gate.
    for (std::uint64_t seed : {45u, 103u, 1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        eng::test::TestRuntime t(seed);
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(shipped::ArenaPark(), shipped::ParkFile());
        // Nobody else about: the hosts stay away.
        t.scene().FindById(shipped::kDeskHost)->SetActive(false);
        t.scene().FindById(shipped::kArenaHost)->SetActive(false);
        eng::Transform& arena = t.scene().FindById(shipped::kArena)->transform();
        auto* ride = t.scene().FindById(shipped::kRide)->GetComponent<BumperCars>();
        auto tmpl = t.runtime.System<eng::TemplateLibrary>().Find("Customer");
        auto spawn = [&](eng::Vec3 at) {
            return eng::LevelLoader::Instantiate(t.runtime, *tmpl, nullptr, &at, nullptr).GetComponent<Customer>();
        };
        auto walk = [](Customer& c, eng::Transform& to) {
            c.object().GetComponent<AgentController>()->SetAgentDestination(to, AnimState::Walk, AnimState::Idle);
        };
        // The cars where a run left them.
        std::vector<eng::Transform*> cars;
        for (const auto& car : ride->bumperCars) {
            car->transform().SetPosition(arena.TransformPoint(
                eng::Vec3(t.runtime.random().Range(-3.8f, 3.8f), 0, t.runtime.random().Range(-3.8f, 3.8f))));
            cars.push_back(&car->transform());
        }
        t.Frames(2);
        // Riders let off at their cars, the next riders at the front of the line, two more behind.
        std::vector<eng::Ref<Customer>> leaving;
        std::vector<Customer*> boarding, waiting;
        for (int i = 0; i < kRiders; ++i) {
            leaving.push_back(spawn(cars[i]->position())->RefAs<Customer>());
            boarding.push_back(spawn(ride->linePoints[i]->position()));
        }
        for (int i = kRiders; i < kRiders + 2; ++i) waiting.push_back(spawn(ride->linePoints[i]->position()));
        t.Frames(2);
        const auto& exits = CustomerManager::Instance(*ride)->leavePoints;
        for (int i = 0; i < kRiders; ++i) {
            walk(*leaving[i], *exits[i % exits.size()]);
            walk(*boarding[i], *cars[i]);
        }
        for (int i = 0; i < 2; ++i) walk(*waiting[i], *ride->linePoints[i]);
        // A boarding rider sits down in its car: its agent goes off, as the seat does it.
        for (int f = 0; f < kWalk * 60; ++f) {
            t.Frames(1);
            for (Customer* c : boarding) {
                auto* agent = c->object().GetComponent<AgentController>();
                if (c->object().GetComponent<eng::NavAgent>()->enabled() && agent->ReachedPosition()) agent->SetAgentEnabled(false);
            }
        }
        const float gate = arena.TransformPoint(eng::Vec3(0, 0, -4.7f)).z;
        for (const auto& c : leaving) {
            if (!c) continue;  // already out through an exit
            EXPECT_LT(c->transform().position().z, gate - 2) << "a rider let off never left the arena";
        }
        for (Customer* c : boarding)
            EXPECT_FALSE(c->object().GetComponent<eng::NavAgent>()->enabled()) << "a rider never reached its car";
    }
}

}  // namespace
}  // namespace game
