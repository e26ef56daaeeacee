/*
 * Exercises the life of scene objects: creation, activation, enabling, destruction, lookup and
 * parenting. Probe components write each hook they receive into a Journal, and the tests compare
 * its lines in full, so an extra, missing or reordered hook fails. Activation runs OnCreate and
 * OnEnable inside the call, whereas OnFirstFrame and the frame hooks wait for a stepped frame.
 * Destroying hides an object from queries and handles at once, but its memory is reclaimed in a
 * later frame. The transform tests check world placement and angles by number.
 */
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using Lines = std::vector<std::string>;

class SceneObjectTest : public ::testing::Test {
protected:
    TestRuntime t;
    Journal& journal = t.runtime.System<Journal>();

    // Puts the object back as it found it. On an active object the hooks have therefore run by the
    // time this returns; on an inactive one, or under an inactive parent, they wait for a later
    // activation.
    Probe& AddProbe(SceneObject& o, const std::string& tag, bool frames = false) {
        // Fields are set on an inactive object so creation hooks see them.
        const bool wasActive = o.activeSelf();
        o.SetActive(false);
        Probe& p = o.AddComponent<Probe>();
        p.tag = tag;
        p.logFrames = frames;
        o.SetActive(wasActive);
        return p;
    }
};

TEST_F(SceneObjectTest, HooksRunInOrderAndFirstFrameComesBeforeTheFirstPhysicsStep) {
    SceneObject& o = t.scene().CreateObject("a");
    AddProbe(o, "a", true);
    t.Frames(2);  // frame 2 is the first with a fixed step at 1/60 s frames and 0.02 s steps
    const Lines expected = {"a:OnCreate", "a:OnEnable", "a:OnFirstFrame", "a:OnFrame", "a:OnPhysicsStep", "a:OnFrame"};
    EXPECT_EQ(journal.lines, expected);
}

TEST_F(SceneObjectTest, InactiveObjectGetsNoHooksUntilActivatedAndReactivationSkipsCreate) {
    SceneObject& o = t.scene().CreateObject("a");
    o.SetActive(false);
    Probe& p = o.AddComponent<Probe>();
    p.tag = "a";
    t.Frames(3);
    EXPECT_TRUE(journal.lines.empty());

    o.SetActive(true);  // hooks run inside the call
    EXPECT_EQ(journal.lines, (Lines{"a:OnCreate", "a:OnEnable"}));
    o.SetActive(false);
    o.SetActive(true);
    // The first frame hook comes once, after the second activation, as no frame was run during the
    // first. OnFrame is not listed because logFrames is off.
    t.Frames(1);
    EXPECT_EQ(journal.lines, (Lines{"a:OnCreate", "a:OnEnable", "a:OnDisable", "a:OnEnable", "a:OnFirstFrame"}));
}

TEST_F(SceneObjectTest, ParentHooksRunBeforeChildrenDepthFirst) {
    SceneObject& root = t.scene().CreateObject("root");
    // With the root inactive no descendant gets hooks, though each is active by itself, so the
    // whole tree can be built before anything runs.
    root.SetActive(false);
    SceneObject& a = t.scene().CreateObject("a", &root);
    SceneObject& a1 = t.scene().CreateObject("a1", &a);
    SceneObject& b = t.scene().CreateObject("b", &root);
    // The probes are added in an order unlike the expected one, so the hook order must come from
    // the tree and not from when components were added.
    AddProbe(b, "b");
    AddProbe(a1, "a1");
    AddProbe(a, "a");
    AddProbe(root, "root");
    journal.lines.clear();
    root.SetActive(true);
    EXPECT_EQ(journal.With("root:")[0], "root:OnCreate");
    EXPECT_EQ(journal.lines, (Lines{"root:OnCreate", "root:OnEnable", "a:OnCreate", "a:OnEnable", "a1:OnCreate",
                                    "a1:OnEnable", "b:OnCreate", "b:OnEnable"}));
    journal.lines.clear();
    root.SetActive(false);
    EXPECT_EQ(journal.lines, (Lines{"root:OnDisable", "a:OnDisable", "a1:OnDisable", "b:OnDisable"}));
}

TEST_F(SceneObjectTest, DisabledComponentIsCreatedButNotEnabledUntilSwitchedOn) {
    SceneObject& o = t.scene().CreateObject("a");
    o.SetActive(false);
    Probe& p = o.AddComponent<Probe>();
    p.tag = "a";
    // Switched off before activation, so OnCreate still comes but OnEnable and OnFirstFrame are
    // held back.
    p.SetEnabled(false);
    o.SetActive(true);
    t.Frames(2);
    EXPECT_EQ(journal.lines, (Lines{"a:OnCreate"}));
    p.SetEnabled(true);
    t.Frames(1);
    EXPECT_EQ(journal.lines, (Lines{"a:OnCreate", "a:OnEnable", "a:OnFirstFrame"}));
}

TEST_F(SceneObjectTest, DestroyInsideOnCreateSkipsTheRestAndStillTearsDown) {
    SceneObject& o = t.scene().CreateObject("a");
    o.SetActive(false);
    Probe& first = o.AddComponent<Probe>();
    first.tag = "first";
    // Destroys its own object while the activation is still going through the components and
    // children.
    first.onCreate = [](Probe& p) { p.scene().Destroy(p.object()); };
    Probe& second = o.AddComponent<Probe>();
    second.tag = "second";
    SceneObject& child = t.scene().CreateObject("child", &o);
    AddProbe(child, "child");
    const Ref<SceneObject> handle = o.ref();

    o.SetActive(true);
    t.Frames(3);
    // The probe that was created gets its teardown, though it never reached OnEnable. The second
    // probe and the child were not created, so they log nothing.
    EXPECT_EQ(journal.lines, (Lines{"first:OnCreate", "first:OnDisable", "first:OnDestroy"}));
    EXPECT_FALSE(handle);
    EXPECT_EQ(t.scene().FindByName("child"), nullptr);
}

TEST_F(SceneObjectTest, DestroyTakesEffectAtOnceForQueriesAndHandles) {
    SceneObject& o = t.scene().CreateObject("a");
    Probe& p = AddProbe(o, "a");
    const Ref<Probe> handle = p.RefAs<Probe>();
    const int id = o.id();
    // Drops the creation lines, leaving what Destroy causes.
    journal.lines.clear();
    t.scene().Destroy(o);
    EXPECT_FALSE(handle);
    EXPECT_EQ(t.scene().FindById(id), nullptr);
    EXPECT_EQ(t.scene().FindFirst<Probe>(), nullptr);
    // Both hooks have run by the time Destroy returns, with no frame stepped.
    EXPECT_EQ(journal.lines, (Lines{"a:OnDisable", "a:OnDestroy"}));
    t.Frames(1);
    // The object list lets go of the object only once a frame has passed.
    EXPECT_TRUE(t.scene().objects().empty());
}

TEST_F(SceneObjectTest, ObjectsCreatedDuringAPhaseJoinFromTheNextPhase) {
    SceneObject& spawner = t.scene().CreateObject("spawner");
    Probe& p = AddProbe(spawner, "spawner");
    bool spawned = false;
    p.onFrame = [&](Probe& self) {
        // Limits the spawning to one object, as onFrame runs again in frame 2.
        if (spawned) return;
        spawned = true;
        SceneObject& o = self.scene().CreateObject("late");
        o.SetActive(false);
        Probe& late = o.AddComponent<Probe>();
        late.tag = "late";
        late.logFrames = true;
        o.SetActive(true);
        self.Write("spawned");
    };
    t.Frames(1);
    // The newcomer was created in the middle of frame 1's OnFrame phase, and gets no frame hook in
    // that phase.
    EXPECT_EQ(journal.With("late:"), (Lines{"late:OnCreate", "late:OnEnable"}));
    t.Frames(1);
    // Frame 2 has a fixed step: the newcomer's first frame runs before its first physics step.
    EXPECT_EQ(journal.With("late:"),
              (Lines{"late:OnCreate", "late:OnEnable", "late:OnFirstFrame", "late:OnPhysicsStep", "late:OnFrame"}));
}

TEST_F(SceneObjectTest, FindFirstSkipsInactiveObjectsButNotDisabledComponents) {
    SceneObject& a = t.scene().CreateObject("a");
    a.SetActive(false);
    a.AddComponent<Probe>();
    SceneObject& b = t.scene().CreateObject("b");
    Probe& pb = b.AddComponent<Probe>();
    pb.SetEnabled(false);
    // a was created first but is inactive, so the search passes on to b, whose component is merely
    // disabled. Once a is active it comes first again.
    EXPECT_EQ(t.scene().FindFirst<Probe>(), &pb);
    a.SetActive(true);
    EXPECT_EQ(t.scene().FindFirst<Probe>(), a.GetComponent<Probe>());
}

TEST_F(SceneObjectTest, TypeQueriesSeeComponentsAddedAndDestroyedSinceTheLastQuery) {
    // Querying the empty scene first matters: an answer remembered from here would be wrong in
    // each query that follows.
    EXPECT_TRUE(t.scene().FindAll<Probe>().empty());
    Probe& first = t.scene().CreateObject("a").AddComponent<Probe>();
    EXPECT_EQ(t.scene().FindFirst<Probe>(), &first);
    Probe& second = t.scene().CreateObject("b").AddComponent<Probe>();
    EXPECT_EQ(t.scene().FindAll<Probe>().size(), 2u);
    t.scene().Destroy(first.object());
    EXPECT_EQ(t.scene().FindFirst<Probe>(), &second);  // before the memory is reclaimed
    t.Frames(1);
    EXPECT_EQ(t.scene().FindAll<Probe>(), std::vector<Probe*>{&second});
}

TEST_F(SceneObjectTest, ComponentLookupsInChildrenAndParents) {
    SceneObject& root = t.scene().CreateObject("root");
    // Created before shown, so it comes first among the children; the default search has to skip
    // it for being inactive, and passing true lets it win.
    SceneObject& hidden = t.scene().CreateObject("hidden", &root);
    hidden.SetActive(false);
    Probe& inHidden = hidden.AddComponent<Probe>();
    SceneObject& shown = t.scene().CreateObject("shown", &root);
    Probe& inShown = shown.AddComponent<Probe>();
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), &inShown);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &inHidden);
    // The search starts at the object itself; root has no Probe to find.
    EXPECT_EQ(shown.GetComponentInParent<Probe>(), &inShown);
    EXPECT_EQ(root.Find("shown"), &shown);
}

TEST(TransformTest, ReparentingKeepsOrDropsTheWorldPlacement) {
    TestRuntime t;
    SceneObject& parent = t.scene().CreateObject("parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    SceneObject& child = t.scene().CreateObject("child");
    child.transform().SetLocalPosition({1, 2, 3});

    child.transform().SetParent(&parent.transform(), true);
    const Vec3 kept = child.transform().position();
    EXPECT_NEAR(kept.x, 1, 1e-5);
    EXPECT_NEAR(kept.y, 2, 1e-5);
    EXPECT_NEAR(kept.z, 3, 1e-5);

    // Leaving the parent with the world placement kept makes the local position (1, 2, 3) again,
    // the starting point for the next call.
    child.transform().SetParent(nullptr, true);
    child.transform().SetParent(&parent.transform(), false);
    // Local (1,2,3) under a parent turned 90° about Y at (10,0,0): +Z maps to +X.
    const Vec3 moved = child.transform().position();
    // The turn also maps +X to -Z, so (1, 2, 3) becomes (3, 2, -1), and adding the parent's (10,
    // 0, 0) gives (13, 2, -1).
    EXPECT_NEAR(moved.x, 13, 1e-5);
    EXPECT_NEAR(moved.y, 2, 1e-5);
    EXPECT_NEAR(moved.z, -1, 1e-5);
}

TEST(TransformTest, EulerAnglesReadBackInZeroTo360) {
    struct Case { Vec3 in; Vec3 out; };
    const Case cases[] = {
        {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 10}, {30, 45, 10}},
        {{0, 360, 0}, {0, 0, 0}},
        {{-10, 0, 0}, {350, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 back = QuatToEuler(EulerToQuat(c.in));
        for (int i = 0; i < 3; ++i) {
            // Measures the gap around the circle, so 359.9999 read back for 0 counts as 0.0001 off
            // and not as nearly a full turn.
            const float d = std::fmod(std::abs(back[i] - c.out[i]), 360.0f);
            EXPECT_LT(std::min(d, 360.0f - d), 1e-3f) << "axis " << i << " of (" << c.in.x << "," << c.in.y << "," << c.in.z << ")";
            // The range is checked apart from the value, since the comparison above would also
            // accept -90 for 270.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
}

}  // namespace
}  // namespace eng::test
