/*
 * Copies each log entry into a fixed ring of 512 slots, then hands it to stderr or to a
 * replacement sink. All state sits in one object behind one mutex, which stays held while the sink
 * runs, so a slow sink holds up other threads that log.
 */
#include "platform/Log.hpp"

#include <array>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

constexpr size_t kCapacity = 512;

// One log for the process, written by every thread that runs a scene. Recursive, so a
// sink that logs does not deadlock.
struct LogState {
    std::recursive_mutex mutex;
    std::array<LogEntry, kCapacity> ring;
    // The slot the next entry goes into; count is how many slots hold entries and stops growing at
    // kCapacity.
    size_t next = 0;
    size_t count = 0;
    Log::Sink sink;
    // Tells an empty sink set on purpose, which means silence, from no replacement at all, which
    // means stderr.
    bool sinkReplaced = false;
};

LogState& State() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static LogState state;
    return state;
}

void WriteToStderr(const LogEntry& entry) {
    std::fprintf(stderr, "[%s] %s: %s\n", ToString(entry.level), entry.category.c_str(), entry.message.c_str());
}

}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Information: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view category, std::string_view message) {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    LogEntry& slot = s.ring[s.next];
    slot.level = level;
    slot.category.assign(category);
    slot.message.assign(message);
    s.next = (s.next + 1) % kCapacity;
    if (s.count < kCapacity) ++s.count;
    if (!s.sinkReplaced) {
        WriteToStderr(slot);
    } else if (s.sink) {
        s.sink(slot);
    }
}

void Log::Info(std::string_view category, std::string_view message) { Write(LogLevel::Information, category, message); }
void Log::Warning(std::string_view category, std::string_view message) { Write(LogLevel::Warning, category, message); }
void Log::Error(std::string_view category, std::string_view message) { Write(LogLevel::Error, category, message); }

std::vector<LogEntry> Log::Recent() {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    std::vector<LogEntry> out;
    out.reserve(s.count);
    // Index of the oldest entry. With next 5 and count 5 it is 0; once the ring is full, with next
    // 3, it is 3, the slot due to be overwritten. Adding kCapacity first keeps the subtraction
    // from going below zero.
    const size_t first = (s.next + kCapacity - s.count) % kCapacity;
    for (size_t i = 0; i < s.count; ++i) out.push_back(s.ring[(first + i) % kCapacity]);
    return out;
}

std::vector<LogEntry> Log::Recent(std::string_view category) {
    std::vector<LogEntry> out;
    // Recent() returns a copy, so moving entries out of it leaves the ring intact.
    for (LogEntry& e : Recent())
        if (e.category == category) out.push_back(std::move(e));
    return out;
}

size_t Log::Capacity() { return kCapacity; }

void Log::Clear() {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    // Only the positions are reset; old texts stay in their slots until overwritten.
    s.next = 0;
    s.count = 0;
}

void Log::SetSink(Sink sink) {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
    s.sinkReplaced = true;
}

void Log::ResetSink() {
    LogState& s = State();
    const std::lock_guard lock(s.mutex);
    s.sink = nullptr;
    s.sinkReplaced = false;
}

}  // namespace engine
