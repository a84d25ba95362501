// One save file shared by two connections: changes computed from what is
// stored when they land, and a write lock held elsewhere that neither stalls
// nor reorders nor drops what the game saves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Log.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/platform/OtherProgram.hpp"

namespace fs = std::filesystem;
using engine::MemoryPreferences;
using engine::PreferenceBatch;
using engine::Preferences;
using engine::SqlitePreferences;

namespace {

using platform_test::OtherProgram;

fs::path FreshFolder(const char* tag) {
    static int counter = 0;
    const fs::path path =
        fs::temp_directory_path() / ("tessaroo-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++counter));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// A tally kept as text: one more each time, from whatever is stored.
Preferences::TextChange AddOne() {
    return [](std::optional<std::string_view> stored) {
        return std::to_string((stored ? std::stoi(std::string(*stored)) : 0) + 1);
    };
}

class SharedFile : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        engine::Log::SetSink({});
    }
    void TearDown() override {
        engine::Log::ResetSink();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder = FreshFolder("shared");
    fs::path file = folder / "preferences.sqlite3";
};

// What a change is given: the text stored, or nothing for a missing key or an int.
TEST_F(SharedFile, AChangeSeesTheStoredTextOrNothing) {
    MemoryPreferences memory;
    SqlitePreferences sqlite(file);
    for (Preferences* store : {static_cast<Preferences*>(&memory), static_cast<Preferences*>(&sqlite)}) {
        SCOPED_TRACE(store == &memory ? "memory" : "sqlite");
        // The file store runs a change on its own copy and again on the file: the last run counts.
        std::string seen;
        auto record = [&](std::optional<std::string_view> stored) {
            seen = stored ? "'" + std::string(*stored) + "'" : "none";
            return stored ? std::string(*stored) + "+" : std::string("new");
        };
        store->UpdateString("missing", record);
        EXPECT_EQ(seen, "none");
        store->SetInt("number", 7);
        store->UpdateString("number", record);
        EXPECT_EQ(seen, "none");
        store->SetString("text", "a");
        store->UpdateString("text", record);
        EXPECT_EQ(seen, "'a'");
        EXPECT_EQ(store->GetString("missing"), "new");
        EXPECT_EQ(store->GetString("number"), "new") << "the text replaces the int";
        EXPECT_EQ(store->GetString("text"), "a+");
    }
    EXPECT_EQ(SqlitePreferences(file).GetString("text"), "a+") << "and it is on disk";
}

// A change that had to wait is made again on the file as it is when it lands,
// so a write another connection made meanwhile is kept.
TEST_F(SharedFile, AWaitingChangeIsAppliedToWhatIsStoredWhenItLands) {
    SqlitePreferences first(file), second(file);
    first.UpdateString("tally", AddOne());
    second.UpdateString("tally", AddOne());
    EXPECT_EQ(first.GetString("tally"), "2") << "each read the other's write inside its own transaction";

    first.FailAfterWrites(0);
    first.UpdateString("tally", AddOne());
    EXPECT_EQ(first.GetString("tally"), "3") << "the game reads its own change at once";
    second.UpdateString("tally", AddOne());
    second.UpdateString("tally", AddOne());
    EXPECT_EQ(second.GetString("tally"), "4");
    first.FailAfterWrites(-1);
    first.RetryPendingWrites();
    EXPECT_EQ(first.SaveProblem(), "");
    EXPECT_EQ(SqlitePreferences(file).GetString("tally"), "5") << "no change overwrote another";
    EXPECT_EQ(first.GetString("tally"), "5");
    engine::Log::Clear();
}

// The same within a batch: the batch's other writes land with the change or not at all.
TEST_F(SharedFile, AChangeInABatchLandsWithTheBatch) {
    SqlitePreferences first(file), second(file);
    second.SetString("tally", "10");
    for (int failAt = 0; failAt <= 3; ++failAt) {
        SCOPED_TRACE("failing at statement " + std::to_string(failAt));
        first.FailAfterWrites(failAt);
        PreferenceBatch batch(first);
        first.UpdateString("tally", AddOne());
        first.SetInt("Complete_" + std::to_string(failAt), 1);
        EXPECT_TRUE(batch.Commit());
        // Three statements: the change, the set and the commit.
        const bool landed = failAt >= 3;
        EXPECT_EQ(first.SaveProblem().empty(), landed);
        SqlitePreferences reader(file);
        EXPECT_EQ(reader.HasKey("Complete_" + std::to_string(failAt)), landed);
        EXPECT_EQ(reader.GetString("tally"), landed ? "11" : "10");
        // The other program moves on; the kept batch applies to what it wrote.
        if (!landed) second.SetString("tally", "20");
        first.FailAfterWrites(-1);
        first.RetryPendingWrites();
        EXPECT_EQ(SqlitePreferences(file).GetString("tally"), landed ? "11" : "21");
        EXPECT_EQ(SqlitePreferences(file).GetInt("Complete_" + std::to_string(failAt)), 1);
        second.SetString("tally", "10");
    }
    engine::Log::Clear();
}

// Another program inside a write transaction (the reserved lock it takes
// before writing): the game's writes wait in a queue, in order and whole,
// reads answer with them, and all of it lands once the lock is gone.
TEST_F(SharedFile, AWriteLockElsewhereQueuesWritesInOrderUntilItGoes) {
    SqlitePreferences store(file);
    store.SetInt("coins", 100);
    store.SetString("order-1", "open");
    OtherProgram other(file);
    ASSERT_TRUE(other.Run("BEGIN IMMEDIATE"));
    ASSERT_TRUE(other.Run("INSERT OR REPLACE INTO preferences (key, value) VALUES ('theirs', 1)"));

    store.SetInt("coins", 200);
    {
        PreferenceBatch batch(store);
        store.SetInt("coins", 700);
        store.SetString("order-1", "credited");
        EXPECT_TRUE(batch.Commit()) << "kept, to land whole";
    }
    store.DeleteKey("order-1");
    store.UpdateString("log", [](std::optional<std::string_view> stored) {
        return std::string(stored.value_or("")) + "win;";
    });
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_NE(store.SaveProblem().find("in use"), std::string::npos) << store.SaveProblem();
    EXPECT_EQ(store.GetInt("coins"), 700);
    EXPECT_FALSE(store.HasKey("order-1"));
    EXPECT_EQ(store.GetString("log"), "win;");
    {
        SqlitePreferences reader(file);
        EXPECT_EQ(reader.GetInt("coins"), 100) << "nothing landed under the lock";
        EXPECT_EQ(reader.GetString("order-1"), "open");
    }

    store.RetryPendingWrites();
    EXPECT_FALSE(store.IsPersistent()) << "the lock is still held";
    ASSERT_TRUE(other.Run("COMMIT"));
    store.RetryPendingWrites();
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.SaveProblem(), "");
    SqlitePreferences reader(file);
    EXPECT_EQ(reader.GetInt("coins"), 700) << "the last write landed last";
    EXPECT_FALSE(reader.HasKey("order-1"));
    EXPECT_EQ(reader.GetString("log"), "win;");
    EXPECT_EQ(reader.GetInt("theirs"), 1) << "the other program's write is kept";
    engine::Log::Clear();
}

}  // namespace
