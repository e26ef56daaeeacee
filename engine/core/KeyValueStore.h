#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace eng {

// The persistent store of 32-bit integers that outlives scenes and runs. Every SetInt is
// durable on return unless an AtomicGroup is open, in which case the outermost group's end
// makes all its writes durable together (or none of them).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual int GetInt(std::string_view key, int defaultValue) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    // A value that may wait for the next commit the game makes anyway (a clock stamp written
    // every second must not cost a disk write of its own). Readers see it at once; a store
    // without commits of its own writes it like any other.
    virtual void SetIntWithNextCommit(std::string_view key, int value) { SetInt(key, value); }
    virtual bool HasKey(std::string_view key) = 0;
    // Every key and value as committed plus the open group's writes; for reports and checks.
    virtual std::map<std::string, int> All() = 0;

protected:
    friend class AtomicGroup;
    // Groups nest: an inner group joins the outer one and only the outermost commits. An
    // abandoned inner group discards its own writes and leaves the outer group's standing.
    virtual void BeginGroup() = 0;
    virtual void CommitGroup() = 0;
    virtual void AbandonGroup() = 0;
};

// Scope of one atomic change: commits when left normally, commits nothing when left by an
// exception.
class AtomicGroup {
public:
    explicit AtomicGroup(KeyValueStore& store);
    ~AtomicGroup();
    AtomicGroup(const AtomicGroup&) = delete;
    AtomicGroup& operator=(const AtomicGroup&) = delete;

private:
    KeyValueStore& store_;
    int exceptionsAtStart_;
};

}  // namespace eng
