#include "engine/core/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace eng {
namespace {

struct Lamp : Component {};
struct Bench : Component {};

// Every second registration that would make a name mean two types, or a type carry two
// names, is refused with a message naming what clashed, and the first one stays in force.
TEST(ComponentRegistryTest, ASecondRegistrationOfANameOrATypeIsRefusedAndTheFirstStands) {
    struct Case {
        const char* what;
        std::function<void(ComponentRegistry&)> second;
        const char* message;
    };
    const Case cases[] = {
        {"another type under a taken name", [](ComponentRegistry& r) { r.Add<Bench>("Lamp"); },
         "component type name \"Lamp\" is registered twice"},
        {"the same type under a second name", [](ComponentRegistry& r) { r.Add<Lamp>("StreetLamp"); },
         "component type \"Lamp\" cannot also be registered as \"StreetLamp\""},
        {"the same registration twice", [](ComponentRegistry& r) { r.Add<Lamp>("Lamp"); },
         "component type name \"Lamp\" is registered twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComponentRegistry registry;
        registry.Add<Lamp>("Lamp");
        try {
            c.second(registry);
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(registry.Names(), std::vector<std::string>{"Lamp"});
        auto made = registry.Create("Lamp");
        EXPECT_NE(dynamic_cast<Lamp*>(made.get()), nullptr);
        EXPECT_EQ(registry.NameOf(Lamp()), "Lamp");
        EXPECT_FALSE(registry.Has("StreetLamp"));
    }
}

}  // namespace
}  // namespace eng
