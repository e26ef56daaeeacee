/*
 * Sets up a ride park for the tests and reaches into it by object id. Load registers the component
 * types and builds the level from the options, so it has to run before any accessor. The accessors
 * add a rides:: offset to a ride's base id and dereference what they find, which means the ride
 * must be part of the loaded level. Spawn makes a customer, and Feed puts such customers in a
 * ride's line.
 */
#pragma once

#include "engine/core/Time.h"
#include "engine/haptics/Haptics.h"
#include "tests/common/CustomerFlow.h"
#include "tests/game/rides/RideLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;

// Runs the ride park headless with a fixed seed, and feeds rides customers made from the
// park's customer template.
class RideFixture : public ::testing::Test {
protected:
    eng::test::TestRuntime t{11};

    void Load(const RideParkOptions& o = {}) {
        RegisterRideTestComponents(t.runtime.registry());
        t.LoadLevel(RidePark(o));
    }
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    template <class T>
    T& Get(int id) { return *Obj(id).GetComponent<T>(); }
    Carousel& TheCarousel() { return Get<Carousel>(rides::kCarousel); }
    FreeFall& TheFreeFall() { return Get<FreeFall>(rides::kFreeFall); }
    RideCycle& Ride(int base) { return Get<RideCycle>(base); }
    int Paid(int base) { return Get<MoneyBlock>(base + rides::kPile).moneyValue; }
    // Seats are numbered upwards from the first seat's offset: seat 2 of the carousel is object
    // 5000 + 50 + 2 = 5052.
    RideSeat& Seat(int base, int i) { return Get<RideSeat>(base + rides::kFirstSeat + i); }
    eng::Transform& LinePoint(int base, int i) { return Obj(base + rides::kFirstLinePoint + i).transform(); }
    void PlayerTo(eng::Vec3 at) { Obj(flow::kPlayer).transform().SetPosition(at); }
    void SetHost(int base, bool on) { Obj(base + rides::kHost).SetActive(on); }

    Customer& Spawn(eng::Vec3 at) {
        auto tmpl = t.runtime.System<eng::TemplateLibrary>().Find("Customer");
        eng::SceneObject& o = eng::LevelLoader::Instantiate(t.runtime, *tmpl, nullptr, &at, nullptr);
        return *o.GetComponent<Customer>();
    }
    // Customers placed on the ride's next free line points and handed to it, as the
    // dispatcher would.
    std::vector<Customer*> Feed(int base, int n) {
        std::vector<Customer*> out;
        for (int i = 0; i < n; ++i) {
            RideCycle& ride = Ride(base);
            // The line's current length is the index of the next free point, so with two customers
            // waiting the new one starts at point 2. It is read again for every customer because
            // the line may have changed. The line must stay shorter than the ride's linePoints, 10
            // by default, or the id looked up belongs to no line point.
            Customer& c = Spawn(LinePoint(base, static_cast<int>(ride.lineCustomers.size())).position());
            ride.GetCustomer(c);
            out.push_back(&c);
        }
        return out;
    }
    int SeatedCount(int base, int seats) {
        int n = 0;
        for (int i = 0; i < seats; ++i) n += Seat(base, i).activeCustomer ? 1 : 0;
        return n;
    }
    std::uint64_t MediumPulses() { return eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::MediumImpact); }
};

// Counts raises of an event without arguments.
class EventCounter : public eng::Component {
public:
    int count = 0;
    void Count() { ++count; }
};

}  // namespace game::test
