#pragma once

#include "engine/core/KeyValueStore.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace eng::test {

// The real save file behind a slow disk: every write and every group commit is followed by a
// pause, so a kill lands between two commits far more often than it would on a fast machine,
// where the gap between a wallet write and a pile write is a few microseconds.
class SlowDiskStore final : public KeyValueStore {
public:
    static constexpr std::chrono::milliseconds kPause{2};

    explicit SlowDiskStore(std::unique_ptr<KeyValueStore> disk) : disk_(std::move(disk)) {}

    int GetInt(std::string_view key, int defaultValue) override { return disk_->GetInt(key, defaultValue); }
    void SetInt(std::string_view key, int value) override {
        disk_->SetInt(key, value);
        std::this_thread::sleep_for(kPause);
    }
    bool HasKey(std::string_view key) override { return disk_->HasKey(key); }
    std::map<std::string, int> All() override { return disk_->All(); }

protected:
    // The disk's own groups, opened and closed through the public scope: leaving it normally
    // commits, and leaving it while an exception unwinds (an abandoned outer group) does not.
    void BeginGroup() override { groups_.push_back(std::make_unique<AtomicGroup>(*disk_)); }
    void CommitGroup() override {
        groups_.pop_back();
        if (groups_.empty()) std::this_thread::sleep_for(kPause);
    }
    void AbandonGroup() override { groups_.pop_back(); }

private:
    std::unique_ptr<KeyValueStore> disk_;
    std::vector<std::unique_ptr<AtomicGroup>> groups_;
};

}  // namespace eng::test
