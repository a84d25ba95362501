/*
 * Holds an exclusive flock through an open descriptor. Acquire opens and locks the file, then
 * moves the descriptor into the caller's optional, whose value owns it from then on. On failure
 * the optional stays empty and error holds the reason.
 */
#include "platform/DataFolderLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

DataFolderLock::Outcome DataFolderLock::Acquire(const std::filesystem::path& folder,
                                                std::optional<DataFolderLock>& lock, std::string& error) {
    // Comes first because flock sets separate opens of one file against each other even within a
    // process: a lock still held here would make the same folder report HeldElsewhere.
    lock.reset();
    std::error_code ec;
    // ec is not read: if the folder is still missing, open fails below and supplies the reason.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    // The file itself is never removed: unlinking a lock file races with a
    // process that has just opened it and would lock a name nobody else sees.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = "cannot open the lock file '" + file.string() + "': " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        const int cause = errno;
        ::close(descriptor);
        if (cause == EWOULDBLOCK) {
            error = "another game is running with the data folder '" + folder.string() + "'";
            return Outcome::HeldElsewhere;
        }
        error = "cannot lock '" + file.string() + "': " + std::strerror(cause);
        return Outcome::Unavailable;
    }
    lock.emplace(DataFolderLock(descriptor, file));
    return Outcome::Held;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : descriptor_(other.descriptor_), file_(std::move(other.file_)) {
    // Without this, the temporary in Acquire would close the new owner's descriptor and drop the
    // lock.
    other.descriptor_ = -1;
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.descriptor_;
        file_ = std::move(other.file_);
        other.descriptor_ = -1;
    }
    return *this;
}

// Closing the descriptor releases the lock.
DataFolderLock::~DataFolderLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace engine
