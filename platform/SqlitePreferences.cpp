#include "platform/SqlitePreferences.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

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
constexpr const char* kSelectAll = "SELECT key, value FROM preferences";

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

// One change, kept until it is written.
struct Change {
    enum class Kind { Set, Update, Delete, DeleteAll } kind;
    std::string key;
    std::variant<int, std::string> value;
    Preferences::TextChange update = {};  // of an Update: run on the stored text when written
};
using Transaction = std::vector<Change>;

// What the player is told; the log has the file and SQLite's own message.
std::string PlayerReason(int code) {
    switch (code & 0xff) {
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: return "the data folder cannot be written";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "the save file is in use by another program";
        default: return "the save file cannot be written";
    }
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
    int lastErrorCode = SQLITE_OK;
    // The store's own view: the file as last read, with every kept change on
    // top. Reads fall back to it when the file cannot be read, and answer from
    // it while changes wait, so a locked or full disk never shows defaults.
    MemoryPreferences view;
    std::deque<Transaction> pending;  // kept changes not yet written, oldest first
    Transaction open;                 // the changes of the open batch
    int batchDepth = 0;
    bool batchDropped = false;  // the open batch was rolled back, inside or out
    std::string problem;        // for the player; empty while writes land
    bool readProblemLogged = false;
    int writesBeforeFailure = -1;

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt* s : {select, upsert, remove, removeAll}) sqlite3_finalize(s);
        select = upsert = remove = removeAll = nullptr;
        sqlite3_close(db);
        db = nullptr;
    }

    OpenResult Fail(int code) {
        lastErrorCode = code;
        lastError = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        return IsDamageCode(code) ? OpenResult::Damaged : OpenResult::Unavailable;
    }

    OpenResult Open() {
        lastError.clear();
        lastErrorCode = SQLITE_OK;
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
        if (!LoadView()) return Fail(sqlite3_errcode(db));
        // From here on the game runs frames: a lock held elsewhere queues a
        // write for later instead of stalling the frame.
        sqlite3_busy_timeout(db, 0);
        return OpenResult::Ready;
    }

    bool LoadView() {
        view.DeleteAll();
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db, kSelectAll, -1, &all, nullptr) != SQLITE_OK) return false;
        int rc;
        while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_blob(all, 0));
            const std::string_view name(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
            Remember(name, all, 1);
        }
        sqlite3_finalize(all);
        return rc == SQLITE_DONE;
    }

    // Copies column `column` of a row into the view under key.
    void Remember(std::string_view key, sqlite3_stmt* row, int column) {
        if (sqlite3_column_type(row, column) == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, column);
            // A hand-edited file may hold a 64-bit number; truncating it would be a wrong answer.
            if (value >= INT_MIN && value <= INT_MAX) {
                view.SetInt(key, static_cast<int>(value));
                return;
            }
        } else if (sqlite3_column_type(row, column) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
            const auto length = static_cast<size_t>(sqlite3_column_bytes(row, column));
            view.SetString(key, std::string_view(text ? text : "", length));
            return;
        }
        // A type the game never stores (a hand-edited file): the file answers for it.
        view.DeleteKey(key);
    }

    void FallBackToMemory(const std::string& reason) {
        Close();
        memory = std::make_unique<MemoryPreferences>();
        const int code = lastErrorCode == SQLITE_OK ? SQLITE_CANTOPEN : lastErrorCode;
        problem = "Progress is not saved this session: " + PlayerReason(code) + ".";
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

    enum class ReadResult { Found, Absent, Failed };

    // Reads go to the file, so that a change made by another connection shows;
    // while changes of ours wait, or when the file cannot be read, the view answers.
    bool ViewAnswers() const { return batchDepth > 0 || !pending.empty(); }

    // Calls read(statement) on the row of key, if any, and refreshes the view from the file.
    template <class Read>
    ReadResult Find(std::string_view key, Read read) {
        BindText(select, 1, key);
        const int rc = sqlite3_step(select);
        ReadResult result = ReadResult::Failed;
        if (rc == SQLITE_ROW) {
            read(select);
            Remember(key, select, 0);
            result = ReadResult::Found;
        } else if (rc == SQLITE_DONE) {
            view.DeleteKey(key);
            result = ReadResult::Absent;
        } else if (!readProblemLogged) {
            // Logged once until a read works again: the game reads often.
            Log::Error(kCategory, "cannot read '" + std::string(key) + "' from " + Quoted(file) + ": " +
                                      sqlite3_errmsg(db) + "; values last read or written are used");
            readProblemLogged = true;
        }
        if (result != ReadResult::Failed) readProblemLogged = false;
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return result;
    }

    // A change: into the view at once, and into the open batch or the queue.
    void Keep(Change change) {
        switch (change.kind) {
            case Change::Kind::Set:
                if (const int* number = std::get_if<int>(&change.value))
                    view.SetInt(change.key, *number);
                else
                    view.SetString(change.key, std::get<std::string>(change.value));
                break;
            case Change::Kind::Update: view.UpdateString(change.key, change.update); break;
            case Change::Kind::Delete: view.DeleteKey(change.key); break;
            case Change::Kind::DeleteAll: view.DeleteAll(); break;
        }
        if (batchDepth > 0) {
            open.push_back(std::move(change));
            return;
        }
        pending.push_back(Transaction{std::move(change)});
        Flush();
    }

    // The injected failure of FailAfterWrites, as a disk error.
    bool InjectedFailure() {
        if (writesBeforeFailure < 0) return false;
        if (writesBeforeFailure == 0) return true;
        --writesBeforeFailure;
        return false;
    }

    // The text stored under key in the file (nullopt: no row, or not text);
    // SQLITE_OK or the code of the failed read.
    int StoredText(std::string_view key, std::optional<std::string>& text) {
        text.reset();
        BindText(select, 1, key);
        const int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW && sqlite3_column_type(select, 0) == SQLITE_TEXT) {
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            text.emplace(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One transaction for the whole of t; on failure nothing of it is written.
    // Returns SQLITE_OK or the code of the failure, with its text in error.
    int Write(const Transaction& t, std::string& error) {
        auto fail = [&](int code, const std::string& what) {
            error = what;
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return code;
        };
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, std::string("cannot begin a transaction: ") + sqlite3_errmsg(db));
        for (const Change& change : t) {
            if (InjectedFailure()) return fail(SQLITE_IOERR, "disk I/O error (injected)");
            sqlite3_stmt* statement = removeAll;
            std::string updated;
            if (change.kind == Change::Kind::Update) {
                // Read inside the transaction that writes: what another
                // connection wrote before it is what the change applies to.
                std::optional<std::string> stored;
                if (const int read = StoredText(change.key, stored); read != SQLITE_OK)
                    return fail(read, "cannot read '" + change.key + "' to change it: " + sqlite3_errmsg(db));
                updated = change.update(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
                statement = upsert;
                BindText(upsert, 1, change.key);
                BindText(upsert, 2, updated);
            } else if (change.kind == Change::Kind::Set) {
                statement = upsert;
                BindText(upsert, 1, change.key);
                if (const int* number = std::get_if<int>(&change.value))
                    sqlite3_bind_int(upsert, 2, *number);
                else
                    BindText(upsert, 2, std::get<std::string>(change.value));
            } else if (change.kind == Change::Kind::Delete) {
                statement = remove;
                BindText(remove, 1, change.key);
            }
            rc = sqlite3_step(statement);
            const std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            if (rc != SQLITE_DONE)
                return fail(rc, (change.kind == Change::Kind::DeleteAll ? "cannot delete all keys"
                                                                        : "cannot write '" + change.key + "'") +
                                    ": " + message);
        }
        if (InjectedFailure()) return fail(SQLITE_IOERR, "disk I/O error (injected)");
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, std::string("cannot commit a transaction: ") + sqlite3_errmsg(db));
        return SQLITE_OK;
    }

    // Writes the queue in order and stops at the first transaction that fails,
    // so that a later change never lands before an earlier one.
    void Flush() {
        while (!pending.empty()) {
            std::string error;
            const int rc = Write(pending.front(), error);
            if (rc != SQLITE_OK) {
                if (problem.empty())
                    Log::Error(kCategory, "cannot save to " + Quoted(file) + " (" + error + "); " +
                                              "the changes are kept in memory and written when it works again");
                problem = "Progress cannot be saved: " + PlayerReason(rc) + ". The game keeps trying.";
                return;
            }
            pending.pop_front();
        }
        if (!problem.empty()) {
            Log::Info(kCategory, "saving to " + Quoted(file) + " works again; every kept change is written");
            problem.clear();
        }
    }
};

SqlitePreferences::SqlitePreferences(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->Start();
}

SqlitePreferences::~SqlitePreferences() {
    if (impl_->memory) return;
    if (impl_->batchDepth > 0) {
        impl_->batchDepth = 0;
        impl_->open.clear();
    }
    impl_->Flush();
    if (!impl_->pending.empty())
        Log::Error(kCategory, std::to_string(impl_->pending.size()) + " changes could not be written to " +
                                  Quoted(impl_->file) + " and are lost");
}

int SqlitePreferences::GetInt(std::string_view key, int defaultValue) const {
    if (impl_->memory) return impl_->memory->GetInt(key, defaultValue);
    if (impl_->ViewAnswers()) return impl_->view.GetInt(key, defaultValue);
    int result = defaultValue;
    const auto found = impl_->Find(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return;
        const sqlite3_int64 value = sqlite3_column_int64(row, 0);
        if (value >= INT_MIN && value <= INT_MAX) result = static_cast<int>(value);
    });
    return found == Impl::ReadResult::Failed ? impl_->view.GetInt(key, defaultValue) : result;
}

std::string SqlitePreferences::GetString(std::string_view key, std::string_view defaultValue) const {
    if (impl_->memory) return impl_->memory->GetString(key, defaultValue);
    if (impl_->ViewAnswers()) return impl_->view.GetString(key, defaultValue);
    std::string result(defaultValue);
    const auto found = impl_->Find(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        result.assign(text, static_cast<size_t>(sqlite3_column_bytes(row, 0)));
    });
    return found == Impl::ReadResult::Failed ? impl_->view.GetString(key, defaultValue) : result;
}

bool SqlitePreferences::HasKey(std::string_view key) const {
    if (impl_->memory) return impl_->memory->HasKey(key);
    if (impl_->ViewAnswers()) return impl_->view.HasKey(key);
    const auto found = impl_->Find(key, [](sqlite3_stmt*) {});
    return found == Impl::ReadResult::Failed ? impl_->view.HasKey(key) : found == Impl::ReadResult::Found;
}

void SqlitePreferences::SetInt(std::string_view key, int value) {
    if (impl_->memory) return impl_->memory->SetInt(key, value);
    impl_->Keep({Change::Kind::Set, std::string(key), value});
}

void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
    if (impl_->memory) return impl_->memory->SetString(key, value);
    impl_->Keep({Change::Kind::Set, std::string(key), std::string(value)});
}

void SqlitePreferences::UpdateString(std::string_view key, TextChange change) {
    if (impl_->memory) return impl_->memory->UpdateString(key, std::move(change));
    impl_->Keep({Change::Kind::Update, std::string(key), 0, std::move(change)});
}

void SqlitePreferences::DeleteKey(std::string_view key) {
    if (impl_->memory) return impl_->memory->DeleteKey(key);
    impl_->Keep({Change::Kind::Delete, std::string(key), 0});
}

void SqlitePreferences::DeleteAll() {
    if (impl_->memory) return impl_->memory->DeleteAll();
    impl_->Keep({Change::Kind::DeleteAll, {}, 0});
}

// Changes are written as they are made; what waits is tried again here.
void SqlitePreferences::Save() { RetryPendingWrites(); }

void SqlitePreferences::RetryPendingWrites() {
    if (impl_->memory || impl_->pending.empty()) return;
    impl_->Flush();
}

void SqlitePreferences::BeginBatch() {
    if (impl_->memory) return impl_->memory->BeginBatch();
    impl_->view.BeginBatch();
    if (impl_->batchDepth++ > 0) return;
    impl_->open.clear();
    impl_->batchDropped = false;
}

bool SqlitePreferences::CommitBatch() {
    if (impl_->memory) return impl_->memory->CommitBatch();
    if (impl_->batchDepth == 0) return false;
    impl_->view.CommitBatch();
    if (--impl_->batchDepth > 0) return !impl_->batchDropped;
    Transaction changes = std::move(impl_->open);
    impl_->open.clear();
    if (impl_->batchDropped) return false;
    // Kept from here on: written now, or later and whole, in its turn.
    if (!changes.empty()) impl_->pending.push_back(std::move(changes));
    impl_->Flush();
    return true;
}

void SqlitePreferences::RollbackBatch() {
    if (impl_->memory) return impl_->memory->RollbackBatch();
    if (impl_->batchDepth == 0) return;
    impl_->view.RollbackBatch();
    impl_->batchDropped = true;
    if (--impl_->batchDepth == 0) impl_->open.clear();
}

std::string SqlitePreferences::SaveProblem() const { return impl_->problem; }

bool SqlitePreferences::IsPersistent() const { return impl_->memory == nullptr && impl_->pending.empty(); }

void SqlitePreferences::FailAfterWrites(int count) { impl_->writesBeforeFailure = count; }

const std::filesystem::path& SqlitePreferences::File() const { return impl_->file; }

}  // namespace engine
