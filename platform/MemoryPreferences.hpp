#pragma once
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/Preferences.hpp"

namespace engine {

// Preferences that live only as long as the object: for tests, the headless
// backend, and as the fallback when no file can be opened.
class MemoryPreferences final : public Preferences {
public:
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    void SetInt(std::string_view key, int value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void UpdateString(std::string_view key, TextChange change) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override {}
    void BeginBatch() override;
    bool CommitBatch() override;
    void RollbackBatch() override;

    // For tests of what a full disk does: after `count` more writes, every
    // write fails (is dropped, and fails the batch it is in). -1: never.
    void FailAfterWrites(int count) { writesBeforeFailure_ = count; }

    // The text under key; nullopt when there is none or it is an int.
    std::optional<std::string_view> FindString(std::string_view key) const;

    // Every key and its value, in key order.
    template <class F>
    void ForEach(F&& visit) const {
        for (const auto& [key, value] : values_) visit(key, value);
    }

private:
    using Values = std::map<std::string, std::variant<int, std::string>, std::less<>>;
    // Whether this write may land; a refused one fails the open batch.
    bool WriteAllowed();

    Values values_;
    Values beforeBatch_;  // the values when the outermost batch began
    int batchDepth_ = 0;
    bool batchFailed_ = false;
    int writesBeforeFailure_ = -1;
};

}  // namespace engine
