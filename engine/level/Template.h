#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace eng {

// An object tree from level data that can be placed in a level or instantiated at run time.
// Objects inside carry template-local ids; references to them resolve to the copy.
class Template {
public:
    Template(std::string name, std::string file, std::string path, nlohmann::json tree)
        : name_(std::move(name)), file_(std::move(file)), path_(std::move(path)), tree_(std::move(tree)) {}

    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    // JSON pointer of the tree inside its file, for error messages.
    const std::string& path() const { return path_; }
    const nlohmann::json& tree() const { return tree_; }

private:
    std::string name_;
    std::string file_;
    std::string path_;
    nlohmann::json tree_;
};

}  // namespace eng
