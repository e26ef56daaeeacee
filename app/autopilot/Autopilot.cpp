#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/Reception.h"
#include "game/progression/FixArea.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "engine/input/Joystick.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "game/characters/PlayerController.h"
#include "game/rides/RideCycle.h"
#include "game/services/FoodStand.h"
#include "game/services/ItemShelf.h"
#include "game/services/Staff.h"
#include "game/characters/StackItem.h"

#include <algorithm>
#include <optional>

namespace app {

namespace {

template <class T>
int LiveCount(const std::vector<eng::Ref<T>>& refs) {
    return static_cast<int>(std::count_if(refs.begin(), refs.end(), [](const eng::Ref<T>& r) { return r.get() != nullptr; }));
}

// The seats a ride fills before it runs, read off its line limit (seats plus the extra
// room) the way a person counts the seats and the rope in front of them. A ride whose line
// points are fewer than that reads as smaller, which only makes the pilot host it sooner.
int SeatsOf(game::RideCycle& ride) { return std::max(1, ride.LineLimit() - game::RideCycle::kExtraLineRoom); }

bool Usable(const eng::Component& c) { return c.object().activeInScene(); }

template <class T>
std::vector<eng::Ref<T>> RefsOf(eng::Scene& scene) {
    std::vector<eng::Ref<T>> out;
    for (T* c : scene.FindAll<T>(true)) out.push_back(c->template RefAs<T>());
    return out;
}

template <class T>
bool AnyLive(const std::vector<eng::Ref<T>>& refs) {
    return std::any_of(refs.begin(), refs.end(), [](const eng::Ref<T>& r) { return r.get() != nullptr; });
}

template <class T>
std::vector<T*> Live(const std::vector<eng::Ref<T>>& refs) {
    std::vector<T*> out;
    for (const auto& r : refs)
        if (T* c = r.get(); c && Usable(*c)) out.push_back(c);
    return out;
}

// Calls `fn` on each live, usable entry in list order, building no list: the pilot looks
// every frame.
template <class T, class Fn>
void ForEachUsable(const std::vector<eng::Ref<T>>& refs, Fn fn) {
    for (const auto& r : refs)
        if (T* c = r.get(); c && Usable(*c)) fn(*c);
}

// A pad for sale as a person sees it: switched on, with a price still on its label.
bool ForSale(const game::OpenArea& pad) { return Usable(pad) && pad.currentPrice > 0; }

// The box a pad takes payment in: its trigger, as the plate on the floor shows it.
const eng::BoxCollider* TriggerOf(const game::OpenArea& pad) {
    for (eng::Collider* c : pad.object().GetComponents<eng::Collider>())
        if (auto* box = dynamic_cast<const eng::BoxCollider*>(c); box && box->isTrigger) return box;
    return nullptr;
}

// The world point under the middle of the pad's plate.
eng::Vec3 PadCentre(const game::OpenArea& pad) {
    const eng::BoxCollider* box = TriggerOf(pad);
    eng::Vec3 c = box ? pad.transform().TransformPoint(box->center) : pad.transform().position();
    c.y = 0;
    return c;
}

// Half the plate's diagonal: a circle round the pad that holds all of it, whatever its turn.
float PadReach(const game::OpenArea& pad) {
    const eng::BoxCollider* box = TriggerOf(pad);
    if (!box) return 0;
    const eng::Vec3 size = box->size * pad.transform().lossyScale();
    return 0.5f * std::hypot(size.x, size.z);
}

// Whether a point lies over the pad's plate, or within `margin` of its edge.
bool Over(const game::OpenArea& pad, eng::Vec3 point, float margin) {
    const eng::BoxCollider* box = TriggerOf(pad);
    if (!box) return false;
    const eng::Vec3 scale = glm::max(glm::abs(pad.transform().lossyScale()), eng::Vec3(1e-4f));
    point.y = pad.transform().TransformPoint(box->center).y;
    const eng::Vec3 local = pad.transform().InverseTransformPoint(point) - box->center;
    return std::abs(local.x) * scale.x <= 0.5f * box->size.x * scale.x + margin &&
           std::abs(local.z) * scale.z <= 0.5f * box->size.z * scale.z + margin;
}

}  // namespace

Autopilot::PadRank Autopilot::RankOf(const game::OpenArea& pad) {
    switch (pad.Sells()) {
        case game::PadSells::EarningPlace: return PadRank::EarningPlace;
        case game::PadSells::Seat: return PadRank::Seats;
        case game::PadSells::Helper: return PadRank::Helper;
        case game::PadSells::Nothing: return PadRank::Other;
    }
    return PadRank::Other;
}

Autopilot::Autopilot(eng::Runtime& runtime)
    : runtime_(runtime), steering_(runtime, runtime.System<eng::InputSystem>()) {}

const char* Autopilot::JobName(Job job) {
    switch (job) {
        case Job::None: return "none";
        case Job::Repair: return "repair";
        case Job::Buy: return "buy";
        case Job::Ride: return "ride";
        case Job::Supply: return "supply";
        case Job::Desk: return "desk";
        case Job::Collect: return "collect";
        case Job::Wait: return "wait";
    }
    return "none";
}

void Autopilot::BeforeFrame() {
    if (!runtime_.scene().FindFirst<game::Player>()) {
        job_ = Job::None;
        target_ = 0;
        return;
    }
    // A tour holds the player: pushing the stick now would only count as blocked and send the
    // pilot sidestepping once the view comes back.
    if (Frozen()) {
        steering_.Release();
        ForgetBlocking();
        return;
    }
    Choose();
    const bool pushing = target_ != 0 && Walk();
    if (pushing) return;
    // Letting go of the stick on a pad pays for it: step off first.
    eng::Vec3 me(0);
    steering_.PlayerPosition(me);
    if (const game::OpenArea* pad = UnwantedPadUnder(me)) {
        eng::Vec3 away = me - PadCentre(*pad);
        away.y = 0;
        if (glm::length(away) < 1e-4f) away = eng::Vec3(1, 0, 0);
        steering_.Toward(me + glm::normalize(away) * (PadReach(*pad) + kPadClearance));
    }
}

bool Autopilot::Frozen() const {
    game::Player* player = runtime_.scene().FindFirst<game::Player>();
    auto* controller = player ? player->GetComponent<game::PlayerController>() : nullptr;
    if (!controller) return false;
    eng::Joystick* stick = controller->variableJoystick.get();
    return !controller->canMove || (stick && !stick->isShown());
}

void Autopilot::ForgetBlocking() {
    stillFrames_ = 0;
    sidestepUntil_ = 0;
    sidesteps_ = 0;
    steering_.PlayerPosition(pushedFrom_);
}

const game::OpenArea* Autopilot::UnwantedPadUnder(eng::Vec3 me) const {
    for (const auto& ref : pads_) {
        const game::OpenArea* pad = ref.get();
        if (!pad || !ForSale(*pad)) continue;
        if (job_ == Job::Buy && pad->object().id() == target_) continue;
        if (Over(*pad, me, kPadClearance)) return pad;
    }
    return nullptr;
}

eng::Vec3 Autopilot::AroundPads(eng::Vec3 me, eng::Vec3 goal) const {
    me.y = 0;
    eng::Vec3 flatGoal = goal;
    flatGoal.y = 0;
    const eng::Vec3 way = flatGoal - me;
    const float length2 = glm::dot(way, way);
    if (length2 < 1e-6f) return goal;
    // The first pad across the straight way, nearest along it.
    const game::OpenArea* first = nullptr;
    float firstAlong = 2;
    eng::Vec3 firstClosest(0);
    for (const auto& ref : pads_) {
        const game::OpenArea* pad = ref.get();
        if (!pad || !ForSale(*pad)) continue;
        if (job_ == Job::Buy && pad->object().id() == target_) continue;
        const eng::Vec3 c = PadCentre(*pad);
        const float reach = PadReach(*pad) + kPadClearance;
        // Already over it, or going to a place beside it: walking straight on pays nothing.
        if (glm::length(me - c) < reach || glm::length(flatGoal - c) < reach) continue;
        const float along = std::clamp(glm::dot(c - me, way) / length2, 0.0f, 1.0f);
        const eng::Vec3 closest = me + way * along;
        if (glm::length(closest - c) >= reach || along >= firstAlong) continue;
        first = pad;
        firstAlong = along;
        firstClosest = closest;
    }
    if (!first) return goal;
    // Aim past the pad's rim on the side the straight way already passes it.
    const eng::Vec3 c = PadCentre(*first);
    eng::Vec3 side = firstClosest - c;
    if (glm::length(side) < 1e-4f) side = eng::Vec3(-way.z, 0, way.x);
    const float reach = PadReach(*first) + kPadClearance;
    eng::Vec3 aim = c + glm::normalize(side) * reach * kRimAim;
    aim.y = goal.y;
    return aim;
}

eng::Vec3 Autopilot::Waypoint(eng::Vec3 me, eng::Vec3 goal) {
    const std::uint64_t frame = runtime_.time().frameCount();
    auto far = [](eng::Vec3 a, eng::Vec3 b, float d) {
        a.y = b.y = 0;
        return glm::length(a - b) > d;
    };
    if (frame < straightUntil_) return goal;
    const bool stale = target_ != plannedTarget_ || frame >= plannedAt_ + kReplanFrames ||
                       far(goal, plannedGoal_, Steering::kArrivalDistance);
    if (stale) {
        plannedTarget_ = target_;
        plannedAt_ = frame;
        plannedGoal_ = goal;
        corners_.clear();
        nextCorner_ = 1;
        if (auto* nav = runtime_.FindSystem<eng::NavigationWorld>(); nav && nav->hasMesh())
            nav->CalculatePath(me, goal, corners_);
    }
    // Corners already reached are behind; the last one is the mesh's nearest point to the goal,
    // which the goal itself replaces: the places the pilot goes to may stand off the mesh.
    while (nextCorner_ + 1 < corners_.size() && !far(corners_[nextCorner_], me, kCornerReach)) ++nextCorner_;
    if (nextCorner_ + 1 >= corners_.size()) return goal;
    return corners_[nextCorner_];
}

bool Autopilot::Walk() {
    const std::uint64_t frame = runtime_.time().frameCount();
    eng::Vec3 me(0);
    steering_.PlayerPosition(me);
    eng::SceneObject* goal = runtime_.scene().FindById(target_);
    if (!goal) {
        steering_.Release();
        return false;
    }
    const eng::Vec3 waypoint = Waypoint(me, goal->transform().position());
    const bool sidestepping = sidestepUntil_ != 0 && frame < sidestepUntil_;
    const Steering::Progress progress =
        sidestepping ? steering_.Toward(sidestepGoal_) : steering_.Toward(AroundPads(me, waypoint));
    if (sidestepping && progress != Steering::Progress::Walking) sidestepUntil_ = frame;
    if (sidestepUntil_ != 0 && frame >= sidestepUntil_ + kSameSideWindow) sidestepUntil_ = 0;

    const bool pushing = progress == Steering::Progress::Walking;
    if (!pushing || stillFrames_ == 0) {
        pushedFrom_ = me;
        stillFrames_ = pushing ? 1 : 0;
        return pushing;
    }
    if (++stillFrames_ < kBlockedFrames) return pushing;
    eng::Vec3 moved = me - pushedFrom_;
    moved.y = 0;
    stillFrames_ = 0;
    if (glm::length(moved) >= kStillDistance * static_cast<float>(kBlockedFrames)) return pushing;
    eng::Vec3 ahead = waypoint - me;
    ahead.y = 0;
    if (glm::length(ahead) < 1e-4f) return pushing;
    ahead = glm::normalize(ahead);
    // Blocked long after the last step aside: start afresh on the other hand. Blocked again
    // soon after one: the obstacle is wider than the step, so step further the same way; blocked
    // while stepping aside: that hand is walled too, so the other one, further still.
    if (sidestepUntil_ == 0) {
        side_ = -side_;
        sidesteps_ = 0;
    } else if (sidestepping) {
        side_ = -side_;
    }
    ++sidesteps_;
    if (sidesteps_ >= kBlockedOnTheWay && frame >= straightUntil_) straightUntil_ = frame + kStraightFrames;
    const eng::Vec3 aside(-ahead.z * side_, 0, ahead.x * side_);
    const float reach = kSidestepReach * static_cast<float>(std::min(sidesteps_, kMaxSidestepGrowth));
    sidestepGoal_ = me + aside * reach - ahead * kBackOff;
    sidestepUntil_ = frame + static_cast<std::uint64_t>(kSidestepFrames * std::min(sidesteps_, kMaxSidestepGrowth));
    return pushing;
}

void Autopilot::Survey() {
    eng::Scene& scene = runtime_.scene();
    surveyed_ = true;
    surveyedAt_ = runtime_.time().frameCount();
    reception_.reset();
    manager_.reset();
    if (auto* r = scene.FindFirst<game::Reception>()) reception_ = r->RefAs<game::Reception>();
    if (auto* m = scene.FindFirst<game::CustomerManager>()) manager_ = m->RefAs<game::CustomerManager>();
    rides_ = RefsOf<game::RideCycle>(scene);
    repairs_ = RefsOf<game::FixArea>(scene);
    piles_ = RefsOf<game::MoneyBlock>(scene);
    stands_ = RefsOf<game::FoodStand>(scene);
    shelves_ = RefsOf<game::ItemShelf>(scene);
    workers_ = RefsOf<game::Staff>(scene);
    pads_ = RefsOf<game::OpenArea>(scene);
}

game::OpenArea* Autopilot::WantedPad(long long money) const {
    game::OpenArea* best = nullptr;
    for (const auto& ref : pads_) {
        game::OpenArea* pad = ref.get();
        if (!pad || !ForSale(*pad) || pad->currentPrice > money) continue;
        if (!best) {
            best = pad;
            continue;
        }
        const PadRank rank = RankOf(*pad), bestRank = RankOf(*best);
        // Strictly better only: of equals, the pad met first in the scene stays.
        if (rank < bestRank || (rank == bestRank && pad->startPrice > best->startPrice)) best = pad;
    }
    return best;
}

const eng::Component* Autopilot::SupplyTarget() {
    game::Player* player = runtime_.scene().FindFirst<game::Player>();
    if (!player) return nullptr;
    const std::vector<game::FoodStand*> stands = Live(stands_);
    // What a person reads off the shelf: the kind of box its front slot shows.
    auto kindOf = [](const game::ItemShelf& shelf) {
        const game::StackItem* front = shelf.itemList.empty() ? nullptr : shelf.itemList.front().get();
        return front ? front->GetItemType() : game::ItemType::None;
    };
    const std::vector<game::Staff*> workers = Live(workers_);
    // A worker walking to or from a stand is stocking it; boxes from both would only wait.
    auto stocked = [&workers](game::FoodStand& stand) {
        return std::any_of(workers.begin(), workers.end(), [&stand](game::Staff* worker) {
            return worker->currentIGetItemInstance.get() == static_cast<game::IGetItem*>(&stand);
        });
    };
    auto slots = [](const game::FoodStand& stand) { return static_cast<int>(stand.loadBarObjects.size()); };
    auto needsPlayer = [&](game::FoodStand& stand) {
        return stand.CanGetFood() && static_cast<float>(stand.GetCapacity()) <= kLowStock * static_cast<float>(slots(stand)) &&
               !stocked(stand);
    };

    if (!player->IsStackEmpty()) {
        const game::ItemType carried = player->GetStackType();
        // Filling up at the shelf: as many boxes as the low stands of that kind have room for.
        if (job_ == Job::Supply && player->IsCapacityAvailable()) {
            int room = 0;
            for (game::FoodStand* stand : stands)
                if (stand->supplyType == carried && needsPlayer(*stand)) room += slots(*stand) - stand->GetCapacity();
            if (static_cast<int>(player->GetItemList().size()) < room)
                for (game::ItemShelf* shelf : Live(shelves_))
                    if (shelf->object().id() == target_ && kindOf(*shelf) == carried) return shelf;
        }
        // Boxes in hand go to the emptiest stand that takes them.
        game::FoodStand* best = nullptr;
        for (game::FoodStand* stand : stands)
            if (stand->supplyType == carried && stand->CanGetFood() && (!best || stand->GetCapacity() < best->GetCapacity()))
                best = stand;
        return best;
    }
    // The emptiest low stand first: its line runs dry soonest.
    game::FoodStand* neediest = nullptr;
    game::ItemShelf* source = nullptr;
    for (game::FoodStand* stand : stands) {
        if (!needsPlayer(*stand) || (neediest && stand->GetCapacity() >= neediest->GetCapacity())) continue;
        for (game::ItemShelf* shelf : Live(shelves_))
            if (kindOf(*shelf) == stand->supplyType) {
                neediest = stand;
                source = shelf;
                break;
            }
    }
    return source;
}

void Autopilot::Choose() {
    // A scene load empties every handle, the desk's first among them.
    if (!surveyed_ || !reception_ || runtime_.time().frameCount() - surveyedAt_ >= kSurveyInterval) Survey();
    eng::Vec3 me(0);
    steering_.PlayerPosition(me);
    auto distance = [&me](const eng::Component& c) {
        eng::Vec3 d = c.object().transform().position() - me;
        d.y = 0;
        return glm::length(d);
    };
    auto pick = [this](Job job, const eng::Component& c) {
        job_ = job;
        target_ = c.object().id();
    };

    game::Reception* reception = reception_.get();
    if (reception && !Usable(*reception)) reception = nullptr;

    // A ring filling under the player is a second's work away from paying; stay for it.
    if (job_ == Job::Desk && reception && reception->object().id() == target_ && reception->IsAdmitting()) return;
    if (job_ == Job::Ride) {
        bool boarding = false;
        ForEachUsable(rides_, [&](game::RideCycle& ride) {
            boarding = boarding || (ride.object().id() == target_ && ride.IsBoarding());
        });
        if (boarding) return;
    }
    game::Player* player = runtime_.scene().FindFirst<game::Player>();
    const long long wallet = player ? player->money : 0;
    // Paying off a pad takes about half a second once on it; walking off would leave it part paid.
    if (job_ == Job::Buy && wallet > 0) {
        bool paying = false;
        for (const auto& ref : pads_)
            if (const game::OpenArea* pad = ref.get(); pad && pad->object().id() == target_)
                paying = ForSale(*pad) && pad->currentPrice <= wallet && Over(*pad, me, 0);
        if (paying) return;
    }

    // Repairs first, nearest first: creation order breaks ties, so runs repeat.
    game::FixArea* repair = nullptr;
    ForEachUsable(repairs_, [&](game::FixArea& area) {
        if (!area.IsAreaFixed() && (!repair || distance(area) < distance(*repair))) repair = &area;
    });
    if (repair) return pick(Job::Repair, *repair);

    // Buying: a pad the wallet covers now, or once the piles are in it.
    long long onPiles = 0;
    game::MoneyBlock* fullest = nullptr;
    ForEachUsable(piles_, [&](game::MoneyBlock& pile) {
        onPiles += pile.moneyValue;
        if (pile.moneyValue > 0 && (!fullest || pile.moneyValue > fullest->moneyValue)) fullest = &pile;
    });
    if (game::OpenArea* pad = WantedPad(wallet + onPiles)) {
        if (pad->currentPrice <= wallet) return pick(Job::Buy, *pad);
        if (fullest) return pick(Job::Collect, *fullest);
    }

    // Whether the desk could send anyone on: asked once, and only when a choice hangs on it.
    std::optional<bool> deskCanFeedKnown;
    auto deskCanFeed = [&] {
        if (!deskCanFeedKnown) {
            game::CustomerManager* manager = manager_.get();
            deskCanFeedKnown = reception && AnyLive(reception->customers) && manager &&
                               manager->GetAvailableMainActivityCount() > 0;
        }
        return *deskCanFeedKnown;
    };

    game::RideCycle* bestRide = nullptr;
    int bestWaiting = 0;
    ForEachUsable(rides_, [&](game::RideCycle& ride) {
        if (ride.isActive || ride.IsBroken() || ride.IsHostActive()) return;
        const int waiting = LiveCount(ride.lineCustomers);
        if (waiting == 0 || waiting <= bestWaiting) return;
        const bool canFill = waiting + LiveCount(ride.activeCustomers) >= SeatsOf(ride);
        if (!canFill && deskCanFeed()) return;
        bestRide = &ride;
        bestWaiting = waiting;
    });
    if (bestRide) return pick(Job::Ride, *bestRide);

    // A stand out of stock keeps its whole line waiting, so it is stocked while it runs low;
    // boxes in hand are worth nothing.
    if (const eng::Component* supply = SupplyTarget()) return pick(Job::Supply, *supply);

    if (fullest && fullest->moneyValue >= kWorthATrip) return pick(Job::Collect, *fullest);

    if (reception && !reception->IsHostActive() && deskCanFeed()) return pick(Job::Desk, *reception);

    // Nothing to host: money in hand beats money on the ground, fullest pile first.
    if (fullest) return pick(Job::Collect, *fullest);
    if (reception) return pick(Job::Wait, *reception);
    job_ = Job::None;
    target_ = 0;
    steering_.Release();
}

}  // namespace app
