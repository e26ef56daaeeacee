#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::anim {

// The parsed form of an animator's `controller` level data (format: docs/animation.md).
// Names are resolved to indices once, so the per-frame step never searches by string.

enum class ParamType { Bool, Trigger };

struct ParamDef {
    std::string name;
    ParamType type = ParamType::Bool;
    bool defaultValue = false;
};

struct Key {
    float t = 0;  // normalised state time in [0, 1]
    Vec3 value{0};
};

// One procedural motion of a state, on the animator's own object or a named descendant.
struct MotionDef {
    std::string target;  // '/'-separated child path; empty: the animator's object
    bool spin = false;
    Vec3 spinAxis{0, 1, 0};  // local axis, normalised
    float spinSpeed = 0;     // [Units: deg/s]
    std::vector<Key> position;  // local position
    std::vector<Key> rotation;  // local Euler degrees, interpolated per angle
    std::vector<Key> scale;     // local scale
};

struct EventDef {
    float time = 0;  // normalised
    std::string operation;
};

struct StateDef {
    std::string name;
    double length = 1;  // [Units: s] [Limit: > 0]
    bool loop = false;
    int next = -1;      // state entered at the end when no transition leaves first
    std::vector<MotionDef> motions;
    std::vector<EventDef> events;
};

struct TransitionDef {
    int from = -1;       // -1: from any state (never into the state already current)
    int to = 0;
    int trigger = -1;    // parameter index
    int boolParam = -1;  // parameter index
    bool boolValue = true;
    double duration = 0;      // seconds, or a fraction of the source's length when normalized
    bool normalized = false;
    bool atEnd = false;  // may only leave once the source state has reached its end
};

struct LayerDef {
    std::string name;
    int defaultState = 0;
    std::vector<StateDef> states;
    std::vector<TransitionDef> transitions;

    int StateIndex(std::string_view stateName) const;
};

struct ControllerDef {
    std::vector<ParamDef> parameters;
    std::vector<LayerDef> layers;

    int ParameterIndex(std::string_view paramName) const;
    int LayerIndex(std::string_view layerName) const;
};

struct ParseError {
    std::string path;      // JSON path below the component, e.g. "controller/layers/0/default"
    std::string expected;  // what the data should have held
};

// Fills `out` from the raw level value; on bad data returns where and what, and `out` is
// left unspecified. A null value is an empty controller (an animator without layers).
std::optional<ParseError> ParseController(const nlohmann::json& data, ControllerDef& out,
                                          const std::string& basePath = "controller");

}  // namespace eng::anim
