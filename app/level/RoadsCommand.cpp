#include "app/level/RoadsCommand.h"

#include "app/GameSetup.h"
#include "app/level/RoadFit.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/level/LevelError.h"
#include "engine/level/LevelLoader.h"
#include "engine/level/LevelWriter.h"
#include "engine/level/Template.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"
#include "game/scenery/AutoZigZagPathGenerator.h"
#include "game/scenery/RoadGenerator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <vector>

namespace app {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Written values keep four decimals (a tenth of a millimetre, a ten-thousandth of a degree):
// far finer than a road needs, and short enough that a regenerated road is a readable diff.
constexpr double kDecimals = 1e4;

struct ToolError {
    std::string message;
};

double Round(double v) {
    const double r = std::round(v * kDecimals) / kDecimals;
    return r == 0 ? 0.0 : r;  // no "-0.0" in the file
}

Json Vec(const eng::Vec3& v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

// Where one generator lives in the level file.
struct Site {
    Json* object = nullptr;
    std::string pointer;  // JSON pointer of the object
};

void FindObjects(Json& list, const std::string& pointer, std::map<int, Site>& out) {
    if (!list.is_array()) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Json& node = list[i];
        const std::string at = pointer + "/" + std::to_string(i);
        if (!node.is_object()) continue;
        // Objects placed from templates are the templates' to change, not this file's.
        if (node.contains("id") && node["id"].is_number_integer() && !node.contains("template"))
            out[node["id"].get<int>()] = Site{&node, at};
        if (node.contains("children")) FindObjects(node["children"], at + "/children", out);
    }
}

// The component of `type` in an object's list, created at the end when missing.
Json& ComponentJson(Json& object, const std::string& type, std::string& pointer) {
    Json& list = object["components"];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].value("type", "") == type) {
            pointer += "/components/" + std::to_string(i);
            return list[i];
        }
    pointer += "/components/" + std::to_string(list.size());
    list.push_back(Json{{"type", type}});
    return list.back();
}

std::string RefText(const eng::Ref<eng::SceneObject>& o, int id) { return o ? "#" + std::to_string(id) : ""; }

struct Road {
    eng::Component* component = nullptr;
    game::RoadGenerator* generator = nullptr;
    std::string type;
    int id = 0;
    Site site;
    int startId = 0, finishId = 0;  // ids the start and finish objects keep in the file
};

// A fresh id for a start or finish object: the first one after the road's own that no object
// of the level has, so a road's parts sit next to it in the id block it was given.
int FreshId(int after, std::set<int>& used) {
    int id = after + 1;
    while (used.count(id)) ++id;
    used.insert(id);
    return id;
}

// Writes back what a generation set: the generator's seed and its placed objects, the curve's
// anchors and settings, the strip's settings, and the start and finish placements.
void WriteRoad(const Road& road, const std::string& file) {
    Json& object = *road.site.object;
    std::string genPointer = road.site.pointer;
    Json& gen = ComponentJson(object, road.type, genPointer);
    gen["seed"] = road.generator->seed;
    const auto start = road.generator->placedStart();
    const auto finish = road.generator->placedFinish();
    const std::string startRef = RefText(start, road.startId), finishRef = RefText(finish, road.finishId);
    if (startRef.empty()) gen.erase("previousStartPrefab"); else gen["previousStartPrefab"] = startRef;
    if (finishRef.empty()) gen.erase("previousFinishPrefab"); else gen["previousFinishPrefab"] = finishRef;
    if (const auto* zigzag = dynamic_cast<const game::AutoZigZagPathGenerator*>(road.component)) {
        Json points = Json::array();
        for (const eng::Vec3& p : zigzag->beweledPathPoints) points.push_back(Vec(p));
        gen["beweledPathPoints"] = points;
    }

    const auto* path = road.component->object().GetComponent<eng::CurvePath>();
    const auto* strip = road.component->object().GetComponent<eng::RoadStrip>();
    std::string pathPointer = road.site.pointer, stripPointer = road.site.pointer;
    Json& pathJson = ComponentJson(object, "CurvePath", pathPointer);
    Json anchors = Json::array();
    for (const eng::Vec3& p : path->anchors) anchors.push_back(Vec(p));
    pathJson["anchors"] = anchors;
    pathJson["globalNormalsAngle"] = Round(path->globalNormalsAngle);
    pathJson["autoControlLength"] = Round(path->autoControlLength);
    pathJson["maxAngleError"] = Round(path->maxAngleError);
    Json& stripJson = ComponentJson(object, "RoadStrip", stripPointer);
    stripJson["flattenSurface"] = strip->flattenSurface;
    stripJson["textureTiling"] = Round(strip->textureTiling);
    stripJson["roadWidth"] = Round(strip->roadWidth);

    // The start and finish placements replace the objects with the ids they keep.
    Json& children = object["children"];
    if (!children.is_array()) children = Json::array();
    for (std::size_t i = children.size(); i-- > 0;) {
        const Json& c = children[i];
        const int cid = c.contains("id") && c["id"].is_number_integer() ? c["id"].get<int>() : 0;
        if (cid != 0 && (cid == road.startId || cid == road.finishId)) children.erase(i);
    }
    const std::pair<eng::Ref<eng::SceneObject>, std::pair<int, const eng::TemplateRef*>> ends[] = {
        {start, {road.startId, &road.generator->startTemplate()}}, {finish, {road.finishId, &road.generator->finishTemplate()}}};
    for (const auto& [placed, idAndTemplate] : ends) {
        eng::SceneObject* o = placed.get();
        if (!o) continue;
        const eng::Template* t = idAndTemplate.second->get();
        if (!t) throw ToolError{file + ": " + genPointer + ": a placed end object without its template"};
        Json placement{{"template", t->name()},
                       {"id", idAndTemplate.first},
                       {"name", o->name()},
                       {"position", Vec(o->transform().localPosition())},
                       {"rotation", Vec(o->transform().localEulerAngles())}};
        children.push_back(placement);
    }
    if (children.empty()) object.erase("children");
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError{path + ": cannot read the file"};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<eng::Runtime> Load(const nlohmann::json& level, const std::string& file) {
    auto runtime = std::make_unique<eng::Runtime>(0);
    RegisterAllComponents(*runtime);
    eng::LevelLoader::LoadJson(*runtime, level, file);
    return runtime;
}

// The anchors as the file will hold them. The ends are placed on this road, not on the one
// before rounding, so moving the ends of a road read back from the file finds them where a
// generation put them.
void SnapToFile(Road& road) {
    auto snap = [](eng::Vec3& p) {
        p = eng::Vec3(static_cast<float>(Round(p.x)), static_cast<float>(Round(p.y)), static_cast<float>(Round(p.z)));
    };
    auto* path = road.component->object().GetComponent<eng::CurvePath>();
    std::vector<eng::Vec3> anchors = path->anchors;
    for (eng::Vec3& p : anchors) snap(p);
    path->CreatePath(std::move(anchors));
    if (auto* zigzag = dynamic_cast<game::AutoZigZagPathGenerator*>(road.component))
        for (eng::Vec3& p : zigzag->beweledPathPoints) snap(p);
}

// The level file a name or a path stands for, as `sim --level` finds it.
std::string LevelFile(const RoadsOptions& o) {
    const std::string dir = o.levelsDir.empty() ? DefaultLevelsDir() : o.levelsDir;
    const std::string file = eng::LevelLoader::Resolve(dir, o.level);
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
    if (file == o.level) throw ToolError{file + ": no such level file"};
    const std::string list = LevelNames(dir);
    throw ToolError{file + ": no level named \"" + o.level + "\" in " + dir + (list.empty() ? " (it holds no levels)" : "; its levels: " + list)};
}

int Run(const RoadsOptions& o, std::ostream& out, std::ostream& err) {
    const std::string file = LevelFile(o);
    const std::string text = ReadText(file);
    Json doc;
    nlohmann::json plain;
    try {
        doc = Json::parse(text);
        plain = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw ToolError{file + ": not JSON: " + e.what()};
    }
    std::unique_ptr<eng::Runtime> runtime;
    try {
        runtime = Load(plain, file);
    } catch (const eng::LevelError& e) {
        throw ToolError{e.what()};
    }

    std::map<int, Site> sites;
    if (doc.contains("objects")) FindObjects(doc["objects"], "/objects", sites);
    std::set<int> used;
    for (eng::SceneObject* obj : runtime->scene().objects()) used.insert(obj->id());

    std::vector<Road> roads;
    for (eng::Component* c : runtime->scene().FindAll<eng::Component>(true)) {
        auto* g = dynamic_cast<game::RoadGenerator*>(c);
        if (!g) continue;
        const int id = c->object().id();
        if (o.object && *o.object != id) continue;
        auto site = sites.find(id);
        if (site == sites.end())
            throw ToolError{file + ": road generator on object " + std::to_string(id) +
                            " comes from a template placement; generate roads on objects written in the level"};
        Road road{c, g, eng::RegisteredTypeName(*c), id, site->second};
        roads.push_back(road);
    }
    if (o.object && roads.empty())
        throw ToolError{file + ": no road generator on object " + std::to_string(*o.object)};

    // Every generator must be able to run before any writes, so a bad one leaves the file alone.
    for (Road& road : roads) {
        if (const std::string problem = road.generator->Problem(); !problem.empty()) {
            const auto colon = problem.find(": ");
            const std::string field = problem.substr(0, colon);
            std::string pointer = road.site.pointer;
            if (field != "components") {
                ComponentJson(*road.site.object, road.type, pointer);
                pointer += "/" + field;
            } else {
                pointer += "/components";
            }
            throw ToolError{file + ": " + pointer + ": expected " + problem.substr(colon + 2)};
        }
    }

    std::vector<int> changed;  // roads whose objects a generation changes
    for (Road& road : roads) {
        // The placed objects keep the ids they have in the file; new ones take the next free ids.
        // (Read before generating: the generation destroys the old objects.)
        const int oldStart = road.generator->placedStart() ? road.generator->placedStart()->id() : 0;
        const int oldFinish = road.generator->placedFinish() ? road.generator->placedFinish()->id() : 0;
        if (o.seed) road.generator->seed = *o.seed;
        if (!o.endsOnly) {
            road.generator->GeneratePath();
            SnapToFile(road);
        }
        road.generator->UpdateStartAndFinish();
        road.startId = oldStart ? oldStart : (road.generator->placedStart() ? FreshId(road.id, used) : 0);
        road.finishId = oldFinish ? oldFinish : (road.generator->placedFinish() ? FreshId(road.id, used) : 0);
        const Json before = *road.site.object;
        WriteRoad(road, file);
        if (*road.site.object != before) changed.push_back(road.id);
    }

    // Every road, as it will stand in the file, must fit the park: a road that does not is
    // never written, and fails a check.
    const RoadFit fit(*runtime);
    bool misfit = false;
    for (const Road& road : roads)
        for (const std::string& problem : fit.Problems(road.component->object())) {
            err << file << ": road on object " << road.id << " " << problem << "\n";
            misfit = true;
        }

    // Roads are compared as data, not as text: the rest of the file may be laid out in any
    // way its writers chose, and a check is about the roads.
    auto list = [&changed] {
        std::string ids;
        for (int id : changed) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        return ids;
    };
    if (o.check) {
        if (!changed.empty())
            err << file << ": the roads on objects " << list() << " are not what a generation writes; run `idlepark level roads --level "
                << file << "`\n";
        const bool ok = changed.empty() && !misfit;
        if (ok) out << file << ": " << roads.size() << " road(s) as generated\n";
        return ok ? kToolOk : kToolCheckFailed;
    }
    if (misfit) {
        err << file << ": not written: every road must lie on walkable ground and clear of solid scenery\n";
        return kToolCheckFailed;
    }
    if (changed.empty()) {
        out << file << ": " << roads.size() << " road(s), no change\n";
        return kToolOk;
    }
    const std::string written = eng::WriteLevelText(doc) + "\n";
    // The result must load before it replaces the file.
    try {
        Load(nlohmann::json::parse(written), file);
    } catch (const eng::LevelError& e) {
        throw ToolError{std::string("the regenerated level would not load, so it was not written: ") + e.what()};
    }
    const fs::path target(file);
    const fs::path temp = target.string() + ".roads-tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << written;
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw ToolError{temp.string() + ": cannot write the new level"};
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ToolError{file + ": cannot replace the file: " + ec.message()};
    }
    out << file << ": " << roads.size() << " road(s) generated\n";
    return kToolOk;
}

}  // namespace

int RunRoads(const RoadsOptions& options, std::ostream& out, std::ostream& err) {
    try {
        return Run(options, out, err);
    } catch (const ToolError& e) {
        err << e.message << "\n";
        return kToolBadInput;
    }
}

}  // namespace app
