#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace payment_sandbox {

struct Order {
    std::string orderNo;
    std::string appOrderId;
    std::string appUserId;
    int64_t amount = 0;
    std::string kind;   // "web" or "card"
    std::string state;  // "pending", "paid" or "failed"
    int64_t created = 0;  // seconds since 1970 (UTC)
    std::string cardLastFour;  // card orders only; the rest of the card is never kept
};

// The sandbox's orders and settings in one SQLite file. Each change is its
// own committed transaction, so a killed process loses nothing it answered.
// Statements are prepared with bound parameters; nothing from a request
// becomes SQL text.
class OrderStore {
public:
    OrderStore() = default;
    ~OrderStore();
    OrderStore(const OrderStore&) = delete;
    OrderStore& operator=(const OrderStore&) = delete;

    bool Open(const std::filesystem::path& file, std::string& error);
    void Close();

    // The order already made for candidate.appOrderId, or candidate stored
    // under a fresh order number. replay tells which.
    std::optional<Order> CreateOrReplay(Order candidate, bool& replay, std::string& error);
    std::optional<Order> FindByOrderNo(const std::string& orderNo) const;
    std::optional<Order> FindByAppOrderId(const std::string& appOrderId) const;
    // Moves a pending order to state; false when it is not pending or unknown.
    bool SettlePending(const std::string& orderNo, const std::string& state);
    std::map<std::string, int64_t> CountByState() const;

    std::optional<std::string> Setting(const std::string& name) const;
    bool SetSetting(const std::string& name, const std::string& value);

private:
    std::optional<Order> FindBy(const char* column, const std::string& value) const;
    bool Insert(const Order& order, bool& duplicateOrderNo, std::string& error);

    mutable std::mutex mutex;
    sqlite3* db = nullptr;
};

// "SB" and 16 random digits from the system's cryptographic generator.
std::string NewOrderNo();

}  // namespace payment_sandbox
