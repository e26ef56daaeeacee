#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/KeyValueStore.h"

namespace eng {

// The key-value store kept in memory, for tests and tools that must not touch a save file.
// It keeps SqliteStore's group semantics exactly, so a rule tested against it behaves the same
// against the real save: an inner group joins the outer one, reads see the open groups'
// writes, an abandoned group (at any depth) drops only its own writes.
class MemoryStore final : public KeyValueStore {
public:
    MemoryStore() = default;
    // A copy taken in the middle of a group would carry half a transaction; nobody needs one.
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    int GetInt(std::string_view key, int defaultValue) override;
    void SetInt(std::string_view key, int value) override;
    bool HasKey(std::string_view key) override;
    std::map<std::string, int> All() override;

protected:
    void BeginGroup() override;
    void CommitGroup() override;
    void AbandonGroup() override;

private:
    // std::less<> lets a string_view look a key up without building a std::string per read.
    using Layer = std::map<std::string, int, std::less<>>;

    const int* Find(std::string_view key) const;

    Layer committed_;
    // One layer of writes per open group, outermost first: committing an inner group folds its
    // layer into the one below (like RELEASE of a savepoint), abandoning drops it (like ROLLBACK
    // TO), and only the outermost layer folds into committed_.
    std::vector<Layer> groups_;
};

}  // namespace eng
