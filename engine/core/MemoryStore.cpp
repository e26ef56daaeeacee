/*
 * Reads search the open groups' layers and then the committed map, while writes touch just the
 * innermost layer, or the committed map when no group is open. Nothing below a layer changes until
 * its group commits, so abandoning needs no undo.
 */
#include "engine/core/MemoryStore.h"

namespace eng {

// Null means no layer holds the key, which keeps a stored 0 distinct from a missing one.
const int* MemoryStore::Find(std::string_view key) const {
    // The innermost group wrote last, so it is asked first.
    for (auto layer = groups_.rbegin(); layer != groups_.rend(); ++layer) {
        auto it = layer->find(key);
        if (it != layer->end()) return &it->second;
    }
    auto it = committed_.find(key);
    return it != committed_.end() ? &it->second : nullptr;
}

int MemoryStore::GetInt(std::string_view key, int defaultValue) {
    const int* value = Find(key);
    return value ? *value : defaultValue;
}

void MemoryStore::SetInt(std::string_view key, int value) {
    Layer& target = groups_.empty() ? committed_ : groups_.back();
    target.insert_or_assign(std::string(key), value);
}

bool MemoryStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

std::map<std::string, int> MemoryStore::All() {
    std::map<std::string, int> all(committed_.begin(), committed_.end());
    // Outermost first, so inner writes win: committed 1, outer 2, inner 3 gives 3.
    for (const Layer& layer : groups_)
        for (const auto& [key, value] : layer) all.insert_or_assign(key, value);
    return all;
}

void MemoryStore::BeginGroup() { groups_.emplace_back(); }

void MemoryStore::CommitGroup() {
    if (groups_.empty()) return;  // only AtomicGroup calls this, always paired; stay safe anyway
    Layer top = std::move(groups_.back());
    groups_.pop_back();
    // Chosen after the pop, when back() is the parent layer.
    Layer& below = groups_.empty() ? committed_ : groups_.back();
    for (auto& [key, value] : top) below.insert_or_assign(key, value);
}

void MemoryStore::AbandonGroup() {
    if (!groups_.empty()) groups_.pop_back();
}

}  // namespace eng
