#include "platform/SqlitePreferences.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/Log.hpp"
#include "platform/MemoryPreferences.hpp"

namespace engine {
namespace {

constexpr std::string_view kCategory = "Preferences";

// The value column has no declared type, so SQLite keeps each value's own type
// (integer or text); that is what lets GetInt tell an int from a string.
constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
constexpr const char* kSelect = "SELECT value FROM preferences WHERE key = ?1";
// The upsert form also checks, when prepared, that key is unique in an existing table.
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM preferences";

enum class OpenResult { Ready, Damaged, Unavailable };

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool IsDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Never an existing name: the damaged file is kept for the player or for support.
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.filename().string() + ".damaged-" + stamp;
    std::filesystem::path candidate = file.parent_path() / base;
    std::error_code ec;
    for (int counter = 2; std::filesystem::exists(candidate, ec); ++counter)
        candidate = file.parent_path() / (base + "-" + std::to_string(counter));
    return candidate;
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL, and an empty string_view may carry one.
    const char* data = text.data() ? text.data() : "";
    sqlite3_bind_text(statement, index, data, static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

struct SqlitePreferences::Impl {
    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::unique_ptr<MemoryPreferences> memory;  // set when the file could not be used
    std::string lastError;
    int batchDepth = 0;
    bool batchFailed = false;  // the open batch will not land: a write or its BEGIN failed

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt* s : {select, upsert, remove, removeAll}) sqlite3_finalize(s);
        select = upsert = remove = removeAll = nullptr;
        sqlite3_close(db);
        db = nullptr;
    }

    OpenResult Fail(int code) {
        lastError = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        return IsDamageCode(code) ? OpenResult::Damaged : OpenResult::Unavailable;
    }

    OpenResult Open() {
        lastError.clear();
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Fail(rc);
        // Another running copy of the game may hold the lock for a moment.
        sqlite3_busy_timeout(db, 1000);

        // Checking before anything writes keeps the bytes of a damaged file untouched.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc != SQLITE_OK) return Fail(rc);
        rc = sqlite3_step(check);
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(check);
            return Fail(rc);
        }
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        std::string result = verdict ? verdict : "";
        sqlite3_finalize(check);
        if (result != "ok") {
            std::replace(result.begin(), result.end(), '\n', ' ');
            lastError = "integrity check: " + result;
            return OpenResult::Damaged;
        }

        // Rollback journal with full sync: writes are rare, and one file (plus a
        // transient journal) is easy to move aside, copy or examine.
        for (const char* setup : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL", kCreateTable}) {
            rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Fail(rc);
        }

        // A table named preferences with other columns cannot be repaired without
        // guessing what its rows mean, so it counts as damage.
        const std::pair<const char*, sqlite3_stmt**> statements[] = {
            {kSelect, &select}, {kUpsert, &upsert}, {kDelete, &remove}, {kDeleteAll, &removeAll}};
        for (const auto& [sql, statement] : statements) {
            rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
            if ((rc & 0xff) == SQLITE_ERROR) {
                lastError = std::string("unexpected table layout: ") + sqlite3_errmsg(db);
                return OpenResult::Damaged;
            }
            if (rc != SQLITE_OK) return Fail(rc);  // e.g. busy: the file may be fine, so leave it alone
        }
        return OpenResult::Ready;
    }

    void FallBackToMemory(const std::string& reason) {
        Close();
        memory = std::make_unique<MemoryPreferences>();
        Log::Error(kCategory, "cannot open " + Quoted(file) + " (" + reason +
                                  "); settings are kept in memory and will not be saved this session");
    }

    void Start() {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return FallBackToMemory("cannot create its folder: " + ec.message());

        OpenResult result = Open();
        if (result == OpenResult::Damaged) {
            Close();
            const std::string reason = lastError;
            const std::filesystem::path aside = DamagedName(file);
            std::filesystem::rename(file, aside, ec);
            if (ec) return FallBackToMemory("damaged (" + reason + ") and cannot be moved aside: " + ec.message());
            Log::Error(kCategory, Quoted(file) + " is damaged (" + reason + "); moved it to " + Quoted(aside) +
                                      " and started a fresh preference store");
            result = Open();
        }
        if (result != OpenResult::Ready) FallBackToMemory(lastError);
    }

    bool Exec(const char* sql, std::string_view what) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        Log::Error(kCategory, "cannot " + std::string(what) + " in " + Quoted(file) + ": " + sqlite3_errmsg(db));
        return false;
    }

    // Runs a bound statement to completion; the statement is left reset for reuse.
    void Run(sqlite3_stmt* statement, std::string_view what, std::string_view key = {}) {
        // A batch that has failed writes nothing more: its transaction may be gone already.
        const int rc = batchDepth > 0 && batchFailed ? SQLITE_ABORT : sqlite3_step(statement);
        if (rc != SQLITE_DONE && batchDepth > 0) batchFailed = true;
        if (rc != SQLITE_DONE && rc != SQLITE_ABORT) {
            std::string message = "cannot " + std::string(what);
            if (!key.empty()) message += " '" + std::string(key) + "'";
            Log::Error(kCategory, message + " in " + Quoted(file) + ": " + sqlite3_errmsg(db));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    // Calls read(statement) on the row of key, if any; returns whether a row was found.
    template <class Read>
    bool Find(std::string_view key, Read read) {
        BindText(select, 1, key);
        const int rc = sqlite3_step(select);
        const bool found = rc == SQLITE_ROW;
        if (found) read(select);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Log::Error(kCategory, "cannot read '" + std::string(key) + "' from " + Quoted(file) + ": " +
                                      sqlite3_errmsg(db));
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return found;
    }
};

SqlitePreferences::SqlitePreferences(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->Start();
}

SqlitePreferences::~SqlitePreferences() = default;

int SqlitePreferences::GetInt(std::string_view key, int defaultValue) const {
    if (impl_->memory) return impl_->memory->GetInt(key, defaultValue);
    int result = defaultValue;
    impl_->Find(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return;
        // A hand-edited file may hold a 64-bit number; truncating it would be a wrong answer.
        const sqlite3_int64 value = sqlite3_column_int64(row, 0);
        if (value >= INT_MIN && value <= INT_MAX) result = static_cast<int>(value);
    });
    return result;
}

std::string SqlitePreferences::GetString(std::string_view key, std::string_view defaultValue) const {
    if (impl_->memory) return impl_->memory->GetString(key, defaultValue);
    std::string result(defaultValue);
    impl_->Find(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        result.assign(text, static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    });
    return result;
}

void SqlitePreferences::SetInt(std::string_view key, int value) {
    if (impl_->memory) return impl_->memory->SetInt(key, value);
    BindText(impl_->upsert, 1, key);
    sqlite3_bind_int(impl_->upsert, 2, value);
    impl_->Run(impl_->upsert, "store", key);
}

void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
    if (impl_->memory) return impl_->memory->SetString(key, value);
    BindText(impl_->upsert, 1, key);
    BindText(impl_->upsert, 2, value);
    impl_->Run(impl_->upsert, "store", key);
}

bool SqlitePreferences::HasKey(std::string_view key) const {
    if (impl_->memory) return impl_->memory->HasKey(key);
    return impl_->Find(key, [](sqlite3_stmt*) {});
}

void SqlitePreferences::DeleteKey(std::string_view key) {
    if (impl_->memory) return impl_->memory->DeleteKey(key);
    BindText(impl_->remove, 1, key);
    impl_->Run(impl_->remove, "delete", key);
}

void SqlitePreferences::DeleteAll() {
    if (impl_->memory) return impl_->memory->DeleteAll();
    impl_->Run(impl_->removeAll, "delete all keys");
}

// Every change is already committed when its call returns.
void SqlitePreferences::Save() {}

void SqlitePreferences::BeginBatch() {
    if (impl_->memory) return impl_->memory->BeginBatch();
    if (impl_->batchDepth++ > 0) return;
    impl_->batchFailed = false;
    // IMMEDIATE takes the write lock now, so the batch cannot fail half-way for want of it.
    if (!impl_->Exec("BEGIN IMMEDIATE", "begin a transaction")) impl_->batchFailed = true;
}

bool SqlitePreferences::CommitBatch() {
    if (impl_->memory) return impl_->memory->CommitBatch();
    if (impl_->batchDepth == 0) return false;
    if (--impl_->batchDepth > 0) return !impl_->batchFailed;
    if (!impl_->batchFailed && impl_->Exec("COMMIT", "commit a transaction")) return true;
    if (!sqlite3_get_autocommit(impl_->db)) impl_->Exec("ROLLBACK", "roll back a transaction");
    return false;
}

void SqlitePreferences::RollbackBatch() {
    if (impl_->memory) return impl_->memory->RollbackBatch();
    if (impl_->batchDepth == 0) return;
    impl_->batchFailed = true;
    if (--impl_->batchDepth > 0) return;
    if (!sqlite3_get_autocommit(impl_->db)) impl_->Exec("ROLLBACK", "roll back a transaction");
}

bool SqlitePreferences::IsPersistent() const { return impl_->memory == nullptr; }

const std::filesystem::path& SqlitePreferences::File() const { return impl_->file; }

}  // namespace engine
