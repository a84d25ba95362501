/*
 * Holds preferences in memory as ints or strings, with nested batches that are undone from a
 * snapshot. Each change first asks WriteAllowed, which can refuse writes after a set number; a
 * refused setter returns without reporting it. Within a batch the refusal is remembered, and the
 * outermost CommitBatch then restores the snapshot and returns false.
 */
#include "platform/MemoryPreferences.hpp"

namespace engine {

int MemoryPreferences::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A value stored as another type counts as absent: the default comes back, with no conversion.
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

std::string MemoryPreferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

bool MemoryPreferences::WriteAllowed() {
    // Negative means no limit. A count of 2 lets two writes through, and at 0 each later one is
    // refused.
    if (writesBeforeFailure_ < 0) return true;
    if (writesBeforeFailure_ > 0) {
        --writesBeforeFailure_;
        return true;
    }
    if (batchDepth_ > 0) batchFailed_ = true;
    return false;
}

void MemoryPreferences::BeginBatch() {
    // Only the outermost batch copies the store; inner ones just add depth and share its snapshot
    // and failure flag.
    if (batchDepth_++ == 0) {
        beforeBatch_ = values_;
        batchFailed_ = false;
    }
}

bool MemoryPreferences::CommitBatch() {
    if (batchDepth_ == 0) return false;
    // An inner commit settles nothing; it reports whether the batch has failed so far.
    if (--batchDepth_ > 0) return !batchFailed_;
    if (batchFailed_) values_ = std::move(beforeBatch_);
    beforeBatch_.clear();
    return !batchFailed_;
}

void MemoryPreferences::RollbackBatch() {
    if (batchDepth_ == 0) return;
    // Set before the depth test, so rolling back an inner batch also makes the outermost commit
    // undo everything.
    batchFailed_ = true;
    if (--batchDepth_ > 0) return;
    values_ = std::move(beforeBatch_);
    beforeBatch_.clear();
}

void MemoryPreferences::SetInt(std::string_view key, int value) {
    if (!WriteAllowed()) return;
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        it->second = value;
    }
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
    if (!WriteAllowed()) return;
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else {
        it->second = std::string(value);
    }
}

std::optional<std::string_view> MemoryPreferences::FindString(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const std::string* value = std::get_if<std::string>(&it->second);
    // The view points into the stored string, so it must not be used after that entry is changed
    // or erased.
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
}

void MemoryPreferences::UpdateString(std::string_view key, TextChange change) {
    if (!WriteAllowed()) return;
    // A refused write never calls change. The key is looked up again afterwards, so the iterator
    // is fresh even if change altered the store.
    std::string value = change(FindString(key));
    const auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

bool MemoryPreferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPreferences::DeleteKey(std::string_view key) {
    // Deleting an absent key still uses up one permitted write.
    if (!WriteAllowed()) return;
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPreferences::DeleteAll() {
    // Counts as a single write, however many keys it clears.
    if (WriteAllowed()) values_.clear();
}

}  // namespace engine
