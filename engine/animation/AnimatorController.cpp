/*
 * Turns an animator's raw JSON description into a ControllerDef, checking every value and
 * replacing state and parameter names with indices. ParseController is the entry point; it clears
 * the output and hands the data to Controller, which reads parameters first and then each layer's
 * states, default state and transitions, because the later parts look up names found in the
 * earlier ones. Small typed readers check one value each and carry the JSON path along, so that an
 * error can say exactly where it lies. The first bad value throws a Failure, which unwinds all the
 * nested readers and becomes the returned ParseError.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/level/JsonPath.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>

namespace eng::anim {

using nlohmann::json;

// Linear search that returns the first match, or -1 for an unknown name. The parser relies on -1
// to report bad references, so it must stay outside the valid index range.
int LayerDef::StateIndex(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int ControllerDef::ParameterIndex(std::string_view paramName) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == paramName) return static_cast<int>(i);
    return -1;
}

// During parsing a layer is appended only once it is complete, so this sees just the layers before
// the one being read; the duplicate name check in Controller depends on that.
int ControllerDef::LayerIndex(std::string_view layerName) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

namespace {

// Carries a ParseError up through the nested readers to ParseController. It does not derive from
// std::exception, so a handler for that type would not catch it.
struct Failure {
    ParseError error;
};

// These two overloads extend a path by an object key or an array index. A literal 0 picks the
// index overload, since an integer conversion ranks above building a string.
std::string At(const std::string& path, const std::string& key) { return JsonPathJoin(path, key); }
std::string At(const std::string& path, std::size_t index) { return JsonPathJoin(path, index); }

// Never returns, so callers may dereference a pointer or use an index right after the check that
// calls this, without an else branch.
[[noreturn]] void Fail(const std::string& path, const std::string& expected) { throw Failure{{path, expected}}; }

void RequireObject(const json& j, const std::string& path) {
    if (!j.is_object()) Fail(path, "an object");
}

// Strict keys: a misspelt "lenght" would otherwise silently fall back to a default.
void OnlyKeys(const json& j, const std::string& path, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (ok) continue;
        std::string known;
        // The separator goes in front of each name except the first, giving for example "axis,
        // speed".
        for (const char* a : allowed) known += (known.empty() ? "" : ", ") + std::string(a);
        Fail(At(path, it.key()), "one of the keys: " + known);
    }
}

// Returns null only when the key is absent. A key present with a JSON null yields a valid pointer,
// so the typed readers reject it instead of falling back to the default. The pointer refers into j
// and is usable only while j lives unchanged.
const json* Get(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

double Number(const json& j, const std::string& path) {
    if (!j.is_number()) Fail(path, "a number");
    const double d = j.get<double>();
    // A json value built in code can hold infinity or NaN, and NaN would slip through range checks
    // such as t < 0 || t > 1.
    if (!std::isfinite(d)) Fail(path, "a finite number");
    return d;
}

bool Bool(const json& j, const std::string& path) {
    if (!j.is_boolean()) Fail(path, "true or false");
    return j.get<bool>();
}

std::string String(const json& j, const std::string& path) {
    if (!j.is_string() || j.get<std::string>().empty()) Fail(path, "a non-empty string");
    return j.get<std::string>();
}

Vec3 Vector(const json& j, const std::string& path) {
    if (!j.is_array() || j.size() != 3) Fail(path, "an array of 3 numbers");
    Vec3 v;
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(Number(j[static_cast<std::size_t>(i)], At(path, static_cast<std::size_t>(i))));
    return v;
}

// An omitted track leaves its vector empty, while a track that is present must hold at least one
// key; an empty array is an error rather than another way to say "no track".
std::vector<Key> Keys(const json& j, const std::string& path) {
    if (!j.is_array() || j.empty()) Fail(path, "an array of keys [t, [x, y, z]] with t from 0 to 1");
    std::vector<Key> keys;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string p = At(path, i);
        const json& k = j[i];
        if (!k.is_array() || k.size() != 2) Fail(p, "a key [t, [x, y, z]]");
        Key key;
        const double t = Number(k[0], At(p, 0));
        if (t < 0 || t > 1) Fail(At(p, 0), "a normalised time from 0 to 1");
        if (!keys.empty() && t < keys.back().t) Fail(At(p, 0), "key times in non-decreasing order");
        key.t = static_cast<float>(t);
        key.value = Vector(k[1], At(p, 1));
        keys.push_back(key);
    }
    return keys;
}

MotionDef Motion(const json& j, const std::string& path) {
    RequireObject(j, path);
    OnlyKeys(j, path, {"target", "spin", "position", "rotation", "scale"});
    MotionDef m;
    if (auto* v = Get(j, "target")) m.target = String(*v, At(path, "target"));
    // The presence of "spin" switches it on: an empty object gives the default axis (0, 1, 0) and
    // speed 0.
    if (auto* v = Get(j, "spin")) {
        const std::string p = At(path, "spin");
        RequireObject(*v, p);
        OnlyKeys(*v, p, {"axis", "speed"});
        m.spin = true;
        if (auto* a = Get(*v, "axis")) {
            const Vec3 axis = Vector(*a, At(p, "axis"));
            // Normalising a zero vector would divide by zero, so near-zero axes are refused first.
            // An axis of [0, 0, 2] passes and is stored as (0, 0, 1).
            if (!(glm::length(axis) > 1e-6f)) Fail(At(p, "axis"), "a non-zero axis");
            m.spinAxis = glm::normalize(axis);
        }
        if (auto* s = Get(*v, "speed")) m.spinSpeed = static_cast<float>(Number(*s, At(p, "speed")));
    }
    if (auto* v = Get(j, "position")) m.position = Keys(*v, At(path, "position"));
    if (auto* v = Get(j, "rotation")) m.rotation = Keys(*v, At(path, "rotation"));
    if (auto* v = Get(j, "scale")) m.scale = Keys(*v, At(path, "scale"));
    return m;
}

// States are parsed in two passes: names first, so "next" may name a state listed later.
void States(const json& j, const std::string& path, LayerDef& layer) {
    // Requiring at least one state keeps the default index 0 valid for a layer that names no
    // default.
    if (!j.is_object() || j.empty()) Fail(path, "an object of states by name");
    for (auto it = j.begin(); it != j.end(); ++it) {
        StateDef s;
        s.name = it.key();
        layer.states.push_back(std::move(s));
    }
    // Both passes walk the same unchanged object, so i matches the entry made for this key in the
    // first pass. nlohmann::json sorts object keys, so state indices follow name order, not the
    // order in the level text.
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        // This reference stays valid because nothing is added to layer.states during the second
        // pass.
        StateDef& s = layer.states[i];
        const std::string p = At(path, it.key());
        const json& st = it.value();
        RequireObject(st, p);
        OnlyKeys(st, p, {"length", "loop", "next", "motion", "events"});
        if (auto* v = Get(st, "length")) {
            s.length = Number(*v, At(p, "length"));
            if (!(s.length > 0)) Fail(At(p, "length"), "a length in seconds > 0");
        }
        if (auto* v = Get(st, "loop")) s.loop = Bool(*v, At(p, "loop"));
        if (auto* v = Get(st, "next")) {
            // Needs "loop" to have been read already, so the two blocks must keep this order; the
            // order of the keys in the data does not matter.
            if (s.loop) Fail(At(p, "next"), "no next state on a looping state (it never ends)");
            const std::string n = String(*v, At(p, "next"));
            s.next = layer.StateIndex(n);
            if (s.next < 0) Fail(At(p, "next"), "the name of a state of layer \"" + layer.name + "\"");
        }
        if (auto* v = Get(st, "motion")) {
            const std::string mp = At(p, "motion");
            // A single motion may be written without an array; its error paths then have no index.
            if (v->is_array()) {
                for (std::size_t k = 0; k < v->size(); ++k) s.motions.push_back(Motion((*v)[k], At(mp, k)));
            } else {
                s.motions.push_back(Motion(*v, mp));
            }
        }
        if (auto* v = Get(st, "events")) {
            const std::string ep = At(p, "events");
            if (!v->is_array()) Fail(ep, "an array of events");
            for (std::size_t k = 0; k < v->size(); ++k) {
                const std::string kp = At(ep, k);
                const json& e = (*v)[k];
                RequireObject(e, kp);
                OnlyKeys(e, kp, {"time", "operation"});
                EventDef ev;
                // "time" is optional and defaults to 0, the state's start, whereas "operation" is
                // required.
                if (auto* t = Get(e, "time")) {
                    const double time = Number(*t, At(kp, "time"));
                    if (time < 0 || time > 1) Fail(At(kp, "time"), "a normalised time from 0 to 1");
                    ev.time = static_cast<float>(time);
                }
                const json* op = Get(e, "operation");
                if (!op) Fail(At(kp, "operation"), "the name of an operation to call");
                ev.operation = String(*op, At(kp, "operation"));
                s.events.push_back(std::move(ev));
            }
        }
    }
}

// Works only after States has filled the layer, which is why Controller reads states before the
// default and the transitions.
int StateRef(const json& j, const std::string& path, const LayerDef& layer) {
    const std::string n = String(j, path);
    const int index = layer.StateIndex(n);
    if (index < 0) Fail(path, "the name of a state of layer \"" + layer.name + "\"");
    return index;
}

int ParamRef(const json& j, const std::string& path, const ControllerDef& c, ParamType type) {
    const std::string n = String(j, path);
    const int index = c.ParameterIndex(n);
    const char* kind = type == ParamType::Trigger ? "trigger" : "bool";
    // The index test must come first, as -1 would index out of range. A name of the wrong kind
    // fails like an unknown one: a trigger named under "bool" is reported as not being a bool
    // parameter.
    if (index < 0 || c.parameters[static_cast<std::size_t>(index)].type != type)
        Fail(path, std::string("the name of a ") + kind + " parameter");
    return index;
}

void Transitions(const json& j, const std::string& path, const ControllerDef& c, LayerDef& layer) {
    if (!j.is_array()) Fail(path, "an array of transitions");
    for (std::size_t i = 0; i < j.size(); ++i) {
        const std::string p = At(path, i);
        const json& tj = j[i];
        RequireObject(tj, p);
        OnlyKeys(tj, p, {"from", "to", "trigger", "bool", "value", "duration", "normalizedDuration", "atEnd"});
        TransitionDef t;
        if (auto* v = Get(tj, "from")) {
            // "*" means the same as leaving "from" out: t.from stays -1, which matches any state.
            if (!(v->is_string() && v->get<std::string>() == "*")) t.from = StateRef(*v, At(p, "from"), layer);
        }
        const json* to = Get(tj, "to");
        if (!to) Fail(At(p, "to"), "the name of the state the transition enters");
        t.to = StateRef(*to, At(p, "to"), layer);
        if (auto* v = Get(tj, "trigger")) t.trigger = ParamRef(*v, At(p, "trigger"), c, ParamType::Trigger);
        if (auto* v = Get(tj, "bool")) t.boolParam = ParamRef(*v, At(p, "bool"), c, ParamType::Bool);
        if (auto* v = Get(tj, "value")) {
            // boolParam is still -1 unless "bool" was read just above, so a "value" with nothing
            // to compare is refused.
            if (t.boolParam < 0) Fail(At(p, "value"), "a \"bool\" parameter for the value to compare with");
            t.boolValue = Bool(*v, At(p, "value"));
        }
        const json* seconds = Get(tj, "duration");
        const json* normalized = Get(tj, "normalizedDuration");
        if (seconds && normalized) Fail(At(p, "normalizedDuration"), "either \"duration\" or \"normalizedDuration\", not both");
        if (seconds) t.duration = Number(*seconds, At(p, "duration"));
        // The fraction is stored as given and only flagged, since a transition from any state has
        // no single source length to multiply by here. With 0.25, leaving a 2 s state takes 0.5 s.
        if (normalized) {
            t.duration = Number(*normalized, At(p, "normalizedDuration"));
            t.normalized = true;
        }
        if (t.duration < 0) Fail(At(p, normalized ? "normalizedDuration" : "duration"), "a duration >= 0");
        if (auto* v = Get(tj, "atEnd")) t.atEnd = Bool(*v, At(p, "atEnd"));
        // Without any condition the transition would fire in every step it is looked at.
        if (t.trigger < 0 && t.boolParam < 0 && !t.atEnd)
            Fail(p, "a condition: \"trigger\", \"bool\" or \"atEnd\": true");
        layer.transitions.push_back(t);
    }
}

void Parameters(const json& j, const std::string& path, ControllerDef& c) {
    if (!j.is_object()) Fail(path, "an object of parameters by name");
    for (auto it = j.begin(); it != j.end(); ++it) {
        ParamDef p;
        p.name = it.key();
        const json& v = it.value();
        // A literal true or false declares a bool with that default; the string "bool" keeps
        // ParamDef's own defaults, a bool starting false.
        if (v.is_boolean()) {
            p.defaultValue = v.get<bool>();
        } else if (v == "bool") {
        } else if (v == "trigger") {
            p.type = ParamType::Trigger;
        } else {
            Fail(At(path, it.key()), "\"trigger\", \"bool\", or true/false for a bool with that default");
        }
        c.parameters.push_back(std::move(p));
    }
}

void Controller(const json& j, const std::string& path, ControllerDef& c) {
    if (j.is_null()) return;
    RequireObject(j, path);
    OnlyKeys(j, path, {"parameters", "layers"});
    // Parameters are read before any layer because transitions resolve their names against
    // c.parameters.
    if (auto* v = Get(j, "parameters")) Parameters(*v, At(path, "parameters"), c);
    const json* layers = Get(j, "layers");
    if (!layers) return;
    const std::string lp = At(path, "layers");
    if (!layers->is_array()) Fail(lp, "an array of layers");
    for (std::size_t i = 0; i < layers->size(); ++i) {
        const std::string p = At(lp, i);
        const json& lj = (*layers)[i];
        RequireObject(lj, p);
        OnlyKeys(lj, p, {"name", "default", "states", "transitions"});
        LayerDef layer;
        const json* name = Get(lj, "name");
        if (!name) Fail(At(p, "name"), "the layer's name");
        layer.name = String(*name, At(p, "name"));
        if (c.LayerIndex(layer.name) >= 0) Fail(At(p, "name"), "a layer name not used by an earlier layer");
        const json* states = Get(lj, "states");
        if (!states) Fail(At(p, "states"), "an object of states by name");
        States(*states, At(p, "states"), layer);
        // A lone state needs no "default", as index 0 is already right. With two or more, the
        // choice must be explicit, since index 0 would merely be the first name in sorted order.
        if (auto* d = Get(lj, "default")) {
            layer.defaultState = StateRef(*d, At(p, "default"), layer);
        } else if (layer.states.size() > 1) {
            Fail(At(p, "default"), "the name of the state the layer starts in");
        }
        if (auto* t = Get(lj, "transitions")) Transitions(*t, At(p, "transitions"), c, layer);
        c.layers.push_back(std::move(layer));
    }
}

}  // namespace

// Clearing the output first keeps a reused ControllerDef from retaining old parameters or layers.
// Only Failure is caught; other exceptions, such as a failed allocation, reach the caller.
std::optional<ParseError> ParseController(const json& data, ControllerDef& out, const std::string& basePath) {
    out = ControllerDef{};
    try {
        Controller(data, basePath, out);
    } catch (const Failure& f) {
        return f.error;
    }
    return std::nullopt;
}

}  // namespace eng::anim
