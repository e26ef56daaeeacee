/*
 * Turns a JSON array of timed steps into a sorted list and plays it into a running game. Load
 * reads the text and hands the parsed JSON to Parse, which checks each step and throws on the
 * first mistake, so a script exists only if its whole input passed. ApplyDue is then called before
 * a frame with that frame's length; it walks the list through the next_ cursor, which only moves
 * forward, so a step that was applied is not applied again.
 */
#include "app/sim/InputScript.h"

#include "engine/core/Runtime.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace app {

using nlohmann::json;

namespace {
// Builds messages such as "run.json: /2/at: expected ...", where the middle part is the JSON path
// of the bad value. It never returns, so callers may read a value right after its check.
[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& what) {
    throw std::runtime_error(file + ": " + path + ": " + what);
}

// Accepts whole numbers that fit an int: 2147483647 passes, 2147483648 fails, and 3.0 fails
// because JSON holds it as a float. Range is tested before the cast, which would otherwise change
// the id silently.
int ObjectId(const json& v, const std::string& file, const std::string& path) {
    // Unsigned first: read as signed, 2^64 - 1 would pass as -1.
    const bool inRange = v.is_number_unsigned() ? v.get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX)
                         : v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX;
    if (!inRange) Fail(file, path, "expected an object id (a 32-bit integer)");
    return static_cast<int>(v.get<long long>());
}
}  // namespace

InputScript InputScript::Parse(const json& steps, const std::string& file) {
    if (!steps.is_array()) Fail(file, "/", "expected an array of timed steps");
    InputScript script;
    script.file_ = file;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string path = "/" + std::to_string(i);
        const json& s = steps[i];
        if (!s.is_object()) Fail(file, path, "expected a step object");
        // The contains test has to come first: s is const, and operator[] on a const object
        // requires the key to exist.
        if (!s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0)
            Fail(file, path + "/at", "expected the step's time in seconds (>= 0)");
        InputStep step;
        step.at = s["at"].get<double>();
        // Keeps the position in the file, since sorting moves the steps and error paths must still
        // point at what the user wrote.
        step.index = i;
        // Counts the action keys found. Each block below overwrites step.kind, which does no harm
        // because any count other than one is rejected afterwards.
        int kinds = 0;
        if (auto it = s.find("stick"); it != s.end()) {
            ++kinds;
            step.kind = InputStep::Kind::Stick;
            // Checked as doubles: a value past float range must not reach the conversion.
            if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
                !(std::abs((*it)[0].get<double>()) <= 1) || !(std::abs((*it)[1].get<double>()) <= 1))
                Fail(file, path + "/stick", "expected [horizontal, vertical] in -1..1");
            step.stick = {(*it)[0].get<float>(), (*it)[1].get<float>()};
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
            // Both must be strings before the get calls below, whose own type error would not name
            // the file or path.
            for (const char* key : {"component", "operation"})
                if (!it->contains(key) || !(*it)[key].is_string()) Fail(file, cp + "/" + key, "expected a name");
            step.component = (*it)["component"].get<std::string>();
            step.operation = (*it)["operation"].get<std::string>();
        }
        if (kinds != 1) Fail(file, path, "expected exactly one of stick, pointer, walkTo or call");
        // Reached only with one valid action present. A step whose sole action is misspelt, say
        // "walkto", fails the count above instead and gets that message.
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "at" && it.key() != "stick" && it.key() != "pointer" && it.key() != "walkTo" && it.key() != "call")
                Fail(file, path + "/" + it.key(), "unknown key; expected at, stick, pointer, walkTo or call");
        script.steps_.push_back(step);
    }
    // ApplyDue stops at the first step not yet due, so times must ascend. Stability keeps file
    // order among equal times: steps at 2, 1, 1 end up with indexes 1, 2, 0.
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const InputStep& a, const InputStep& b) { return a.at < b.at; });
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the input file");
    std::stringstream ss;
    ss << in.rdbuf();
    // The level loader's parser: the same limits on nesting and numbers, the same messages.
    return Parse(eng::LevelLoader::ParseJsonText(ss.str(), path), path);
}

void InputScript::ApplyDue(eng::Runtime& runtime, const InputDriver& driver, double dt) {
    // The clock as it will read at the end of the coming frame: at 0.5 s with dt 0.25, a step at
    // 0.75 is already due. The tolerance below absorbs rounding in the summed time.
    const double now = runtime.time().unscaledTime() + dt;
    while (next_ < steps_.size() && steps_[next_].at <= now + eng::Time::kTolerance) {
        const InputStep& s = steps_[next_];
        const std::string where = "input step at " + std::to_string(s.at) + " s: ";
        const std::string path = "/" + std::to_string(s.index);
        // Always throws, so the code after a failed lookup may use the object or target without
        // another check.
        auto fail = [&](const std::string& key, const std::string& what) {
            throw InputError(file_ + ": " + path + "/" + key + ": " + what + " when the step came due at " +
                             std::to_string(runtime.time().unscaledTime()) + " s");
        };
        switch (s.kind) {
            case InputStep::Kind::Stick:
                if (driver.setStick) driver.setStick(s.stick);
                else runtime.log().Warning(where + "this build has no joystick input");
                break;
            case InputStep::Kind::Pointer:
                if (driver.setPointer) driver.setPointer(s.pointer);
                else runtime.log().Warning(where + "this build has no pointer input");
                break;
            case InputStep::Kind::WalkTo:
                if (!runtime.scene().FindById(s.object)) fail("walkTo", "no object with id " + std::to_string(s.object));
                // A missing player, or a driver without walkTo, only logs a warning and the step
                // counts as done; a missing object, checked first, ends the run with an error.
                if (!driver.walkTo || !driver.walkTo(s.object))
                    runtime.log().Warning(where + "no player to walk to object " + std::to_string(s.object));
                break;
            case InputStep::Kind::Call: {
                eng::SceneObject* o = runtime.scene().FindById(s.object);
                eng::Component* target = nullptr;
                // Takes the first live component whose registered name matches. Without an object,
                // target stays null and the object error is raised first.
                if (o)
                    for (auto& c : o->components())
                        if (!c->destroyed() && runtime.registry().NameOf(*c) == s.component) { target = c.get(); break; }
                // What a button bound to the operation does; a step that finds nothing to press
                // was written wrong, which a run that went on would hide.
                if (!o) fail("call/object", "no object with id " + std::to_string(s.object));
                if (!target) fail("call/component", "object " + std::to_string(s.object) + " has no " + s.component);
                if (!target->CallOperation(s.operation))
                    fail("call/operation", s.component + " has no operation " + s.operation);
                break;
            }
        }
        // Moves on after a warning too. When a step throws, the cursor stays on it, so finished()
        // does not turn true.
        ++next_;
    }
}

}  // namespace app
