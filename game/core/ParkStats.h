#pragma once

#include "engine/core/System.h"

#include <map>
#include <string>

namespace eng {
class Runtime;
}

namespace game {

// What happened in the park during one run, counted at the moment each thing happens. The
// game rules never read these: they exist for the headless report and for tests that check
// a whole run (every ride ran, every coin accounted for). Counts belong to the runtime, so
// they outlive scene loads and start at zero in every fresh runtime.
class ParkStats : public eng::System {
public:
    // Per-ride counts, keyed by the ride's object name.
    struct Ride {
        long long boardings = 0;  // customers who boarded (and paid) for a run
        long long runs = 0;       // runs that reached their cycle end
    };
    // Per-service counts (food stands, the toilet), keyed by the object name.
    struct Service {
        long long served = 0;            // customers served (and paid): portions, toilet uses
        long long boxesFromPlayer = 0;   // supply boxes the player handed in
        long long boxesFromWorkers = 0;  // supply boxes hired workers handed in
        long long breakdowns = 0;        // the toilet's own breakdowns, outside the ride budget
    };

    explicit ParkStats(eng::Runtime& runtime) : eng::System(runtime) {}

    // The runtime's counters, made on first use.
    static ParkStats& Of(eng::Runtime& runtime);

    void Admitted() { ++admissions_; }
    void CustomerCreated() { ++customersCreated_; }
    void CustomerRemovedAtExit() { ++customersRemoved_; }
    void BreakdownGranted() { ++breakdowns_; }
    void Repaired() { ++repairs_; }
    // A payment into the pile with object id `pile`, in money units as credited (after the
    // pile's saturation).
    void MoneyPaid(int pile, long long amount) {
        moneyPaid_ += amount;
        paidByPile_[pile] += amount;
    }
    // A pile's amount moved into the wallet.
    void MoneyCollected(long long amount) { moneyCollected_ += amount; }

    // Hooks for the rides: one boarding customer, one finished run.
    void RideBoarded(const std::string& ride) { ++rides_[ride].boardings; }
    void RideRan(const std::string& ride) { ++rides_[ride].runs; }
    // Hooks for the stands and the toilet.
    void ServiceServed(const std::string& service) { ++services_[service].served; }
    void BoxStocked(const std::string& service, bool byWorker) {
        ++(byWorker ? services_[service].boxesFromWorkers : services_[service].boxesFromPlayer);
    }
    void ServiceBroke(const std::string& service) { ++services_[service].breakdowns; }

    long long admissions() const { return admissions_; }
    long long customersCreated() const { return customersCreated_; }
    long long customersRemoved() const { return customersRemoved_; }
    long long breakdowns() const { return breakdowns_; }
    long long repairs() const { return repairs_; }
    long long moneyPaid() const { return moneyPaid_; }
    long long moneyCollected() const { return moneyCollected_; }
    // Money paid into each pile so far, by the pile's object id: what each earning place made.
    const std::map<int, long long>& paidByPile() const { return paidByPile_; }
    // Ordered by name, so reports list rides the same way on every run.
    const std::map<std::string, Ride>& rides() const { return rides_; }
    const std::map<std::string, Service>& services() const { return services_; }

private:
    long long admissions_ = 0;
    long long customersCreated_ = 0;
    long long customersRemoved_ = 0;
    long long breakdowns_ = 0;
    long long repairs_ = 0;
    long long moneyPaid_ = 0;
    long long moneyCollected_ = 0;
    std::map<int, long long> paidByPile_;
    std::map<std::string, Ride> rides_;
    std::map<std::string, Service> services_;
};

}  // namespace game
