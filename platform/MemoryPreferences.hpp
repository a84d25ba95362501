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
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void Save() override {}

    // Every key and its value, in key order.
    template <class F>
    void ForEach(F&& visit) const {
        for (const auto& [key, value] : values_) visit(key, value);
    }

private:
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace engine
