#include "game/GameModule.h"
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
};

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
        t.LoadLevel(shipped::ArenaAlone(), shipped::ParkFile());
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
        while (t.runtime.time().time() < kDuration) {
            const double at = std::fmod(t.runtime.time().time(), cycle);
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
        if (std::getenv("IDLEPARK_ARENA_FIGURES"))
            std::printf("%s seed %llu: rise %.3f m, wall %.3f m (held %.3f m), cars %.3f m\n", GetParam().name,
                        static_cast<unsigned long long>(seed), watch.maxRise, watch.maxWallDepth, watch.maxHeldDepth,
                        watch.maxCarDepth);
        EXPECT_LE(watch.maxRise, kMaxRise) << "a car was lifted off the floor";
        EXPECT_LE(watch.maxHeldDepth, kMaxHeldDepth) << "a car was pressed into a wall";
        EXPECT_LE(watch.maxWallDepth, kMaxKnockDepth) << "a car was knocked deep into a wall";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BumperCarsArenaTest,
                         ::testing::Values(PileUpCase{"Rule", Aim::Rule}, PileUpCase{"OneCorner", Aim::OneCorner},
                                           PileUpCase{"EachOther", Aim::EachOther}),
                         [](const ::testing::TestParamInfo<PileUpCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
