/*
 * Loads small JSON levels through the level loader and checks either the objects that come out or
 * the opening text of the LevelError thrown. Most tests build the level as a json value and hand
 * it to TestRuntime; those about parsing or kits write files and go through LevelLoader::LoadFile.
 * A test-made component, Sample, supplies fields of many kinds, so references, templates,
 * overrides and shared pieces can be followed from the data to live objects. The fixture registers
 * its component types before a test body runs, because levels name them as text. Later tests cover
 * format 2, where templates place templates and kits bring in other files.
 */
#include "engine/level/LevelError.h"
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace eng::test {
namespace {

using nlohmann::json;

// A component with one field of each kind the loader reads, and a rule on its data.
struct Sample : Component {
    enum class Mood { Calm, Happy };
    // The defaults are part of the tests: a level that leaves count or speed out must end with 7
    // and 1.5, so changing them here breaks those expectations.
    int count = 7;
    float speed = 1.5f;
    std::string label = "none";
    Vec3 offset{0, 0, 0};
    Mood mood = Mood::Calm;
    Ref<SceneObject> target;
    Ref<Sample> peer;
    std::vector<Ref<Transform>> points;
    TemplateRef spawn;
    // Off by default so that the many levels without points still pass Validate; one error case
    // turns it on.
    bool requirePoints = false;
    json data;

    // Each string is both the JSON key and the last step of the path in an error, so renaming one
    // changes the expected messages. A key that is not bound here, such as "cuont", is refused as
    // an unknown field.
    void Fields(FieldBinder& b) override {
        b.Field("count", count);
        b.Field("speed", speed);
        b.Field("label", label);
        b.Field("offset", offset);
        b.Field("mood", mood);
        b.Field("target", target);
        b.Field("peer", peer);
        b.Field("points", points);
        b.Field("spawn", spawn);
        b.Field("requirePoints", requirePoints);
        b.Field("data", data);
    }
    // The text is worded to follow "expected": with requirePoints true and no points, the error
    // ends in "/points: expected at least one point", even though the level holds no points key.
    void Validate(LevelCheck& c) const override {
        if (requirePoints) c.Require(!points.empty(), "points", "at least one point");
    }
};

}  // namespace
}  // namespace eng::test

// Gives the loader the spellings it accepts for Mood. The numbers must match the enumerators, and
// the order of the pairs is the order in which a bad value's error lists them: "Calm, Happy".
template <>
struct eng::EnumNames<eng::test::Sample::Mood> {
    static const std::vector<std::pair<const char*, int>>* get() {
        // A function-local static lives until the program ends, so the pointer handed out stays
        // valid.
        static const std::vector<std::pair<const char*, int>> names = {{"Calm", 0}, {"Happy", 1}};
        return &names;
    }
};

namespace eng::test {
namespace {

// GoogleTest builds a new fixture for each test, so no scene or id carries over from one test to
// the next. Loads within one test do share the runtime.
class LevelLoaderTest : public ::testing::Test {
protected:
    TestRuntime t;
    // Must come before the first load: a component's "type" is looked up by these names, and an
    // unregistered one is a load error.
    void SetUp() override {
        t.runtime.registry().Add<Sample>("Sample");
        t.runtime.registry().Add<Probe>("Probe");
    }
    // Format 1 level with the scene name the tests expect back. Error cases about the top-level
    // keys spell out their own document instead.
    static json Level(json objects, json templates = json::object()) {
        return {{"format", 1}, {"scene", "Test"}, {"templates", templates}, {"objects", objects}};
    }
    // Turns the outcome into text for comparing. A level that loads gives "no error", which
    // matches no expected message, so a missing error shows up as a failed comparison. Exceptions
    // other than LevelError pass through and fail the test.
    std::string ErrorOf(const json& level) {
        try {
            // The name given here is what the expected messages start with.
            t.LoadLevel(level, "levels/Test.json");
        } catch (const LevelError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(LevelLoaderTest, FieldsReferencesAndDefaults) {
    t.LoadLevel(Level(json::array({
        {{"id", 1}, {"name", "A"}, {"position", {1, 2, 3}}, {"rotation", {0, 90, 0}},
         {"components", {{{"type", "Sample"}, {"count", 3}, {"label", "hi"}, {"mood", "Happy"},
                          {"target", "#2"}, {"peer", {{"object", 2}, {"component", "Sample"}}},
                          {"points", {"#2", "#3"}}}}}},
        {{"id", 2}, {"name", "B"}, {"components", {{{"type", "Sample"}}}},
         {"children", {{{"id", 3}, {"name", "C"}, {"active", false}}}}},
    })));
    // Object 1 refers to objects 2 and 3, which come after it in the data, so these checks also
    // cover references that point forward.
    SceneObject* a = t.scene().FindById(1);
    ASSERT_NE(a, nullptr);
    Sample* s = a->GetComponent<Sample>();
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->speed, 1.5f);  // left out: the default stays
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->mood, Sample::Mood::Happy);
    EXPECT_EQ(s->target.get(), t.scene().FindById(2));
    // peer is written in the long form, an object id plus a component type. The copy test further
    // down writes the same field as "#3".
    EXPECT_EQ(s->peer.get(), t.scene().FindById(2)->GetComponent<Sample>());
    ASSERT_EQ(s->points.size(), 2u);
    // points holds Transforms, yet the level writes plain "#3" and lists no Transform for object
    // 3: the id leads to the object's own transform. Object 3 is also a nested child, found by id
    // like a root.
    EXPECT_EQ(&s->points[1]->object(), t.scene().FindById(3));
    EXPECT_FALSE(t.scene().FindById(3)->activeSelf());
    // A turn of 90 degrees about y brings forward onto +x; the tolerance allows for rounding in
    // the rotation.
    EXPECT_NEAR(a->transform().forward().x, 1, 1e-5);
    EXPECT_EQ(t.scene().name(), "Test");
}

// Each case holds one mistake and the message it must give. Paths count array entries from zero:
// with points "#1", "#1", "#122" the first two resolve, repeated or not, and the error names
// points/2.
TEST_F(LevelLoaderTest, ErrorsNameTheFileThePathAndWhatWasExpected) {
    struct Case { json level; std::string message; };
    const json sample = {{"type", "Sample"}};
    // The two count cases share a message but guard different slips: 1.5 has a fraction, and
    // 4294967296 is 2^32, which would become 0 if it were cut down to 32 bits.
    const Case cases[] = {
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"points", {"#1", "#1", "#122"}}}}}}})),
         "levels/Test.json: /objects/0/components/0/points/2: no object with id 122"},
        {Level(json::array({{{"id", 5}}, {{"id", 5}}})), "levels/Test.json: /objects/1: duplicate object id 5 (also at /objects/0)"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Nope"}}}}}})),
         "levels/Test.json: /objects/0/components/0/type: unknown component type Nope"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"cuont", 3}}}}}})),
         "levels/Test.json: /objects/0/components/0/cuont: unknown field of Sample"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"count", 1.5}}}}}})),
         "levels/Test.json: /objects/0/components/0/count: expected a 32-bit integer"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"count", 4294967296LL}}}}}})),
         "levels/Test.json: /objects/0/components/0/count: expected a 32-bit integer"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"mood", "Grumpy"}}}}}})),
         "levels/Test.json: /objects/0/components/0/mood: expected one of: Calm, Happy"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"requirePoints", true}}}}}})),
         "levels/Test.json: /objects/0/components/0/points: expected at least one point"},
        {Level(json::array({{{"name", "no id"}}})), "levels/Test.json: /objects/0/id: expected a 32-bit integer id"},
        {Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"spawn", "$Missing"}}}}}})),
         "levels/Test.json: /objects/0/components/0/spawn: no template named Missing"},
        {json{{"format", 3}, {"scene", "Test"}}, "levels/Test.json: /format: expected the format version 1 or 2, found 3"},
        {json{{"format", 1}, {"scene", "Test"}, {"kits", json::array()}}, "levels/Test.json: /kits: unknown key; expected format, scene, templates"},
        {Level(json::array({{{"id", 1}, {"colour", 3}}})), "levels/Test.json: /objects/0/colour: unknown key"},
    };
    for (const auto& c : cases) {
        const std::string got = ErrorOf(c.level);
        // rfind with start 0 can match only at the very beginning, so this is a prefix test. The
        // message may go on after the expected part.
        EXPECT_EQ(got.rfind(c.message, 0), 0u) << "got: " << got << "\nwanted: " << c.message;
        // Checked after each case because the next one loads into the same scene.
        EXPECT_TRUE(t.scene().objects().empty()) << "a failed load leaves an empty scene";
    }
}

TEST_F(LevelLoaderTest, BadJsonFileReportsLineAndColumn) {
    const std::string path = ::testing::TempDir() + "bad-level.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadFile opens it. The bare word oops sits on the third line, the line the error must name.
    std::ofstream(path) << "{\n  \"format\": 1,\n  \"scene\": oops\n}\n";
    try {
        LevelLoader::LoadFile(t.runtime, path);
        FAIL() << "expected a LevelError";
    } catch (const LevelError& e) {
        // Text that does not parse yields no document to point into, so the place given is the
        // root, "/".
        EXPECT_NE(std::string(e.what()).find(path + ": /: not valid JSON at line 3"), std::string::npos) << e.what();
    }
}

// Level data no park needs, each refused with the file, the place and the limit instead of
// exhausting the stack, memory or a float.
TEST_F(LevelLoaderTest, DataPastTheFormatsLimitsIsALoadError) {
    // Built from the inside out: the deepest object gets id depth + 1, and each turn wraps it in a
    // parent with the next lower id. chain(2) gives object 1 holding 2 holding 3.
    auto chain = [](int depth) {  // an object with `depth` levels of children below it
        json node = {{"id", depth + 1}};
        // json::array makes the one-element list an array for certain, instead of leaving the
        // meaning of a single braced value to the json constructors.
        for (int d = depth; d > 0; --d) node = {{"id", d}, {"children", json::array({node})}};
        return node;
    };
    const json seat = {{"id", 0}, {"name", "Seat"}, {"children", {{{"id", 1}, {"name", "Cushion"}}}}};
    struct Case {
        const char* name;
        json level;
        std::string message;
    };
    // The numbers fit a double but break a narrower limit. 1e300, -1e39 and 1e40 exceed the float
    // maximum of about 3.4e38, while 2e5 fits a float and fails on the world's 100000 m. The
    // override key 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and silently change
    // the Cushion.
    const std::vector<Case> cases = {
        {"a float past float range", Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"speed", 1e300}}}}}})),
         "levels/Test.json: /objects/0/components/0/speed: expected a number within the range of a float"},
        {"a vector past float range", Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"offset", {0, -1e39, 0}}}}}}})),
         "levels/Test.json: /objects/0/components/0/offset: expected an array of 3 numbers, each a number within"},
        {"a position off the world", Level(json::array({{{"id", 1}, {"position", {0, 0, 2e5}}}})),
         "levels/Test.json: /objects/0/position: expected coordinates within the world, at most 100000 m"},
        {"a scale past float range", Level(json::array({{{"id", 1}, {"scale", 1e40}}})),
         "levels/Test.json: /objects/0/scale: expected a number within the range of a float"},
        {"children too deep", Level(json::array({chain(LevelLoader::kMaxChildrenDepth + 1)})),
         "levels/Test.json: /objects/0" + [] {
             std::string p;
             // The bound is inclusive, so this adds kMaxChildrenDepth + 1 steps and ends at the
             // first object below the limit, not at its last allowed parent.
             for (int d = 0; d <= LevelLoader::kMaxChildrenDepth; ++d) p += "/children/0";
             return p;
         }() + ": objects nested deeper than 64 levels of children"},
        {"a template placing a template",
         Level(json::array(), {{"Seat", seat}, {"Row", {{"id", 0}, {"children", {{{"template", "Seat"}}}}}}}),
         "levels/Test.json: /templates/Row/children/0/template: a template cannot place a template"},
        {"an override key past 32 bits",
         Level(json::array({{{"template", "Seat"}, {"id", 10}, {"idBase", 100}, {"override", {{"4294967297", {{"name", "X"}}}}}}}),
               {{"Seat", seat}}),
         "levels/Test.json: /objects/0/override/4294967297: a template-local id must be a 32-bit integer"},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure below, since the checks sit on the same lines for all
        // cases.
        SCOPED_TRACE(c.name);
        const std::string got = ErrorOf(c.level);
        EXPECT_EQ(got.rfind(c.message, 0), 0u) << "got: " << got << "\nwanted: " << c.message;
        EXPECT_TRUE(t.scene().objects().empty());
    }
    // Exactly at the limit still loads.
    t.LoadLevel(Level(json::array({chain(LevelLoader::kMaxChildrenDepth)})));
    // chain numbers its deepest object depth + 1, so finding that id proves the whole chain was
    // built.
    EXPECT_NE(t.scene().FindById(LevelLoader::kMaxChildrenDepth + 1), nullptr);
}

// These cases are raw text because a json value cannot carry them: 1e400 has no finite double, so
// the number must be caught while the text is being read.
TEST_F(LevelLoaderTest, FileTextPastTheParsersLimitsIsALoadError) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a number past double range", R"({"format": 1, "scene": "T", "objects": [{"id": 1, "position": [0, 1e400, 0]}]})",
         ": /objects/0/position/1: a number beyond the range of a double (1e400) at line 1, column 67"},
        {"a number past double range on a later line",
         "{\"format\": 1,\n \"scene\": \"T\",\n \"objects\": [{\"id\": 1, \"components\": [{\"type\": \"Sample\", \"speed\": -2e999}]}]}",
         ": /objects/0/components/0/speed: a number beyond the range of a double (-2e999) at line 3, column 67"},
        {"nesting past the limit", "{\"format\": 1, \"scene\": \"T\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
         ": /: JSON nested deeper than 256 levels at line 1, column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ::testing::TempDir() + "limits-level.json";
        // Opening the stream truncates the file, so each case replaces the text of the one before,
        // and it is closed again before the load.
        std::ofstream(path) << c.text;
        try {
            LevelLoader::LoadFile(t.runtime, path);
            // ADD_FAILURE records the failure and carries on, where FAIL would leave the test and
            // skip the remaining cases.
            ADD_FAILURE() << "expected a LevelError";
        } catch (const LevelError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path + c.message, 0), 0u) << e.what();
        }
    }
}

TEST_F(LevelLoaderTest, TemplatePlacementWithIdsAndOverrides) {
    // Ids inside a template are local: 0 is the root and 1 the cushion. The target "#1" is local
    // too, so it must follow each copy.
    const json templates = {{"Seat", {{"id", 0}, {"name", "Seat"},
                                      {"components", {{{"type", "Sample"}, {"count", 1}, {"target", "#1"}}}},
                                      {"children", {{{"id", 1}, {"name", "Cushion"}, {"components", {{{"type", "Sample"}}}}}}}}}};
    // A placed object's id is idBase plus its local id, so the copies become 100 and 101, then 200
    // and 201. Override keys are local ids, and components inside an override are keyed by type
    // name.
    t.LoadLevel(Level(json::array({
                          {{"template", "Seat"}, {"idBase", 100}, {"name", "Seat A"}, {"position", {5, 0, 0}},
                           {"override", {{"1", {{"active", false}, {"components", {{"Sample", {{"count", 9}}}}}}}}}},
                          {{"template", "Seat"}, {"idBase", 200}},
                      }),
                      templates));
    SceneObject* a = t.scene().FindById(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "Seat A");
    EXPECT_FLOAT_EQ(a->transform().position().x, 5);
    SceneObject* cushion = t.scene().FindById(101);
    ASSERT_NE(cushion, nullptr);
    EXPECT_FALSE(cushion->activeSelf());
    EXPECT_EQ(cushion->GetComponent<Sample>()->count, 9);
    // A template's own references point into its own copy.
    EXPECT_EQ(a->GetComponent<Sample>()->target.get(), cushion);
    EXPECT_EQ(t.scene().FindById(200)->GetComponent<Sample>()->target.get(), t.scene().FindById(201));
    // The second copy shows the default 7, so the first placement's override of 9 changed its own
    // copy and not the template.
    EXPECT_EQ(t.scene().FindById(201)->GetComponent<Sample>()->count, 7);

    // Object 101 is never written in the first entry; it comes from idBase 100 plus local id 1.
    // The clash is reported at the later entry, /objects/1.
    EXPECT_EQ(ErrorOf(Level(json::array({{{"template", "Seat"}, {"idBase", 100}}, {{"id", 101}}}), templates))
                  .rfind("levels/Test.json: /objects/1: duplicate object id 101", 0),
              0u);
}

TEST_F(LevelLoaderTest, InstantiatedTemplateGetsFreshIdsAboveTheLevelsAndRunsItsHooks) {
    const json templates = {{"Thing", {{"id", 0}, {"name", "Thing"}, {"components", {{{"type", "Probe"}, {"tag", "thing"}}}}}}};
    t.LoadLevel(Level(json::array({{{"id", 40}, {"components", {{{"type", "Sample"}, {"spawn", "$Thing"}}}}}}), templates));
    Sample* s = t.scene().FindById(40)->GetComponent<Sample>();
    // Fatal on failure, because the lines below dereference spawn.
    ASSERT_TRUE(s->spawn);
    SceneObject& a = Instantiate(t.runtime, *s->spawn, Vec3(1, 0, 0), IdentityQuat());
    SceneObject& b = Instantiate(t.runtime, *s->spawn, Vec3(2, 0, 0), IdentityQuat());
    // 40 is the highest id in the level. Ids handed out at run time start above it and keep
    // rising, so neither copy can clash with a loaded object or with the other.
    EXPECT_GT(a.id(), 40);
    EXPECT_GT(b.id(), a.id());
    // Two instances give exactly two entries: a template that is merely loaded and referred to
    // runs no OnCreate.
    EXPECT_EQ(t.runtime.System<Journal>().With("thing:OnCreate").size(), 2u);
}

TEST_F(LevelLoaderTest, CopyOfALiveObjectKeepsCurrentValuesAndRemapsInnerReferences) {
    t.LoadLevel(Level(json::array({
        {{"id", 1}, {"name", "Original"}, {"components", {{{"type", "Sample"}, {"target", "#2"}, {"peer", "#3"}}}},
         {"children", {{{"id", 2}, {"name", "Inner"}, {"active", false}}}}},
        {{"id", 3}, {"name", "Outside"}, {"components", {{{"type", "Sample"}}}}},
    })));
    SceneObject& original = *t.scene().FindById(1);
    // Changed after the load, so a copy with 42 must have read the live component and not the
    // level data.
    original.GetComponent<Sample>()->count = 42;
    SceneObject& copy = Instantiate(t.runtime, original, Vec3(0, 0, 9), IdentityQuat());
    Sample* s = copy.GetComponent<Sample>();
    EXPECT_EQ(s->count, 42);
    ASSERT_TRUE(s->target);
    EXPECT_NE(s->target.get(), t.scene().FindById(2));  // its own inner child
    // target pointed inside the copied tree, so it moves to the copy's own child. peer pointed
    // outside the tree and, as checked below, still leads to the original object 3.
    EXPECT_EQ(s->target->parent(), &copy);
    EXPECT_FALSE(s->target->activeSelf());
    EXPECT_EQ(s->peer.get(), t.scene().FindById(3)->GetComponent<Sample>());
    EXPECT_FLOAT_EQ(copy.transform().position().z, 9);
}

// --- format 2 ---

json LevelTwo(json objects, json templates = json::object(), json shared = json::object()) {
    // Format 2 adds the shared key. Kits are left out here, and a level that needs them adds the
    // key afterwards.
    return {{"format", 2}, {"scene", "Test"}, {"shared", shared}, {"templates", templates}, {"objects", objects}};
}

// A seat whose sample points at its own cushion, and a row of two seats placed from inside a
// template: the same idBase, id and override rules as a placement in the level.
const json kSeat = {{"id", 0}, {"name", "Seat"},
                    {"components", {{{"type", "Sample"}, {"target", "#1"}}}},
                    {"children", {{{"id", 1}, {"name", "Cushion"}, {"components", {{{"type", "Sample"}}}}}}}};
// Row's local ids: its own root is 0, and the first seat becomes 10 and 11. The second has idBase
// 20 but an explicit id 5, which replaces the root's id alone, giving 5 and 21. So "#11" and "#21"
// are the two cushions, and local id 20 does not exist.
const json kRow = {{"id", 0}, {"name", "Row"},
                   {"components", {{{"type", "Sample"}, {"target", "#11"}, {"peer", "#21"}}}},
                   {"children",
                    {{{"template", "Seat"}, {"idBase", 10}, {"override", {{"1", {{"name", "Soft"}, {"components", {{"Sample", {{"count", 3}}}}}}}}}},
                     {{"template", "Seat"}, {"idBase", 20}, {"id", 5}, {"position", {1, 0, 0}}}}}};

TEST_F(LevelLoaderTest, TemplatesPlaceTemplatesByTheRulesOfALevelPlacement) {
    const json templates = {{"Seat", kSeat}, {"Row", kRow},
                            // A template that is another with changes: its root is a placement.
                            {"WideSeat", {{"template", "Seat"}, {"idBase", 0}, {"name", "WideSeat"}, {"scale", 2}}}};
    // The bases add up through the levels: the first cushion is 1000 + 10 + 1 = 1011. The override
    // key "21" is written in Row's numbering, so the level need not know that the object comes
    // from a Seat.
    t.LoadLevel(LevelTwo(json::array({{{"template", "Row"}, {"idBase", 1000}, {"override", {{"21", {{"active", false}}}}}},
                                      {{"template", "WideSeat"}, {"idBase", 2000}},
                                      {{"id", 3000}, {"components", {{{"type", "Sample"}, {"spawn", "$Row"}}}}}}),
                         templates),
                "levels/Test.json");
    Scene& scene = t.scene();
    SceneObject* row = scene.FindById(1000);
    SceneObject* soft = scene.FindById(1011);
    SceneObject* second = scene.FindById(1005);  // the second seat's root takes its placement's id
    // Every pointer used below is checked here first; 1010 and 1021 are the objects later looked
    // up again by id.
    ASSERT_TRUE(row && soft && second && scene.FindById(1010) && scene.FindById(1021));
    EXPECT_EQ(soft->name(), "Soft");
    EXPECT_EQ(soft->GetComponent<Sample>()->count, 3) << "the inner placement's override";
    EXPECT_EQ(soft->parent(), scene.FindById(1010));
    EXPECT_EQ(second->parent(), row);
    EXPECT_FLOAT_EQ(second->transform().localPosition().x, 1);
    EXPECT_FALSE(scene.FindById(1021)->activeSelf()) << "the level's override reaches an inner copy by idBase + local id";
    // The row's references reach into its inner copies; each seat's own into itself.
    EXPECT_EQ(row->GetComponent<Sample>()->target.get(), soft);
    // "#21" names an object, but peer is a reference to a Sample, so it resolves to that object's
    // component.
    EXPECT_EQ(row->GetComponent<Sample>()->peer.get(), scene.FindById(1021)->GetComponent<Sample>());
    EXPECT_EQ(second->GetComponent<Sample>()->target.get(), scene.FindById(1021));
    EXPECT_EQ(scene.FindById(2000)->name(), "WideSeat");
    EXPECT_FLOAT_EQ(scene.FindById(2000)->transform().localScale().x, 2);
    // WideSeat's root is the Seat placement with idBase 0, so Seat's local ids pass through
    // unchanged and the cushion ends up at 2000 + 1.
    EXPECT_EQ(scene.FindById(2000)->GetComponent<Sample>()->target.get(), scene.FindById(2001));

    // A copy made at run time builds the same tree with fresh ids.
    SceneObject& copy = Instantiate(t.runtime, *scene.FindById(3000)->GetComponent<Sample>()->spawn, Vec3(0), IdentityQuat());
    EXPECT_GT(copy.id(), 3000);
    ASSERT_EQ(copy.children().size(), 2u);
    // The copy's ids are not fixed by the level, so its tree is followed through references and
    // children instead of by id.
    SceneObject* copySoft = copy.GetComponent<Sample>()->target.get();
    ASSERT_NE(copySoft, nullptr);
    EXPECT_EQ(copySoft->name(), "Soft");
    EXPECT_EQ(copySoft->parent(), copy.children()[0]);
}

TEST_F(LevelLoaderTest, BadTemplateNestingNamesTheFileAndThePlace) {
    // A template whose one child places the named template at idBase 10, the smallest shape that
    // nests.
    auto places = [](const std::string& name) { return json{{"id", 0}, {"children", {{{"template", name}, {"idBase", 10}}}}}; };
    json tower = json::object();  // T0 places T1 ... places T9: one placement more than the limit
    // The bound is inclusive: with a limit of 8 this makes T0 to T8, each placing the next, and
    // the line after adds T9 as a plain end. T0 therefore sits on top of nine placements.
    for (int i = 0; i <= LevelLoader::kMaxTemplateNesting; ++i) tower["T" + std::to_string(i)] = places("T" + std::to_string(i + 1));
    tower["T" + std::to_string(LevelLoader::kMaxTemplateNesting + 1)] = {{"id", 0}};
    struct Case {
        const char* name;
        json level;
        std::string message;
    };
    // Many of these levels have no objects, so templates are checked even when nothing places
    // them. In the clash case Row's own object 11 and the seat's cushion 10 + 1 are the same local
    // id, and with idBase 100 both become 111. The bad override is reported inside template A,
    // where it is written, and not at the level's placement.
    const std::vector<Case> cases = {
        {"a loop through two templates", LevelTwo(json::array(), {{"A", places("B")}, {"B", places("A")}}),
         "levels/Test.json: /templates/B/children/0/template: templates place each other in a loop: A > B > A"},
        {"a template placing itself", LevelTwo(json::array(), {{"A", places("A")}}),
         "levels/Test.json: /templates/A/children/0/template: templates place each other in a loop: A > A"},
        {"nesting past the limit", LevelTwo(json::array(), tower),
         "levels/Test.json: /templates/T0/children/0/template: templates placed inside templates more than 8 deep (through T1)"},
        {"an unknown template", LevelTwo(json::array(), {{"A", places("Nope")}}),
         "levels/Test.json: /templates/A/children/0/template: no template named Nope"},
        {"children on an inner placement",
         LevelTwo(json::array(), {{"Seat", kSeat}, {"A", {{"id", 0}, {"children", {{{"template", "Seat"}, {"children", json::array()}}}}}}}),
         "levels/Test.json: /templates/A/children/0/children: a template placement takes no children"},
        {"an inner copy's ids clashing with the outer template's",
         LevelTwo(json::array({{{"template", "Row"}, {"idBase", 100}}}),
                  {{"Seat", kSeat}, {"Row", {{"id", 0}, {"children", {{{"id", 11}}, {{"template", "Seat"}, {"idBase", 10}}}}}}}),
         "levels/Test.json: /objects/0 (template Seat object 1): duplicate object id 111"},
        {"an inner override of a missing object",
         LevelTwo(json::array({{{"template", "A"}, {"idBase", 100}}}),
                  {{"Seat", kSeat}, {"A", {{"id", 0}, {"children", {{{"template", "Seat"}, {"override", {{"7", {{"name", "X"}}}}}}}}}}}),
         "levels/Test.json: /templates/A/children/0/override/7: no object with template-local id 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = ErrorOf(c.level);
        EXPECT_EQ(got.rfind(c.message, 0), 0u) << "got: " << got << "\nwanted: " << c.message;
        EXPECT_TRUE(t.scene().objects().empty());
    }
    // Exactly at the limit still loads.
    tower.erase("T0");
    t.LoadLevel(LevelTwo(json::array({{{"template", "T1"}, {"idBase", 0}}}), tower));
    // Each placement adds 10 to the base, so T9's root, eight placements below T1, has id 80.
    EXPECT_NE(t.scene().FindById(10 * LevelLoader::kMaxTemplateNesting), nullptr);
}

TEST_F(LevelLoaderTest, SharedPiecesStandInForTheFieldsThatNameThem) {
    // A piece can be an object, an array or a plain string. The one named Calm holds "Happy", so a
    // mood of Happy proves that the piece's content was read and not its name.
    const json shared = {{"Walk", {{"layers", {{{"name", "Base"}}}}}}, {"Posts", {"#1", "#2"}}, {"Calm", "Happy"}};
    const json uses = {{"type", "Sample"}, {"data", "@Walk"}, {"points", "@Posts"}, {"mood", "@Calm"}};
    // The same component data is used by two level objects and by a template, whose copy gets ids
    // 10, 11 and 12.
    t.LoadLevel(LevelTwo(json::array({{{"id", 1}, {"components", {uses}}},
                                      {{"id", 2}, {"components", {uses}}},
                                      {{"template", "Post"}, {"idBase", 10}}}),
                         {{"Post", {{"id", 0}, {"children", {{{"id", 1}}, {{"id", 2}}}}, {"components", {uses}}}}}, shared));
    for (int id : {1, 2, 10}) {
        SCOPED_TRACE(id);
        const Sample* s = t.scene().FindById(id)->GetComponent<Sample>();
        EXPECT_EQ(s->data, shared["Walk"]);
        EXPECT_EQ(s->mood, Sample::Mood::Happy);
        ASSERT_EQ(s->points.size(), 2u);
        // References inside a piece resolve where it is used: in a template copy, to the copy's own objects.
        EXPECT_EQ(&s->points[1]->object(), t.scene().FindById(id == 10 ? 12 : 2));
    }
    // Compared whole and not by prefix, so nothing may follow the missing piece's name.
    EXPECT_EQ(ErrorOf(LevelTwo(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"data", "@Run"}}}}}}), json::object(), shared)),
              "levels/Test.json: /objects/0/components/0/data: no shared piece named Run");
    // A format-1 level has no shared pieces: "@" text is text.
    t.LoadLevel(Level(json::array({{{"id", 1}, {"components", {{{"type", "Sample"}, {"label", "@home"}}}}}})));
    EXPECT_EQ(t.scene().FindById(1)->GetComponent<Sample>()->label, "@home");
}

// Kits are files of templates and shared pieces found beside the file that names them.
class LevelKitTest : public LevelLoaderTest {
protected:
    std::filesystem::path dir;
    // The base SetUp registers the component types and has to be called by hand, since this
    // override hides it.
    void SetUp() override {
        LevelLoaderTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's files. The
        // folder is emptied first because tests in one process share the name.
        dir = std::filesystem::path(::testing::TempDir()) / ("idlepark-kits-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        // Opening an output file does not create folders, so kit must exist before Write is given
        // a "kit/..." name.
        std::filesystem::create_directories(dir / "kit");
    }
    // GoogleTest calls this after a fatal assertion too, so a failed test leaves no files behind.
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const json& doc) { std::ofstream(dir / name) << doc.dump(1); }
    // A kit has format, kits, shared and templates, but no scene or objects; a scene key in a kit
    // is an error.
    static json Kit(json templates, json kits = json::array(), json shared = json::object()) {
        return {{"format", 2}, {"kits", kits}, {"shared", shared}, {"templates", templates}};
    }
    std::string level() const { return (dir / "level.json").string(); }
    // Does for a level on disk what ErrorOf does for a json value, with the same "no error" result
    // when the load succeeds.
    std::string ErrorOfFile() {
        try {
            LevelLoader::LoadFile(t.runtime, level());
        } catch (const LevelError& e) {
            return e.what();
        }
        return "no error";
    }
    // The level places Row and uses the piece Greeting but defines neither, so it can load only if
    // the given kits supply both.
    json Uses(json kits) {
        json l = LevelTwo(json::array({{{"template", "Row"}, {"idBase", 100}},
                                       {{"id", 1}, {"components", {{{"type", "Sample"}, {"label", "@Greeting"}}}}}}));
        l["kits"] = std::move(kits);
        return l;
    }
};

TEST_F(LevelKitTest, ALevelUsesTheTemplatesAndPiecesOfTheKitsItNamesAndTheirKits) {
    // The row kit names the seat kit beside it; both are in the kit folder below the level.
    Write("kit/rows.kit.json", Kit({{"Row", kRow}}, {"seats.kit.json"}, {{"Greeting", "hello"}}));
    // A kit path is relative to the file that names it: "seats.kit.json" in the row kit and
    // "kit/seats.kit.json" in the level are one file. Reading it twice would define Seat twice,
    // which is an error.
    Write("kit/seats.kit.json", Kit({{"Seat", kSeat}}));
    Write("level.json", Uses({"kit/rows.kit.json", "kit/seats.kit.json"}));  // the seat kit twice: read once
    LevelLoader::LoadFile(t.runtime, level());
    // Row's target "#11" with idBase 100 is object 111, a cushion whose template comes from the
    // other kit.
    EXPECT_EQ(t.scene().FindById(100)->GetComponent<Sample>()->target.get(), t.scene().FindById(111));
    EXPECT_EQ(t.scene().FindById(1)->GetComponent<Sample>()->label, "hello");
    EXPECT_EQ(t.runtime.System<TemplateLibrary>().Find("Seat")->file(), (dir / "kit/seats.kit.json").string());
}

TEST_F(LevelKitTest, KitMistakesNameTheFileAndThePlace) {
    const std::string kitDir = (dir / "kit").string();
    struct Case {
        const char* name;
        // Paths relative to dir, each with the document to write there. A kit that is named but
        // has no entry here is a missing file.
        std::map<std::string, json> files;
        std::string message;
    };
    // The message starts with the file that holds the mistake, which need not be the level being
    // loaded. A template defined twice is reported at its second definition and points back to the
    // first, while a loop is listed from the level down to the kit that repeats.
    const std::vector<Case> cases = {
        {"a missing kit", {{"level.json", Uses({"kit/rows.kit.json"})}},
         level() + ": /kits/0: no kit file " + kitDir + "/rows.kit.json"},
        {"a kit naming a missing kit",
         {{"level.json", Uses({"kit/rows.kit.json"})}, {"kit/rows.kit.json", Kit({{"Row", kRow}}, {"seats.kit.json"})}},
         kitDir + "/rows.kit.json: /kits/0: no kit file " + kitDir + "/seats.kit.json"},
        {"a template defined twice",
         {{"level.json", Uses({"kit/rows.kit.json", "kit/seats.kit.json"})},
          {"kit/rows.kit.json", Kit({{"Row", kRow}, {"Seat", kSeat}})},
          {"kit/seats.kit.json", Kit({{"Seat", kSeat}})}},
         kitDir + "/seats.kit.json: /templates/Seat: template Seat is defined twice (also in " + kitDir + "/rows.kit.json at /templates/Seat)"},
        {"kits naming each other",
         {{"level.json", Uses({"kit/rows.kit.json"})},
          {"kit/rows.kit.json", Kit({{"Row", kRow}}, {"seats.kit.json"})},
          {"kit/seats.kit.json", Kit({{"Seat", kSeat}}, {"rows.kit.json"})}},
         kitDir + "/seats.kit.json: /kits/0: kits name each other in a loop: " + level() + " > " + kitDir + "/rows.kit.json > " + kitDir +
             "/seats.kit.json > " + kitDir + "/rows.kit.json"},
        {"a kit outside the level's folder", {{"level.json", Uses({"../park.kit.json"})}},
         level() + ": /kits/0: expected a path inside the folder of " + level()},
        {"a bad field in a kit's template",
         {{"level.json", Uses({"kit/rows.kit.json"})},
          {"kit/rows.kit.json", Kit({{"Row", {{"id", 0}, {"components", {{{"type", "Sample"}, {"count", "many"}}}}}}})}},
         kitDir + "/rows.kit.json: /templates/Row/components/0/count: expected a 32-bit integer"},
        {"a kit with a scene", {{"level.json", Uses({"kit/rows.kit.json"})}, {"kit/rows.kit.json", {{"format", 2}, {"scene", "X"}}}},
         kitDir + "/rows.kit.json: /scene: unknown key of a kit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the case before; a leftover rows.kit.json would otherwise turn a
        // missing kit into one that is found.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "kit");
        for (auto& [name, doc] : c.files) Write(name, doc);
        const std::string got = ErrorOfFile();
        EXPECT_EQ(got.rfind(c.message, 0), 0u) << "got: " << got << "\nwanted: " << c.message;
        EXPECT_TRUE(t.scene().objects().empty());
    }
}

}  // namespace
}  // namespace eng::test
