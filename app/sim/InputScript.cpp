/*
 * Turns a JSON array of timed steps into a list sorted by time and plays it into a running game.
 * Load reads the text and hands it to Parse, which rejects the whole script at the first bad step,
 * so ApplyDue can rely on well-formed values. ApplyDue moves a cursor forward through the list and
 * is meant to be called before each frame with that frame's length. Problems that show only at run
 * time, such as an absent object, become log warnings and do not stop the run.
 */
#include "app/sim/InputScript.h"

#include "engine/core/Runtime.h"
#include "engine/core/ComponentRegistry.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace app {

using nlohmann::json;

namespace {
[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& what) {
    throw std::runtime_error(file + ": " + path + ": " + what);
}

// Reads the number as long long first because get<int> converts without a range check: 4294967297
// would quietly become 1. A fractional type such as 5.0 is refused too.
int ObjectId(const json& v, const std::string& file, const std::string& path) {
    if (!v.is_number_integer() || v.get<long long>() < INT_MIN || v.get<long long>() > INT_MAX)
        Fail(file, path, "expected an object id (a 32-bit integer)");
    return v.get<int>();
}
}  // namespace

InputScript InputScript::Parse(const json& steps, const std::string& file) {
    if (!steps.is_array()) Fail(file, "/", "expected an array of timed steps");
    InputScript script;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string path = "/" + std::to_string(i);
        const json& s = steps[i];
        if (!s.is_object()) Fail(file, path, "expected a step object");
        // The presence test has to come first, as operator[] on a const json object must not be
        // given an absent key.
        if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0)
            Fail(file, path + "/at", "expected the step's time in seconds (>= 0)");
        InputStep step;
        step.at = s["at"].get<double>();
        // Counts the action keys found. Each block below overwrites step.kind, so a step with two
        // actions would keep only the last if the count were not checked afterwards.
        int kinds = 0;
        if (auto it = s.find("stick"); it != s.end()) {
            ++kinds;
            step.kind = InputStep::Kind::Stick;
            if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
                Fail(file, path + "/stick", "expected [horizontal, vertical] in -1..1");
            step.stick = {(*it)[0].get<float>(), (*it)[1].get<float>()};
            // Each axis is limited on its own, so a diagonal [1, 1] is accepted although its
            // length exceeds 1.
            if (std::abs(step.stick.x) > 1 || std::abs(step.stick.y) > 1)
                Fail(file, path + "/stick", "expected [horizontal, vertical] in -1..1");
        }
        if (auto it = s.find("pointer"); it != s.end()) {
            ++kinds;
            step.kind = InputStep::Kind::Pointer;
            if (!it->is_boolean()) Fail(file, path + "/pointer", "expected true or false");
            step.pointer = it->get<bool>();
        }
        if (auto it = s.find("walkTo"); it != s.end()) {
            ++kinds;
            step.kind = InputStep::Kind::WalkTo;
            step.object = ObjectId(*it, file, path + "/walkTo");
        }
        if (auto it = s.find("call"); it != s.end()) {
            ++kinds;
            step.kind = InputStep::Kind::Call;
            const std::string cp = path + "/call";
            if (!it->is_object()) Fail(file, cp, R"(expected {"object": id, "component": "Type", "operation": "Name"})");
            if (!it->contains("object")) Fail(file, cp + "/object", "expected an object id");
            step.object = ObjectId((*it)["object"], file, cp + "/object");
            // Only the type is checked here; whether the component and operation exist is found
            // out when the step is applied.
            for (const char* key : {"component", "operation"})
                if (!it->contains(key) || !(*it)[key].is_string()) Fail(file, cp + "/" + key, "expected a name");
            step.component = (*it)["component"].get<std::string>();
            step.operation = (*it)["operation"].get<std::string>();
        }
        if (kinds != 1) Fail(file, path, "expected exactly one of stick, pointer, walkTo or call");
        // Catches a stray or misspelt key beside a valid action, which would otherwise be ignored.
        // A step whose only action is misspelt already fails the count above.
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "at" && it.key() != "stick" && it.key() != "pointer" && it.key() != "walkTo" && it.key() != "call")
                Fail(file, path + "/" + it.key(), "unknown key; expected at, stick, pointer, walkTo or call");
        script.steps_.push_back(step);
    }
    // ApplyDue stops at the first step that is not yet due, so the list must be in time order. The
    // stable sort keeps steps with equal times in file order: times 2, 1, 1 become the two 1s as
    // written, then 2.
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const InputStep& a, const InputStep& b) { return a.at < b.at; });
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    // Binary mode keeps the bytes unchanged, so the offset in a parse error matches the file on
    // disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the input file");
    std::stringstream ss;
    ss << in.rdbuf();
    json steps;
    try {
        steps = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        throw std::runtime_error(path + ": not valid JSON (byte " + std::to_string(e.byte) + ")");
    }
    return Parse(steps, path);
}

void InputScript::ApplyDue(eng::Runtime& runtime, const InputDriver& driver, double dt) {
    // The clock as it will stand at the end of the coming frame: at 0.98 s with dt 0.02, a step at
    // 1.0 is applied now. Unscaled time keeps the script running while the game slows or pauses
    // its own.
    const double now = runtime.time().unscaledTime() + dt;
    // The tolerance stops rounding in the summed clock from delaying a step by a frame. One call
    // may apply several steps when a long frame spans them.
    while (next_ < steps_.size() && steps_[next_].at <= now + eng::Time::kTolerance) {
        const InputStep& s = steps_[next_];
        const std::string where = "input step at " + std::to_string(s.at) + " s: ";
        switch (s.kind) {
            case InputStep::Kind::Stick:
                // Calling an empty std::function throws, so each driver part is tested before use.
                if (driver.setStick) driver.setStick(s.stick);
                else runtime.log().Warning(where + "this build has no joystick input");
                break;
            case InputStep::Kind::Pointer:
                if (driver.setPointer) driver.setPointer(s.pointer);
                else runtime.log().Warning(where + "this build has no pointer input");
                break;
            case InputStep::Kind::WalkTo:
                // A driver without walkTo and one that reports no player give the same warning.
                if (!driver.walkTo || !driver.walkTo(s.object))
                    runtime.log().Warning(where + "no player to walk to object " + std::to_string(s.object));
                break;
            case InputStep::Kind::Call: {
                // An unknown id leaves target null, so it ends in the same warning as an object
                // lacking the component. The first live component with a matching name takes the
                // call.
                eng::SceneObject* o = runtime.scene().FindById(s.object);
                eng::Component* target = nullptr;
                if (o)
                    for (auto& c : o->components())
                        if (!c->destroyed() && runtime.registry().NameOf(*c) == s.component) { target = c.get(); break; }
                // What a button bound to the operation does; nothing when its target is gone.
                if (!target) runtime.log().Warning(where + "object " + std::to_string(s.object) + " has no " + s.component);
                else if (!target->CallOperation(s.operation))
                    runtime.log().Warning(where + s.component + " has no operation " + s.operation);
                break;
            }
        }
        // Advances after a warning as well, so a step that could not be applied is not tried again
        // next frame.
        ++next_;
    }
}

}  // namespace app
