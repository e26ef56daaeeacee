/*
 * Passes an agent's commands and queries on to the NavigationWorld it is registered with, and
 * answers with neutral values when there is none. Enabling registers the agent and disabling
 * unregisters it. `world_` is never assigned here, only tested, so its upkeep rests with
 * NavigationWorld, a friend of the class.
 */
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelError.h"
#include "engine/navigation/NavigationWorld.h"

namespace eng {

bool NavAgent::SetDestination(const Vec3& point) { return world_ && world_->RequestDestination(*this, point); }

void NavAgent::ResetPath() {
    if (world_) world_->ResetPath(*this);
}

float NavAgent::remainingDistance() const { return world_ ? world_->RemainingDistance(*this) : 0.0f; }
bool NavAgent::remainingDistanceAtMost(float distance) const {
    // Unregistered, the distance counts as 0, as in remainingDistance(): a limit of 0 or more
    // gives true, a negative one false.
    return world_ ? world_->RemainingDistanceAtMost(*this, distance) : 0.0f <= distance;
}
bool NavAgent::pathPending() const { return world_ && world_->PathPending(*this); }
bool NavAgent::hasPath() const { return world_ && world_->HasPath(*this); }
// Index 0 is a valid place in the crowd, and a registered agent can still be off the mesh at -1.
bool NavAgent::isOnNavMesh() const { return world_ && crowdIndex_ >= 0; }
Vec3 NavAgent::destination() const { return hasDestination_ && world_ ? destination_ : transform().position(); }
Vec3 NavAgent::velocity() const { return world_ ? world_->Velocity(*this) : Vec3(0, 0, 0); }

void NavAgent::OnEnable() { runtime().System<NavigationWorld>().Register(*this); }

void NavAgent::OnDisable() {
    if (world_) world_->Unregister(*this);
}

// Validate repeats these names as strings, so a rename has to be made in both.
void NavAgent::Fields(FieldBinder& b) {
    b.Field("speed", speed);
    b.Field("acceleration", acceleration);
    b.Field("angularSpeed", angularSpeed);
    b.Field("stoppingDistance", stoppingDistance);
    b.Field("radius", radius);
    b.Field("height", height);
    b.Field("isStopped", isStopped);
    b.Field("avoidance", avoidance);
    b.Operation("ResetPath", [this] { ResetPath(); });
}

// The flag after the lower bound says whether the bound itself is allowed: speed 0 passes, radius
// 0 does not.
void NavAgent::Validate(LevelCheck& c) const {
    c.RequireWithin(speed, "speed", "a speed", 0, true, kMaxSpeed, "m/s");
    c.RequireWithin(acceleration, "acceleration", "an acceleration", 0, true, kMaxAcceleration, "m/s^2");
    c.RequireWithin(angularSpeed, "angularSpeed", "an angular speed", 0, true, kMaxAngularSpeed, "degrees/s");
    c.RequireWithin(stoppingDistance, "stoppingDistance", "a distance", 0, true, kMaxStoppingDistance, "m");
    c.RequireWithin(radius, "radius", "a radius", 0, false, NavSurface::kMaxAgentRadius, "m");
    c.RequireWithin(height, "height", "a height", 0, false, NavSurface::kMaxAgentHeight, "m");
}

}  // namespace eng
