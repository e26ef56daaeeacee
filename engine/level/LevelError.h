#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace eng {

class Component;
class SceneObject;

// A level file that cannot be built. The message reads "file: /json/path: what was expected".
class LevelError : public std::runtime_error {
public:
    LevelError(const std::string& file, const std::string& path, const std::string& what)
        : std::runtime_error(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what) {}
};

// Where each object and component of one build was written, so a check may blame the part of
// the level at fault rather than the component that found it (a navigation modifier whose
// ground is too large because of its parent's scale points at that scale).
class LevelPaths {
public:
    struct Place {
        std::string file;
        std::string path;
    };
    void Add(const SceneObject& o, Place place) { objects_[&o] = std::move(place); }
    void Add(const Component& c, Place place) { components_[&c] = std::move(place); }
    const Place* Find(const SceneObject& o) const { return Lookup(objects_, &o); }
    const Place* Find(const Component& c) const { return Lookup(components_, &c); }

private:
    template <class Map, class Key>
    static const Place* Lookup(const Map& map, Key key) {
        auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    std::unordered_map<const SceneObject*, Place> objects_;
    std::unordered_map<const Component*, Place> components_;
};

// What a component's Validate may demand of its level data; failures become LevelErrors.
class LevelCheck {
public:
    LevelCheck(std::string file, std::string path, const LevelPaths* paths = nullptr)
        : file_(std::move(file)), path_(std::move(path)), paths_(paths) {}
    // `field` names the offending field (may be empty for the component as a whole).
    void Require(bool ok, const std::string& field, const std::string& expected) const {
        if (!ok) Fail(field, "expected " + expected);
    }
    // A number within low..high: "expected a radius above 0 and at most 10 m" (the low end
    // excluded) or "expected a cost from 0.01 to 100" (included). Fails for NaN too.
    void RequireWithin(double value, const std::string& field, const std::string& what, double low, bool lowIncluded,
                       double high, const std::string& units = "") const {
        const bool ok = (lowIncluded ? value >= low : value > low) && value <= high;
        if (!ok)
            Fail(field, "expected " + what + (lowIncluded ? " from " : " above ") + Figure(low) +
                            (lowIncluded ? " to " : " and at most ") + Figure(high) + (units.empty() ? "" : " " + units));
    }
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw LevelError(file_, field.empty() ? path_ : path_ + "/" + field, what);
    }
    // Blames another object or component of the same build; this component's own path when
    // the other was not built from level data.
    template <class Part>
    [[noreturn]] void FailAt(const Part& part, const std::string& field, const std::string& what) const {
        const LevelPaths::Place* place = paths_ ? paths_->Find(part) : nullptr;
        if (!place) Fail("", what);
        throw LevelError(place->file, field.empty() ? place->path : place->path + "/" + field, what);
    }
    const std::string& file() const { return file_; }

private:
    static std::string Figure(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    std::string file_;
    std::string path_;
    const LevelPaths* paths_;
};

}  // namespace eng
