#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/FieldBinder.h"

namespace eng {

class NavigationWorld;

// How hard an agent steers around the agents near it. Higher levels sample more candidate
// velocities: smoother crowds, more time per agent and frame.
enum class NavAvoidance { None, Low, Medium, High };

template <>
struct EnumNames<NavAvoidance> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names{{"None", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}};
        return &names;
    }
};

// A character that walks the navigation mesh as one of the crowd.
//
// Enabled (created, activated or re-enabled), it joins the crowd where its object stands,
// snapped to the nearest point of the mesh, without a destination, and takes one in the same
// call. Paths are computed and the object moved in the navigation step of the loop (step 3);
// the object turns toward its motion only while it moves. Writing the object's position
// warps the agent there and clears its path; writing only its rotation does neither.
class NavAgent : public Component {
public:
    // Upper limits far past any walker of a park (a visitor walks at 3.5 m/s), which keep the
    // crowd's steering in numbers it can step with; radius and height take the surface's.
    static constexpr float kMaxSpeed = 100;
    static constexpr float kMaxAcceleration = 1000;
    static constexpr float kMaxAngularSpeed = 36000;
    static constexpr float kMaxStoppingDistance = 1000;

    // [Units: m/s] [Limit: 0..100] Top walking speed.
    float speed = 3.5f;
    // [Units: m/s^2] [Limit: 0..1000] How fast it gets up to speed and turns its velocity.
    float acceleration = 8.0f;
    // [Units: degrees/s] [Limit: 0..36000] How fast its facing follows its motion.
    float angularSpeed = 120.0f;
    // [Units: m] [Limit: 0..1000] It stops this far along the path short of its destination;
    // remainingDistance() is at most this once it has stopped.
    float stoppingDistance = 0.0f;
    // [Units: m] [Limit: > 0, <= 10] Its body, for keeping apart from other agents.
    float radius = 0.5f;
    // [Units: m] [Limit: > 0, <= 20]
    float height = 2.0f;
    // Holds it where it is (at once) while keeping its path; cleared, it walks on.
    bool isStopped = false;
    NavAvoidance avoidance = NavAvoidance::Low;

    // Sends it to the nearest point of the mesh to `point`. False, changing nothing, when it
    // is not on the mesh (disabled, inactive, or no mesh near it) or no mesh point exists.
    bool SetDestination(const Vec3& point);
    // Halts it at once and forgets its destination.
    void ResetPath();

    // [Units: m] Along the path's corners to its end; 0 without a path. While the path is
    // still pending it is the straight distance to the destination.
    float remainingDistance() const;
    // remainingDistance() <= distance, without walking a long path out to its end when the
    // straight line to that end is already longer: asked every frame of every walk.
    bool remainingDistanceAtMost(float distance) const;
    // From SetDestination until the navigation step has computed the path.
    bool pathPending() const;
    bool hasPath() const;
    bool isOnNavMesh() const;
    // The destination on the mesh; its own position when it has none.
    Vec3 destination() const;
    // [Units: m/s]
    Vec3 velocity() const;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;

    // What the crowd was last told, to send only changes.
    struct Applied {
        float speed = -1, acceleration = -1, radius = -1, height = -1;
        bool stopped = false;
        NavAvoidance avoidance = NavAvoidance::None;
        bool avoiding = false;
        bool separating = true;
        bool passing = false;  // sees no neighbours: walks through whoever is in its way
        bool operator==(const Applied&) const = default;
    };

    NavigationWorld* world_ = nullptr;  // set while registered with it
    int crowdIndex_ = -1;               // -1: off the mesh
    bool hasDestination_ = false;
    bool arrived_ = false;              // stopped at its stopping distance, path kept
    bool resting_ = false;              // sitting out the crowd update now running
    Vec3 destination_{0, 0, 0};         // on the mesh
    Vec3 end_{0, 0, 0};                 // where the path ended when it arrived
    Vec3 lastWritten_{0, 0, 0};         // world position the navigation step last gave it
    unsigned long long lastWriteCount_ = 0;
    Applied applied_;
    Vec3 blockedAt_{0, 0, 0};           // where it last stood when it started getting nowhere
    float blockedFor_ = 0;              // [Units: s] getting nowhere while it has somewhere to go
    float passingFor_ = 0;              // [Units: s] left of squeezing past others
};

}  // namespace eng
