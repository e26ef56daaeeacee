#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavUpdateOperation.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct dtCrowdAgent;

namespace eng {

class NavAgent;
class NavSurface;
struct NavMeshBundle;
struct CrowdSize;

// The navigation mesh in use, its queries and the crowd of agents walking it; one per
// runtime (`runtime.System<NavigationWorld>()`).
//
// Loop step 3 (OnNavigation) moves the crowd by the frame's scaled time and computes the
// paths requested since. Asynchronous builds run on one worker thread, which sees only the
// geometry copied at the UpdateAsync call; finished meshes are swapped in on the game
// thread at the start of a frame (OnFrameBegin), where agents rejoin the new crowd where
// they stand and ask for their destinations again.
//
// Swap timing: with deterministic swaps (the default, and the only mode headless runs and
// tests use), a build is swapped in at the start of the frame after its call, the game
// thread waiting for the worker if it is not finished, so one seed and one input always give
// the same run. The windowed game may turn that off: a build is then swapped in at the first
// frame start after it finishes, and the game thread never waits. Either way builds take
// effect in call order, and one that is superseded before it starts is not built at all
// (the later one saw the scene after it); its operation completes with the later one.
//
// A scene load, or the end of the runtime, cancels every build and drops its result.
class NavigationWorld : public System {
public:
    // Crowd slots at first; the crowd doubles when more agents join.
    static constexpr int kInitialCrowdCapacity = 128;

    explicit NavigationWorld(Runtime& runtime);
    ~NavigationWorld() override;
    SystemOrder order() const override { return SystemOrder::Navigation; }

    void SetDeterministicSwaps(bool on);
    bool deterministicSwaps() const { return deterministic_; }

    bool hasMesh() const;
    int polygonCount() const;
    int crowdAgentCount() const;
    // The point of the mesh nearest to `point` within `maxDistance` horizontally and
    // vertically; false when there is none.
    bool SamplePosition(const Vec3& point, float maxDistance, Vec3& hit) const;
    // The corners of the shortest path from `from` to `to`, start and end included. `from`
    // must be within an agent's joining reach of the mesh (false otherwise, and without a
    // mesh); `to` goes to its nearest mesh point, and a path that cannot reach that ends at
    // the reachable point nearest to it.
    bool CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const;
    static float PathLength(const std::vector<Vec3>& corners);

    struct Stats {
        double lastBuildSeconds = 0;  // build time of the mesh in use (the worker's, when async)
        double lastSwapSeconds = 0;   // game-thread time of the last swap
        double lastWaitSeconds = 0;   // game-thread time spent waiting for the worker
        int buildsQueued = 0;
        int buildsSkipped = 0;        // superseded before they started
        int swaps = 0;
        int bakesFromCache = 0;       // load-time bakes read from the bake cache
        int rebuildsFromCache = 0;    // rebuilds asked for at load, read from the bake cache
    };
    const Stats& stats() const { return stats_; }

    // Where load-time bakes are kept between runs (none when empty, the default): a second
    // start of the same level reads its mesh instead of baking it. Rebuilds asked for before
    // the end of a scene's first frame (a save's opened pads) are kept there too.
    void SetBakeCacheFolder(std::filesystem::path folder) { bakeCacheFolder_ = std::move(folder); }
    const std::filesystem::path& bakeCacheFolder() const { return bakeCacheFolder_; }
    // Builds asked for and not yet swapped in or dropped.
    int pendingBuilds() const { return static_cast<int>(pending_.size()); }
    // Blocks until the worker has nothing left to build (benchmarks, tools).
    void WaitForWorker();

    void OnFrameBegin() override;
    void OnNavigation() override;
    void OnSceneUnloading() override;
    void OnSceneLoaded() override;

private:
    // Frames after a scene load whose rebuild requests count as the load's own: the first,
    // where pads restored from the save ask for theirs.
    static constexpr std::uint64_t kLoadFrames = 1;

    friend class NavAgent;
    friend class NavSurface;

    struct BuildTask;
    struct PendingBuild {
        std::shared_ptr<BuildTask> task;
        Ref<NavSurface> surface;
        std::shared_ptr<NavUpdateOperation> operation;
        std::uint64_t frame = 0;
    };

    // --- surfaces ---
    void Install(NavSurface& source, std::unique_ptr<NavMeshBundle> bundle, bool replacesPending);
    void Withdraw(NavSurface& source);
    std::shared_ptr<NavUpdateOperation> QueueBuild(NavSurface& source, NavGeometry geometry, NavBuildSettings settings);
    CrowdSize crowdSizeForBuild() const;
    void ApplyBuilds();
    void ReleaseHeld();
    void DropPending(std::size_t count, bool cancelled);
    void WorkerLoop();
    void StopWorker();

    // --- agents ---
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    bool RequestDestination(NavAgent& agent, const Vec3& point);
    void ResetPath(NavAgent& agent);
    float RemainingDistance(const NavAgent& agent) const;
    bool RemainingDistanceAtMost(const NavAgent& agent, float distance) const;
    bool PathPending(const NavAgent& agent) const;
    bool HasPath(const NavAgent& agent) const;
    Vec3 Velocity(const NavAgent& agent) const;

    // Puts the agent on the mesh at the nearest point within reach; slots before
    // `firstFreeSlot` are known to be taken.
    bool Join(NavAgent& agent, const Vec3& at, int firstFreeSlot);

    void Leave(NavAgent& agent);
    void Halt(NavAgent& agent);
    void RejoinAll();
    bool GrowCrowd();
    void ApplyParams(NavAgent& agent);
    void Arrive(NavAgent& agent, float remaining);
    // Counts how long a walking agent has stood still, and lets it push through once too long.
    void TrackBlocked(NavAgent& agent, float dt);
    void WriteBack(NavAgent& agent, float dt);
    float PathRemaining(const NavAgent& agent) const;
    void BakeWaitingSurface();

    std::unique_ptr<NavMeshBundle> bundle_;
    Ref<NavSurface> source_;
    const NavSurface* sourceIdentity_ = nullptr;  // never dereferenced
    std::vector<NavAgent*> agents_;  // in the order they joined
    std::vector<dtCrowdAgent*> resting_;
    std::filesystem::path bakeCacheFolder_;  // sitting out the crowd update now running
    bool deterministic_ = true;
    bool bakingForAgent_ = false;
    std::uint64_t loadFrame_ = 0;  // frame count when the scene in use was loaded
    Stats stats_;

    // Game thread only.
    std::vector<PendingBuild> pending_;  // in call order
    std::vector<std::shared_ptr<BuildTask>> held_;  // asked for at load, not yet handed to the worker

    // Shared with the worker.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<BuildTask>> queue_;  // not yet started, in call order
    int building_ = 0;
    bool stop_ = false;
    bool workerDeterministic_ = true;
    std::thread worker_;
};

}  // namespace eng
