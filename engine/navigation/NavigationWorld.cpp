#include "engine/navigation/NavigationWorld.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavMeshBundle.h"
#include "engine/navigation/NavSurface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace eng {

namespace {

// [Units: m] An agent joins the mesh only this close to it (horizontally, then vertically):
// one standing beside the walkable ground snaps on, one across the park does not.
constexpr float kJoinReach[3] = {2.0f, 3.0f, 2.0f};
// [Units: m] Mesh points are looked for in boxes growing by 4x from the first half-size up to
// the last, which covers a whole park, so any point finds the nearest mesh point.
constexpr float kFirstSearch = 0.25f;
constexpr float kFarthestDestination = 256.0f;
// [Units: s] A hitch longer than this moves the crowd by this much only; a longer step lets
// agents tunnel through each other and overshoot corners.
constexpr float kMaxCrowdStep = 0.1f;
// [Units: m] The crowd brakes ever more softly near the end of a path; within this distance
// the agent is put on the end, so it arrives instead of creeping for ever.
constexpr float kArriveSnap = 0.05f;
// [Units: m] A write of the agent's position further than this from where navigation put
// it is a warp; closer is rounding in the parent chain.
constexpr float kWarpTolerance = 1e-3f;
// [Units: m] Moves below this are not written, so an agent at rest leaves its transform alone.
constexpr float kMoveEpsilon = 1e-5f;
// [Units: m/s] Slower than this an agent counts as standing and keeps its facing.
constexpr float kTurnMinSpeed = 0.05f;
// Steering ranges in agent radii. Neighbours and walls are gathered within 6 radii (3 m for
// a visitor): far enough to steer round someone walking toward you at 3.5 m/s, and half the
// usual reach, which halves the neighbour search of a busy park. Paths are straightened
// over 30 radii.
constexpr float kCollisionQueryRadii = 6.0f;
constexpr float kPathOptimizationRadii = 30.0f;
constexpr float kSeparationWeight = 2.0f;
// Agents steer round others only when one is within this many radii (2 m for a visitor):
// enough to see someone coming at walking speed two thirds of a second ahead.
constexpr float kAvoidRadii = 4.0f;
// Within this many radii of its goal (plus its stopping distance) an agent walks straight in.
constexpr float kStraightApproachRadii = 3.0f;
// Two walkers that meet head-on where walls leave no room to steer round (a gate) each find
// every way forward blocked by the other, and neither steering nor the crowd's push between
// them ever parts them: they stand for good. A walker that gets nowhere for this long
// squeezes past for a while, seeing nobody in its way.
constexpr float kBlockedReach = 0.2f;     // [Units: m] it never left a circle this wide
constexpr float kBlockedTime = 1.0f;      // [Units: s]
constexpr float kPassingTime = 1.5f;      // [Units: s]
constexpr float kPassingQueryRange = 1e-3f;  // [Units: m] neighbours a squeezing walker sees
// [Units: m] The crowd sizes its neighbour grid and placement box from its largest agent;
// the park's characters are about this big.
constexpr float kMinCrowdRadius = 2.0f;
// [Units: m] A straight line to a path's end must be longer than a distance by this much
// before it stands for the path in RemainingDistanceAtMost: room for rounding in the sums.
constexpr float kPathBoundSlack = 1e-3f;
// Polygons of a path computed for CalculatePath, and corners of a straight path.
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxStraight = 256;

const dtQueryFilter& WalkFilter() {
    static const dtQueryFilter filter;  // includes every flag, so every walkable polygon
    return filter;
}

Vec3 ToVec(const float* p) { return Vec3(p[0], p[1], p[2]); }

// Detour picks among polygons whose bounds touch the box, so its answer may lie outside the
// box; only an answer inside it is certain to be the nearest point.
bool Nearest(const dtNavMeshQuery* query, const Vec3& p, const float* halfExtents, Vec3& out, dtPolyRef& ref) {
    ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(&p.x, halfExtents, &WalkFilter(), &ref, nearest)) || !ref) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(nearest[i] - (&p.x)[i]) > halfExtents[i]) return false;
    out = ToVec(nearest);
    return true;
}

// Nearly every point asked about is on the mesh or next to it, and a small box has few
// polygons to test; so the search starts small and grows.
bool NearestAnywhere(const dtNavMeshQuery* query, const Vec3& p, Vec3& out, dtPolyRef& ref) {
    for (float r = kFirstSearch; r <= kFarthestDestination; r *= 4.0f) {
        const float ext[3] = {r, std::max(r, 4.0f), r};
        if (Nearest(query, p, ext, out, ref)) return true;
    }
    return false;
}

bool NearestWithinReach(const dtNavMeshQuery* query, const Vec3& p, Vec3& out, dtPolyRef& ref) {
    const float close[3] = {kFirstSearch, kJoinReach[1], kFirstSearch};
    return Nearest(query, p, close, out, ref) || Nearest(query, p, kJoinReach, out, ref);
}

bool Pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

struct NavigationWorld::BuildTask {
    NavGeometry geometry;
    NavBuildSettings settings;
    CrowdSize crowd;
    std::uint64_t frame = 0;
    // Where the worker looks for this build's mesh and keeps it (none when empty).
    std::filesystem::path cacheFolder;
    std::atomic<bool> cancel{false};
    // Guarded by the world's mutex.
    bool finished = false;
    bool fromCache = false;
    bool skipped = false;
    std::unique_ptr<NavMeshBundle> result;
};

NavigationWorld::NavigationWorld(Runtime& runtime) : System(runtime) {}

NavigationWorld::~NavigationWorld() {
    StopWorker();
    for (NavAgent* a : agents_) a->world_ = nullptr;
}

void NavigationWorld::SetDeterministicSwaps(bool on) {
    deterministic_ = on;
    std::lock_guard lock(mutex_);
    workerDeterministic_ = on;
}

bool NavigationWorld::hasMesh() const { return bundle_ != nullptr; }
int NavigationWorld::polygonCount() const { return bundle_ ? bundle_->polygons : 0; }

int NavigationWorld::crowdAgentCount() const {
    int n = 0;
    for (const NavAgent* a : agents_) n += a->crowdIndex_ >= 0 ? 1 : 0;
    return n;
}

bool NavigationWorld::SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const {
    if (!bundle_) return false;
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref;
    return Nearest(bundle_->query, point, ext, hit, ref);
}

bool NavigationWorld::CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    if (!bundle_) return false;
    const dtNavMeshQuery* q = bundle_->query;
    Vec3 start, end;
    dtPolyRef startRef, endRef;
    if (!Nearest(q, from, kJoinReach, start, startRef) || !NearestAnywhere(q, to, end, endRef)) return false;
    std::vector<dtPolyRef> path(kMaxPathPolys);
    int n = 0;
    q->findPath(startRef, endRef, &start.x, &end.x, &bundle_->filter, path.data(), &n, kMaxPathPolys);
    if (n == 0) return false;
    if (path[n - 1] != endRef) {
        float closest[3];
        if (dtStatusSucceed(q->closestPointOnPoly(path[n - 1], &end.x, closest, nullptr))) end = ToVec(closest);
    }
    std::vector<float> pts(kMaxStraight * 3);
    int count = 0;
    q->findStraightPath(&start.x, &end.x, path.data(), n, pts.data(), nullptr, nullptr, &count, kMaxStraight);
    for (int i = 0; i < count; ++i) corners.push_back(ToVec(&pts[3 * i]));
    return count > 0;
}

float NavigationWorld::PathLength(const std::vector<Vec3>& corners) {
    float d = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) d += glm::distance(corners[i - 1], corners[i]);
    return d;
}

// ---------------------------------------------------------------- surfaces and builds --

CrowdSize NavigationWorld::crowdSizeForBuild() const {
    CrowdSize size;
    size.capacity = std::max(kInitialCrowdCapacity, bundle_ ? bundle_->crowdCapacity : 0);
    while (size.capacity < static_cast<int>(agents_.size())) size.capacity *= 2;
    size.maxAgentRadius = kMinCrowdRadius;
    for (const NavAgent* a : agents_) size.maxAgentRadius = std::max(size.maxAgentRadius, a->radius);
    return size;
}

void NavigationWorld::Install(NavSurface& source, std::unique_ptr<NavMeshBundle> bundle, bool replacesPending) {
    const auto start = std::chrono::steady_clock::now();
    // Where everyone stands and how fast they go, read before the old crowd goes.
    struct Carry {
        Vec3 position;
        Vec3 velocity;
    };
    std::vector<Carry> carry(agents_.size());
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavAgent& a = *agents_[i];
        if (a.crowdIndex_ >= 0 && bundle_ && bundle_->crowd) {
            const dtCrowdAgent* ag = bundle_->crowd->getAgent(a.crowdIndex_);
            carry[i] = {ToVec(ag->npos), ToVec(ag->vel)};
        } else {
            carry[i] = {a.transform().position(), Vec3(0, 0, 0)};
        }
        a.crowdIndex_ = -1;
    }

    stats_.lastBuildSeconds = bundle ? bundle->buildSeconds : 0;
    std::unique_ptr<NavMeshBundle> old = std::move(bundle_);
    bundle_ = std::move(bundle);
    old.reset();
    if (NavSurface* previous = source_.get(); previous && previous != &source) previous->inUse_ = false;
    source_ = source.RefAs<NavSurface>();
    sourceIdentity_ = &source;
    source.inUse_ = true;

    if (bundle_) {
        const CrowdSize need = crowdSizeForBuild();
        if (!bundle_->crowd || bundle_->crowdCapacity < need.capacity || bundle_->crowdMaxRadius < need.maxAgentRadius)
            MakeCrowd(*bundle_, need);
    }
    int nextSlot = 0;
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavAgent& a = *agents_[i];
        if (!Join(a, carry[i].position, nextSlot)) continue;
        nextSlot = a.crowdIndex_ + 1;
        dtCrowdAgent* ag = bundle_->crowd->getEditableAgent(a.crowdIndex_);
        dtVcopy(ag->vel, &carry[i].velocity.x);
        // Polygons of the old mesh mean nothing on the new one: walking agents ask again.
        if (a.hasDestination_ && !a.arrived_ && !RequestDestination(a, a.destination_)) a.hasDestination_ = false;
    }
    stats_.lastSwapSeconds = Since(start);
    ++stats_.swaps;
    if (replacesPending) DropPending(pending_.size(), false);
}

void NavigationWorld::Withdraw(NavSurface& source) {
    source.inUse_ = false;
    // Compared by address: a surface being destroyed has already emptied its handles.
    if (sourceIdentity_ != &source) return;
    // Agents stay registered where they stand and join the next mesh put in use.
    for (NavAgent* a : agents_) a->crowdIndex_ = -1;
    bundle_.reset();
    source_.reset();
    sourceIdentity_ = nullptr;
}

std::shared_ptr<NavUpdateOperation> NavigationWorld::QueueBuild(NavSurface& source, NavGeometry geometry,
                                                                NavBuildSettings settings) {
    auto task = std::make_shared<BuildTask>();
    task->geometry = std::move(geometry);
    task->settings = settings;
    task->crowd = crowdSizeForBuild();
    task->frame = runtime().time().frameCount();
    // A park restored from its save asks for the same rebuilds at every start, so those are
    // kept like the load's own bake; a purchase in play makes a scene seen once, not kept.
    const bool atLoad = task->frame <= loadFrame_ + kLoadFrames;
    if (atLoad) task->cacheFolder = bakeCacheFolder_;
    auto operation = std::make_shared<NavUpdateOperation>();
    pending_.push_back({task, source.RefAs<NavSurface>(), operation, task->frame});
    ++stats_.buildsQueued;
    // A save with many open pads asks for one rebuild per pad in the same frame. Handed over
    // one by one, the worker would start on the first and bake parks half restored, which no
    // frame ever uses (and the cache would keep a new one at every start, as how far the
    // worker got varies). Held to the next frame start, they fold into the last.
    if (atLoad) {
        held_.push_back(task);
        return operation;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(task);
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    }
    wake_.notify_one();
    return operation;
}

void NavigationWorld::ReleaseHeld() {
    if (held_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& task : held_) queue_.push_back(std::move(task));
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    }
    held_.clear();
    wake_.notify_one();
}

void NavigationWorld::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        // Every queued build copies the whole scene, so of several waiting only the newest
        // needs building. Deterministic swaps apply each frame's calls together at the next
        // frame start, so only calls of the same frame may be folded into one.
        std::size_t pick = queue_.size() - 1;
        if (workerDeterministic_) {
            pick = 0;
            while (pick + 1 < queue_.size() && queue_[pick + 1]->frame == queue_[0]->frame) ++pick;
        }
        std::shared_ptr<BuildTask> task = queue_[pick];
        for (std::size_t i = 0; i < pick; ++i) queue_[i]->skipped = true;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
        if (pick > 0) finished_.notify_all();
        ++building_;
        lock.unlock();
        std::unique_ptr<NavMeshBundle> result;
        bool fromCache = false;
        if (!task->cancel.load())
            result = BuildNavMeshCached(task->geometry, task->settings, task->crowd, task->cacheFolder, &fromCache,
                                        &task->cancel);
        lock.lock();
        --building_;
        task->result = std::move(result);
        task->fromCache = fromCache;
        task->finished = true;
        finished_.notify_all();
    }
}

void NavigationWorld::StopWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        held_.clear();
        for (auto& t : queue_) t->cancel = true;
        for (auto& p : pending_) p.task->cancel = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void NavigationWorld::WaitForWorker() {
    ReleaseHeld();
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return queue_.empty() && building_ == 0; });
}

void NavigationWorld::DropPending(std::size_t count, bool cancelled) {
    count = std::min(count, pending_.size());
    if (count == 0) return;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count; ++i) {
            pending_[i].task->cancel = true;
            std::erase(queue_, pending_[i].task);
            std::erase(held_, pending_[i].task);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        pending_[i].operation->done_ = true;
        pending_[i].operation->cancelled_ = cancelled;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}

void NavigationWorld::ApplyBuilds() {
    ReleaseHeld();
    if (pending_.empty()) return;
    const std::uint64_t now = runtime().time().frameCount();
    std::unique_lock lock(mutex_);
    std::ptrdiff_t target = -1;
    if (deterministic_) {
        for (std::size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i].frame < now) target = static_cast<std::ptrdiff_t>(i);
        if (target < 0) return;
        BuildTask& task = *pending_[target].task;
        const auto waitStart = std::chrono::steady_clock::now();
        finished_.wait(lock, [&task] { return task.finished || task.skipped; });
        stats_.lastWaitSeconds = Since(waitStart);
    } else {
        for (std::size_t i = 0; i < pending_.size(); ++i)
            if (pending_[i].task->finished) target = static_cast<std::ptrdiff_t>(i);
        if (target < 0) return;
    }
    PendingBuild chosen = pending_[target];
    const bool built = chosen.task->finished;
    const bool fromCache = chosen.task->fromCache;
    std::unique_ptr<NavMeshBundle> result = std::move(chosen.task->result);
    for (std::ptrdiff_t i = 0; i < target; ++i) stats_.buildsSkipped += pending_[i].task->skipped ? 1 : 0;
    lock.unlock();

    NavSurface* surface = chosen.surface.get();
    const bool usable = built && surface && surface->isActiveAndEnabled();
    // The calls before the chosen one saw older scenes; its mesh covers them too.
    DropPending(static_cast<std::size_t>(target) + 1, !usable);
    if (!usable) return;
    if (fromCache) ++stats_.rebuildsFromCache;
    Install(*surface, std::move(result), false);
}

void NavigationWorld::OnFrameBegin() { ApplyBuilds(); }

void NavigationWorld::OnSceneLoaded() { loadFrame_ = runtime().time().frameCount(); }

void NavigationWorld::OnSceneUnloading() {
    DropPending(pending_.size(), true);
    for (NavAgent* a : agents_) {
        a->crowdIndex_ = -1;
        a->world_ = nullptr;
    }
    agents_.clear();
    bundle_.reset();
    if (NavSurface* s = source_.get()) s->inUse_ = false;
    source_.reset();
    sourceIdentity_ = nullptr;
}

void NavigationWorld::BakeWaitingSurface() {
    if (bakingForAgent_) return;
    bakingForAgent_ = true;
    for (NavSurface* s : runtime().scene().FindAll<NavSurface>()) {
        if (s->enabled() && !s->inUse_) {
            s->Bake();
            break;
        }
    }
    bakingForAgent_ = false;
}

// ---------------------------------------------------------------------------- agents --

namespace {

// `avoid`: sample velocities round nearby agents; `separate`: keep a distance from them;
// `pass`: see none of them, so nothing holds it back (others still make room for it).
dtCrowdAgentParams ParamsFor(const NavAgent& a, bool avoid, bool separate, bool pass) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = a.isStopped ? 0.0f : std::max(a.speed, 0.0f);
    p.collisionQueryRange = pass ? kPassingQueryRange : p.radius * kCollisionQueryRadii;
    p.pathOptimizationRange = p.radius * kPathOptimizationRadii;
    p.separationWeight = kSeparationWeight;
    // No per-frame visibility shortcut: the corners are string-pulled through the corridor's
    // polygons anyway and the periodic topology pass re-plans a corridor gone crooked, so the
    // raycast every walker would cast every frame changes too little of the way it walks.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO;
    if (separate) p.updateFlags |= DT_CROWD_SEPARATION;
    if (avoid && a.avoidance != NavAvoidance::None) {
        p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(a.avoidance) - 1);
    }
    return p;
}

void ZeroVelocity(dtCrowdAgent* ag) {
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

int FreeSlot(const NavMeshBundle& bundle, int from) {
    for (int i = std::max(from, 0); i < bundle.crowdCapacity; ++i)
        if (!bundle.crowd->getAgent(i)->active) return i;
    return -1;
}

// What dtCrowd::addAgent does, minus its own search for the nearest polygon: the caller has
// found it already, and the search is most of the cost of putting a whole crowd on a new mesh.
void Place(dtCrowd* crowd, int idx, dtPolyRef ref, const Vec3& pos, const dtCrowdAgentParams& params) {
    crowd->updateAgentParameters(idx, &params);
    dtCrowdAgent* ag = crowd->getEditableAgent(idx);
    ag->corridor.reset(ref, &pos.x);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ZeroVelocity(ag);
    dtVcopy(ag->npos, &pos.x);
    ag->desiredSpeed = 0;
    ag->state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    ag->active = true;
}

}  // namespace

void NavigationWorld::Register(NavAgent& agent) {
    if (agent.world_) return;
    if (!source_) BakeWaitingSurface();
    agent.world_ = this;
    agents_.push_back(&agent);
    agent.crowdIndex_ = -1;
    agent.hasDestination_ = false;
    agent.arrived_ = false;
    Transform& t = agent.transform();
    agent.lastWritten_ = t.position();
    agent.lastWriteCount_ = t.writeCount();
    Join(agent, agent.lastWritten_, 0);
}

void NavigationWorld::Unregister(NavAgent& agent) {
    if (agent.world_ != this) return;
    Leave(agent);
    std::erase(agents_, &agent);
    agent.world_ = nullptr;
    agent.hasDestination_ = false;
    agent.arrived_ = false;
}

bool NavigationWorld::Join(NavAgent& agent, const Vec3& at, int firstFreeSlot) {
    if (!bundle_ || !bundle_->crowd) return false;
    Vec3 snapped;
    dtPolyRef ref;
    if (!NearestWithinReach(bundle_->query, at, snapped, ref)) return false;
    int idx = FreeSlot(*bundle_, firstFreeSlot);
    if (idx < 0 && GrowCrowd()) idx = FreeSlot(*bundle_, 0);
    if (idx < 0) return false;
    Place(bundle_->crowd, idx, ref, snapped, ParamsFor(agent, false, true, false));
    agent.crowdIndex_ = idx;
    agent.applied_ = {agent.speed, agent.acceleration, agent.radius, agent.height, agent.isStopped, agent.avoidance, false, true, false};
    // Putting it on the mesh is navigation's own move, not a warp.
    Transform& t = agent.transform();
    if (glm::distance(t.position(), snapped) > kMoveEpsilon) t.SetPosition(snapped);
    agent.lastWritten_ = snapped;
    agent.lastWriteCount_ = t.writeCount();
    return true;
}

void NavigationWorld::Leave(NavAgent& agent) {
    if (agent.crowdIndex_ >= 0 && bundle_ && bundle_->crowd) bundle_->crowd->removeAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
}

bool NavigationWorld::GrowCrowd() {
    // Each agent's state is copied over as it is, so nobody's path turns pending again just
    // because someone else joined.
    struct Carry {
        NavAgent* agent;
        Vec3 pos, vel, dvel, nvel, targetPos, corridorTarget;
        float desiredSpeed;
        unsigned char targetState;
        dtPolyRef targetRef, polyRef;
        std::vector<dtPolyRef> path;
    };
    std::vector<Carry> carry;
    for (NavAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        const dtCrowdAgent* ag = bundle_->crowd->getAgent(a->crowdIndex_);
        const dtPolyRef* path = ag->corridor.getPath();
        carry.push_back({a, ToVec(ag->npos), ToVec(ag->vel), ToVec(ag->dvel), ToVec(ag->nvel), ToVec(ag->targetPos),
                         ToVec(ag->corridor.getTarget()), ag->desiredSpeed, ag->targetState, ag->targetRef,
                         ag->corridor.getFirstPoly(), std::vector<dtPolyRef>(path, path + ag->corridor.getPathCount())});
        a->crowdIndex_ = -1;
    }
    CrowdSize size = crowdSizeForBuild();
    size.capacity = std::max(size.capacity, bundle_->crowdCapacity * 2);
    if (!MakeCrowd(*bundle_, size)) return false;
    dtCrowd* crowd = bundle_->crowd;
    int idx = 0;
    for (Carry& c : carry) {
        Place(crowd, idx, c.polyRef, c.pos, ParamsFor(*c.agent, c.agent->applied_.avoiding, c.agent->applied_.separating, c.agent->applied_.passing));
        c.agent->crowdIndex_ = idx;
        dtCrowdAgent* ag = crowd->getEditableAgent(idx++);
        dtVcopy(ag->vel, &c.vel.x);
        dtVcopy(ag->dvel, &c.dvel.x);
        dtVcopy(ag->nvel, &c.nvel.x);
        ag->desiredSpeed = c.desiredSpeed;
        if (c.targetState == DT_CROWDAGENT_TARGET_VALID && !c.path.empty()) {
            ag->corridor.setCorridor(&c.corridorTarget.x, c.path.data(), static_cast<int>(c.path.size()));
            ag->targetState = DT_CROWDAGENT_TARGET_VALID;
            ag->targetRef = c.targetRef;
            dtVcopy(ag->targetPos, &c.targetPos.x);
        } else if (Pending(c.targetState)) {
            crowd->requestMoveTarget(idx, c.targetRef, &c.targetPos.x);
        }
    }
    return true;
}

bool NavigationWorld::RequestDestination(NavAgent& agent, const Vec3& point) {
    if (agent.crowdIndex_ < 0 || !bundle_ || !bundle_->crowd) return false;
    Vec3 onMesh;
    dtPolyRef ref;
    if (!NearestAnywhere(bundle_->query, point, onMesh, ref)) return false;
    if (!bundle_->crowd->requestMoveTarget(agent.crowdIndex_, ref, &onMesh.x)) return false;
    agent.hasDestination_ = true;
    agent.destination_ = onMesh;
    agent.arrived_ = false;
    return true;
}

void NavigationWorld::Halt(NavAgent& agent) {
    if (agent.crowdIndex_ < 0 || !bundle_ || !bundle_->crowd) return;
    bundle_->crowd->resetMoveTarget(agent.crowdIndex_);
    ZeroVelocity(bundle_->crowd->getEditableAgent(agent.crowdIndex_));
}

void NavigationWorld::ResetPath(NavAgent& agent) {
    Halt(agent);
    agent.hasDestination_ = false;
    agent.arrived_ = false;
}

bool NavigationWorld::PathPending(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !agent.hasDestination_ || agent.arrived_) return false;
    return Pending(bundle_->crowd->getAgent(agent.crowdIndex_)->targetState);
}

bool NavigationWorld::HasPath(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !agent.hasDestination_) return false;
    return agent.arrived_ || bundle_->crowd->getAgent(agent.crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

Vec3 NavigationWorld::Velocity(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0) return Vec3(0, 0, 0);
    return ToVec(bundle_->crowd->getAgent(agent.crowdIndex_)->vel);
}

float NavigationWorld::RemainingDistance(const NavAgent& agent) const {
    if (agent.crowdIndex_ < 0 || !agent.hasDestination_) return 0.0f;
    const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
    const Vec3 pos = ToVec(ag->npos);
    // Nudged by passers-by it still counts as there, until pushed further than the crowd's
    // own tolerance (when it walks back); reporting the real few centimetres would leave it
    // standing still yet never arrived.
    if (agent.arrived_) return std::min(glm::distance(pos, agent.end_), agent.stoppingDistance);
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) return PathRemaining(agent);
    // Pending, or a request the crowd could not place: no path yet, and never "arrived".
    return glm::distance(pos, agent.destination_);
}

bool NavigationWorld::RemainingDistanceAtMost(const NavAgent& agent, float distance) const {
    if (agent.crowdIndex_ >= 0 && agent.hasDestination_ && !agent.arrived_) {
        const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
        // A path whose end is beyond the crowd's corners is walked out in full to measure it;
        // it is never shorter than the straight line to its end (which lies on the path's
        // last polygon), so a line already longer answers without that walk.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
            !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
            glm::distance(ToVec(ag->npos), ToVec(ag->corridor.getTarget())) > distance + kPathBoundSlack)
            return false;
    }
    return RemainingDistance(agent) <= distance;
}

float NavigationWorld::PathRemaining(const NavAgent& agent) const {
    const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
    const Vec3 pos = ToVec(ag->npos);
    const Vec3 target = ToVec(ag->corridor.getTarget());
    if (ag->ncorners == 0) return glm::distance(pos, target);
    float d = 0;
    Vec3 prev = pos;
    if (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) {
        for (int i = 0; i < ag->ncorners; ++i) {
            const Vec3 c = ToVec(&ag->cornerVerts[3 * i]);
            d += glm::distance(prev, c);
            prev = c;
        }
        return d;
    }
    // The crowd keeps only the next few corners; a longer path is walked out in full.
    float pts[kMaxStraight * 3];
    unsigned char flags[kMaxStraight];
    int count = 0;
    bundle_->query->findStraightPath(&pos.x, &target.x, ag->corridor.getPath(), ag->corridor.getPathCount(), pts, flags,
                                     nullptr, &count, kMaxStraight);
    for (int i = 0; i < count; ++i) {
        const Vec3 c = ToVec(&pts[3 * i]);
        d += glm::distance(prev, c);
        prev = c;
    }
    if (count == 0 || !(flags[count - 1] & DT_STRAIGHTPATH_END)) d += glm::distance(prev, target);
    return d;
}

void NavigationWorld::ApplyParams(NavAgent& agent) {
    const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
    // Avoidance samples velocities that keep clear of other agents and walls. It is most of
    // an agent's cost, so it runs only with someone close (the corridor keeps a lone agent off
    // the walls anyway; neighbours come sorted nearest first, distances squared).
    const float avoidRange = agent.radius * kAvoidRadii;
    bool avoiding = agent.hasDestination_ && ag->nneis > 0 && ag->neis[0].dist < avoidRange * avoidRange;
    // The last stretch goes straight, without avoidance or separation: both fight the
    // braking, and near others (the next place in a queue) they hold the agent short of its
    // goal for ever. Overlapping agents are still pushed apart.
    bool separating = true;
    if (agent.hasDestination_ && !agent.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) &&
        PathRemaining(agent) < agent.radius * kStraightApproachRadii + agent.stoppingDistance)
        avoiding = separating = false;
    // Standing at its goal (or anywhere without one) it makes room only when actually pushed.
    if (agent.arrived_) avoiding = false;
    // Held still by others for a while: it squeezes past them.
    const bool passing = agent.passingFor_ > 0;
    if (passing) avoiding = separating = false;
    const NavAgent::Applied now{agent.speed,     agent.acceleration, agent.radius, agent.height,
                                agent.isStopped, agent.avoidance,    avoiding,     separating, passing};
    if (now == agent.applied_) return;
    const dtCrowdAgentParams params = ParamsFor(agent, now.avoiding, now.separating, now.passing);
    bundle_->crowd->updateAgentParameters(agent.crowdIndex_, &params);
    if (now.stopped && !agent.applied_.stopped) ZeroVelocity(bundle_->crowd->getEditableAgent(agent.crowdIndex_));
    agent.applied_ = now;
}

void NavigationWorld::TrackBlocked(NavAgent& agent, float dt) {
    const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
    agent.passingFor_ = std::max(0.0f, agent.passingFor_ - dt);
    const Vec3 at = ToVec(ag->npos);
    // Blocked walkers rock to and fro as each steers away and back: what tells them is that
    // they get nowhere.
    if (agent.isStopped || agent.speed <= 0 || glm::distance(at, agent.blockedAt_) > kBlockedReach) {
        agent.blockedAt_ = at;
        agent.blockedFor_ = 0;
        return;
    }
    agent.blockedFor_ += dt;
    if (agent.blockedFor_ < kBlockedTime - 1e-6f) return;
    agent.blockedFor_ = 0;
    agent.passingFor_ = kPassingTime;
}

void NavigationWorld::Arrive(NavAgent& agent, float remaining) {
    dtCrowdAgent* ag = bundle_->crowd->getEditableAgent(agent.crowdIndex_);
    const Vec3 end = ToVec(ag->corridor.getTarget());
    if (remaining > agent.stoppingDistance) {
        // Within the snap distance but short of the stopping distance: step onto the end.
        ag->corridor.movePosition(&end.x, bundle_->query, &WalkFilter());
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    Halt(agent);
    agent.arrived_ = true;
    agent.end_ = end;
}

void NavigationWorld::WriteBack(NavAgent& agent, float dt) {
    const dtCrowdAgent* ag = bundle_->crowd->getAgent(agent.crowdIndex_);
    Transform& t = agent.transform();
    const Vec3 p = ToVec(ag->npos);
    if (glm::distance(p, agent.lastWritten_) > kMoveEpsilon) {
        t.SetPosition(p);
        agent.lastWritten_ = p;
    }
    const Vec2 v(ag->vel[0], ag->vel[2]);
    if (glm::length(v) > kTurnMinSpeed && agent.angularSpeed > 0) {
        const Quat r = t.rotation();
        const Vec3 f = r * kForward;
        const float want = std::atan2(v.x, v.y);
        const float have = (f.x * f.x + f.z * f.z) > 1e-8f ? std::atan2(f.x, f.z) : want;
        const float diff = std::remainder(want - have, 2.0f * 3.14159265f);
        const float maxStep = glm::radians(agent.angularSpeed) * dt;
        const float step = std::clamp(diff, -maxStep, maxStep);
        if (std::abs(step) > 1e-6f) t.SetRotation(glm::angleAxis(step, kUp) * r);
    }
    agent.lastWriteCount_ = t.writeCount();
}

void NavigationWorld::OnNavigation() {
    if (!bundle_ || !bundle_->crowd) return;
    const float dt = std::clamp(static_cast<float>(runtime().time().delta()), 0.0f, kMaxCrowdStep);

    for (NavAgent* a : agents_) {
        Transform& t = a->transform();
        if (t.writeCount() != a->lastWriteCount_) {
            a->lastWriteCount_ = t.writeCount();
            const Vec3 p = t.position();
            if (glm::distance(p, a->lastWritten_) > kWarpTolerance) {
                Leave(*a);
                a->hasDestination_ = false;
                a->arrived_ = false;
                a->lastWritten_ = p;
                Join(*a, p, 0);
                continue;
            }
        }
        if (a->crowdIndex_ >= 0) ApplyParams(*a);
    }

    // Agents standing at their goal (or placed without one) sit the update out: the crowd
    // passes over every agent that is not walking, yet keeps it in its proximity grid, so
    // walkers still see it, steer round it and are pushed off it. It is never pushed itself
    // (a line's visitors no longer shuffle as others squeeze by) and costs next to nothing,
    // which in a park of long lines is most of the crowd.
    dtCrowd* crowd = bundle_->crowd;
    resting_.clear();
    for (NavAgent* a : agents_) {
        if (a->crowdIndex_ < 0 || (a->hasDestination_ && !a->arrived_)) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a->crowdIndex_);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING || ag->targetState != DT_CROWDAGENT_TARGET_NONE ||
            dtVlenSqr(ag->vel) > 0.0f)
            continue;
        ag->state = DT_CROWDAGENT_STATE_INVALID;
        a->resting_ = true;
        resting_.push_back(ag);
    }
    crowd->update(dt, nullptr);
    for (dtCrowdAgent* ag : resting_) ag->state = DT_CROWDAGENT_STATE_WALKING;

    for (NavAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        // Nothing moved it: nothing to check or write back.
        if (a->resting_) {
            a->resting_ = false;
            continue;
        }
        const dtCrowdAgent* ag = crowd->getAgent(a->crowdIndex_);
        if (a->hasDestination_ && a->arrived_) {
            // Pushed off its spot by the crowd: walk back.
            if (glm::distance(ToVec(ag->npos), a->end_) > a->stoppingDistance + a->radius) {
                dtPolyRef ref;
                Vec3 onMesh;
                if (NearestAnywhere(bundle_->query, a->end_, onMesh, ref) &&
                    crowd->requestMoveTarget(a->crowdIndex_, ref, &onMesh.x))
                    a->arrived_ = false;
            }
        } else if (a->hasDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            TrackBlocked(*a, dt);
            // Only the last few corners can be within the stopping distance; a path whose end
            // is not yet among the crowd's corners is longer than any of them.
            const bool endInSight = ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
            if (endInSight) {
                const float r = PathRemaining(*a);
                if (r <= std::max(a->stoppingDistance, kArriveSnap)) Arrive(*a, r);
            }
        }
        WriteBack(*a, dt);
    }
}

}  // namespace eng
