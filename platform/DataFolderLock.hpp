#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Keeps a data folder to one running game: an advisory lock (flock) on a lock
// file in the folder, held for the life of the value and released by the
// system even when the process is killed. Two games on one folder would each
// write their own memory of the shop over the other's.
class DataFolderLock {
public:
    enum class Outcome { Held, HeldElsewhere, Unavailable };

    // Creates the folder and the lock file if needed and takes the lock without
    // waiting. HeldElsewhere: another process holds it. Unavailable: the lock
    // file cannot be made or locked (a read-only folder, say); error says why.
    static Outcome Acquire(const std::filesystem::path& folder, std::optional<DataFolderLock>& lock,
                           std::string& error);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    const std::filesystem::path& File() const { return file_; }

    static constexpr const char* kFileName = "tessaroo.lock";

private:
    DataFolderLock(int descriptor, std::filesystem::path file) : descriptor_(descriptor), file_(std::move(file)) {}
    int descriptor_ = -1;
    std::filesystem::path file_;
};

}  // namespace engine
