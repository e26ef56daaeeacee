/*
 * Runs a controller's layered state machines and writes the poses they give to the transforms of
 * scene objects. The controller data is parsed into def_, and Reset sizes the layer and parameter
 * state to match it; each public call first makes sure this has happened. Requests and parameter
 * setters only record what is wanted. Step then acts on it layer by layer: clocks and poses first,
 * then fades, requests and transitions, and last the events collected on the way.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationWorld.h"
#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The name queries return a reference, so their empty answer has to be an object that outlives the
// call.
const std::string kNoName;

// A huge frame (a debugger pause) could otherwise fire a looping state's events thousands
// of times in one step.
constexpr int kMaxCyclesPerStep = 64;

// Needs at least one key, with times ascending. Before the first key and after the last the end
// value holds; between two keys the value is linear: keys 0 at time 0 and 10 at time 0.5 give 4 at
// time 0.2 (u = 0.4).
Vec3 Sample(const std::vector<anim::Key>& keys, float t) {
    if (t <= keys.front().t) return keys.front().value;
    if (t >= keys.back().t) return keys.back().value;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const anim::Key& a = keys[i];
        const anim::Key& b = keys[i + 1];
        // The first pair that ends at or after t is used. Where two keys share a time, values just
        // past it blend from the second of them, which makes a jump in the track.
        if (t > b.t) continue;
        const float span = b.t - a.t;
        const float u = span > 0 ? (t - a.t) / span : 1.0f;
        return glm::mix(a.value, b.value, u);
    }
    return keys.back().value;
}

}  // namespace

void Animator::Fields(FieldBinder& b) { b.Field("controller", controller); }

void Animator::Validate(LevelCheck& c) const {
    auto parsed = std::make_shared<anim::ControllerDef>();
    if (auto error = anim::ParseController(controller, *parsed)) c.Require(false, error->path, error->expected);
    // Checked data is kept, so the first step does not parse it a second time.
    def_ = std::move(parsed);
    // layers_ and params_ still fit the former definition, so the next EnsureReady has to run
    // Reset.
    ready_ = false;
}

// Without the dirty mark AnimationWorld would not add this animator to its walk, and it would not
// be stepped.
void Animator::OnCreate() {
    EnsureReady();
    runtime().System<AnimationWorld>().MarkDirty();
}

// Starts over from the new data: states, parameters, waiting requests and uncalled events are all
// lost. def_ has to be dropped as well as ready_, since EnsureReady parses only when def_ is null.
void Animator::SetController(nlohmann::json data) {
    controller = std::move(data);
    def_.reset();
    ready_ = false;
    EnsureReady();
}

void Animator::EnsureReady() const {
    if (ready_) return;
    if (!def_) {
        auto parsed = std::make_shared<anim::ControllerDef>();
        if (auto error = anim::ParseController(controller, *parsed)) {
            // Only code-built animators get here with bad data (levels fail in Validate).
            log().Error("Animator on \"" + object().name() + "\": " + error->path + ": expected " + error->expected);
            // The failed parse may have filled part of the definition, so a new one takes its
            // place.
            parsed = std::make_shared<anim::ControllerDef>();
        }
        def_ = std::move(parsed);
    }
    // Reset works on def_ directly. It must not call a method that goes through EnsureReady,
    // because ready_ is still false here and the two would call each other without end.
    const_cast<Animator*>(this)->Reset();
    ready_ = true;
}

// Keeps layers_ index for index with def_->layers, and params_ with def_->parameters; the rest of
// the code uses one index for both. A trigger starts unset whatever its default says.
void Animator::Reset() {
    layers_.assign(def_->layers.size(), Layer{});
    for (std::size_t i = 0; i < layers_.size(); ++i) layers_[i].current.state = def_->layers[i].defaultState;
    params_.clear();
    for (const auto& p : def_->parameters) params_.push_back(p.type == anim::ParamType::Bool && p.defaultValue);
    events_.clear();
    resting_ = false;
}

// Does no range check: the layer must have passed LayerAt or come from a loop over layers_, and a
// target state must be tested for >= 0 first. The reference points into def_, so it does not
// outlive a SetController call.
const anim::StateDef& Animator::StateOf(int layer, int state) const {
    return def_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
}

// A layer out of range gives null, which turns requests into no-ops and makes queries return their
// neutral answer. The pointer is good only until the next Reset.
Animator::Layer* Animator::LayerAt(int layer) {
    EnsureReady();
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
    return &layers_[static_cast<std::size_t>(layer)];
}

const Animator::Layer* Animator::LayerAt(int layer) const {
    EnsureReady();
    if (layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
    return &layers_[static_cast<std::size_t>(layer)];
}

// --- requests and queries -------------------------------------------------------------

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    Layer* l = LayerAt(layer);
    if (!l) return;
    const int index = def_->layers[static_cast<std::size_t>(layer)].StateIndex(state);
    if (index < 0) return;
    // A layer holds one request, so a later Play or CrossFade before the next step replaces this
    // one. The time is kept unclamped because a negative value has a meaning of its own in
    // ApplyRequest.
    l->pending = Request{false, index, normalizedTime, 0, 0};
    resting_ = false;
}

void Animator::CrossFade(std::string_view state, float normalizedDuration, int layer, float normalizedTimeOffset) {
    Layer* l = LayerAt(layer);
    if (!l) return;
    const int index = def_->layers[static_cast<std::size_t>(layer)].StateIndex(state);
    if (index < 0) return;
    l->pending = Request{true, index, -1, std::max(0.0f, normalizedDuration), std::max(0.0f, normalizedTimeOffset)};
    resting_ = false;
}

// The trigger stays set until a transition uses it up or ResetTrigger clears it. An unknown name,
// or one of a bool parameter, changes nothing.
void Animator::SetTrigger(std::string_view name) {
    EnsureReady();
    resting_ = false;
    const int i = def_->ParameterIndex(name);
    if (i >= 0 && def_->parameters[static_cast<std::size_t>(i)].type == anim::ParamType::Trigger)
        params_[static_cast<std::size_t>(i)] = true;
}

void Animator::ResetTrigger(std::string_view name) {
    EnsureReady();
    resting_ = false;
    const int i = def_->ParameterIndex(name);
    if (i >= 0 && def_->parameters[static_cast<std::size_t>(i)].type == anim::ParamType::Trigger)
        params_[static_cast<std::size_t>(i)] = false;
}

void Animator::SetBool(std::string_view name, bool value) {
    EnsureReady();
    // Wakes the animator even if the name is unknown or the value is the same; that costs one full
    // step, after which Step decides again whether it rests.
    resting_ = false;
    const int i = def_->ParameterIndex(name);
    if (i >= 0 && def_->parameters[static_cast<std::size_t>(i)].type == anim::ParamType::Bool)
        params_[static_cast<std::size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
    EnsureReady();
    const int i = def_->ParameterIndex(name);
    return i >= 0 && def_->parameters[static_cast<std::size_t>(i)].type == anim::ParamType::Bool &&
           params_[static_cast<std::size_t>(i)];
}

int Animator::LayerIndex(std::string_view name) const {
    EnsureReady();
    return def_->LayerIndex(name);
}

int Animator::layerCount() const {
    EnsureReady();
    return static_cast<int>(layers_.size());
}

const std::string& Animator::LayerName(int layer) const {
    // LayerAt also makes the animator ready, so def_ may be read only after it.
    return LayerAt(layer) ? def_->layers[static_cast<std::size_t>(layer)].name : kNoName;
}

const std::string& Animator::CurrentStateName(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? StateOf(layer, l->current.state).name : kNoName;
}

// Counts whole cycles of a looping state: 5 s into a 2 s loop gives 2.5. A state that does not
// loop stops at 1.
float Animator::CurrentStateTime(int layer) const {
    const Layer* l = LayerAt(layer);
    return l ? static_cast<float>(l->current.time / StateOf(layer, l->current.state).length) : 0.0f;
}

// During a fade the old state stays current and the new one is the target, until Step hands over.
bool Animator::IsInTransition(int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->target.state >= 0;
}

const std::string& Animator::NextStateName(int layer) const {
    const Layer* l = LayerAt(layer);
    return l && l->target.state >= 0 ? StateOf(layer, l->target.state).name : kNoName;
}

bool Animator::HasState(std::string_view state, int layer) const {
    return LayerAt(layer) && def_->layers[static_cast<std::size_t>(layer)].StateIndex(state) >= 0;
}

// --- the step -------------------------------------------------------------------------

void Animator::Step(double dt, bool restingShortcut) {
    EnsureReady();
    // A resting layer's full step below would only advance its clock (no motion, no event, no
    // pose, no transition): the same call alone keeps its times to the bit.
    if (resting_ && restingShortcut) {
        if (dt > 0)
            for (int li = 0; li < static_cast<int>(layers_.size()); ++li)
                Advance(li, layers_[static_cast<std::size_t>(li)].current, dt, 1);
        return;
    }
    for (int li = 0; li < static_cast<int>(layers_.size()); ++li) {
        Layer& l = layers_[static_cast<std::size_t>(li)];
        const bool fading = l.target.state >= 0;
        // 1. Time moves for what was already playing; whatever this step enters starts next frame.
        if (dt > 0) {
            float weight = 1;
            if (fading) {
                l.fadeElapsed += dt;
                // With 0.2 s of a 0.5 s fade gone the weight is 0.4: the target spins at 0.4 of
                // its speed and the current state at 0.6. StartFade keeps fadeDuration above zero
                // while a target is set.
                weight = static_cast<float>(std::clamp(l.fadeElapsed / l.fadeDuration, 0.0, 1.0));
            }
            Advance(li, l.current, dt, fading ? 1 - weight : 1);
            if (fading) Advance(li, l.target, dt, weight);
            // Before any switch below, so a state that ends here shows its final pose.
            ApplyPoses(li, l);
        }
        // Taken after the clocks have moved, so the comparison below sees only what the fade's
        // end, a request or a transition did.
        const Playing before = l.current;
        const int targetBefore = l.target.state;
        // 2. A fade that has run its length hands over.
        if (fading && l.fadeElapsed >= l.fadeDuration - kTimeTolerance) {
            // The target keeps its own clock, so the state goes on from where the fade brought it
            // and does not restart.
            l.current = l.target;
            l.target = Playing{};
        }
        // 3. The latest request made since the last step.
        if (l.pending) ApplyRequest(li, l);
        // 4. Parameters and state ends, unless a fade is running.
        if (l.target.state < 0) EvaluateTransitions(li, l);
        // The state number alone would miss a state entered again: the time shows a jump within
        // it, and fresh shows a re-entry at the same time.
        const bool changed = l.current.state != before.state || l.current.time != before.time ||
                             l.current.fresh != before.fresh || l.target.state != targetBefore;
        if (changed) ApplyPoses(li, l);
    }
    resting_ = events_.empty();
    for (int li = 0; resting_ && li < static_cast<int>(layers_.size()); ++li)
        resting_ = LayerRests(li, layers_[static_cast<std::size_t>(li)]);
    if (events_.empty()) return;
    // Events run after every layer has stepped, so the operations they call (which may make
    // new requests of this animator) never see a half-updated animator; their requests apply
    // in the next frame's step.
    std::vector<PendingEvent> due;
    // The walk uses a list of its own because an operation may call SetController, which clears
    // events_.
    due.swap(events_);
    for (const PendingEvent& e : due) {
        SceneObject& o = object();
        // The first component that accepts the operation ends the search. The size is read again
        // each round since an operation may add components, and the destroyed checks cover one
        // that destroys this animator or a component.
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            if (destroyed()) return;
            Component* c = o.components()[i].get();
            if (!c->destroyed() && c->CallOperation(e.operation)) break;
        }
    }
}

// True when later steps could change nothing but the clock. This relies on resting_ being cleared
// by whatever sets a parameter or makes a request, so a new method of that kind must clear it too.
bool Animator::LayerRests(int layerIndex, const Layer& l) const {
    if (l.pending || l.target.state >= 0) return false;
    const int cur = l.current.state;
    const anim::StateDef& s = StateOf(layerIndex, cur);
    if (!s.motions.empty() || !s.events.empty() || s.next >= 0) return false;
    // A transition whose conditions hold leaves now or at the state's end; one whose do not
    // waits for a parameter, and setting one wakes the animator.
    for (const anim::TransitionDef& t : def_->layers[static_cast<std::size_t>(layerIndex)].transitions) {
        // A negative from means any state except the one the transition leads to, so it does not
        // keep restarting its own target. EvaluateTransitions makes the same test, and the two
        // must agree.
        if (t.from >= 0 ? t.from != cur : t.to == cur) continue;
        if (ConditionsHold(t)) return false;
    }
    return true;
}

void Animator::Advance(int layerIndex, Playing& p, double dt, float spinWeight) {
    const anim::StateDef& s = StateOf(layerIndex, p.state);
    const double prev = p.time;
    double next = prev + dt;
    // A looping clock is left to grow past the length; Wrapped and CollectEvents count cycles from
    // it.
    if (!s.loop && next > s.length) next = s.length;
    p.time = next;
    p.prevTime = prev;
    const bool fresh = p.fresh;
    p.fresh = false;

    CollectEvents(s, prev, next, fresh);

    // Weight drops only the spin. The clock has moved and the events are collected, even for a
    // state that is fully faded out.
    if (spinWeight <= 0) return;
    for (const anim::MotionDef& m : s.motions) {
        if (!m.spin || m.spinSpeed == 0) continue;
        SceneObject* target = MotionTarget(m.target);
        if (!target) continue;
        // Spin adds to the rotation already there: 90 degrees a second at weight 0.5 over 0.1 s
        // turns the target by 4.5 degrees.
        const float radians = glm::radians(m.spinSpeed * static_cast<float>(dt) * spinWeight);
        Transform& t = target->transform();
        t.SetLocalRotation(glm::normalize(t.localRotation() * glm::angleAxis(radians, m.spinAxis)));
    }
}

// Queues the events after prev and up to next, measured in state lengths. The tolerance shifts
// both borders alike, so an event close to a border fires in the earlier step and not again in the
// next. A fresh state also takes an event lying exactly at its entry time.
void Animator::CollectEvents(const anim::StateDef& s, double prev, double next, bool fresh) {
    // Most states fire nothing: their steps are the time sum alone.
    if (s.events.empty()) return;
    const double eps = kTimeTolerance / s.length;
    const double n0 = prev / s.length;
    const double n1 = next / s.length;
    for (const anim::EventDef& ev : s.events) {
        if (!s.loop) {
            if ((fresh ? n0 <= ev.time : n0 + eps < ev.time) && ev.time <= n1 + eps) events_.push_back({ev.operation});
            continue;
        }
        // Example: a 2 s loop stepping from 1.9 s to 2.6 s covers 0.95 to 1.3 cycles. An event at
        // 0.25 is tried at 0.25 (already past), at 1.25 (fires) and at 2.25 (ends the search).
        const double first = std::floor(n0);
        for (int k = 0; k <= kMaxCyclesPerStep; ++k) {
            const double at = first + k + ev.time;
            if (at > n1 + eps) break;
            if (fresh ? at >= n0 : at > n0 + eps) events_.push_back({ev.operation});
        }
    }
}

void Animator::ApplyRequest(int layerIndex, Layer& l) {
    const Request r = *l.pending;
    l.pending.reset();
    if (!r.crossFade) {
        // A Play with negative time leaves a state that is already playing alone. During a fade it
        // still enters the state, which cuts the fade off and starts the state from 0.
        if (r.normalizedTime < 0 && l.current.state == r.state && l.target.state < 0) return;
        Enter(layerIndex, l, r.state, std::max(0.0f, r.normalizedTime));
        return;
    }
    l.target = Playing{};
    // The duration is a fraction of the state being left, the offset one of the state being
    // entered: 0.25 out of a 2 s state fades for 0.5 s.
    StartFade(layerIndex, l, r.state, r.duration * StateOf(layerIndex, l.current.state).length, r.offset);
}

bool Animator::ConditionsHold(const anim::TransitionDef& t) const {
    if (t.trigger >= 0 && !params_[static_cast<std::size_t>(t.trigger)]) return false;
    if (t.boolParam >= 0 && params_[static_cast<std::size_t>(t.boolParam)] != t.boolValue) return false;
    return true;
}

// A looping state has ended only in the step that crosses into a new cycle, so an at-end
// transition whose conditions fail then waits for the next crossing. A state that does not loop
// stays ended.
bool Animator::ReachedEnd(int layerIndex, const Playing& p) const {
    const anim::StateDef& s = StateOf(layerIndex, p.state);
    return s.loop ? Wrapped(s, p) : p.time >= s.length - kTimeTolerance;
}

bool Animator::Wrapped(const anim::StateDef& s, const Playing& p) {
    const double eps = kTimeTolerance / s.length;
    return std::floor(p.time / s.length + eps) > std::floor(p.prevTime / s.length + eps);
}

// The order of the list is the priority: the first transition that fits is taken, one at most per
// step, and the state's own next is used only if none does.
void Animator::EvaluateTransitions(int layerIndex, Layer& l) {
    const anim::LayerDef& def = def_->layers[static_cast<std::size_t>(layerIndex)];
    const int cur = l.current.state;
    const bool ended = ReachedEnd(layerIndex, l.current);
    for (const anim::TransitionDef& t : def.transitions) {
        if (t.from >= 0 ? t.from != cur : t.to == cur) continue;
        if (t.atEnd && !ended) continue;
        if (!ConditionsHold(t)) continue;
        // Parameters are shared by all layers and layers step in index order, so a trigger used
        // here is gone for the later layers.
        if (t.trigger >= 0) params_[static_cast<std::size_t>(t.trigger)] = false;
        const double seconds = t.normalized ? t.duration * StateOf(layerIndex, cur).length : t.duration;
        StartFade(layerIndex, l, t.to, seconds, 0);
        return;
    }
    const int next = StateOf(layerIndex, cur).next;
    if (ended && next >= 0) Enter(layerIndex, l, next, 0);
}

void Animator::Enter(int layerIndex, Layer& l, int state, double normalizedTime) {
    const anim::StateDef& s = StateOf(layerIndex, state);
    double time = normalizedTime * s.length;
    if (!s.loop) time = std::min(time, s.length);
    // prevTime equals time, so entering a state does not count as a wrap.
    l.current = Playing{state, time, true, time};
    l.target = Playing{};
    l.fadeElapsed = 0;
    l.fadeDuration = 0;
}

void Animator::StartFade(int layerIndex, Layer& l, int state, double seconds, double offset) {
    // A fade this short would end at once; entering directly also keeps a zero out of the
    // divisions by fadeDuration.
    if (seconds <= kTimeTolerance) {
        Enter(layerIndex, l, state, offset);
        return;
    }
    const anim::StateDef& s = StateOf(layerIndex, state);
    double time = offset * s.length;
    if (!s.loop) time = std::min(time, s.length);
    l.target = Playing{state, time, true, time};
    l.fadeElapsed = 0;
    l.fadeDuration = seconds;
}

void Animator::ApplyPoses(int layerIndex, const Layer& l) {
    // Most animators (every idle visitor) play states that move nothing: nothing to pose.
    if (StateOf(layerIndex, l.current.state).motions.empty() &&
        (l.target.state < 0 || StateOf(layerIndex, l.target.state).motions.empty()))
        return;
    enum Channel { kPosition, kRotation, kScale };
    struct Pose {
        SceneObject* target;
        Channel channel;
        Vec3 v;
        Quat q;
    };
    std::vector<Pose> poses;
    auto normalized = [&](const Playing& p) {
        const anim::StateDef& s = StateOf(layerIndex, p.state);
        const double n = p.time / s.length;
        // 5 s into a 2 s loop samples at 0.5. A state that does not loop may reach exactly 1 and
        // so holds its last key, where a loop would be back at 0.
        return static_cast<float>(s.loop ? n - std::floor(n) : std::clamp(n, 0.0, 1.0));
    };
    auto collect = [&](const Playing& p, float blend) {
        const float t = normalized(p);
        for (const anim::MotionDef& m : StateOf(layerIndex, p.state).motions) {
            const std::vector<anim::Key>* channels[] = {&m.position, &m.rotation, &m.scale};
            // The order of the channels array has to match the Channel enum, as c serves as both.
            for (int c = 0; c < 3; ++c) {
                if (channels[c]->empty()) continue;
                SceneObject* target = MotionTarget(m.target);
                if (!target) continue;
                const Vec3 v = Sample(*channels[c], t);
                // Keys are blended as angles and converted afterwards, so two keys a full turn
                // apart play as a full turn.
                const Quat q = c == kRotation ? EulerToQuat(v) : IdentityQuat();
                auto existing = std::find_if(poses.begin(), poses.end(), [&](const Pose& e) {
                    return e.target == target && e.channel == c;
                });
                if (existing == poses.end()) {
                    poses.push_back({target, static_cast<Channel>(c), v, q});
                } else {
                    // Both sides of a fade move this channel: blend them; a channel only one
                    // side moves follows that side alone.
                    existing->v = glm::mix(existing->v, v, blend);
                    existing->q = glm::slerp(existing->q, q, blend);
                }
            }
        }
    };
    // The current state has to be collected first, as the target's blend is measured from it. With
    // blend 0, the first of two motions on the same channel wins.
    collect(l.current, 0);
    if (l.target.state >= 0)
        collect(l.target, static_cast<float>(std::clamp(l.fadeElapsed / l.fadeDuration, 0.0, 1.0)));
    // Unchanged values are not written, so physics does not see a teleport every frame.
    for (const Pose& p : poses) {
        Transform& t = p.target->transform();
        switch (p.channel) {
            case kPosition:
                if (t.localPosition() != p.v) t.SetLocalPosition(p.v);
                break;
            case kRotation:
                if (t.localRotation() != p.q) t.SetLocalRotation(p.q);
                break;
            case kScale:
                if (t.localScale() != p.v) t.SetLocalScale(p.v);
                break;
        }
    }
}

// Looked up by path at each use and not kept, so callers must skip a null result.
SceneObject* Animator::MotionTarget(const std::string& path) {
    if (path.empty()) return &object();
    return object().Find(path);
}

}  // namespace eng
