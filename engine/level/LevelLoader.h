#pragma once

#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/level/LevelError.h"
#include "engine/level/Template.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

namespace eng {

class Runtime;
class SceneObject;

// A named piece of level data from a level's or a kit's "shared" (format 2) that field values
// take by reference, "@Name", instead of each object carrying a copy.
struct SharedPiece {
    nlohmann::json value;
    std::string file;
    std::string path;  // JSON pointer of the piece inside its file
};

// The templates and shared pieces of the loaded level and its kits, by name, for "$Name" and
// "@Name" references and run-time copies.
class TemplateLibrary : public System {
public:
    using System::System;
    std::shared_ptr<const Template> Find(const std::string& name) const {
        auto it = templates_.find(name);
        return it == templates_.end() ? nullptr : it->second;
    }
    void Set(std::map<std::string, std::shared_ptr<const Template>> t) { templates_ = std::move(t); }

    const SharedPiece* FindShared(const std::string& name) const {
        auto it = shared_.find(name);
        return it == shared_.end() ? nullptr : &it->second;
    }
    // `references`: whether "@Name" field values name shared pieces. Format 1 has none, and
    // a string field of a format-1 level reads "@..." as it stands.
    void SetShared(std::map<std::string, SharedPiece> pieces, bool references) {
        shared_ = std::move(pieces);
        sharedReferences_ = references;
    }
    bool sharedReferences() const { return sharedReferences_; }

private:
    std::map<std::string, std::shared_ptr<const Template>> templates_;
    std::map<std::string, SharedPiece> shared_;
    bool sharedReferences_ = false;
};

// Builds scenes from level files (see docs/level-format.md).
class LevelLoader {
public:
    // Format 2 adds kits, shared pieces and templates that place templates; format-1 files
    // load as they always did.
    static constexpr int kFirstFormatVersion = 1;
    static constexpr int kFormatVersion = 2;
    // Limits no park comes near; past them level data is a mistake (or an attack), and is
    // refused before it can exhaust the stack or memory. See docs/level-format.md.
    // JSON nesting of the whole file: objects and arrays inside each other.
    static constexpr int kMaxJsonDepth = 256;
    // Objects below a root object through "children", in the level and in templates.
    static constexpr int kMaxChildrenDepth = 64;
    // Templates placed inside templates inside templates: a park needs two or three (a ride
    // station places a sign that places a money pile); more is a loop gone unnoticed.
    static constexpr int kMaxTemplateNesting = 8;
    // [Units: m] Positions stay within this distance of the origin on each axis; navigation
    // and physics grids are sized from them.
    static constexpr float kMaxWorldCoordinate = 100000;
    // [Units: degrees] Euler angles stay within this of 0 on each axis: a hundred turns, more
    // than any level turns a thing. Past it a float angle keeps no hundredth of a degree, and
    // 1e30 degrees points an object anywhere (ground turned on its side, say).
    static constexpr float kMaxEulerDegrees = 36000;

    // Makes runtime.LoadScene(name) read `<levelsDir>/<name>.json` (or `name` itself when it
    // is a path to a .json file).
    static void Install(Runtime& runtime, const std::string& levelsDir);
    static std::string Resolve(const std::string& levelsDir, const std::string& nameOrPath);

    // Builds a level into the runtime's scene, which must be empty. Throws LevelError, and
    // then leaves the scene empty.
    static void LoadFile(Runtime& runtime, const std::string& path);
    static void LoadJson(Runtime& runtime, const nlohmann::json& level, const std::string& file);
    // Parses the text of a level (or of any JSON the game reads, such as an input script) within
    // the limits above; LevelError naming `file` when it is not.
    static nlohmann::json ParseJsonText(const std::string& text, const std::string& file);

    static SceneObject& Instantiate(Runtime& runtime, const Template& source, SceneObject* parent,
                                    const Vec3* position, const Quat* rotation);
    static SceneObject& Copy(Runtime& runtime, SceneObject& source, SceneObject* parent,
                             const Vec3* position, const Quat* rotation);
    // A live object as a template tree, with its current fields, flags and local transform.
    static nlohmann::json ToJson(SceneObject& object);
};

// Copies a template or a live object (with its current field values and active flags) into
// the runtime's scene with fresh run-time ids; creation hooks run before this returns.
SceneObject& Instantiate(Runtime& runtime, const Template& source, Vec3 position, Quat rotation,
                         SceneObject* parent = nullptr);
SceneObject& Instantiate(Runtime& runtime, const Template& source, SceneObject* parent = nullptr);
SceneObject& Instantiate(Runtime& runtime, SceneObject& source, Vec3 position, Quat rotation,
                         SceneObject* parent = nullptr);

}  // namespace eng
