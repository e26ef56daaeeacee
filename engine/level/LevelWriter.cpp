/*
 * Turns a JSON tree into indented text by recursion, each call appending to one shared string.
 * Both public overloads run the same templates, so sorted and file-order documents get the same
 * layout.
 */
#include "engine/level/LevelWriter.h"

#include <algorithm>

namespace eng {

namespace {

template <class Json>
bool IsNumberRow(const Json& j) {
    // all_of is true for an empty array, so emptiness is ruled out first; `[]` then falls through
    // to plain dump.
    return j.is_array() && !j.empty() && std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
}

template <class Json>
void Write(const Json& j, int indent, int depth, std::string& out) {
    // `indent` must not be negative, or the cast yields a huge length. With indent 1 at depth 2,
    // members get 3 spaces and the closing bracket 2.
    const std::string inner(static_cast<std::size_t>(indent * (depth + 1)), ' ');
    const std::string outer(static_cast<std::size_t>(indent * depth), ' ');
    if (j.is_object() && !j.empty()) {
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            out += first ? "" : ",\n";
            first = false;
            // Dumping the key as a JSON string adds its quotes and escapes.
            out += inner + Json(it.key()).dump() + ": ";
            Write(it.value(), indent, depth + 1, out);
        }
        out += "\n" + outer + "}";
    } else if (IsNumberRow(j)) {
        out += "[";
        for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + j[i].dump();
        out += "]";
    } else if (j.is_array() && !j.empty()) {
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            out += (i ? ",\n" : "") + inner;
            Write(j[i], indent, depth + 1, out);
        }
        out += "\n" + outer + "]";
    } else {
        out += j.dump();
    }
}

template <class Json>
std::string WriteText(const Json& level, int indent) {
    std::string out;
    Write(level, indent, 0, out);
    return out;
}

}  // namespace

std::string WriteLevelText(const nlohmann::json& level, int indent) { return WriteText(level, indent); }
std::string WriteLevelText(const nlohmann::ordered_json& level, int indent) { return WriteText(level, indent); }

}  // namespace eng
