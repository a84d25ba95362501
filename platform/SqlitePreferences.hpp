#pragma once
#include <filesystem>
#include <memory>

#include "platform/Preferences.hpp"

namespace engine {

// Preferences in an SQLite file. Every Set and Delete is committed before it
// returns (a batch, as one transaction, when it ends) whenever the file can be
// written. When it cannot (disk full, read-only, locked by another program) the
// change is kept in memory and queued; later writes, Save and
// RetryPendingWrites try the queue again, in order, one transaction per batch,
// and never wait for a lock. An UpdateString reads the stored text inside the
// transaction that writes it, each time it is tried. A damaged file is renamed aside and replaced by a
// fresh one; a file that cannot be opened at all makes the store fall back to
// memory for this run (see docs/preferences.md).
class SqlitePreferences final : public Preferences {
public:
    explicit SqlitePreferences(std::filesystem::path file);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const override;
    void SetInt(std::string_view key, int value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void UpdateString(std::string_view key, TextChange change) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override;
    void BeginBatch() override;
    bool CommitBatch() override;
    void RollbackBatch() override;
    std::string SaveProblem() const override;
    void RetryPendingWrites() override;

    // True when the file is open and every kept change is written to it.
    bool IsPersistent() const;
    // For tests of what a full disk does: after `count` more statements (each
    // write and each commit counts), every one fails as a disk error would,
    // until this is called again. -1: never.
    void FailAfterWrites(int count);
    const std::filesystem::path& File() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
