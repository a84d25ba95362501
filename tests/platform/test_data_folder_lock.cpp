/*
 * Checks that a data folder has one lock holder at a time, both inside one process and between
 * processes. Acquire reports an Outcome, puts the lock into an optional that holds it until reset
 * or destroyed, and explains a refusal in a string. The fixture gives each test process a
 * temporary folder of its own. The tests across processes fork children, which leave through _exit
 * or a signal.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/DataFolderLock.hpp"

namespace fs = std::filesystem;
using engine::DataFolderLock;
using Outcome = DataFolderLock::Outcome;

namespace {

class DataFolderLockTest : public ::testing::Test {
protected:
    DataFolderLockTest() {
        // The process id keeps test processes that run side by side out of each other's folder;
        // the removal below clears what an earlier process with the same id left.
        folder = fs::temp_directory_path() / ("tessaroo-lock-" + std::to_string(::getpid()));
        fs::remove_all(folder);
    }
    ~DataFolderLockTest() override {
        std::error_code ec;
        // The overload with an error code reports a failed removal without throwing, which would
        // end the program from a destructor.
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string error;
};

TEST_F(DataFolderLockTest, OneHolderAtATimeUntilItLetsGo) {
    std::optional<DataFolderLock> first;
    ASSERT_EQ(DataFolderLock::Acquire(folder / "data", first, error), Outcome::Held) << error;
    EXPECT_TRUE(fs::exists(folder / "data" / DataFolderLock::kFileName)) << "the folder is made for it";

    std::optional<DataFolderLock> second;
    EXPECT_EQ(DataFolderLock::Acquire(folder / "data", second, error), Outcome::HeldElsewhere);
    EXPECT_FALSE(second.has_value());
    EXPECT_NE(error.find((folder / "data").string()), std::string::npos) << error;

    // Moving out of an optional leaves it engaged with a moved-from lock, so the reset below runs
    // that lock's destructor. It must not release what `moved` now owns.
    std::optional<DataFolderLock> moved = std::move(first);
    first.reset();
    EXPECT_EQ(DataFolderLock::Acquire(folder / "data", second, error), Outcome::HeldElsewhere)
        << "a moved lock is still held";
    moved.reset();
    EXPECT_EQ(DataFolderLock::Acquire(folder / "data", second, error), Outcome::Held) << error;
}

// Another process, as a second game would be; a killed holder lets go too.
TEST_F(DataFolderLockTest, AnotherProcessIsKeptOutAndAKilledHolderLetsGo) {
    std::optional<DataFolderLock> lock;
    ASSERT_EQ(DataFolderLock::Acquire(folder, lock, error), Outcome::Held) << error;
    // The child passes its outcome back as the exit status. It ends with _exit so that it neither
    // carries on with the test nor runs the fixture's destructor, which would delete the folder
    // under the parent.
    auto childOutcome = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            std::optional<DataFolderLock> mine;
            std::string ignored;
            ::_exit(static_cast<int>(DataFolderLock::Acquire(folder, mine, ignored)));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that died of a signal reads as Unavailable, which fails the comparisons below.
        return WIFEXITED(status) ? static_cast<Outcome>(WEXITSTATUS(status)) : Outcome::Unavailable;
    };
    EXPECT_EQ(childOutcome(), Outcome::HeldElsewhere);
    lock.reset();

    const pid_t holder = ::fork();
    if (holder == 0) {
        std::optional<DataFolderLock> mine;
        std::string ignored;
        DataFolderLock::Acquire(folder, mine, ignored);
        ::pause();
        ::_exit(0);
    }
    // The holder may not have the lock yet; wait until the lock is seen held, then kill it.
    std::optional<DataFolderLock> probe;
    for (int i = 0; i < 1000 && DataFolderLock::Acquire(folder, probe, error) == Outcome::Held; ++i) {
        probe.reset();
        ::usleep(1000);
    }
    ASSERT_FALSE(probe.has_value()) << "the child never took the lock";
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The waitpid above returns once the holder is dead. SIGKILL let it run no destructor, so the
    // release has to come with the end of the process.
    EXPECT_EQ(DataFolderLock::Acquire(folder, probe, error), Outcome::Held) << error;
}

TEST_F(DataFolderLockTest, AFolderThatCannotHoldALockFileIsNamed) {
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so a regular file stands where
    // Acquire would need a folder.
    std::ofstream(folder / "plain-file") << "not a folder";
    std::optional<DataFolderLock> lock;
    EXPECT_EQ(DataFolderLock::Acquire(folder / "plain-file", lock, error), Outcome::Unavailable);
    EXPECT_FALSE(lock.has_value());
    EXPECT_NE(error.find("plain-file"), std::string::npos) << error;
}

}  // namespace
