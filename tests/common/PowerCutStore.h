#pragma once

#include "engine/core/KeyValueStore.h"
#include "engine/core/MemoryStore.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng::test {

// A save that loses power at its N-th write: that write and every later one are dropped, and
// so is the group open at the time (its commit counts as a write too). What was committed
// before survives in `durable`, which is all a restart gets to see.
class PowerCutStore final : public KeyValueStore {
public:
    explicit PowerCutStore(long cutAt) : cutAt_(cutAt) {}

    MemoryStore durable;
    long writes() const { return writes_; }
    bool cut() const { return writes_ >= cutAt_; }

    int GetInt(std::string_view key, int defaultValue) override {
        for (auto layer = groups_.rbegin(); layer != groups_.rend(); ++layer)
            if (auto it = layer->find(key); it != layer->end()) return it->second;
        if (auto it = lost_.find(key); it != lost_.end()) return it->second;
        return durable.GetInt(key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override {
        const bool survives = Write();
        if (!groups_.empty())
            groups_.back()[std::string(key)] = value;
        else if (survives)
            durable.SetInt(key, value);
        else
            lost_[std::string(key)] = value;  // the dead process still reads what it wrote
    }
    bool HasKey(std::string_view key) override { return All().count(std::string(key)) != 0; }
    std::map<std::string, int> All() override {
        std::map<std::string, int> all = durable.All();
        for (auto& [k, v] : lost_) all[k] = v;
        for (auto& layer : groups_)
            for (auto& [k, v] : layer) all[k] = v;
        return all;
    }

protected:
    void BeginGroup() override { groups_.emplace_back(); }
    void CommitGroup() override {
        Layer top = std::move(groups_.back());
        groups_.pop_back();
        if (!groups_.empty()) {
            for (auto& [k, v] : top) groups_.back()[k] = v;
            return;
        }
        const bool survives = Write();
        for (auto& [k, v] : top) {
            if (survives)
                durable.SetInt(k, v);
            else
                lost_[k] = v;
        }
    }
    void AbandonGroup() override { groups_.pop_back(); }

private:
    using Layer = std::map<std::string, int, std::less<>>;
    bool Write() { return ++writes_ < cutAt_; }

    long cutAt_;
    long writes_ = 0;
    std::vector<Layer> groups_;
    Layer lost_;
};

}  // namespace eng::test
