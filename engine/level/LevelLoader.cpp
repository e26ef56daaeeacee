/*
 * Turns level JSON into live scene objects, and live objects back into JSON so that they can be
 * copied. LoadJson checks the header, puts templates and shared pieces into the TemplateLibrary,
 * scans the ids with IdScan, then has a Builder create the objects, bind their fields, validate
 * them and start them. The order matters: the scan and the Builder look templates up in the
 * library, and "#N" references can be bound once the objects they name exist. Instantiate runs the
 * building half for one template at run time, and Copy reaches it by way of ToJson and a temporary
 * Template. Faults in the data are thrown as LevelError with a file and JSON path, and a load that
 * fails while scanning or building empties the scene first.
 */
#include "engine/level/LevelLoader.h"

#include "engine/core/Runtime.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/JsonPath.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace eng {

using nlohmann::json;

namespace {

// Both overloads extend a JSON pointer. A key is escaped and an index is not: Join("/a", "b/c")
// gives "/a/b~1c", while Join("/a", 2) gives "/a/2".
std::string Join(const std::string& path, const std::string& key) { return JsonPathJoin(path, key); }
std::string Join(const std::string& path, std::size_t index) { return JsonPathJoin(path, index); }

// Judges the value and not how it was written: 5 and 5.0 both pass, 5.5 and 2147483648 do not.
// Callers must therefore be ready for a number that is stored as a float.
bool IsInt32(const json& v) {
    // Asked first because is_number_integer() is also true of unsigned values. Read as a signed
    // 64-bit number, 18446744073709551615 would come out as -1 and pass the range test below.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    if (v.is_number_integer()) {
        const auto x = v.get<std::int64_t>();
        return x >= INT_MIN && x <= INT_MAX;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Both int limits are exact in a double, so nothing is rounded at the edges of the range.
        // An infinity equals its own floor but fails the bounds.
        return std::floor(d) == d && d >= INT_MIN && d <= INT_MAX;
    }
    return false;
}

// A JSON number as a float: only a finite value a float can hold (a larger double would turn
// into infinity, or worse, on the way).
bool ToFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    // Written on success alone, so a failed call leaves `out` as it was.
    out = static_cast<float>(d);
    return true;
}

// A noun phrase that callers put after "expected " or "each ", so it must go on reading well in
// both places.
constexpr const char* kFloatRange = "a number within the range of a float (about 3.4e38)";
// Takes the limit from the constant that ParseRotation tests against, so the message and the check
// cannot drift apart.
std::string RotationExpected() {
    const std::string limit = std::to_string(static_cast<int>(LevelLoader::kMaxEulerDegrees));
    return "expected Euler angles [x, y, z] in degrees, each within -" + limit + ".." + limit + ", or a quaternion [x, y, z, w]";
}

// How "#N" references of one build resolve: template-local ids first (the objects of the copy
// being made), then the scene's own ids.
struct Scope {
    // Template-local id to object, filled by BuildTree and PlaceInTemplate while a copy is made.
    // Nothing fills it for the level's own scope, so references written in plain level objects go
    // straight to the scene's ids.
    std::unordered_map<int, SceneObject*> local;
    // The local map wins over the scene: inside a copy that has a local object 3, "#3" means that
    // object even if the scene has its own object 3. An id unknown to the copy may still name an
    // object outside it.
    SceneObject* Resolve(Scene& scene, int id) const {
        auto it = local.find(id);
        if (it != local.end()) return it->second;
        return scene.FindById(id);
    }
};

// Keys of an entry that are not fields: none for structs and shorthand keys.
const std::set<std::string> kNoReserved = {};

// Reads fields from level data into a component. Each key of the entry must name a field.
class ReadBinder : public FieldBinder {
public:
    // Keeps references to `file`, `scope` and `reserved` and a pointer to `entry`, so all four
    // must outlive the binder. The path alone is its own copy.
    ReadBinder(Runtime& rt, const std::string& file, const Scope& scope, const json& entry, std::string path,
               const std::set<std::string>& reserved)
        : rt_(rt), file_(file), scope_(scope), entry_(&entry), path_(std::move(path)), reserved_(reserved) {}

    // Binds one value (a list element), whatever name the field gives.
    static ReadBinder Single(const ReadBinder& parent, const json& value, std::string path) {
        ReadBinder b(parent.rt_, parent.file_, parent.scope_, value, std::move(path), parent.reserved_);
        // From here on Find returns the entry itself for whatever name is asked, and errors carry
        // path_ with no field name added.
        b.single_ = true;
        return b;
    }

    // Meant to be called after the component's Fields has run, since that is what fills seen_ and
    // used_. With {"type": "Door", "sped": 3}, "type" is reserved and "sped" was never asked for,
    // so the error points at "sped" and lists the names that were.
    void CheckAllKeysUsed(const std::string& typeName) const {
        // A single value has no keys to check, and neither does an entry that is not an object.
        if (single_ || !entry_->is_object()) return;
        for (auto it = entry_->begin(); it != entry_->end(); ++it) {
            if (reserved_.count(it.key()) || used_.count(it.key())) continue;
            std::string known;
            // seen_ holds the names asked for, whether or not the entry had them, so this lists
            // all the fields the binder was offered, in alphabetical order.
            for (auto& k : seen_) known += (known.empty() ? "" : ", ") + k;
            throw LevelError(file_, Join(path_, it.key()),
                             "unknown field of " + typeName + (known.empty() ? " (it has no fields)" : "; expected one of: " + known));
        }
    }

protected:
    // All the readers below share one rule: a field absent from the entry leaves the variable
    // untouched. That keeps a component's defaults in force and lets an override change just the
    // fields it names.
    void OnBool(const char* name, bool& v) override {
        if (auto* j = Find(name)) {
            if (!j->is_boolean()) Fail(name, "expected true or false");
            v = j->get<bool>();
        }
    }
    void OnInt(const char* name, int& v) override {
        if (auto* j = Find(name)) {
            if (!IsInt32(*j)) Fail(name, "expected a 32-bit integer");
            // Goes through double because IsInt32 also lets 5.0 pass. Any 32-bit integer is exact
            // in a double, so no digit is lost.
            v = static_cast<int>(j->get<double>());
        }
    }
    void OnFloat(const char* name, float& v) override {
        if (auto* j = Find(name)) {
            if (!j->is_number()) Fail(name, "expected a number");
            // A second message for a value that is a number but too large, so that 1e39 is not
            // answered with "expected a number".
            if (!ToFloat(*j, v)) Fail(name, std::string("expected ") + kFloatRange);
        }
    }
    void OnDouble(const char* name, double& v) override {
        if (auto* j = Find(name)) {
            if (!j->is_number()) Fail(name, "expected a number");
            // Needs no range test for numbers that came through ParseJsonText, which refuses a
            // number that no double can hold.
            v = j->get<double>();
        }
    }
    void OnString(const char* name, std::string& v) override {
        if (auto* j = Find(name)) {
            if (!j->is_string()) Fail(name, "expected a string");
            v = j->get<std::string>();
        }
    }
    // `v` must have room for maxCount floats. When fewer are given, the remaining ones keep their
    // values, apart from the fourth of a 3-or-4 field, which is set below.
    void OnFloats(const char* name, float* v, int minCount, int maxCount) override {
        if (auto* j = Find(name)) {
            const std::string want = minCount == maxCount ? "an array of " + std::to_string(minCount) + " numbers"
                                                          : "an array of " + std::to_string(minCount) + " or " +
                                                                std::to_string(maxCount) + " numbers";
            if (!j->is_array() || static_cast<int>(j->size()) < minCount || static_cast<int>(j->size()) > maxCount)
                Fail(name, "expected " + want);
            for (std::size_t i = 0; i < j->size(); ++i) {
                if (!(*j)[i].is_number()) Fail(name, "expected " + want);
                if (!ToFloat((*j)[i], v[i])) Fail(name, "expected " + want + ", each " + kFloatRange);
            }
            // This holds for an override too: giving [1, 0, 0] resets an alpha that the template
            // had set.
            if (maxCount == 4 && j->size() == 3) v[3] = 1.0f;  // a colour without alpha is opaque
        }
    }
    void OnQuat(const char* name, Quat& v) override {
        if (auto* j = Find(name)) {
            // ParseRotation writes `v` only when it succeeds, so a refused rotation never leaves
            // half a value behind.
            if (!ParseRotation(*j, v)) Fail(name, RotationExpected());
        }
    }
    void OnEnum(const char* name, int& v, const std::vector<std::pair<const char*, int>>* names) override {
        if (auto* j = Find(name)) {
            // An integer is taken as it stands, without a look at `names`. WriteBinder writes
            // enums as numbers, so copies of live objects depend on this branch.
            if (IsInt32(*j)) {
                v = static_cast<int>(j->get<std::int64_t>());
                return;
            }
            // Collected before the comparison so that a wrong name, or a value that is not a
            // string, can be answered with the full list. A field without names accepts integers
            // alone.
            std::string known;
            if (names) {
                for (auto& [n, value] : *names) known += (known.empty() ? "" : ", ") + std::string(n);
                if (j->is_string())
                    for (auto& [n, value] : *names)
                        if (j->get<std::string>() == n) { v = value; return; }
            }
            Fail(name, known.empty() ? "expected an integer" : "expected one of: " + known);
        }
    }
    void OnObject(const char* name, Ref<SceneObject>& v) override {
        if (auto* j = Find(name)) {
            SceneObject* o = ResolveObject(name, *j);
            // A JSON null clears the reference, which is different from leaving the key out: that
            // keeps the reference the field already had.
            v = o ? o->ref() : Ref<SceneObject>();
        }
    }
    void OnTransform(const char* name, Ref<Transform>& v) override {
        if (auto* j = Find(name)) {
            SceneObject* o = ResolveObject(name, *j);
            v = o ? Ref<Transform>(&o->transform(), o->life()) : Ref<Transform>();
        }
    }
    void OnComponent(const char* name, ComponentSlot& slot) override {
        const json* j = Find(name);
        if (!j) return;
        std::string typeName;
        SceneObject* o = nullptr;
        // The long form names a component type, for an object that holds several that would fit.
        // Its "object" is a bare integer, while the short form handled by ResolveObject is a
        // string like "#120" or null.
        if (j->is_object()) {
            if (!j->contains("object") || !IsInt32((*j)["object"]))
                Fail(name, R"(expected {"object": id, "component": "Type"})");
            o = Lookup(name, static_cast<int>((*j)["object"].get<std::int64_t>()));
            if (j->contains("component")) {
                if (!(*j)["component"].is_string()) Fail(name, "expected the component's type name as a string");
                typeName = (*j)["component"].get<std::string>();
            }
        } else {
            o = ResolveObject(name, *j);
        }
        // An empty typeName leaves the choice to the field's own type. The message follows the
        // same split: "object 12 has no component of the field's type", or with a name "object 12
        // has no Door of the field's type".
        if (!slot.assign(o, typeName))
            Fail(name, "object " + std::to_string(o->id()) + " has no " + (typeName.empty() ? "component of the field's type" : typeName) +
                           (typeName.empty() ? "" : " of the field's type"));
    }
    void OnTemplate(const char* name, TemplateRef& v) override {
        if (auto* j = Find(name)) {
            if (j->is_null()) { v = TemplateRef(); return; }
            // At least two characters, so a lone "$" with no name after it is refused here and not
            // looked up as an empty name.
            if (!j->is_string() || j->get<std::string>().size() < 2 || j->get<std::string>()[0] != '$')
                Fail(name, R"(expected a template reference like "$Customer")");
            const std::string tname = j->get<std::string>().substr(1);
            // The template must already be in the library when fields are bound, which is why
            // LoadJson fills the library before it builds anything.
            auto t = rt_.System<TemplateLibrary>().Find(tname);
            if (!t) Fail(name, "no template named " + tname);
            v = TemplateRef(t);
        }
    }
    void OnJson(const char* name, json& v) override {
        // Copies the value whole. A shared reference is resolved when it is the entire value,
        // while a string "@Name" deeper inside the copied JSON stays plain text.
        if (auto* j = Find(name)) v = *j;
    }
    void OnList(const char* name, ListSlot& slot) override {
        const json* j = Find(name);
        if (!j) return;
        if (!j->is_array()) Fail(name, "expected an array");
        // The list takes the length given in the data, so [] empties it and an override with two
        // elements leaves two, however many the template had.
        slot.resize(j->size());
        // A list inside a list already has its full path. Otherwise the field name is added, so
        // element 2 of "points" reports as ".../points/2".
        const std::string base = single_ ? path_ : Join(path_, name);
        for (std::size_t i = 0; i < j->size(); ++i) {
            // One binder per element in single mode, because the element callback passes the
            // list's name again and must be given this element, not the whole array.
            ReadBinder b = Single(*this, (*j)[i], Join(base, i));
            slot.element(b, i, name);
        }
    }
    void OnStruct(const char* name, StructSlot& slot) override {
        const json* j = Find(name);
        if (!j) return;
        if (!j->is_object()) Fail(name, "expected an object");
        // A normal binder with its own record of keys, so the struct's fields are looked up by
        // name inside it. With no reserved keys, "type" or "enabled" counts here as a field like
        // any other and is refused if the struct has none of that name.
        ReadBinder b(rt_, file_, scope_, *j, single_ ? path_ : Join(path_, name), kNoReserved);
        slot.fields(b);
        b.CheckAllKeysUsed(std::string("\"") + name + "\"");
    }

private:
    // The one gate through which the readers get their values. It notes the name as asked for,
    // notes it as used when present, and swaps a shared reference for its piece. A reader that
    // went around it would make CheckAllKeysUsed report a good key as unknown.
    const json* Find(const char* name) {
        if (single_) return Shared(name, entry_);
        // Recorded before the lookup, so that fields missing from the entry still appear in the
        // "expected one of" list.
        seen_.insert(name);
        if (!entry_->is_object()) return nullptr;
        auto it = entry_->find(name);
        if (it == entry_->end()) return nullptr;
        used_.insert(name);
        return Shared(name, &*it);
    }
    // A value "@Name" stands for the shared piece of that name (format 2), read in place of
    // the reference as if the level held a copy there.
    const json* Shared(const char* name, const json* value) const {
        const TemplateLibrary& library = rt_.System<TemplateLibrary>();
        // In a format 1 level this is off, and a string such as "@home" is ordinary text.
        if (!library.sharedReferences() || !value->is_string()) return value;
        const std::string& text = value->get_ref<const std::string&>();
        // A lone "@" is ordinary text as well, since it names nothing.
        if (text.size() < 2 || text[0] != '@') return value;
        const SharedPiece* piece = library.FindShared(text.substr(1));
        if (!piece) Fail(name, "no shared piece named " + text.substr(1));
        // Points into the library, so the piece must stay there while the field is read. One step
        // is taken: a piece whose whole value is "@Other" is read as that string. Elements and
        // fields inside a piece go through Find in their turn and may refer to further pieces.
        return &piece->value;
    }
    [[noreturn]] void Fail(const char* name, const std::string& what) const {
        throw LevelError(file_, single_ ? path_ : Join(path_, name), what);
    }
    // Never returns null: an unknown id throws, so callers may use the result at once.
    SceneObject* Lookup(const char* name, int id) const {
        SceneObject* o = scope_.Resolve(rt_.scene(), id);
        if (!o) Fail(name, "no object with id " + std::to_string(id));
        return o;
    }
    // Null comes back for a JSON null and for nothing else. Any other value either resolves to an
    // object or throws.
    SceneObject* ResolveObject(const char* name, const json& j) const {
        if (j.is_null()) return nullptr;
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s.size() > 1 && s[0] == '#') {
                char* end = nullptr;
                const long long id = std::strtoll(s.c_str() + 1, &end, 10);
                // The end test refuses "#12x", which strtoll would read as 12. A number too long
                // for 64 bits is clamped by strtoll to its own limit and then fails the 32-bit
                // range.
                if (*end == '\0' && id >= INT_MIN && id <= INT_MAX) return Lookup(name, static_cast<int>(id));
            }
        }
        Fail(name, R"(expected an object reference like "#120")");
    }

public:
    // The length decides the meaning: three numbers are Euler angles in degrees, four are a
    // quaternion. `out` is written just before success. Builder uses this for an object's own
    // rotation too, so fields and objects accept the same forms.
    static bool ParseRotation(const json& j, Quat& out) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
        float f[4] = {};
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!ToFloat(j[i], f[i])) return false;
        if (j.size() == 3) {
            for (int i = 0; i < 3; ++i)
                if (std::fabs(f[i]) > LevelLoader::kMaxEulerDegrees) return false;
            out = EulerToQuat(Vec3(f[0], f[1], f[2]));
        } else {
            // JSON has w last while this constructor takes it first: [0, 0, 0, 1] becomes Quat(1,
            // 0, 0, 0), the identity.
            const Quat q(f[3], f[0], f[1], f[2]);
            // A quaternion of almost no length has no direction to normalise, so [0, 0, 0, 0] is
            // refused. The negated test would catch a NaN length as well.
            if (!(glm::length(q) > 1e-6f)) return false;
            // Data need not be of unit length: [0, 0, 0, 2] ends up as the identity.
            out = glm::normalize(q);
        }
        return true;
    }

private:
    Runtime& rt_;
    const std::string& file_;
    const Scope& scope_;
    const json* entry_;
    std::string path_;
    const std::set<std::string>& reserved_;
    bool single_ = false;
    // seen_ has the names the component asked for, used_ those of them found in the entry. The
    // first feeds the list of known fields in an error, the second tells which keys were read.
    std::set<std::string> seen_;
    std::set<std::string> used_;
};

// Writes a live component's fields as level data (for copies of live objects).
class WriteBinder : public FieldBinder {
public:
    // Writes straight into `out`, which must outlive the binder. The output has to stay in forms
    // that ReadBinder accepts, because Copy reads it back through that class.
    explicit WriteBinder(json& out) : out_(out) {}
    static WriteBinder Single(json& slot) {
        WriteBinder b(slot);
        b.single_ = true;
        return b;
    }

protected:
    // By name the key is created on first use. In single mode the whole slot is the value,
    // whatever name is passed, mirroring ReadBinder::Find.
    json& At(const char* name) { return single_ ? out_ : out_[name]; }
    void OnBool(const char* n, bool& v) override { At(n) = v; }
    void OnInt(const char* n, int& v) override { At(n) = v; }
    void OnFloat(const char* n, float& v) override { At(n) = v; }
    void OnDouble(const char* n, double& v) override { At(n) = v; }
    void OnString(const char* n, std::string& v) override { At(n) = v; }
    // Writes the full maxCount, which the reader accepts for a field with a range of counts. A
    // colour therefore always carries its alpha and is not made opaque by the copy.
    void OnFloats(const char* n, float* v, int, int maxCount) override {
        json a = json::array();
        for (int i = 0; i < maxCount; ++i) a.push_back(v[i]);
        At(n) = a;
    }
    // In x, y, z, w order, as ParseRotation expects of four numbers.
    void OnQuat(const char* n, Quat& q) override { At(n) = json::array({q.x, q.y, q.z, q.w}); }
    // The number is enough: the reader takes an integer without consulting the names, so an enum
    // value that has no name survives the copy.
    void OnEnum(const char* n, int& v, const std::vector<std::pair<const char*, int>>*) override { At(n) = v; }
    void OnObject(const char* n, Ref<SceneObject>& v) override {
        // Uses the live object's id. ToJson writes the same ids as the copy's local ids, so a
        // reference to something inside the copied tree resolves to its copy, and one to something
        // outside resolves to the original in the scene.
        At(n) = v ? json("#" + std::to_string(v->id())) : json(nullptr);
    }
    void OnTransform(const char* n, Ref<Transform>& v) override {
        At(n) = v ? json("#" + std::to_string(v->object().id())) : json(nullptr);
    }
    void OnComponent(const char* n, ComponentSlot& slot) override {
        Component* c = slot.get();
        if (!c) { At(n) = nullptr; return; }
        // The long form with the type name, since the object may hold more than one component that
        // fits the field.
        At(n) = json{{"object", c->object().id()}, {"component", RegisteredTypeName(*c)}};
    }
    void OnTemplate(const char* n, TemplateRef& v) override {
        At(n) = v ? json("$" + v->name()) : json(nullptr);
    }
    void OnJson(const char* n, json& v) override { At(n) = v; }
    void OnList(const char* n, ListSlot& slot) override {
        json a = json::array();
        for (std::size_t i = 0; i < slot.size(); ++i) {
            // A fresh value for each element, filled through a single-mode binder, so one element
            // cannot leave keys behind in the next.
            json e;
            WriteBinder b = Single(e);
            slot.element(b, i, n);
            a.push_back(std::move(e));
        }
        At(n) = std::move(a);
    }
    void OnStruct(const char* n, StructSlot& slot) override {
        // Begins as an object and not as null, so a struct with no fields is written as {}, which
        // the reader's "expected an object" test needs.
        json o = json::object();
        WriteBinder b(o);
        slot.fields(b);
        At(n) = std::move(o);
    }

private:
    json& out_;
    bool single_ = false;
};

// Keys of a component entry that Builder handles itself. They are exempt from the unknown-field
// check, because the component's Fields need not ask for them.
const std::set<std::string> kComponentReserved = {"type", "enabled"};
// The keys any object node may have. Shorthand component keys come from the registry and are
// allowed beside these in BuildNode.
const std::set<std::string> kObjectKeys = {"id", "name", "active", "position", "rotation", "scale",
                                          "components", "children", "template", "idBase", "override"};

// One entry waiting to be read into one component. The pointers are borrowed: `entry` lies in the
// level document or a template's tree, `scope` belongs to the Builder, and `reserved` is one of
// the constant sets. All of them must stay in place until BindAll has run.
struct PendingBind {
    Component* component;
    const json* entry;
    std::string path;
    std::string file;
    const Scope* scope;
    const std::set<std::string>* reserved;
};

// The id an object of a template copy gets from its template-local id (none for an object
// without one) and whether it is the copy's root.
using IdFor = std::function<int(std::optional<long long> local, bool root)>;

// A placement's template-local ids as ids of what it is placed in: the root takes the
// placement's own "id", the other objects idBase + their local id; none without them.
std::optional<long long> PlacedId(std::optional<long long> own, std::optional<long long> base, std::optional<long long> local,
                                  bool root) {
    // With id 7 and idBase 100, the template's root becomes 7 and its local object 3 becomes 103.
    // With an id but no idBase, the root is 7 and the other objects get none. The sum is made in
    // 64 bits so that callers can test the 32-bit range afterwards.
    if (root && own) return own;
    if (base && local) return *base + *local;
    return std::nullopt;
}

// An absent key gives nullopt, which is not the same as id 0: 0 is a real id that can be referred
// to and can clash.
std::optional<long long> OptionalId(const json& node, const char* key) {
    if (!node.is_object() || !node.contains(key)) return std::nullopt;
    return node[key].get<std::int64_t>();
}

// Builds object trees from level data in two passes: every object and component first, then
// every field (so references may point anywhere in the level), then checks, then hooks.
class Builder {
public:
    // Serves one load or one instantiation. The lists of binds and checks are not cleared after
    // use, so a second BindAll on the same Builder would read every entry again.
    explicit Builder(Runtime& rt) : rt_(rt), scene_(rt.scene()), registry_(rt.registry()) {}

    // A plain level object or a template placement, with its level id.
    SceneObject& BuildLevelObject(const json& node, const std::string& file, const std::string& path, SceneObject* parent) {
        if (node.contains("template")) return Place(node, file, path, parent);
        // The id is present and fits an int by now, since IdScan has walked the same nodes before
        // building begins.
        const int id = static_cast<int>(node.at("id").get<std::int64_t>());
        SceneObject& o = BuildNode(node, file, path, parent, id, levelScope_);
        // Children are made after their parent, which they are handed as a reference. BuildNode
        // has already made sure that "children" is an array.
        if (auto it = node.find("children"); it != node.end()) {
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildLevelObject((*it)[i], file, Join(Join(path, "children"), i), &o);
        }
        return o;
    }

    // A template's tree; ids come from `idFor`.
    SceneObject& BuildTemplate(const Template& t, SceneObject* parent, const IdFor& idFor, Scope& scope) {
        return BuildTree(t.tree(), t.file(), t.path(), parent, idFor, scope, true);
    }

    // Runs after the whole tree exists, so a reference may point forwards or backwards. Entries
    // are read in the order they were queued: a template's own fields, then the override of the
    // placement holding it, then those of placements further out, so the outermost value wins.
    void BindAll() {
        for (auto& p : binds_) {
            // A new binder for each entry, so the unknown-key check is made entry by entry. An
            // override that names one field is complete in itself.
            ReadBinder b(rt_, p.file, *p.scope, *p.entry, p.path, *p.reserved);
            p.component->Fields(b);
            b.CheckAllKeysUsed(registry_.NameOf(*p.component));
        }
        // A separate pass, so that each Validate sees fields that are final, both its own
        // component's and those of the others.
        for (auto& [c, file, path] : checks_) {
            LevelCheck check(file, path, &paths_);
            c->Validate(check);
        }
    }

    // After the creation hooks: what only a started level can show (a navigation mesh baked
    // from its ground). Components a hook destroyed are past checking.
    void CheckStarted() {
        for (auto& [c, file, path] : checks_) {
            if (!c) continue;
            LevelCheck check(file, path, &paths_);
            c->ValidateStarted(check);
        }
    }

    // Keys are ids local to the template this scope belongs to, as in {"3": {"position": [0, 1,
    // 0]}}. Name, active state and transform are applied at once, while component fields are
    // queued for BindAll behind the template's own.
    void ApplyOverrides(const json& overrides, const std::string& file, const std::string& path, Scope& scope) {
        if (!overrides.is_object()) throw LevelError(file, path, "expected an object of overrides by template-local id");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string p = Join(path, it.key());
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it, so a leftover ERANGE would
            // otherwise be taken for a failure of this key.
            errno = 0;
            const long long local = std::strtoll(it.key().c_str(), &end, 10);
            // Beyond 32 bits the key would wrap onto some other object's id.
            if (errno == ERANGE || local < INT_MIN || local > INT_MAX)
                throw LevelError(file, p, "a template-local id must be a 32-bit integer");
            auto target = scope.local.find(static_cast<int>(local));
            // The end test refuses "12x" even where object 12 exists. An empty key needs a test of
            // its own: strtoll gives 0 for it with nothing left over, which would match an object
            // with local id 0.
            if (it.key().empty() || *end != '\0' || target == scope.local.end())
                throw LevelError(file, p, "no object with template-local id " + it.key() + " in the template");
            SceneObject& o = *target->second;
            const json& ov = it.value();
            if (!ov.is_object()) throw LevelError(file, p, "expected an object");
            for (auto k = ov.begin(); k != ov.end(); ++k) {
                // Anything that would change the tree or its ids, such as "children" or "id", is
                // left out: an override adjusts objects that are already built.
                static const std::set<std::string> allowed = {"name", "active", "position", "rotation", "scale", "components"};
                if (!allowed.count(k.key()))
                    throw LevelError(file, Join(p, k.key()), "unknown override; expected one of: name, active, position, rotation, scale, components");
            }
            ApplyObjectBasics(o, ov, file, p);
            if (auto c = ov.find("components"); c != ov.end()) {
                const std::string cp = Join(p, "components");
                if (!c->is_object()) throw LevelError(file, cp, R"(expected an object of fields by component type: {"Type": {...}})");
                for (auto ct = c->begin(); ct != c->end(); ++ct) {
                    // Components are addressed by type name, and the first one of that type on the
                    // object takes the override.
                    Component* found = nullptr;
                    for (auto& comp : o.components())
                        if (registry_.NameOf(*comp) == ct.key()) { found = comp.get(); break; }
                    if (!found) throw LevelError(file, Join(cp, ct.key()), "the object has no component " + ct.key());
                    if (!ct.value().is_object()) throw LevelError(file, Join(cp, ct.key()), "expected an object of fields");
                    if (auto e = ct.value().find("enabled"); e != ct.value().end()) {
                        if (!e->is_boolean()) throw LevelError(file, Join(Join(cp, ct.key()), "enabled"), "expected true or false");
                        // Set directly, as BuildNode does for a component's own entry, because
                        // "enabled" is not read by the binder. It comes later than the template's
                        // value and so replaces it.
                        found->SetEnabled(e->get<bool>());
                    }
                    // Bound in the copy's scope, so "#3" in an override means the template's local
                    // object 3. The pointer goes into the document that holds the override, which
                    // must outlive the build.
                    binds_.push_back({found, &ct.value(), Join(cp, ct.key()), file, &scope, &kComponentReserved});
                }
            }
        }
    }

    Scope& NewScope() {
        // Each scope is allocated on its own so that its address stays put when the vector grows.
        // Pending binds hold pointers to scopes, and callers hold references.
        scopes_.push_back(std::make_unique<Scope>());
        return *scopes_.back();
    }
    Scope& levelScope() { return levelScope_; }

private:
    SceneObject& Place(const json& node, const std::string& file, const std::string& path, SceneObject* parent) {
        static const std::set<std::string> allowed = {"template", "id", "idBase", "name", "active",
                                                      "position", "rotation", "scale", "override"};
        // Checked before the template is looked up, so a misspelt "overide" is reported and not
        // silently ignored.
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!allowed.count(it.key()))
                throw LevelError(file, Join(path, it.key()),
                                 "unknown key of a template placement; expected template, id, idBase, name, active, position, rotation, scale or override");
        const std::string tname = node["template"].get<std::string>();
        auto t = rt_.System<TemplateLibrary>().Find(tname);
        if (!t) throw LevelError(file, Join(path, "template"), "no template named " + tname);
        const std::optional<long long> own = OptionalId(node, "id"), base = OptionalId(node, "idBase");
        // One scope per placement: two copies of a template use the same local ids, and "#3" in
        // each must find its own object 3.
        Scope& scope = NewScope();
        // Ids were checked for range and clashes before building.
        const IdFor idFor = [&](std::optional<long long> local, bool root) {
            const std::optional<long long> id = PlacedId(own, base, local, root);
            // An object with no level id draws a run-time id. It can be reached by references
            // inside the copy, through the scope, but the level has no fixed number for it.
            return id ? static_cast<int>(*id) : scene_.NextRuntimeId();
        };
        SceneObject& root = BuildTemplate(*t, parent, idFor, scope);
        // The placement's own transform is the one a level designer edits.
        paths_.Add(root, {file, path});
        // Applied over what the template's root was built with, key by key, so a placement without
        // "scale" keeps the template's. The override comes last and would win if it named the root
        // as well.
        ApplyObjectBasics(root, node, file, path);
        if (auto ov = node.find("override"); ov != node.end()) ApplyOverrides(*ov, file, Join(path, "override"), scope);
        return root;
    }

    // Builds a template node and everything below it. `idFor` chooses the scene id from the local
    // id, and isRoot is true for the top node alone, whose id may come from the placement.
    SceneObject& BuildTree(const json& node, const std::string& file, const std::string& path, SceneObject* parent,
                           const IdFor& idFor, Scope& scope, bool isRoot) {
        // Holds for the root as well: a template may consist of nothing but a placement of another
        // one.
        if (node.is_object() && node.contains("template")) return PlaceInTemplate(node, file, path, parent, idFor, scope, isRoot);
        const std::optional<long long> local = OptionalId(node, "id");
        SceneObject& o = BuildNode(node, file, path, parent, idFor(local, isRoot), scope);
        // The scene id and the local id usually differ, so the object is noted here under the id
        // the template's author wrote. Objects without an id cannot be referred to or overridden.
        if (local) scope.local[static_cast<int>(*local)] = &o;
        if (auto it = node.find("children"); it != node.end())
            for (std::size_t i = 0; i < it->size(); ++i)
                BuildTree((*it)[i], file, Join(Join(path, "children"), i), &o, idFor, scope, false);
        return o;
    }

    // A template placed inside a template (format 2), by the rules of a placement in the
    // level: its objects take the outer template's local ids idBase + their own, so the outer
    // template's references and overrides reach them, and its override applies in its own ids.
    // The template names, keys and ids were checked when the level was read.
    SceneObject& PlaceInTemplate(const json& node, const std::string& file, const std::string& path, SceneObject* parent,
                                 const IdFor& outer, Scope& outerScope, bool isRoot) {
        auto t = rt_.System<TemplateLibrary>().Find(node["template"].get<std::string>());
        const std::optional<long long> own = OptionalId(node, "id"), base = OptionalId(node, "idBase");
        // Ids go up one level at a time. With id 5 and idBase 20 here, inner object 3 is 23 in the
        // outer template, and an outer idBase of 1000 makes it 1023 in the level. The inner root
        // is the whole copy's root only where this placement is itself the outer root.
        const IdFor inner = [&](std::optional<long long> local, bool root) {
            return outer(PlacedId(own, base, local, root), root && isRoot);
        };
        Scope& scope = NewScope();
        SceneObject& root = BuildTemplate(*t, parent, inner, scope);
        // Makes the inner objects known under their outer local ids. Placements nested deeper have
        // already added theirs to `scope`, so each level passes up all it holds.
        for (auto& [local, o] : scope.local)
            if (const std::optional<long long> id = PlacedId(own, base, local, o == &root)) outerScope.local[static_cast<int>(*id)] = o;
        // The inner root need not have a local id in its own template, in which case the loop
        // above misses it. The placement's id must reach it all the same.
        if (own) outerScope.local[static_cast<int>(*own)] = &root;
        ApplyObjectBasics(root, node, file, path);
        // Uses the inner scope, so the keys are the inner template's own ids and not the shifted
        // ones.
        if (auto ov = node.find("override"); ov != node.end()) ApplyOverrides(*ov, file, Join(path, "override"), scope);
        return root;
    }

    // Changes just the keys that are present, which lets the same function serve a fresh object, a
    // placement's root and an override. Later calls lay their values over earlier ones.
    void ApplyObjectBasics(SceneObject& o, const json& node, const std::string& file, const std::string& path) {
        if (auto it = node.find("name"); it != node.end()) {
            if (!it->is_string()) throw LevelError(file, Join(path, "name"), "expected a string");
            o.SetName(it->get<std::string>());
        }
        if (auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean()) throw LevelError(file, Join(path, "active"), "expected true or false");
            o.SetActive(it->get<bool>());
        }
        Transform& t = o.transform();
        if (auto it = node.find("position"); it != node.end()) {
            const Vec3 at = ReadVec3(*it, file, Join(path, "position"));
            // The limit is per axis, not on the distance: the largest of the three absolute values
            // is compared.
            const float farthest = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
            if (farthest > LevelLoader::kMaxWorldCoordinate)
                throw LevelError(file, Join(path, "position"),
                                 "expected coordinates within the world, at most " +
                                     std::to_string(static_cast<int>(LevelLoader::kMaxWorldCoordinate)) + " m from the origin");
            t.SetLocalPosition(at);
        }
        if (auto it = node.find("rotation"); it != node.end()) {
            Quat q;
            if (!ReadBinder::ParseRotation(*it, q))
                throw LevelError(file, Join(path, "rotation"), RotationExpected());
            t.SetLocalRotation(q);
        }
        if (auto it = node.find("scale"); it != node.end()) {
            float uniform = 0;
            // A plain number scales all axes alike: 2 means (2, 2, 2).
            if (it->is_number()) {
                if (!ToFloat(*it, uniform)) throw LevelError(file, Join(path, "scale"), std::string("expected ") + kFloatRange);
                t.SetLocalScale(Vec3(uniform));
            } else {
                t.SetLocalScale(ReadVec3(*it, file, Join(path, "scale")));
            }
        }
    }

    // Never returns a partly read vector: a wrong length or an unusable element throws.
    static Vec3 ReadVec3(const json& j, const std::string& file, const std::string& path) {
        Vec3 v;
        if (!j.is_array() || j.size() != 3 || !ToFloat(j[0], v.x) || !ToFloat(j[1], v.y) || !ToFloat(j[2], v.z))
            throw LevelError(file, path, std::string("expected an array of 3 numbers, each ") + kFloatRange);
        return v;
    }

    // Makes one object with its components but not its children, which the callers add, because
    // level objects and template objects find their ids in different ways.
    SceneObject& BuildNode(const json& node, const std::string& file, const std::string& path, SceneObject* parent,
                           int id, Scope& scope) {
        if (!node.is_object()) throw LevelError(file, path, "expected an object");
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!kObjectKeys.count(it.key()) && !registry_.objectKeys().count(it.key()))
                throw LevelError(file, Join(path, it.key()),
                                 "unknown key; expected id, name, active, position, rotation, scale, components, children, template, idBase, override or a shorthand component key");
        // A "name" of the wrong type falls back to "Object" for a moment. ApplyObjectBasics below
        // then refuses it with its path.
        const std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "Object";
        SceneObject& o = scene_.CreateUnborn(name, parent, id);
        // Recorded before anything else is read, so that a later check can blame this object.
        paths_.Add(o, {file, path});
        ApplyObjectBasics(o, node, file, path);

        // Shorthand components are attached ahead of those in "components", in the registry's
        // order and not in that of the file.
        for (auto& [key, type] : registry_.objectKeys()) {
            auto it = node.find(key);
            if (it == node.end()) continue;
            if (!it->is_object()) throw LevelError(file, Join(path, key), "expected an object of " + type + " fields");
            // No reserved keys here: the type comes from the shorthand key itself, so "type" or
            // "enabled" in such an entry is refused unless the component has a field of that name.
            AddComponent(o, type, *it, file, Join(path, key), scope, kNoReserved);
        }
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array()) throw LevelError(file, Join(path, "components"), "expected an array of components");
            for (std::size_t i = 0; i < it->size(); ++i) {
                const json& entry = (*it)[i];
                const std::string cp = Join(Join(path, "components"), i);
                if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
                    throw LevelError(file, cp, R"(expected a component {"type": "Name", ...fields})");
                if (auto e = entry.find("enabled"); e != entry.end() && !e->is_boolean())
                    throw LevelError(file, Join(cp, "enabled"), "expected true or false");
                Component& c = AddComponent(o, entry["type"].get<std::string>(), entry, file, cp, scope, kComponentReserved);
                if (entry.contains("enabled")) c.SetEnabled(entry["enabled"].get<bool>());
            }
        }
        // Checked here once for both callers, which loop over the children without testing again.
        if (auto it = node.find("children"); it != node.end() && !it->is_array())
            throw LevelError(file, Join(path, "children"), "expected an array of objects");
        return o;
    }

    Component& AddComponent(SceneObject& o, const std::string& type, const json& entry, const std::string& file,
                            const std::string& path, Scope& scope, const std::set<std::string>& reserved) {
        auto c = registry_.Create(type);
        if (!c) throw LevelError(file, Join(path, "type"), "unknown component type " + type);
        // Taken before ownership moves to the object, since `c` is empty after the move.
        Component& ref = *c;
        o.Attach(std::move(c));
        // Stores addresses, not copies, so `reserved` must be one of the lasting sets and `entry`
        // must stay where it is in the document.
        binds_.push_back({&ref, &entry, path, file, &scope, &reserved});
        // A Ref and not a plain pointer, because CheckStarted uses this list after the creation
        // hooks, and a hook may have destroyed the component. The binds above are finished before
        // any hook runs.
        checks_.emplace_back(ref.ref(), file, path);
        paths_.Add(ref, {file, path});
        return ref;
    }

    Runtime& rt_;
    Scene& scene_;
    ComponentRegistry& registry_;
    Scope levelScope_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<PendingBind> binds_;
    std::vector<std::tuple<Ref<Component>, std::string, std::string>> checks_;
    LevelPaths paths_;
};

LevelError TooDeep(const std::string& file, const std::string& path) {
    return LevelError(file, path, "objects nested deeper than " + std::to_string(LevelLoader::kMaxChildrenDepth) +
                                      " levels of children");
}

// In format 1 a template is a plain tree of objects, and the keys of a placement are refused
// in it rather than ignored.
void CheckTemplateTree(const json& node, const std::string& file, const std::string& path, int depth) {
    if (!node.is_object()) return;  // reported with the right message when the template is used
    // The root is depth 0, so exactly kMaxChildrenDepth levels of children pass and one more is
    // refused.
    if (depth > LevelLoader::kMaxChildrenDepth) throw TooDeep(file, path);
    for (const char* key : {"template", "idBase", "override"})
        if (node.contains(key))
            throw LevelError(file, Join(path, key),
                             "a template cannot place a template in a format 1 level; place both in the level, or use format 2");
    // A "children" that is not an array is passed over here, and BuildNode reports it if the
    // template is built.
    if (auto c = node.find("children"); c != node.end() && c->is_array())
        for (std::size_t i = 0; i < c->size(); ++i) CheckTemplateTree((*c)[i], file, Join(Join(path, "children"), i), depth + 1);
}

// The same keys as in Builder::Place, which tests placements in the level while this set serves
// placements inside templates. A new key has to go into both, or it works in one place and is
// refused in the other.
const std::set<std::string> kPlacementKeys = {"template", "id", "idBase", "name", "active", "position", "rotation", "scale", "override"};

// The keys of a template placement, and the types of those the id checks read first.
void CheckPlacementKeys(const json& node, const std::string& file, const std::string& path) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        // Has its own message, because children are the likeliest mistake here and there is
        // another way to get the result.
        if (it.key() == "children")
            throw LevelError(file, Join(path, "children"), "a template placement takes no children; use override");
        if (!kPlacementKeys.count(it.key()))
            throw LevelError(file, Join(path, it.key()),
                             "unknown key of a template placement; expected template, id, idBase, name, active, position, rotation, scale or override");
    }
    // The type checks matter to the code that follows: the id scan and PlaceInTemplate read these
    // values without testing them again.
    if (!node["template"].is_string()) throw LevelError(file, Join(path, "template"), "expected a template name");
    for (const char* key : {"id", "idBase"})
        if (node.contains(key) && !IsInt32(node[key])) throw LevelError(file, Join(path, key), "expected a 32-bit integer id");
}

// Format 2: templates place templates. Every placement inside a template is checked once, when
// the level is read, so neither a level placement nor a copy made at run time can recurse
// without end: the template must exist, must not place itself through others, and the copies
// inside copies stay within the nesting and children limits.
class TemplateNesting {
public:
    // Refers to the caller's map without copying it, so CheckAll must run before that map is moved
    // into the library.
    explicit TemplateNesting(const std::map<std::string, std::shared_ptr<const Template>>& templates) : templates_(templates) {}

    // Measures templates the level never places as well, since code may still instantiate them at
    // run time.
    void CheckAll() {
        for (auto& [name, t] : templates_) Measure(*t);
    }

private:
    // How deep a copy of a template reaches: placements inside placements, and levels of children.
    struct Reach {
        // A template with no placements in it has nesting 0. `children` counts the levels below
        // the template's own root, including those brought in by placements.
        int nesting = 0;
        int children = 0;
    };

    Reach Measure(const Template& t) {
        // Each template is walked once, however many others place it, so widely shared templates
        // do not multiply the work.
        if (auto it = measured_.find(&t); it != measured_.end()) return it->second;
        // Pushed before the walk, so that a template which places itself directly is found too.
        open_.push_back(&t);
        const Reach r = Walk(t, t.tree(), t.path(), 0);
        open_.pop_back();
        measured_[&t] = r;
        return r;
    }

    // `depth` is the level below the template's root. The result covers this node and everything
    // under it, with child depths still counted from the template's root.
    Reach Walk(const Template& t, const json& node, const std::string& path, int depth) {
        if (!node.is_object()) return {0, depth};  // reported with the right message when the template is used
        if (depth > LevelLoader::kMaxChildrenDepth) throw TooDeep(t.file(), path);
        if (node.contains("template")) {
            CheckPlacementKeys(node, t.file(), path);
            const std::string name = node["template"].get<std::string>();
            auto inner = templates_.find(name);
            if (inner == templates_.end()) throw LevelError(t.file(), Join(path, "template"), "no template named " + name);
            // Must come before Measure: a template still being walked has no stored result, and
            // measuring it again would never end.
            if (auto loop = std::find(open_.begin(), open_.end(), inner->second.get()); loop != open_.end()) {
                std::string chain;
                // Starts at the template that recurs and not at the outermost. If A places B, B
                // places C and C places B, the text reads "B > C > B".
                for (auto it = loop; it != open_.end(); ++it) chain += (*it)->name() + " > ";
                throw LevelError(t.file(), Join(path, "template"), "templates place each other in a loop: " + chain + name);
            }
            const Reach below = Measure(*inner->second);
            // A placement at depth 2 of a template that reaches 3 levels down gives 5 levels. The
            // nesting is one more than that of the template placed.
            const Reach r{below.nesting + 1, depth + below.children};
            if (r.nesting > LevelLoader::kMaxTemplateNesting)
                throw LevelError(t.file(), Join(path, "template"),
                                 "templates placed inside templates more than " + std::to_string(LevelLoader::kMaxTemplateNesting) +
                                     " deep (through " + name + ")");
            // Each template may be within the limit alone while their sum is not, so the combined
            // depth is tested again here.
            if (r.children > LevelLoader::kMaxChildrenDepth) throw TooDeep(t.file(), path);
            return r;
        }
        Reach r{0, depth};
        if (auto c = node.find("children"); c != node.end() && c->is_array())
            for (std::size_t i = 0; i < c->size(); ++i) {
                const Reach child = Walk(t, (*c)[i], Join(Join(path, "children"), i), depth + 1);
                r.nesting = std::max(r.nesting, child.nesting);
                r.children = std::max(r.children, child.children);
            }
        return r;
    }

    const std::map<std::string, std::shared_ptr<const Template>>& templates_;
    // Finished results, keyed by address, which holds because the templates stay in the map for as
    // long as this object is used.
    std::map<const Template*, Reach> measured_;
    std::vector<const Template*> open_;  // being measured: a placement of one of them is a loop
};

std::string ReadFileText(const std::string& path, bool& ok) {
    // Binary mode keeps the bytes as they are in the file, so the positions in parse errors need
    // no correction for line endings. `ok` tells a file that cannot be opened from an empty one.
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The templates and shared pieces a level uses: its own and those of the kits it names (and
// the kits they name), each name defined once across all of them.
class LevelSources {
public:
    std::map<std::string, std::shared_ptr<const Template>> templates;
    std::map<std::string, SharedPiece> shared;

    // `nesting` is false for a format 1 level, whose templates must be plain trees. Where it is
    // true, TemplateNesting checks the placements once all sources are gathered, because a
    // template may place one that is defined later.
    void AddTemplates(const json& doc, const std::string& file, bool nesting) {
        auto t = doc.find("templates");
        if (t == doc.end()) return;
        if (!t->is_object()) throw LevelError(file, "/templates", "expected an object of templates by name");
        for (auto it = t->begin(); it != t->end(); ++it) {
            const std::string path = Join("/templates", it.key());
            if (!nesting) CheckTemplateTree(it.value(), file, path, 0);
            // Names are shared by the level and all its kits, so a second definition is an error
            // and never a silent replacement.
            if (auto had = templates.find(it.key()); had != templates.end())
                throw LevelError(file, path, "template " + it.key() + " is defined twice (also in " + had->second->file() + " at " + had->second->path() + ")");
            templates[it.key()] = std::make_shared<Template>(it.key(), file, path, it.value());
        }
    }

    void AddShared(const json& doc, const std::string& file) {
        auto s = doc.find("shared");
        if (s == doc.end()) return;
        if (!s->is_object()) throw LevelError(file, "/shared", "expected an object of shared pieces by name");
        for (auto it = s->begin(); it != s->end(); ++it) {
            const std::string path = Join("/shared", it.key());
            // An empty name could never be referred to, since a lone "@" is read as plain text.
            if (it.key().empty()) throw LevelError(file, path, "expected a name for the shared piece");
            if (auto had = shared.find(it.key()); had != shared.end())
                throw LevelError(file, path, "shared piece " + it.key() + " is defined twice (also in " + had->second.file + " at " + had->second.path + ")");
            shared[it.key()] = SharedPiece{it.value(), file, path};
        }
    }

    // Kits are found beside the file that names them, by a path inside its folder.
    void AddKits(const json& doc, const std::string& file) {
        auto k = doc.find("kits");
        if (k == doc.end()) return;
        if (!k->is_array()) throw LevelError(file, "/kits", "expected an array of kit file names");
        // Each file's kits are found from its own folder: "levels/a.json" naming
        // "kit/park.kit.json" reads "levels/kit/park.kit.json", and "trees.json" named in that kit
        // is "levels/kit/trees.json".
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        for (std::size_t i = 0; i < k->size(); ++i) {
            const std::string path = Join("/kits", i);
            const json& entry = (*k)[i];
            if (!entry.is_string() || entry.get<std::string>().empty())
                throw LevelError(file, path, R"(expected the name of a kit file, such as "kit/park.kit.json")");
            const std::filesystem::path name(entry.get<std::string>());
            // Tested on the path as written, part by part, so even "a/../b.json" is refused
            // although it would end up inside the folder.
            const bool inside = !name.is_absolute() && std::none_of(name.begin(), name.end(), [](const auto& part) { return part == ".."; });
            if (!inside) throw LevelError(file, path, "expected a path inside the folder of " + file + " (a kit is found beside the file that names it)");
            // Normalised so that "./park.json" and "park.json" count as the same file in the two
            // checks below. The work is done on the text alone and does not follow symbolic links.
            const std::string kitFile = (folder / name).lexically_normal().string();
            // Comes before the loaded_ test on purpose: a kit in a loop is already in loaded_ and
            // would be skipped there without a word.
            if (std::find(chain_.begin(), chain_.end(), kitFile) != chain_.end()) {
                std::string loop;
                for (const std::string& f : chain_) loop += f + " > ";
                throw LevelError(file, path, "kits name each other in a loop: " + loop + kitFile);
            }
            if (!loaded_.insert(kitFile).second) continue;  // named by two kits: read once
            bool ok = false;
            const std::string text = ReadFileText(kitFile, ok);
            if (!ok) throw LevelError(file, path, "no kit file " + kitFile);
            const json kit = LevelLoader::ParseJsonText(text, kitFile);
            CheckKit(kit, kitFile);
            // On the chain only while its own kits are read. Two kits that both name a third are
            // therefore no loop, but a kit that reaches itself is.
            chain_.push_back(kitFile);
            AddKits(kit, kitFile);
            chain_.pop_back();
            // The kits it names have been added by now, so a name defined in both is reported at
            // this kit. Nesting is always allowed, since CheckKit accepts no other format.
            AddTemplates(kit, kitFile, true);
            AddShared(kit, kitFile);
        }
    }

    // Must be called before AddKits. It puts the level itself on the chain, so a kit that names
    // the level is reported as a loop.
    void StartChain(const std::string& file) { chain_ = {std::filesystem::path(file).lexically_normal().string()}; }

private:
    static void CheckKit(const json& kit, const std::string& file) {
        if (!kit.is_object()) throw LevelError(file, "", "expected a kit object");
        // The number must be written as an integer: 2.0 would be refused even when its value is
        // right.
        if (!kit.contains("format") || !kit["format"].is_number_integer() || kit["format"].get<std::int64_t>() != LevelLoader::kFormatVersion)
            throw LevelError(file, "/format", "expected the format version " + std::to_string(LevelLoader::kFormatVersion) + " (kits are new in it)");
        for (auto it = kit.begin(); it != kit.end(); ++it)
            if (it.key() != "format" && it.key() != "kits" && it.key() != "shared" && it.key() != "templates")
                throw LevelError(file, Join("", it.key()), "unknown key of a kit; expected format, kits, shared or templates");
    }

    std::vector<std::string> chain_;  // the level, then each kit being read, for loops
    std::set<std::string> loaded_;
};

// Where the text first nests deeper than the limit, or npos. Counted on the text, before
// parsing, so no part of the program walks a tree that deep.
std::size_t FirstTooDeep(const std::string& text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            // Brackets inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            // With a limit of 2, the text "[[[" gives position 2, the first bracket that goes too
            // far. Openers and closers are not matched by kind, as malformed text is left to the
            // parser.
            if (++depth > limit) return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::string::npos;
}

// --- id checks ahead of building: every id of the level known and unique ---

struct IdScan {
    // The scan is set up with a brace list in LoadJson, so the order of these four members is part
    // of how it is used.
    const std::string& file;
    std::unordered_map<int, std::string> seen;
    // Starts at 0, so a level with negative ids alone still gives 0.
    int maxId = 0;
    Runtime& rt;

    void Claim(int id, const std::string& path) {
        // emplace leaves an existing entry alone, so for a clash `it` still has the place where
        // the id was first claimed. Placements with idBase 100 and 102 of a template with ids 1 to
        // 3 both want 103, and the second is refused.
        auto [it, fresh] = seen.emplace(id, path);
        if (!fresh) throw LevelError(file, path, "duplicate object id " + std::to_string(id) + " (also at " + it->second + ")");
        maxId = std::max(maxId, id);
    }

    void ReadId(const json& node, const std::string& key, const std::string& path, int& out) {
        if (!IsInt32(node[key])) throw LevelError(file, Join(path, key), "expected a 32-bit integer id");
        out = static_cast<int>(node[key].get<std::int64_t>());
    }

    // The level id of a template object from its local id and whether it is the copy's root;
    // none for an object that gets a run-time id.
    using IdOf = std::function<std::optional<long long>(std::optional<long long> local, bool root)>;

    // `claimRoot` is false where the placement's own "id" names the root (claimed with it).
    void TemplateIds(const json& tnode, const Template& t, const std::string& tpath, const IdOf& idOf,
                     const std::string& placePath, bool isRoot, bool claimRoot) {
        if (!tnode.is_object()) throw LevelError(t.file(), tpath, "expected an object");
        if (tnode.contains("template")) {
            // A placement inside the template: checked when the level was read.
            auto inner = rt.System<TemplateLibrary>().Find(tnode["template"].get<std::string>());
            const std::optional<long long> own = OptionalId(tnode, "id"), base = OptionalId(tnode, "idBase");
            // Shifts an inner local id into the outer template's numbering, then hands it to the
            // outer mapping, just as PlaceInTemplate does when building. The two must agree, or
            // the ids checked here would not be the ids built.
            const IdOf innerIdOf = [&](std::optional<long long> local, bool root) -> std::optional<long long> {
                const std::optional<long long> outerLocal = PlacedId(own, base, local, root);
                // Tested at every level of nesting, because Builder later narrows these local ids
                // to int when it fills its scopes.
                if (outerLocal && (*outerLocal < INT_MIN || *outerLocal > INT_MAX))
                    throw LevelError(t.file(), Join(tpath, "idBase"), "template-local ids leave the 32-bit range");
                return idOf(outerLocal, root && isRoot);
            };
            // The walk goes on in the inner template's file and path, while placePath stays at the
            // level's placement, where a clash has to be put right. Unless this placement is the
            // copy's root, its root has not been claimed yet and must be.
            TemplateIds(inner->tree(), *inner, inner->path(), innerIdOf, placePath, true, isRoot ? claimRoot : true);
            return;
        }
        std::optional<long long> local;
        if (tnode.contains("id")) {
            if (!IsInt32(tnode["id"])) throw LevelError(t.file(), Join(tpath, "id"), "expected a 32-bit integer id");
            local = tnode["id"].get<std::int64_t>();
        }
        // Skips a single case: the root of a copy whose placement has its own id, which Object has
        // already claimed. Claiming it again would report the id as a duplicate of itself.
        if (claimRoot || !isRoot) {
            // Without an id nothing is claimed. The object will draw a run-time id when it is
            // built.
            if (const std::optional<long long> id = idOf(local, isRoot)) {
                if (*id < INT_MIN || *id > INT_MAX) throw LevelError(file, Join(placePath, "idBase"), "object ids leave the 32-bit range");
                Claim(static_cast<int>(*id), placePath + " (template " + t.name() + (local ? " object " + std::to_string(*local) : std::string(" root")) + ")");
            }
        }
        if (auto c = tnode.find("children"); c != tnode.end() && c->is_array())
            for (std::size_t i = 0; i < c->size(); ++i)
                TemplateIds((*c)[i], t, Join(Join(tpath, "children"), i), idOf, placePath, false, true);
    }

    // Visits the nodes that BuildLevelObject will visit and claims the id each is going to have,
    // so a clash is found before any object is made.
    void Object(const json& node, const std::string& path, int depth = 0) {
        if (!node.is_object()) throw LevelError(file, path, "expected an object");
        if (depth > LevelLoader::kMaxChildrenDepth) throw TooDeep(file, path);
        if (node.contains("template")) {
            if (!node["template"].is_string()) throw LevelError(file, Join(path, "template"), "expected a template name");
            auto t = rt.System<TemplateLibrary>().Find(node["template"].get<std::string>());
            if (!t) throw LevelError(file, Join(path, "template"), "no template named " + node["template"].get<std::string>());
            int base = 0, own = 0;
            const bool hasBase = node.contains("idBase");
            if (hasBase) ReadId(node, "idBase", path, base);
            // Claimed ahead of the copy's other objects, so if one of those lands on the same
            // number, the error is raised for that object and points back to here.
            if (node.contains("id")) { ReadId(node, "id", path, own); Claim(own, path); }
            const std::optional<long long> ownId = node.contains("id") ? std::optional<long long>(own) : std::nullopt;
            const std::optional<long long> baseId = hasBase ? std::optional<long long>(base) : std::nullopt;
            const IdOf idOf = [&](std::optional<long long> local, bool root) { return PlacedId(ownId, baseId, local, root); };
            // The last argument has the walk claim the root itself only when the placement gave it
            // no id.
            TemplateIds(t->tree(), *t, t->path(), idOf, path, true, !node.contains("id"));
            if (node.contains("children")) throw LevelError(file, Join(path, "children"), "a template placement takes no children; use override");
            return;
        }
        if (!node.contains("id")) throw LevelError(file, Join(path, "id"), "expected a 32-bit integer id (every level object has one)");
        int id = 0;
        ReadId(node, "id", path, id);
        Claim(id, path);
        if (auto c = node.find("children"); c != node.end() && c->is_array())
            for (std::size_t i = 0; i < c->size(); ++i) Object((*c)[i], Join(Join(path, "children"), i), depth + 1);
    }
};

std::string LineAndColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; col = 1; }
        else ++col;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The parser's own tree builder, followed event by event so that when the parser gives up on
// a value (a number past the range of a double) the error can say which value it was: the
// parser reports only how far it read.
class PathTrackingSax {
public:
    struct Failure {
        std::size_t position = 0;  // bytes read when the parser gave up
        std::string token;         // the text it was reading then
        int id = 0;                // nlohmann's exception id
        std::string path;          // JSON path of the value being read
    };

    // Errors do not reach the inner builder: parse_error below keeps them in `failure` instead.
    explicit PathTrackingSax(json& root) : dom_(root, false) {}

    // Each complete value goes through Done after the tree builder has taken it, so that array
    // positions keep up with the text.
    bool null() { return Done(dom_.null()); }
    bool boolean(bool v) { return Done(dom_.boolean(v)); }
    bool number_integer(json::number_integer_t v) { return Done(dom_.number_integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Done(dom_.number_unsigned(v)); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return Done(dom_.number_float(v, s)); }
    bool string(json::string_t& v) { return Done(dom_.string(v)); }
    bool binary(json::binary_t& v) { return Done(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        frames_.push_back({false, 0, {}});
        return dom_.start_object(n);
    }
    bool key(json::string_t& k) {
        // Replaces the previous key in the same frame, so Path names the value now being read and
        // not the one before it.
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        // The frame goes first and Done follows, because the finished object counts as one element
        // of whatever encloses it. The other way round, its own frame would be asked.
        frames_.pop_back();
        return Done(dom_.end_object());
    }
    bool start_array(std::size_t n) {
        frames_.push_back({true, 0, {}});
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return Done(dom_.end_array());
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        // The frames still describe the value that failed, since Done has not run for it: in {"a":
        // [1, 2, 1e999]} the path is "/a/2". Returning false stops the parser.
        failure = Failure{position, token, e.id, Path()};
        return false;
    }

    std::optional<Failure> failure;

private:
    struct Frame {
        bool array;
        std::size_t index;  // elements of an array read so far: the index of the next
        std::string key;    // the key of an object's value being read
    };
    // A value is complete: the next element of its array has the next index.
    bool Done(bool ok) {
        // Frames of objects have no index to advance, since their next key does that work. At the
        // top level there is no frame at all.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return ok;
    }
    std::string Path() const {
        std::string path;
        // Runs from the outermost frame inwards and puts keys through Join, so the result is a
        // proper JSON pointer.
        for (const Frame& f : frames_) path = f.array ? Join(path, f.index) : Join(path, f.key);
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Frame> frames_;
};

// nlohmann's id for a number the parser read but no double holds.
constexpr int kJsonNumberOverflow = 406;

}  // namespace

std::string LevelLoader::Resolve(const std::string& levelsDir, const std::string& nameOrPath) {
    const bool isPath = nameOrPath.find('/') != std::string::npos ||
                        (nameOrPath.size() > 5 && nameOrPath.ends_with(".json"));
    // A path is returned as given, without levelsDir. "park" becomes levelsDir + "/park.json",
    // while "park.json" and "maps/park" count as paths. The length test above keeps a bare ".json"
    // from being one.
    if (isPath) return nameOrPath;
    return levelsDir + "/" + nameOrPath + ".json";
}

void LevelLoader::Install(Runtime& runtime, const std::string& levelsDir) {
    // The folder is captured by value, because the source is called for later scene loads, long
    // after the argument may be gone.
    runtime.SetSceneSource([levelsDir](Runtime& rt, const std::string& name) { LoadFile(rt, Resolve(levelsDir, name)); });
}

nlohmann::json LevelLoader::ParseJsonText(const std::string& text, const std::string& file) {
    // Must come before parsing: the parser's tree, and each recursive walk over it afterwards,
    // relies on the depth being bounded.
    if (const std::size_t at = FirstTooDeep(text, kMaxJsonDepth); at != std::string::npos)
        throw LevelError(file, "", "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + LineAndColumn(text, at));
    json root;
    PathTrackingSax sax(root);
    if (json::sax_parse(text, &sax) || !sax.failure) return root;
    const PathTrackingSax::Failure& f = *sax.failure;
    // Kept apart from the other failures because the text is well-formed JSON here and the path of
    // the value is known. For broken syntax the line and column say more.
    if (f.id == kJsonNumberOverflow) {
        // The parser has read the whole number when it gives up: the number starts where its
        // text does.
        const std::size_t start = f.position >= f.token.size() ? f.position - f.token.size() : 0;
        throw LevelError(file, f.path, "a number beyond the range of a double (" + f.token + ") at " + LineAndColumn(text, start));
    }
    // The position counts the bytes read, so the offending byte is the one before it. At 0 there
    // is none, and the start of the text is reported.
    throw LevelError(file, "", "not valid JSON at " + LineAndColumn(text, f.position > 0 ? f.position - 1 : 0));
}

void LevelLoader::LoadFile(Runtime& runtime, const std::string& path) {
    bool ok = false;
    const std::string text = ReadFileText(path, ok);
    if (!ok) throw LevelError(path, "", "cannot open the level file");
    const json level = ParseJsonText(text, path);
    LoadJson(runtime, level, path);
}

void LevelLoader::LoadJson(Runtime& runtime, const json& level, const std::string& file) {
    if (!level.is_object()) throw LevelError(file, "", "expected a level object");
    const std::string versions = std::to_string(kFirstFormatVersion) + " or " + std::to_string(kFormatVersion);
    // The format is settled first, because it decides which other keys are allowed and how
    // templates are read.
    if (!level.contains("format") || !level["format"].is_number_integer())
        throw LevelError(file, "/format", "expected the format version " + versions);
    const std::int64_t format = level["format"].get<std::int64_t>();
    if (format != kFirstFormatVersion && format != kFormatVersion)
        throw LevelError(file, "/format", "expected the format version " + versions + ", found " + std::to_string(format));
    const bool formatTwo = format == kFormatVersion;
    for (auto it = level.begin(); it != level.end(); ++it) {
        const std::string& k = it.key();
        if (k == "format" || k == "scene" || k == "templates" || k == "objects") continue;
        // In a format 1 level these two are refused as unknown, so a level that needs them cannot
        // load with its kits silently left out.
        if (formatTwo && (k == "kits" || k == "shared")) continue;
        throw LevelError(file, Join("", k),
                         formatTwo ? "unknown key; expected format, scene, kits, shared, templates or objects"
                                   : "unknown key; expected format, scene, templates or objects");
    }
    if (!level.contains("scene") || !level["scene"].is_string()) throw LevelError(file, "/scene", "expected the scene name");

    // Kits first, so a name the level defines again is reported at the level's copy.
    LevelSources sources;
    if (formatTwo) {
        sources.StartChain(file);
        sources.AddKits(level, file);
        sources.AddShared(level, file);
    }
    sources.AddTemplates(level, file, formatTwo);
    // Needs the complete set, since a template may place one from a kit or one further down. It
    // must also come before the next line, which moves the map away.
    if (formatTwo) TemplateNesting(sources.templates).CheckAll();
    // In place before the scan and the build below, both of which look templates up in the library
    // by name.
    runtime.System<TemplateLibrary>().Set(std::move(sources.templates));
    runtime.System<TemplateLibrary>().SetShared(std::move(sources.shared), formatTwo);

    // A level without "objects" is valid and gives an empty scene.
    const json empty = json::array();
    const json& objects = level.contains("objects") ? level["objects"] : empty;
    if (!objects.is_array()) throw LevelError(file, "/objects", "expected an array of objects");

    Scene& scene = runtime.scene();
    scene.SetName(level["scene"].get<std::string>());
    // Errors raised above this point leave the scene's objects alone. From here on some may
    // already exist, so any failure clears them all.
    try {
        IdScan scan{file, {}, 0, runtime};
        for (std::size_t i = 0; i < objects.size(); ++i) scan.Object(objects[i], Join("/objects", i));
        // Comes before building, because placements without ids call NextRuntimeId while the tree
        // is made, and such an id must not meet one that the level wrote.
        scene.ReserveIdsUpTo(scan.maxId);

        Builder builder(runtime);
        std::vector<SceneObject*> roots;
        for (std::size_t i = 0; i < objects.size(); ++i)
            roots.push_back(&builder.BuildLevelObject(objects[i], file, Join("/objects", i), nullptr));
        // Fields and validation first, then Birth, so no creation hook sees a component with
        // unread fields or a level that failed its checks. CheckStarted is last because it needs
        // what the hooks have made.
        builder.BindAll();
        scene.Birth(roots);
        builder.CheckStarted();
    } catch (...) {
        // Covers a failure in Birth or CheckStarted too, so a level that did not load leaves no
        // half-started objects behind. The error itself goes on to the caller.
        scene.DestroyAll();
        throw;
    }
}

SceneObject& LevelLoader::Instantiate(Runtime& runtime, const Template& source, SceneObject* parent, const Vec3* position,
                                      const Quat* rotation) {
    Builder builder(runtime);
    // A scope of its own, so references inside the new copy find its objects by local id and not
    // those of another copy.
    Scope& scope = builder.NewScope();
    Scene& scene = runtime.scene();
    // Every object gets a run-time id, whatever ids the template has, so copies can be made
    // repeatedly without a clash. The local ids live on in the scope alone.
    SceneObject& root = builder.BuildTemplate(source, parent, [&](std::optional<long long>, bool) { return scene.NextRuntimeId(); }, scope);
    // A null position or rotation keeps the one the template's root was built with.
    if (position) root.transform().SetPosition(*position);
    if (rotation) root.transform().SetRotation(*rotation);
    try {
        builder.BindAll();
    } catch (...) {
        // The tree already hangs in the scene when binding fails, so it is taken out again before
        // the error goes on. The rest of the scene is untouched.
        scene.Destroy(root);
        throw;
    }
    // After binding, so hooks find their fields set. Unlike a level load, no CheckStarted follows.
    scene.Birth({&root});
    return root;
}

json LevelLoader::ToJson(SceneObject& o) {
    json node;
    // The live id is written as the node's id and becomes the local id when the copy is built,
    // which is how references inside the tree come to point at the copy.
    node["id"] = o.id();
    node["name"] = o.name();
    node["active"] = o.activeSelf();
    const Transform& t = o.transform();
    node["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
    const Quat& q = t.localRotation();
    node["rotation"] = {q.x, q.y, q.z, q.w};
    node["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
    json comps = json::array();
    for (auto& c : o.components()) {
        // A component already marked as destroyed must not come back to life in the copy.
        if (c->destroyed()) continue;
        const std::string type = RegisteredTypeName(*c);
        // Without a registered name the copy could not create the component again. This is a fault
        // in the program and not in level data, so it is not a LevelError.
        if (type.empty()) throw std::logic_error("cannot copy " + o.name() + ": it has a component of an unregistered type");
        json entry = json::object();
        WriteBinder b(entry);
        c->Fields(b);
        // Written after the fields, so these two keys hold what the Builder needs even if a field
        // had the same name.
        entry["type"] = type;
        entry["enabled"] = c->enabled();
        comps.push_back(std::move(entry));
    }
    node["components"] = std::move(comps);
    json kids = json::array();
    // Recurses through the whole subtree, so a copy includes every child in the list along with
    // its components.
    for (SceneObject* child : o.children()) kids.push_back(ToJson(*child));
    node["children"] = std::move(kids);
    return node;
}

SceneObject& LevelLoader::Copy(Runtime& runtime, SceneObject& source, SceneObject* parent, const Vec3* position,
                               const Quat* rotation) {
    // Must outlive the build, because pending binds point into its tree. It does, since
    // Instantiate finishes binding before it returns. The text in place of a file name shows up in
    // errors, so a fault says which object was being copied.
    const Template copy(source.name(), "(copy of object " + std::to_string(source.id()) + ")", "", ToJson(source));
    return Instantiate(runtime, copy, parent, position, rotation);
}

SceneObject& Instantiate(Runtime& runtime, const Template& source, Vec3 position, Quat rotation, SceneObject* parent) {
    // The addresses of the by-value arguments are good for the length of the call, which is all
    // Instantiate needs.
    return LevelLoader::Instantiate(runtime, source, parent, &position, &rotation);
}
SceneObject& Instantiate(Runtime& runtime, const Template& source, SceneObject* parent) {
    // Null for both, so the copy stands where the template's own root transform puts it under
    // `parent`.
    return LevelLoader::Instantiate(runtime, source, parent, nullptr, nullptr);
}
SceneObject& Instantiate(Runtime& runtime, SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent) {
    return LevelLoader::Copy(runtime, source, parent, &position, &rotation);
}

}  // namespace eng
