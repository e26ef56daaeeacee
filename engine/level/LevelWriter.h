#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace eng {

// Level data as text the way people read and diff it: objects one key a line, indented by
// `indent` spaces a level, and arrays of plain numbers (positions, rotations, colours, curve
// anchors) on one line, `[0, 1.5, -6]`, where nlohmann's dump gives each number a line of its
// own. Numbers, strings and keys are spelt exactly as dump spells them, so a file written
// before reads back to the same data. Every command that writes a level writes through this.
std::string WriteLevelText(const nlohmann::json& level, int indent = 1);
// The same for a document read with its keys in file order.
std::string WriteLevelText(const nlohmann::ordered_json& level, int indent = 1);

}  // namespace eng
