#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Information, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string category;
    std::string message;
};

// Process-wide log, safe to write from several threads. Every entry goes to the sink (stderr unless replaced) and to
// a ring buffer of the latest entries, which the debug overlay reads.
class Log {
public:
    static void Info(std::string_view category, std::string_view message);
    static void Warning(std::string_view category, std::string_view message);
    static void Error(std::string_view category, std::string_view message);
    static void Write(LogLevel level, std::string_view category, std::string_view message);

    // Oldest first; at most Capacity() entries.
    static std::vector<LogEntry> Recent();
    static std::vector<LogEntry> Recent(std::string_view category);
    static size_t Capacity();
    static void Clear();

    using Sink = std::function<void(const LogEntry&)>;
    // Replaces the sink; an empty sink silences output (the ring buffer still fills).
    static void SetSink(Sink sink);
    static void ResetSink();
};

const char* ToString(LogLevel level);

}  // namespace engine
