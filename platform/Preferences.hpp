#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Persistent key/value settings. Ints and strings share one key space: storing
// a key as one type replaces whatever was stored under it, and reading it as
// the other type returns the default.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    virtual void Save() = 0;  // flushes; with write-through storage it may have nothing left to do

    // The text under key as `change` makes it from what the store holds when
    // the write lands (nullopt: no key, or not text). A file store reads and
    // writes in one transaction, so a value another program wrote in between
    // is the one changed, never overwritten; a write that has to wait runs
    // `change` again when it lands, so `change` must depend on its argument
    // only. Reads answer at once with `change` applied to the value known now.
    using TextChange = std::function<std::string(std::optional<std::string_view> stored)>;
    virtual void UpdateString(std::string_view key, TextChange change) {
        constexpr std::string_view kAbsent = "\x01" "absent" "\x01";
        const std::string stored = GetString(key, kAbsent);
        SetString(key, change(stored == kAbsent ? std::nullopt : std::optional<std::string_view>(stored)));
    }

    // Writes between BeginBatch and the outermost CommitBatch land together or
    // not at all; reads in between see them. Batches nest, and only the
    // outermost one commits. RollbackBatch, or a write that fails inside the
    // batch, drops the whole outermost batch. CommitBatch says whether the
    // batch was kept: false means it was dropped; true means it landed, or that
    // the store holds it, whole and in order, until it can be written
    // (SaveProblem says which).
    virtual void BeginBatch() = 0;
    virtual bool CommitBatch() = 0;
    virtual void RollbackBatch() = 0;

    // Empty while every change the store kept has been written; otherwise one
    // short line for the player on why progress is not being saved. Values
    // stay readable meanwhile, and the store keeps trying.
    virtual std::string SaveProblem() const { return {}; }
    // Tries again to write what could not be written yet; cheap when nothing waits.
    virtual void RetryPendingWrites() {}
};

// A batch as a value: committed by Commit, rolled back if it goes out of scope
// first (an early return, an exception).
class PreferenceBatch {
public:
    explicit PreferenceBatch(Preferences& store) : store_(store) { store_.BeginBatch(); }
    PreferenceBatch(const PreferenceBatch&) = delete;
    PreferenceBatch& operator=(const PreferenceBatch&) = delete;
    ~PreferenceBatch() {
        if (open_) store_.RollbackBatch();
    }
    bool Commit() {
        open_ = false;
        return store_.CommitBatch();
    }

private:
    Preferences& store_;
    bool open_ = true;
};

}  // namespace engine
