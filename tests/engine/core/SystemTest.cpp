#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace eng::test {
namespace {

// Writes "<name>:<hook>" for every loop step and scene hook it is called in.
class Recorder : public System {
public:
    Recorder(Runtime& runtime, std::string name, SystemOrder place)
        : System(runtime), name_(std::move(name)), place_(place) {}
    SystemOrder order() const override { return place_; }
    void OnFrameBegin() override { Write("FrameBegin"); }
    void OnFixedStep() override { Write("FixedStep"); }
    void OnNavigation() override { Write("Navigation"); }
    void OnAnimate() override { Write("Animate"); }
    void OnLateFrame() override { Write("LateFrame"); }
    void OnSceneUnloading() override { Write("SceneUnloading"); }
    void OnSceneLoaded() override { Write("SceneLoaded"); }

    const std::string& name() const { return name_; }

private:
    void Write(const std::string& hook) { runtime().System<Journal>().Write(name_ + ":" + hook); }
    std::string name_;
    SystemOrder place_;
};

// Interfaces a test installs one recorder under, then another in its place.
struct Audio : Recorder {
    using Recorder::Recorder;
};
struct Sound : Recorder {
    using Recorder::Recorder;
};
struct Bodies : Recorder {
    using Recorder::Recorder;
};
struct Keys : Recorder {
    using Recorder::Recorder;
};
struct Stats : Recorder {
    using Recorder::Recorder;
};

// The names, in call order, of the recorders that wrote `hook`.
std::vector<std::string> Callers(const Journal& journal, const std::string& hook) {
    std::vector<std::string> out;
    for (const std::string& line : journal.lines) {
        const auto colon = line.find(':');
        if (line.substr(colon + 1) == hook) out.push_back(line.substr(0, colon));
    }
    return out;
}

const char* const kHooks[] = {"FrameBegin", "FixedStep", "Navigation", "Animate", "LateFrame",
                              "SceneUnloading", "SceneLoaded"};

TEST(SystemTest, EveryStepCallsTheSystemsInTheirPlaceNotInTheOrderTheyWereMade) {
    TestRuntime t;
    Journal& journal = t.runtime.System<Journal>();
    // Made in the order a level might first use them, which is not the loop's order; two
    // share the game's place and keep the order they were installed in.
    t.runtime.AddSystem(std::make_unique<Stats>(t.runtime, "stats", SystemOrder::Game));
    t.runtime.AddSystem(std::make_unique<Audio>(t.runtime, "audio", SystemOrder::Audio));
    t.runtime.AddSystem(std::make_unique<Bodies>(t.runtime, "physics", SystemOrder::Physics));
    t.runtime.AddSystem(std::make_unique<Sound>(t.runtime, "tool", SystemOrder::Game));
    t.runtime.AddSystem(std::make_unique<Keys>(t.runtime, "input", SystemOrder::Input));
    t.runtime.SetSceneSource([](Runtime&, const std::string&) {});
    t.Frames(2);  // the second frame has a fixed step
    t.runtime.LoadScene("next");

    const std::vector<std::string> expected{"input", "physics", "audio", "stats", "tool"};
    for (const char* hook : kHooks) {
        SCOPED_TRACE(hook);
        std::vector<std::string> calls = Callers(journal, hook);
        ASSERT_GE(calls.size(), expected.size());
        calls.resize(expected.size());
        EXPECT_EQ(calls, expected);
    }
}

TEST(SystemTest, AReplacedSystemIsNeverCalledAgainAndItsSuccessorTakesItsPlace) {
    TestRuntime t;
    Journal& journal = t.runtime.System<Journal>();
    t.runtime.AddSystem(std::make_unique<Bodies>(t.runtime, "physics", SystemOrder::Physics));
    Audio& first = t.runtime.InstallAs<Audio>(std::make_unique<Audio>(t.runtime, "first", SystemOrder::Audio));
    t.runtime.AddSystem(std::make_unique<Keys>(t.runtime, "input", SystemOrder::Input));
    t.Frames(1);

    // Replaced in the middle of a step, from a system that runs before it: the old one is
    // not called in that step any more, the new one joins from the next step on.
    struct Swapper : Recorder {
        using Recorder::Recorder;
        void OnLateFrame() override {
            if (!swapped)
                runtime().InstallAs<Audio>(std::make_unique<Audio>(runtime(), "second", SystemOrder::Audio));
            swapped = true;
        }
        bool swapped = false;
    };
    t.runtime.AddSystem(std::make_unique<Swapper>(t.runtime, "swapper", SystemOrder::Camera));
    journal.lines.clear();
    t.Frames(1);
    EXPECT_EQ(Callers(journal, "LateFrame"), (std::vector<std::string>{"input", "physics"}));

    journal.lines.clear();
    t.Frames(1);
    EXPECT_EQ(Callers(journal, "FrameBegin"), (std::vector<std::string>{"input", "physics", "swapper", "second"}));
    EXPECT_EQ(Callers(journal, "LateFrame"), (std::vector<std::string>{"input", "physics", "second"}));
    EXPECT_EQ(t.runtime.FindSystem<Audio>()->name(), "second");
    // Whoever kept the old one still holds a live system.
    EXPECT_EQ(first.name(), "first");
}

}  // namespace
}  // namespace eng::test
