/*
 * Keeps orders and named settings in SQLite behind one connection and one mutex. Open creates the
 * tables, and until it succeeds or after Close the other calls report failure or return nothing.
 * An order enters through CreateOrReplay, which looks for the app's order id, inserts under a
 * random number and looks again if the insert failed. It leaves the pending state once, through
 * SettlePending. The public calls take the mutex themselves and it is not recursive, so code that
 * holds it may call Insert but not the Find methods.
 */
#include "tools/sandbox/OrderStore.hpp"

#include "platform/Crypto.hpp"

#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace payment_sandbox {
namespace {

// Finalizes its statement on leaving scope. Callers declare it after the lock, so it is destroyed
// while the mutex is still held, and no statement is left open when Close runs; sqlite3_close
// refuses a connection that still has one.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    // A failed prepare leaves handle null, which operator bool reports; callers test that before
    // binding.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return handle != nullptr; }
    void Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so text may go away before the step.
        // Parameter indexes start at 1, column indexes at 0.
        sqlite3_bind_text(handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, int64_t value) { sqlite3_bind_int64(handle, index, value); }
    // An SQL NULL becomes an empty string. The text is fetched before its byte count, so the count
    // belongs to the UTF-8 form.
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(handle, column);
        return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(handle, column))
                    : std::string();
    }
};

// Run at each Open. IF NOT EXISTS leaves existing tables as they are, so a column changed here
// does not reach a file made earlier. The UNIQUE on app_order_id is what makes CreateOrReplay hold
// for concurrent requests.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS orders ("
    " order_no TEXT PRIMARY KEY,"
    " app_order_id TEXT NOT NULL UNIQUE,"
    " app_user_id TEXT NOT NULL,"
    " amount INTEGER NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('web', 'card')),"
    " state TEXT NOT NULL CHECK (state IN ('pending', 'paid', 'failed')),"
    " created INTEGER NOT NULL,"
    " card_last_four TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);";

// ReadOrder reads these by position, so a change of order here must be made there too.
const char* kOrderColumns = "order_no, app_order_id, app_user_id, amount, kind, state, created, card_last_four";

// The statement must stand on a row, that is, its last step returned SQLITE_ROW.
Order ReadOrder(const Statement& row) {
    Order order;
    order.orderNo = row.Text(0);
    order.appOrderId = row.Text(1);
    order.appUserId = row.Text(2);
    order.amount = sqlite3_column_int64(row.handle, 3);
    order.kind = row.Text(4);
    order.state = row.Text(5);
    order.created = sqlite3_column_int64(row.handle, 6);
    order.cardLastFour = row.Text(7);
    return order;
}

}  // namespace

// Only draws a number; whether it is free is decided by the primary key when the order is
// inserted.
std::string NewOrderNo() { return "SB" + engine::SecureRandomText("0123456789", 16); }

OrderStore::~OrderStore() { Close(); }

bool OrderStore::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(mutex);
    // An open store stays on its present file, even if another one is named.
    if (db) return true;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the message, so
        // it is closed only after the text is built.
        error = "cannot open the order store " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot set up the order store " + file.string() + ": " + (message ? message : "unknown error");
        sqlite3_free(message);
        // Leaves db null after a failed setup, so a non-null db always has its tables and Open can
        // be tried again.
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    return true;
}

void OrderStore::Close() {
    std::lock_guard lock(mutex);
    if (db) sqlite3_close(db);
    db = nullptr;
}

// A column name cannot be a bound parameter, so it is joined into the SQL; the value is bound.
std::optional<Order> OrderStore::FindBy(const char* column, const std::string& value) const {
    // column is one of two fixed names chosen by this file, never input.
    const std::string sql = std::string("SELECT ") + kOrderColumns + " FROM orders WHERE " + column + " = ?1";
    std::lock_guard lock(mutex);
    if (!db) return std::nullopt;
    Statement select(db, sql.c_str());
    if (!select) return std::nullopt;
    select.Bind(1, value);
    // Both columns are unique, so there is at most one row. An unknown value and a failed read
    // both come back as nullopt.
    if (sqlite3_step(select.handle) != SQLITE_ROW) return std::nullopt;
    return ReadOrder(select);
}

std::optional<Order> OrderStore::FindByOrderNo(const std::string& orderNo) const { return FindBy("order_no", orderNo); }

std::optional<Order> OrderStore::FindByAppOrderId(const std::string& appOrderId) const {
    return FindBy("app_order_id", appOrderId);
}

// Takes no lock: the caller holds the mutex and has checked db. duplicateOrderNo is written only
// when the step fails, so the caller sets it to false first.
bool OrderStore::Insert(const Order& order, bool& duplicateOrderNo, std::string& error) {
    Statement insert(db,
                     "INSERT INTO orders (order_no, app_order_id, app_user_id, amount, kind, state, created,"
                     " card_last_four) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert) {
        error = std::string("order store: ") + sqlite3_errmsg(db);
        return false;
    }
    insert.Bind(1, order.orderNo);
    insert.Bind(2, order.appOrderId);
    insert.Bind(3, order.appUserId);
    insert.Bind(4, order.amount);
    insert.Bind(5, order.kind);
    insert.Bind(6, order.state);
    insert.Bind(7, order.created);
    insert.Bind(8, order.cardLastFour);
    if (sqlite3_step(insert.handle) == SQLITE_DONE) return true;
    // A taken order number gives the primary key code, a taken app_order_id the unique one; only
    // the first is worth another draw.
    duplicateOrderNo = sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_PRIMARYKEY;
    error = std::string("order store: ") + sqlite3_errmsg(db);
    return false;
}

std::optional<Order> OrderStore::CreateOrReplay(Order candidate, bool& replay, std::string& error) {
    replay = false;
    if (auto existing = FindByAppOrderId(candidate.appOrderId)) {
        replay = true;
        return existing;
    }
    // Replaces whatever creation time the caller passed in.
    candidate.created = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    {
        std::lock_guard lock(mutex);
        if (!db) {
            error = "order store is closed";
            return std::nullopt;
        }
        // A fresh number that happens to be taken is drawn again; the unique
        // app_order_id decides a race between two requests for the same order.
        for (int attempt = 0; attempt < 8; ++attempt) {
            candidate.orderNo = NewOrderNo();
            bool duplicateOrderNo = false;
            // On success candidate already holds its number and time, so it is returned without
            // being read back.
            if (Insert(candidate, duplicateOrderNo, error)) return candidate;
            // Another number would not cure any other failure, such as an app_order_id that was
            // inserted since the first look.
            if (!duplicateOrderNo) break;
        }
    }
    // Reached with the mutex released, since the lookup takes it again. If another request stored
    // the order first, its row is the answer and the insert's error is dropped; otherwise that
    // error stays for the caller.
    if (auto existing = FindByAppOrderId(candidate.appOrderId)) {
        replay = true;
        error.clear();
        return existing;
    }
    return std::nullopt;
}

bool OrderStore::SettlePending(const std::string& orderNo, const std::string& state) {
    std::lock_guard lock(mutex);
    if (!db) return false;
    // The test for pending is part of the update, so when one caller pays and another cancels the
    // same order, the first one wins and the second gets false.
    Statement update(db, "UPDATE orders SET state = ?1 WHERE order_no = ?2 AND state = 'pending'");
    if (!update) return false;
    update.Bind(1, state);
    update.Bind(2, orderNo);
    // The change count belongs to the connection's latest change, so it is read before the mutex
    // is released.
    return sqlite3_step(update.handle) == SQLITE_DONE && sqlite3_changes(db) == 1;
}

// A state without orders has no entry: two paid and one pending give paid 2 and pending 1, with no
// failed. A closed store gives an empty map.
std::map<std::string, int64_t> OrderStore::CountByState() const {
    std::map<std::string, int64_t> counts;
    std::lock_guard lock(mutex);
    if (!db) return counts;
    Statement select(db, "SELECT state, COUNT(*) FROM orders GROUP BY state");
    if (!select) return counts;
    while (sqlite3_step(select.handle) == SQLITE_ROW) counts[select.Text(0)] = sqlite3_column_int64(select.handle, 1);
    return counts;
}

// An empty stored value comes back as an empty string, while an unknown name gives nullopt.
std::optional<std::string> OrderStore::Setting(const std::string& name) const {
    std::lock_guard lock(mutex);
    if (!db) return std::nullopt;
    Statement select(db, "SELECT value FROM settings WHERE name = ?1");
    if (!select) return std::nullopt;
    select.Bind(1, name);
    if (sqlite3_step(select.handle) != SQLITE_ROW) return std::nullopt;
    return select.Text(0);
}

bool OrderStore::SetSetting(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex);
    if (!db) return false;
    // One statement inserts or overwrites; excluded stands for the row the insert tried to add.
    Statement upsert(db, "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                         " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    if (!upsert) return false;
    upsert.Bind(1, name);
    upsert.Bind(2, value);
    return sqlite3_step(upsert.handle) == SQLITE_DONE;
}

}  // namespace payment_sandbox
