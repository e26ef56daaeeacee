#pragma once

#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// A state machine per layer, driven by level data (docs/animation.md). Requests are queued
// and applied in the loop's animator step, so code running earlier in a frame still sees the
// old state. A disabled animator (or one on an inactive object) is frozen: its times, fades
// and motions stop; requests and parameters set meanwhile are kept and take effect in the
// first animator step after it runs again.
class Animator : public Component {
public:
    // Layer time that counts as "reached": the same tolerance as waits and tweens.
    static constexpr double kTimeTolerance = 1e-6;

    // Raw controller description (docs/animation.md), read when the animator is created;
    // change it later through SetController.
    nlohmann::json controller;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnCreate() override;

    // Replaces the controller from code; every layer restarts in its default state.
    void SetController(nlohmann::json data);

    // Switches at once, without blending. A negative normalizedTime keeps a state that is
    // already current (and not being left) running; otherwise the state starts there.
    void Play(std::string_view state, int layer = 0, float normalizedTime = -1);
    // Starts a fresh transition from the layer's current state, lasting normalizedDuration
    // times the current state's length; a running transition is dropped. Fading to the
    // current state restarts it with a blend.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = 0, float normalizedTimeOffset = 0);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    int LayerIndex(std::string_view name) const;
    int layerCount() const;
    // The layer's name in the controller; empty for a bad layer.
    const std::string& LayerName(int layer) const;
    // The state being shown, or being left while a transition runs; empty for a bad layer.
    const std::string& CurrentStateName(int layer = 0) const;
    // Normalised time of the current state: 0 at entry, 1 at its end; looping states go on
    // counting (the integer part is the number of completed cycles).
    float CurrentStateTime(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    // The state a running transition enters; empty when none runs.
    const std::string& NextStateName(int layer = 0) const;
    bool HasState(std::string_view state, int layer = 0) const;

    // The animator step (called by AnimationWorld in loop step 7). A resting animator (see
    // resting()) only moves its clocks unless `restingShortcut` is off.
    void Step(double dt, bool restingShortcut = true);
    // Nothing it plays moves an object or fires an event, no fade or request is waiting, and
    // no transition or next state can leave until a parameter or request changes: its steps
    // only count time (idle and walking visitors, between their requests).
    bool resting() const { return resting_; }

private:
    struct Request {
        bool crossFade = false;
        int state = 0;
        float normalizedTime = -1;   // Play
        float duration = 0;          // CrossFade, normalised
        float offset = 0;            // CrossFade, normalised
    };
    struct Playing {
        int state = -1;
        double time = 0;      // seconds since entry (non-looping states stop at their length)
        bool fresh = true;    // not yet advanced: events at time 0 are still due
        double prevTime = 0;  // time before the last advance: a looping state whose cycle ended
                              // between the two has wrapped in that step
    };
    struct Layer {
        Playing current;
        Playing target;  // state == -1: no transition
        double fadeElapsed = 0;
        double fadeDuration = 0;
        std::optional<Request> pending;
    };
    struct PendingEvent {
        std::string operation;
    };

    void EnsureReady() const;
    void Reset();
    const anim::StateDef& StateOf(int layer, int state) const;
    Layer* LayerAt(int layer);
    const Layer* LayerAt(int layer) const;

    void Advance(int layerIndex, Playing& p, double dt, float spinWeight);
    void CollectEvents(const anim::StateDef& s, double prev, double next, bool fresh);
    void ApplyRequest(int layerIndex, Layer& layer);
    void EvaluateTransitions(int layerIndex, Layer& layer);
    void Enter(int layerIndex, Layer& layer, int state, double normalizedTime);
    void StartFade(int layerIndex, Layer& layer, int state, double seconds, double offset);
    bool ConditionsHold(const anim::TransitionDef& t) const;
    bool ReachedEnd(int layerIndex, const Playing& p) const;
    static bool Wrapped(const anim::StateDef& s, const Playing& p);
    void ApplyPoses(int layerIndex, const Layer& layer);
    bool LayerRests(int layerIndex, const Layer& layer) const;
    SceneObject* MotionTarget(const std::string& path);

    mutable std::shared_ptr<const anim::ControllerDef> def_;
    mutable std::vector<Layer> layers_;
    mutable std::vector<bool> params_;
    mutable bool ready_ = false;
    // Worked out after each full step; any request or parameter change clears it.
    bool resting_ = false;
    std::vector<PendingEvent> events_;
};

}  // namespace eng
