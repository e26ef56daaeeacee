#pragma once

#include "tests/common/TestRuntime.h"

#include <fstream>
#include <string>
#include <vector>

namespace app::test {

// The ```json blocks of a page under docs/, in page order, exactly as a reader would copy them.
inline std::vector<std::string> JsonBlocks(const std::string& page) {
    std::ifstream in(eng::test::SourcePath(page));
    std::vector<std::string> blocks;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```json") {
            inside = true;
            blocks.emplace_back();
        } else if (inside && line.rfind("```", 0) == 0) {
            inside = false;
        } else if (inside) {
            blocks.back() += line + "\n";
        }
    }
    return blocks;
}

}  // namespace app::test
