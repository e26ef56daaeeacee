#include "game/rides/Gondola.h"
#include "tests/game/rides/RideFixture.h"

#include <cmath>

namespace game {
namespace {

using namespace test::rides;
using test::RideFixture;
using test::RideParkOptions;

constexpr int kG = kGondola;

class GondolaTest : public RideFixture {
protected:
    Gondola& TheGondola() { return Get<Gondola>(kG); }
    // [Units: degrees] The pivot's swing in (-180, 180].
    float Angle() {
        const float z = Obj(kG + kPart).transform().localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    }

    struct Swing {
        std::vector<float> angles;           // one per frame, from the frame the run starts moving
        std::uint64_t start = 0, released = 0;  // first frame of the swing, frame everyone got off
        std::vector<eng::Vec3> riderAt;         // where each rider stood in the release frame
        std::vector<eng::Vec3> seatAt;          // where each seat stood then
    };
    // Boards four and records the whole run, frame by frame.
    Swing Ride(const test::json& fields) {
        RideParkOptions o;
        o.withGondola = true;
        o.withCarousel = o.withFreeFall = false;
        o.gondola.host = true;
        o.gondola.fields = fields;
        Load(o);
        auto riders = Feed(kG, 4);
        Swing s;
        EXPECT_TRUE(t.RunUntil([&] { return TheGondola().isActive; }, 5));
        EXPECT_TRUE(t.RunUntil([&] {
            for (int i = 0; i < 4; ++i)
                if (!Seat(kG, i).isReady) return false;
            return true;
        }, 5));
        // Direct seating: the run finds everyone seated in this frame and swings from the next.
        s.start = t.frame() + 1;
        for (int i = 0; i < 30 * 60 && !s.released; ++i) {
            t.Frames(1);
            int off = 0;
            for (int k = 0; k < 4; ++k) off += Seat(kG, k).activeCustomer ? 0 : 1;
            if (off == 0) {
                s.angles.push_back(Angle());
                continue;
            }
            EXPECT_EQ(off, 4);  // everyone in one frame
            s.released = t.frame();
            for (int k = 0; k < 4; ++k) {
                s.riderAt.push_back(riders[k]->transform().position());
                s.seatAt.push_back(Obj(kG + kFirstSitPoint + k).transform().position());
            }
        }
        return s;
    }
    // [Units: s] Times of the swing's full-amplitude peaks, from the run's first swing frame.
    static std::vector<double> PeakTimes(const std::vector<float>& a, float amplitude) {
        std::vector<double> out;
        for (std::size_t i = 1; i + 1 < a.size(); ++i)
            if (std::abs(a[i]) > amplitude - 0.05f && std::abs(a[i]) >= std::abs(a[i - 1]) && std::abs(a[i]) > std::abs(a[i + 1]))
                out.push_back(static_cast<double>(i + 1) / 60.0);
        return out;
    }
};

struct SwingCase {
    const char* name;
    test::json fields;
    std::vector<double> peaks;  // [Units: s] full-amplitude peaks
    double runSeconds;          // from the first swing frame to the release
    bool slowsDown = true;
};

class GondolaSwingTest : public GondolaTest, public ::testing::WithParamInterface<SwingCase> {};

// The swing peaks where the sine says, the slow-down dies away to zero, the gondola ends
// level, and every rider gets off at its seat in one frame.
TEST_P(GondolaSwingTest, SwingsAndSlowsDownForItsPhasesThenLetsEveryoneOffLevel) {
    const SwingCase c = GetParam();
    const Swing s = Ride(c.fields);
    ASSERT_NE(s.released, 0u);
    EXPECT_NEAR(static_cast<double>(s.released - s.start) / 60.0, c.runSeconds, 2.5 / 60) << c.name;
    const std::vector<double> peaks = PeakTimes(s.angles, 50);
    ASSERT_EQ(peaks.size(), c.peaks.size()) << c.name;
    for (std::size_t i = 0; i < peaks.size(); ++i) EXPECT_NEAR(peaks[i], c.peaks[i], 1.5 / 60) << c.name << " " << i;
    float worst = 0;
    for (float a : s.angles) worst = std::max(worst, std::abs(a));
    EXPECT_LE(worst, 50.0f + 1e-3f);
    if (c.peaks.empty()) {
        EXPECT_LT(worst, 50.0f - 0.05f);
    }
    // The last slow-down step, a frame past the phase's end, already stands at zero.
    if (c.slowsDown) {
        ASSERT_FALSE(s.angles.empty());
        EXPECT_EQ(s.angles.back(), 0.0f) << c.name;
    }
    EXPECT_NEAR(Angle(), 0.0f, 1e-4f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_LT(glm::distance(eng::Vec2(s.riderAt[k].x, s.riderAt[k].z), eng::Vec2(s.seatAt[k].x, s.seatAt[k].z)), 1e-3f)
            << c.name << " " << k;
    }
    EXPECT_EQ(Paid(kG), 4 * kGondolaValue);
    EXPECT_TRUE(t.RunUntil([&] { return !TheGondola().isActive; }, 0.1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, GondolaSwingTest,
    ::testing::Values(SwingCase{"defaults", test::json::object(), {1.25, 3.75, 6.25, 8.75}, 16},
                      SwingCase{"threeSwings", {{"fullSwings", 3}}, {10.0 / 6, 5.0, 50.0 / 6}, 16},
                      SwingCase{"standingStill", {{"fullSwings", 0}}, {}, 16},
                      SwingCase{"noSwingPhase", {{"initialDuration", 0}}, {}, 6},
                      SwingCase{"noSlowDown", {{"slowDownDuration", -1}}, {1.25, 3.75, 6.25, 8.75}, 10, false}));

// Standing still means exactly zero throughout, not a tiny swing.
TEST_F(GondolaTest, NoSwingsStandsStillForTheWholeRun) {
    const Swing s = Ride({{"fullSwings", 0}});
    ASSERT_FALSE(s.angles.empty());
    for (float a : s.angles) ASSERT_EQ(a, 0.0f);
}

}  // namespace
}  // namespace game
