#pragma once

#include "app/autopilot/Steering.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Component;
class Runtime;
}

namespace game {
class CustomerManager;
class FixArea;
class FoodStand;
class ItemShelf;
class MoneyBlock;
class OpenArea;
class Reception;
class RideCycle;
class Staff;
}  // namespace game

namespace app {

// A computer player for demos, soak runs and end-to-end tests. It plays only through the
// stick, as a person would, and reads the park the way a person reads the screen: who waits
// where, which ride is broken, which pile has money. It knows nothing the rules keep hidden,
// so it cannot do anything a person could not.
//
// Each frame it picks one job, in this order:
//   - finish a ring that is filling under it (walking off would throw the fill away), and a
//     pad it is paying off;
//   - repair a broken ride or toilet (a broken ride earns nothing and soon blocks its line);
//   - buy the wanted pad (below) when the wallet covers it: a purchase takes a second, so it
//     never waits behind hosting; when the wallet alone falls short but the wallet and the
//     piles together cover it, collect the fullest pile first;
//   - host a ride that can fill its seats, or whose waiting riders nobody else will join;
//   - stock a stand that runs low and that no worker is already stocking: fill the stack at
//     a shelf of the stand's box kind, as many boxes as such stands have room for, then carry
//     them over (boxes in hand always go to a stand that takes them);
//   - collect a pile worth the walk;
//   - host the desk while customers wait and some ride can take them;
//   - otherwise collect the fullest pile, or wait at the desk, where all income starts.
// It walks the shortest way over the walkable ground, as a person walks round the fences
// they see, and steps aside from what the ground does not show (a line of customers).
// Its choices depend only on the scene, so a fixed seed gives the same run every time.
//
// The wanted pad is the one among the switched-on pads for sale, whose remaining price the
// wallet and the piles cover, that opens most: what the pad sells (`OpenArea::Sells`, as its sign
// shows a person) ranks first, by PadRank; then the higher full price (a dearer pad opens
// more); then the pad met first in the scene. The pilot pays only on that pad, standing on
// it with the stick released; it walks round every other pad on its way, and never lets go
// of the stick on one, so it pays nothing it did not mean to. While a tour holds the view
// (the stick is gone from the screen) it lets go and waits, and walks on afresh afterwards.
class Autopilot {
public:
    enum class Job { None, Repair, Buy, Ride, Supply, Desk, Collect, Wait };

    // What a pad sells, best first: a new place that earns (a ride, a stand, the toilet), then
    // seats for a ride that earns already, then helpers who save the player walks (hosts,
    // workers, the cleaner), then a pad that shows nothing it opens.
    enum class PadRank { EarningPlace, Seats, Helper, Other };
    static PadRank RankOf(const game::OpenArea& pad);

    explicit Autopilot(eng::Runtime& runtime);

    // Steers for the coming frame. Call once before every frame.
    void BeforeFrame();

    Job job() const { return job_; }
    int targetId() const { return target_; }
    static const char* JobName(Job job);

    // [Units: money] A pile holding this much is worth a break from the desk: about two
    // runs' takings of a ride, a dozen admissions at the desk.
    static constexpr int kWorthATrip = 60;

    // [Units: share of a stand's stock] A stand showing this share of its stock or less is
    // low: a trip to the shelf and back takes about as long as selling the rest.
    // [Limit: 0 .. 1; 0 waits until a stand has run out]
    static constexpr float kLowStock = 0.5f;

    // [Units: frames] How often the pilot looks the scene over again for places that have
    // appeared since (an unlocked ride). Looking every frame would cost more than the game.
    static constexpr std::uint64_t kSurveyInterval = 60;

    // A person walking into a line of customers steps aside and walks round it; the stick
    // alone would push into them for good.
    // [Units: frames] Pushing the stick this long and getting less than kStillDistance a
    // frame further on average counts as blocked. Judged over the whole stretch, not frame by
    // frame: a body pressed into a tree or a wall is pushed back out a little every step, and
    // jitters on the spot without ever standing still.
    static constexpr int kBlockedFrames = 20;
    // [Units: frames] How long a step aside lasts: a few metres at walking speed.
    static constexpr int kSidestepFrames = 45;
    // [Units: frames] Blocked again this soon after a step aside keeps going the same way,
    // so a long line is walked round instead of paced along.
    static constexpr int kSameSideWindow = 180;
    // [Units: world units] How far the first step aside aims; each further one in a row aims
    // that much further, up to kMaxSidestepGrowth times as far.
    static constexpr float kSidestepReach = 3.0f;
    static constexpr int kMaxSidestepGrowth = 4;
    // [Units: world units] How far a step aside also backs off, out of a gap it walked into.
    static constexpr float kBackOff = 1.0f;
    // [Units: world units per frame] Progress slower than this counts as none. [Limit: well
    // below a frame's walk, about 0.08]
    static constexpr float kStillDistance = 0.01f;
    // [Units: world units] How far from a pad's edge the pilot keeps when it walks round one
    // it does not want: the player's body (about 0.3 in radius) touches the trigger earlier.
    // [Limit: >= the player's radius]
    static constexpr float kPadClearance = 0.6f;
    // How far past that rim, as a share of it, the pilot aims while it passes a pad: far
    // enough that the way on from there no longer crosses the pad. [Limit: > 1]
    static constexpr float kRimAim = 1.5f;
    // A person sees the walls and fences and walks round them, so the pilot follows the
    // walkable ground's shortest way rather than a straight line into a corner.
    // [Units: frames] How often the way is planned again: places move, and the ground changes
    // as areas open. [Limit: >= 1]
    static constexpr std::uint64_t kReplanFrames = 30;
    // The ground does not show people: a way through a line of customers keeps blocking, and
    // stepping aside only leads back into it. Blocked this many times in a row on the planned
    // way, the pilot heads straight for the place for a while, stepping aside as it goes.
    // [Limit: >= 1]
    static constexpr int kBlockedOnTheWay = 2;
    // [Units: frames] How long it then walks straight before it plans again. [Limit: >= 1]
    static constexpr std::uint64_t kStraightFrames = 600;
    // [Units: world units] A corner of the way this close counts as passed.
    // [Limit: > Steering::kArrivalDistance, so a corner is passed before the stick lets go]
    static constexpr float kCornerReach = 0.5f;

private:
    void Choose();
    // Steers toward the target, stepping aside while blocked; true while the stick is pushed.
    bool Walk();
    // Finds the places the pilot works at, switched on or not.
    void Survey();
    // The stand or shelf to walk to for the supply job; nullptr when no stand needs the player.
    const eng::Component* SupplyTarget();
    // The pad the pilot would buy with `money` to spend; nullptr when none is for sale within it.
    game::OpenArea* WantedPad(long long money) const;
    // The next corner of the walkable way to `goal`, or `goal` itself on the last stretch or
    // without walkable ground to plan on.
    eng::Vec3 Waypoint(eng::Vec3 me, eng::Vec3 goal);
    // Where to aim on the way to `goal` so as to pass round any pad but the one it buys.
    eng::Vec3 AroundPads(eng::Vec3 me, eng::Vec3 goal) const;
    // A pad for sale, other than the one being bought, whose trigger the player stands in.
    const game::OpenArea* UnwantedPadUnder(eng::Vec3 me) const;
    // True while a tour holds the player still: the stick is off the screen.
    bool Frozen() const;
    void ForgetBlocking();

    eng::Runtime& runtime_;
    Steering steering_;
    Job job_ = Job::None;
    int target_ = 0;  // the object id of the place it walks to or stands in

    eng::Vec3 pushedFrom_{0};  // where the player stood when the current stretch of pushing began
    int stillFrames_ = 0;      // frames of that stretch so far
    std::uint64_t sidestepUntil_ = 0;  // frame the current step aside ends; 0 when none
    eng::Vec3 sidestepGoal_{0};
    float side_ = 1;     // which hand the next step aside goes to
    int sidesteps_ = 0;  // steps aside in a row

    std::vector<eng::Vec3> corners_;  // the way planned to the target, start first
    std::size_t nextCorner_ = 1;
    int plannedTarget_ = 0;
    std::uint64_t plannedAt_ = 0;
    eng::Vec3 plannedGoal_{0};
    std::uint64_t straightUntil_ = 0;  // frame until which the pilot ignores the planned way

    std::uint64_t surveyedAt_ = 0;
    bool surveyed_ = false;
    eng::Ref<game::Reception> reception_;
    eng::Ref<game::CustomerManager> manager_;
    std::vector<eng::Ref<game::RideCycle>> rides_;
    std::vector<eng::Ref<game::FixArea>> repairs_;
    std::vector<eng::Ref<game::MoneyBlock>> piles_;
    std::vector<eng::Ref<game::FoodStand>> stands_;
    std::vector<eng::Ref<game::ItemShelf>> shelves_;
    std::vector<eng::Ref<game::Staff>> workers_;
    std::vector<eng::Ref<game::OpenArea>> pads_;
};

}  // namespace app
