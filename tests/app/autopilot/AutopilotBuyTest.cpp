#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"
#include "game/core/ParkStats.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;

// A small park run by the pilot alone, watching every pad: the order they open in, and the
// money, which only moves between the wallet, the piles and the pads.
class AutopilotBuyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process: other checkouts on this machine run the same test meanwhile.
        dir_ = fs::temp_directory_path() / ("idlepark-autopilot-buy-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        runtime_.reset();
        fs::remove_all(dir_);
    }

    // Loads a shipped test level, changed by `patch` first.
    void Start(const std::string& name, const std::function<void(nlohmann::json&)>& patch = {}) {
        std::ifstream in(DefaultLevelsDir() + "/" + name + ".json");
        nlohmann::json level = nlohmann::json::parse(in);
        if (patch) patch(level);
        const fs::path file = dir_ / (name + ".json");
        std::ofstream(file) << level.dump();
        // The kits a level names are found beside it.
        fs::copy(DefaultLevelsDir() + "/kit", dir_ / "kit", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        GameOptions options;
        options.level = file.string();
        options.savePath = (dir_ / "save.db").string();
        options.seed = 7;
        runtime_ = CreateGame(options);
        pilot_ = std::make_unique<Autopilot>(*runtime_);
        for (game::OpenArea* pad : runtime_->scene().FindAll<game::OpenArea>(true))
            pads_.push_back(pad->RefAs<game::OpenArea>());
        startMoney_ = game::Player::Instance(*runtime_)->money + OnPiles();
    }

    // Runs the pilot until `done` holds or `seconds` have passed; false on the time running out.
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        const double end = runtime_->time().unscaledTime() + seconds;
        while (runtime_->time().unscaledTime() < end) {
            pilot_->BeforeFrame();
            runtime_->RunFrame(eng::Runtime::kHeadlessFrameTime);
            for (const auto& ref : pads_) {
                const game::OpenArea* pad = ref.get();
                if (!pad) continue;
                int& last = lastPrice_[pad->object().id()];
                if (last > 0 && pad->currentPrice == 0) opened_.push_back(pad->object().id());
                last = pad->currentPrice;
            }
            if (done && done()) return true;
        }
        return false;
    }

    game::OpenArea& Pad(int id) { return *runtime_->scene().FindById(id)->GetComponent<game::OpenArea>(); }
    long long OnPiles() {
        long long sum = 0;
        for (const game::MoneyBlock* pile : runtime_->scene().FindAll<game::MoneyBlock>(true)) sum += pile->moneyValue;
        return sum;
    }
    long long PaidIntoPads() {
        long long sum = 0;
        // A pad still switched off has not started, and nothing is paid into it yet.
        for (const auto& ref : pads_)
            if (const game::OpenArea* pad = ref.get(); pad && pad->Started())
                sum += pad->startPrice - pad->currentPrice;
        return sum;
    }
    long long Boardings(const std::string& ride) {
        const auto& rides = game::ParkStats::Of(*runtime_).rides();
        return rides.count(ride) ? rides.at(ride).boardings : 0;
    }
    void ExpectMoneyConserved() {
        const long long wallet = game::Player::Instance(*runtime_)->money;
        EXPECT_EQ(wallet + OnPiles() + PaidIntoPads(), startMoney_ + game::ParkStats::Of(*runtime_).moneyPaid());
    }

    fs::path dir_;
    std::unique_ptr<eng::Runtime> runtime_;
    std::unique_ptr<Autopilot> pilot_;
    std::vector<eng::Ref<game::OpenArea>> pads_;
    std::map<int, int> lastPrice_;
    std::vector<int> opened_;
    long long startMoney_ = 0;
};

// Three plain pads of 25, 100 and 400 with 150 in the wallet; each pad's tour holds the
// player at the start. The dearest pad the wallet covers comes first; the 25 pad lies on the
// straight way to it, and the pilot walks round it: a tour starting while it stood there
// would hold it still on the pad, and a pad takes money from a player held still.
TEST_F(AutopilotBuyTest, BuysTheDearestPadItCoversAndPaysNothingOnTheWay) {
    constexpr int kPad25 = 2500, kPad100 = 2510, kPad400 = 2520;
    // [Units: m] The 25 pad's plate (2.4 square at x = -4) widened by the player's body.
    constexpr float kPad25X = -4, kPad25Reach = 1.2f + 0.3f;
    Start("PadTest", [](nlohmann::json& level) {
        for (auto& o : level["objects"])
            if (o.value("name", "") == "Player") o["position"] = {-9, 0, 0};
    });
    game::Player& player = *game::Player::Instance(*runtime_);
    const auto* controls = player.GetComponent<game::PlayerController>();
    int framesOnPad25 = 0, framesHeld = 0, framesBackingOff = 0;
    float lastDistance = 1e9f;
    ASSERT_TRUE(RunUntil(20, [&] {
        const eng::Vec3 p = player.transform().position();
        if (std::abs(p.x - kPad25X) < kPad25Reach && std::abs(p.z) < kPad25Reach) ++framesOnPad25;
        // Once the tour lets go, the pilot walks on toward its pad: pushing the stick while held
        // would have read as blocked, and a step aside afterwards backs away from the pad.
        const float distance = glm::length(eng::Vec3(p.x, 0, p.z) - Pad(kPad100).transform().position());
        if (!controls->canMove) ++framesHeld;
        else if (framesHeld > 0 && distance > lastDistance + 1e-3f) ++framesBackingOff;
        lastDistance = distance;
        return Pad(kPad100).currentPrice == 0;
    })) << "the 100 pad never opened";
    EXPECT_GT(framesHeld, 0) << "no tour held the player";
    EXPECT_EQ(framesBackingOff, 0);
    EXPECT_EQ(framesOnPad25, 0);
    EXPECT_EQ(Pad(kPad25).currentPrice, 25) << "paid on the way";
    ASSERT_TRUE(RunUntil(20, [&] { return Pad(kPad25).currentPrice == 0; })) << "the 25 pad never opened";
    EXPECT_EQ(opened_, (std::vector<int>{kPad100, kPad25}));
    // What is left covers nothing: the pilot does not start on the 400 pad.
    RunUntil(10, {});
    EXPECT_EQ(Pad(kPad400).currentPrice, 400);
    EXPECT_EQ(game::Player::Instance(*runtime_)->money, 25);
    ExpectMoneyConserved();
}

// The player starts in a pen open only at its back, the pad it wants beyond the front wall:
// pushing straight at the pad, or stepping aside from the wall, never gets out. The pilot
// walks the ground's own way, out of the back and round.
TEST_F(AutopilotBuyTest, WalksOutOfAPenToThePadBehindIt) {
    constexpr int kPad100 = 2510;
    Start("PadTest", [](nlohmann::json& level) {
        // [Units: m] Front wall between the player (z = -8) and the pads (z = 0); sides to z = -13.
        auto wall = [](int id, eng::Vec3 at, eng::Vec3 size) {
            return nlohmann::json{{"id", id},
                                  {"name", "PenWall"},
                                  {"position", {at.x, at.y, at.z}},
                                  {"components",
                                   {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}},
                                    {{"type", "NavModifier"}, {"area", "Obstacle"}}}}};
        };
        level["objects"].push_back(wall(4001, {0, 0.5f, -5}, {14, 1, 0.4f}));
        level["objects"].push_back(wall(4002, {-7, 0.5f, -9}, {0.4f, 1, 8}));
        level["objects"].push_back(wall(4003, {7, 0.5f, -9}, {0.4f, 1, 8}));
    });
    EXPECT_TRUE(RunUntil(30, [&] { return Pad(kPad100).currentPrice == 0; })) << "still in the pen";
}

// One pad of every kind, each 30, and plenty in the wallet: new earning places first in the
// order the park shows them, then the helpers; the seat pads appear once the carousel has
// boarded (the pilot hosts it), the second one of the chain after the first. Every opening
// tours the view, and the pilot carries on after each.
TEST_F(AutopilotBuyTest, BuysEveryKindOfPadInItsOrder) {
    constexpr int kCarouselSign = 3000, kFirstSeat = 3010, kSecondSeat = 3020, kStand = 3030, kHost = 3040,
                  kCleaner = 3050, kEmployee = 3060, kToilet = 3070, kArena = 3080;
    Start("UnlockTest");
    ASSERT_TRUE(RunUntil(240, [&] { return opened_.size() == pads_.size(); }))
        << "opened " << opened_.size() << " of " << pads_.size();
    EXPECT_EQ(opened_, (std::vector<int>{kCarouselSign, kStand, kToilet, kArena, kHost, kCleaner, kEmployee,
                                         kFirstSeat, kSecondSeat}));
    ExpectMoneyConserved();

    // The hired host boards the carousel now; the pilot leaves it to them.
    constexpr int kCarousel = 740;
    int framesHostingCarousel = 0;
    const long long boardedBefore = Boardings("Carousel");
    RunUntil(30, [&] {
        framesHostingCarousel += pilot_->job() == Autopilot::Job::Ride && pilot_->targetId() == kCarousel;
        return false;
    });
    EXPECT_EQ(framesHostingCarousel, 0);
    EXPECT_GT(Boardings("Carousel"), boardedBefore);
}

// The wallet alone covers no pad, the wallet and the desk's pile together cover the first
// one: the pilot fetches the pile's money and buys, rather than hosting the desk until the
// pile is worth a trip of its own.
TEST_F(AutopilotBuyTest, CollectsAPileToBuyAPadItAlmostAffords) {
    constexpr int kCarouselSign = 3000, kDeskPile = 530;
    Start("UnlockTest", [](nlohmann::json& level) {
        for (auto& o : level["objects"]) {
            if (!o.contains("components")) continue;
            for (auto& c : o["components"]) {
                if (c["type"] == "Player") c["money"] = 10;
                if (c["type"] == "MoneyBlock" && o["id"] == kDeskPile) c["moneyValue"] = 25;
            }
        }
    });
    ASSERT_LT(game::Player::Instance(*runtime_)->money, Pad(kCarouselSign).startPrice);
    // [Units: s] A walk across the small park and the payment, tours included.
    EXPECT_TRUE(RunUntil(15, [&] { return Pad(kCarouselSign).currentPrice == 0; }));
    ExpectMoneyConserved();
}

}  // namespace
}  // namespace app
