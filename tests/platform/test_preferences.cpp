/*
 * Checks that the in-memory and SQLite preference stores behave alike, then puts the SQLite store
 * through failing writes, locks, damaged files and paths that cannot hold a database. The tables
 * shared by both stores run through factories that open a store in a temporary folder; for the
 * file store the test then opens a second connection, so the result comes from disk and not from
 * the first object's memory. Errors are read back from the log, which the fixtures clear before
 * each test, so a test can demand an exact number of reports. The last part sets environment
 * variables and checks which user data folder follows from them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/DataFolder.hpp"
#include "platform/Log.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/platform/OtherProgram.hpp"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::MemoryPreferences;
using engine::PreferenceBatch;
using engine::Preferences;
using engine::SqlitePreferences;

namespace {

using platform_test::OtherProgram;

// Gives each instance its own folder, named from the process id and a counter, so that tests
// running in parallel processes do not share files. The folder goes away with the object, so a
// store that uses it should be closed first.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("tessaroo-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // A folder left by an earlier process with the same id would hand its old preferences file
        // to a test that expects none.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code form keeps a failed removal from throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads the file in binary so it can be compared byte for byte. A file that cannot be opened gives
// an empty string.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so a store opened on the next line sees
// the new bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Picks the Error entries out of the "Preferences" log; lower levels are left out and do not
// disturb the counts. The log starts empty in each test, so the result covers what has happened
// since SetUp or the last Log::Clear.
std::vector<std::string> PreferenceErrors() {
    std::vector<std::string> out;
    for (const auto& entry : Log::Recent("Preferences"))
        if (entry.level == LogLevel::Error) out.push_back(entry.message);
    return out;
}

// Keeps the test output clean and starts every test with an empty log.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Clear();
        Log::SetSink({});
    }
    // Puts the normal sink back, since the log is shared with the other tests in the same program.
    void TearDown() override { Log::ResetSink(); }
};

// --- Behaviour shared by both stores -------------------------------------------------

struct Backend {
    const char* name;
    // Opens the store kept in folder; for the file store each call is a new connection,
    // so reading through a second one shows what reached the disk.
    std::function<std::unique_ptr<Preferences>(const fs::path& folder)> open;
    // Tells a test whether opening again can find earlier data. It is false for the memory store,
    // whose open ignores the folder and makes a new, empty store.
    bool persistent;
};

const Backend kBackends[] = {
    {"Memory", [](const fs::path&) { return std::make_unique<MemoryPreferences>(); }, false},
    {"Sqlite",
     [](const fs::path& folder) { return std::make_unique<SqlitePreferences>(folder / "preferences.sqlite3"); },
     true},
};

// One script run on an empty store, with the answers that three reads of "k" must give afterwards.
// The defaults -7 and "dflt" are values no row stores, so getting one back means there was no
// value of that type.
struct BehaviourCase {
    const char* name;
    std::function<void(Preferences&)> act;
    bool has;
    int asInt;            // GetInt("k", -7)
    std::string asString;  // GetString("k", "dflt")
};

// The rows fix the typing rules: a key holds one value with one type, the last write decides both,
// and reads do not convert. After SetString("k", "42") the key exists and reads as "42", but
// GetInt gives -7 and not 42. An empty string counts as a value, so HasKey stays true for it.
const BehaviourCase kBehaviour[] = {
    {"Absent", [](Preferences&) {}, false, -7, "dflt"},
    {"Int", [](Preferences& p) { p.SetInt("k", 42); }, true, 42, "dflt"},
    {"String", [](Preferences& p) { p.SetString("k", "hello"); }, true, -7, "hello"},
    {"LaterIntReplacesInt", [](Preferences& p) { p.SetInt("k", 1); p.SetInt("k", 2); }, true, 2, "dflt"},
    {"StringReplacesInt", [](Preferences& p) { p.SetInt("k", 42); p.SetString("k", "hello"); }, true, -7, "hello"},
    {"IntReplacesString", [](Preferences& p) { p.SetString("k", "hello"); p.SetInt("k", 5); }, true, 5, "dflt"},
    {"DigitsStayText", [](Preferences& p) { p.SetString("k", "42"); }, true, -7, "42"},
    {"SmallestInt", [](Preferences& p) { p.SetInt("k", INT_MIN); }, true, INT_MIN, "dflt"},
    {"LargestInt", [](Preferences& p) { p.SetInt("k", INT_MAX); }, true, INT_MAX, "dflt"},
    {"EmptyStringIsAValue", [](Preferences& p) { p.SetString("k", std::string_view{}); }, true, -7, ""},
    {"TextWithNulByte", [](Preferences& p) { p.SetString("k", std::string("a\0b", 3)); }, true, -7,
     std::string("a\0b", 3)},
    {"DeleteKey", [](Preferences& p) { p.SetInt("k", 1); p.DeleteKey("k"); }, false, -7, "dflt"},
    {"DeleteOtherKey", [](Preferences& p) { p.SetInt("k", 3); p.SetInt("k2", 9); p.DeleteKey("k2"); }, true, 3,
     "dflt"},
    {"DeleteMissingKey", [](Preferences& p) { p.DeleteKey("k"); }, false, -7, "dflt"},
    {"DeleteAll", [](Preferences& p) { p.SetInt("k", 1); p.SetString("k2", "x"); p.DeleteAll(); }, false, -7, "dflt"},
    {"SetAfterDeleteAll", [](Preferences& p) { p.SetInt("k", 1); p.DeleteAll(); p.SetString("k", "y"); }, true, -7,
     "y"},
};

// GoogleTest finds this overload through the argument's type and prints the name in failure
// messages, instead of the raw bytes of the struct.
void PrintTo(const Backend& backend, std::ostream* os) { *os << backend.name; }
void PrintTo(const BehaviourCase& c, std::ostream* os) { *os << c.name; }

class PreferencesBehaviour : public QuietLog,
                             public ::testing::WithParamInterface<std::tuple<Backend, BehaviourCase>> {
protected:
    // As a fixture member it outlives the stores, which are locals of the test body, so the files
    // are closed before the folder is removed.
    TempFolder folder;
};

TEST_P(PreferencesBehaviour, MatchesTable) {
    const auto& [backend, c] = GetParam();
    auto store = backend.open(folder.path());
    c.act(*store);
    store->Save();

    EXPECT_EQ(store->HasKey("k"), c.has);
    EXPECT_EQ(store->GetInt("k", -7), c.asInt);
    EXPECT_EQ(store->GetString("k", "dflt"), c.asString);
    if (backend.persistent) {
        // Closing the first store before opening the second leaves the file as the one place the
        // values can come from.
        store.reset();
        auto reopened = backend.open(folder.path());
        EXPECT_EQ(reopened->HasKey("k"), c.has);
        EXPECT_EQ(reopened->GetInt("k", -7), c.asInt);
        EXPECT_EQ(reopened->GetString("k", "dflt"), c.asString);
    }
    // No row may log an error, and that includes deleting a key that does not exist.
    EXPECT_TRUE(PreferenceErrors().empty());
}

// Combine pairs each store with each row: 2 stores and 16 rows give 32 tests, with names such as
// Sqlite_DeleteAll. Row names must be unique and made of letters, digits or underscores, or
// GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesBehaviour,
                         ::testing::Combine(::testing::ValuesIn(kBackends), ::testing::ValuesIn(kBehaviour)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class PreferencesKeys : public QuietLog, public ::testing::WithParamInterface<Backend> {
protected:
    TempFolder folder;
};

// Keys come from game data and, through the shop's record key, from the scene; each must
// be its own key, stored byte for byte, with no effect on the statements around it.
TEST_P(PreferencesKeys, OddKeysAreDistinctAndVerbatim) {
    // Each group catches a different mistake: names that differ in case or a trailing space, "a"
    // against "a\0b" (the same key if cut at the NUL), one name that is the start of another,
    // quotes that would end an SQL literal, LIKE wildcards, and UTF-8 text.
    const std::vector<std::string> keys = {
        "Mute", "mute", "MUTE ", "", "a", std::string("a\0b", 3), "Best_Score_1", "Best_Score_10",
        "x'); DROP TABLE preferences; --", "' OR '1'='1", "%", "_", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",
    };
    auto store = GetParam().open(folder.path());
    // A different number per key makes a mix-up visible: "Mute" holds 100 and "mute" 101, so if
    // they shared a row, the first would read back as 101.
    for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
    // No key has this name. If deletion matched by pattern, "a%" would take "a" with it, and the
    // loop below would miss that key.
    store->DeleteKey("a%");

    std::unique_ptr<Preferences> reopened;
    if (GetParam().persistent) {
        store.reset();
        reopened = GetParam().open(folder.path());
    }
    // The memory store has nothing to reopen, so it is checked in place.
    Preferences& check = reopened ? *reopened : *store;
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("key #" + std::to_string(i));
        EXPECT_TRUE(check.HasKey(keys[i]));
        EXPECT_EQ(check.GetInt(keys[i], -1), static_cast<int>(i) + 100);
    }
    // "b" was not set. It would seem to exist if the stored "%" or "_" were treated as a pattern,
    // or if a quoted key changed the query's condition.
    EXPECT_FALSE(check.HasKey("b"));
    EXPECT_TRUE(PreferenceErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferencesKeys, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Batches ---------------------------------------------------------------------------

class PreferencesBatch : public QuietLog, public ::testing::WithParamInterface<Backend> {
protected:
    TempFolder folder;

    // What a later run would read: the file again, or the same memory store.
    template <class Check>
    void AfterRestart(std::unique_ptr<Preferences>& store, Check check) {
        // The check runs on the live store first, so a failure shows whether the state was already
        // wrong in memory or went wrong on the way to disk.
        check(*store);
        if (!GetParam().persistent) return;
        // The old connection has to go before the new one opens. The caller's pointer then holds
        // the reopened store and stays usable.
        store.reset();
        store = GetParam().open(folder.path());
        check(*store);
    }
};

// Follows "coins" through three batches: 100 is set outside, 600 is committed, then 9999 and 7 are
// both dropped, so 600 has to remain.
TEST_P(PreferencesBatch, LandsWholeOrNotAtAll) {
    auto store = GetParam().open(folder.path());
    store->SetInt("coins", 100);
    {
        PreferenceBatch batch(*store);
        store->SetInt("coins", 600);
        store->SetString("order", "credited");
        EXPECT_EQ(store->GetInt("coins"), 600) << "a batch reads its own writes";
        EXPECT_TRUE(batch.Commit());
    }
    {
        // Left without a commit, as by an early return.
        PreferenceBatch batch(*store);
        // The dropped batch overwrites one key, deletes another and adds a third, so the rollback
        // has to undo all three kinds of change.
        store->SetInt("coins", 9999);
        store->DeleteKey("order");
        store->SetInt("extra", 1);
    }
    {
        // An inner batch left without a commit drops the outer one too.
        PreferenceBatch outer(*store);
        store->SetInt("coins", 7);
        {
            PreferenceBatch inner(*store);
            store->SetInt("extra", 2);
        }
        // The false result is how the code that owns the outer batch learns that its own writes,
        // here coins = 7, are gone as well.
        EXPECT_FALSE(outer.Commit());
    }
    AfterRestart(store, [](Preferences& p) {
        EXPECT_EQ(p.GetInt("coins"), 600);
        EXPECT_EQ(p.GetString("order"), "credited");
        EXPECT_FALSE(p.HasKey("extra"));
    });
    // Leaving a batch without a commit is a normal way out and must not be logged as an error.
    EXPECT_TRUE(PreferenceErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferencesBatch, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk in the middle of a batch: the writes before the failure are dropped too.
TEST(MemoryPreferencesBatch, AFailedWriteFailsTheBatch) {
    MemoryPreferences store;
    store.SetInt("coins", 100);
    // One more write succeeds and the next fails: coins = 600 goes through, "order" does not,
    // Commit returns false and coins is back at 100. The file store differs here: it keeps a batch
    // it could not write, and its Commit returns true.
    store.FailAfterWrites(1);
    PreferenceBatch batch(store);
    store.SetInt("coins", 600);
    store.SetString("order", "credited");
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(store.GetInt("coins"), 100);
    EXPECT_FALSE(store.HasKey("order"));
}

// --- The file store -------------------------------------------------------------------

class SqlitePreferencesTest : public QuietLog {
protected:
    TempFolder folder;
    // Built from folder, so it must stay declared after it; members are initialised in declaration
    // order.
    fs::path file = folder.path() / "preferences.sqlite3";

    // Finds the copies by the start of their name, as rfind with position 0 matches at the
    // beginning and nowhere else. Directory order is unspecified, so a caller with more than one
    // copy has to sort or compare without regard to order.
    std::vector<fs::path> DamagedCopies() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind("preferences.sqlite3.damaged-", 0) == 0)
                out.push_back(entry.path());
        return out;
    }
};

// Stands for a crash: the first store is neither saved nor destroyed when the second reads.
TEST_F(SqlitePreferencesTest, EveryChangeIsOnDiskWhenTheCallReturns) {
    SqlitePreferences writer(file);
    writer.SetInt("Complete_3", 1);
    writer.SetString("shop", "120,3,2");
    {
        // Each reader lives in its own block, so its connection is closed before the writer makes
        // the next change.
        SqlitePreferences reader(file);
        EXPECT_EQ(reader.GetInt("Complete_3"), 1);
        EXPECT_EQ(reader.GetString("shop"), "120,3,2");
    }
    writer.DeleteKey("Complete_3");
    {
        SqlitePreferences reader(file);
        EXPECT_FALSE(reader.HasKey("Complete_3"));
        EXPECT_TRUE(reader.HasKey("shop"));
    }
    writer.DeleteAll();
    {
        SqlitePreferences reader(file);
        EXPECT_FALSE(reader.HasKey("shop"));
    }
    EXPECT_TRUE(PreferenceErrors().empty());
}

// Another process sees a batch all at once, when it commits.
TEST_F(SqlitePreferencesTest, ABatchIsOneTransaction) {
    SqlitePreferences writer(file);
    writer.SetInt("coins", 100);
    // From here until Commit the writer's changes belong to one open transaction.
    PreferenceBatch batch(writer);
    writer.SetInt("coins", 600);
    writer.SetString("order", "credited");
    // Opened while the batch is still pending: opening must succeed, and the reads must give the
    // state before the batch.
    SqlitePreferences reader(file);
    EXPECT_EQ(reader.GetInt("coins"), 100);
    EXPECT_FALSE(reader.HasKey("order"));
    EXPECT_TRUE(batch.Commit());
    // The same reader now sees the new values, so a store must not go on answering from what it
    // read earlier once another connection has changed the file.
    EXPECT_EQ(reader.GetInt("coins"), 600);
    EXPECT_EQ(reader.GetString("order"), "credited");
    EXPECT_TRUE(PreferenceErrors().empty());
}

// --- When the file cannot be written ------------------------------------------------

// The store fails at statement k of a batch (each write and the commit count)
// and at every one after it, as a full disk does until the game is killed: the
// next run finds the whole batch or none of it.
TEST_F(SqlitePreferencesTest, ABatchFailingAtAnyWriteLandsWholeOrNotAtAll) {
    // The batch has three writes and a commit, so 0 to 3 each break one of the four statements and
    // 4 lets them all pass. With failAt = 3 the three writes succeed, the commit fails, and the
    // next run must still read "100,0".
    for (int failAt = 0; failAt <= 4; ++failAt) {
        SCOPED_TRACE("failing at statement " + std::to_string(failAt));
        // Each round needs a file without the keys of the round before. On the first round there
        // is nothing to remove, which is not an error.
        fs::remove(file);
        {
            SqlitePreferences store(file);
            store.SetString("shop", "100,0");
            // Set after the first SetString, so "100,0" is already on disk and the count begins
            // with the batch.
            store.FailAfterWrites(failAt);
            PreferenceBatch batch(store);
            store.SetInt("Best_Score_1", 40);
            store.SetInt("Complete_1", 1);
            store.SetString("shop", "160,0");
            EXPECT_TRUE(batch.Commit()) << "kept, to be written when the disk allows";
            EXPECT_EQ(store.GetString("shop"), "160,0") << "the game goes on with what it has";
            // While changes are waiting, the store has a problem to report and does not call
            // itself persistent; with failAt = 4 nothing is waiting.
            EXPECT_EQ(store.SaveProblem().empty(), failAt >= 4);
            EXPECT_EQ(store.IsPersistent(), failAt >= 4);
        }
        // The failing store has been destroyed by now, and the changes it held in memory went with
        // it, so this one sees what reached the file.
        SqlitePreferences next(file);
        // One key decides whether the batch landed, and the other two must agree with it; a
        // mixture would be a torn batch.
        const bool landed = next.HasKey("Complete_1");
        EXPECT_EQ(landed, failAt >= 4);
        EXPECT_EQ(next.HasKey("Best_Score_1"), landed);
        EXPECT_EQ(next.GetString("shop"), landed ? "160,0" : "100,0");
    }
}

// Changes that could not be written wait, in order, and land once the disk works again.
TEST_F(SqlitePreferencesTest, WritesThatFailAreKeptAndRetriedInOrder) {
    SqlitePreferences store(file);
    store.SetInt("coins", 100);
    // With 0, each write from here on fails until the setting is changed.
    store.FailAfterWrites(0);
    store.SetInt("coins", 200);
    {
        // A batch committed during the outage joins the waiting changes behind coins = 200, and
        // must later be written as one unit.
        PreferenceBatch batch(store);
        store.SetInt("coins", 300);
        store.SetString("order", "credited");
        EXPECT_TRUE(batch.Commit());
    }
    // The order matters here: if this deletion were replayed before the batch that sets "order",
    // the key would come back.
    store.DeleteKey("order");
    store.SetInt("coins", 400);
    // Reads must include the waiting changes, although the file still says 100.
    EXPECT_EQ(store.GetInt("coins"), 400);
    EXPECT_FALSE(store.HasKey("order"));
    EXPECT_NE(store.SaveProblem(), "");
    EXPECT_EQ(SqlitePreferences(file).GetInt("coins"), 100) << "nothing written yet";
    ASSERT_EQ(PreferenceErrors().size(), 1u) << "one report for the whole outage, not one per write";

    // A retry that fails must leave the waiting changes in place for the next one.
    store.RetryPendingWrites();
    EXPECT_NE(store.SaveProblem(), "") << "the disk still fails";
    // -1 switches the simulated failure off. Nothing is written until the retry on the next line.
    store.FailAfterWrites(-1);
    store.RetryPendingWrites();
    EXPECT_EQ(store.SaveProblem(), "");
    EXPECT_TRUE(store.IsPersistent());
    SqlitePreferences reader(file);
    EXPECT_EQ(reader.GetInt("coins"), 400) << "the last change landed last";
    EXPECT_FALSE(reader.HasKey("order"));
}

// Another program holding the file: reads keep the known values, writes wait
// instead of stalling the frame, and the player is told why.
TEST_F(SqlitePreferencesTest, ALockHeldElsewhereNeitherHidesNorDropsProgress) {
    // Opened before the lock is taken, so it already knows its values; opening under a lock is a
    // separate test.
    SqlitePreferences store(file);
    store.SetInt("Complete_1", 1);
    store.SetString("shop", "250,1");
    OtherProgram other(file);
    // In SQLite an exclusive transaction stops other connections from writing and, outside WAL
    // mode, from reading as well.
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE"));

    EXPECT_EQ(store.GetInt("Complete_1"), 1) << "not the default of a missing key";
    // The default differs from the stored text, so a blocked read that fell back to it would show
    // up here.
    EXPECT_EQ(store.GetString("shop", "200,0"), "250,1");
    store.SetInt("Complete_2", 1);
    EXPECT_EQ(store.GetInt("Complete_2"), 1);
    // Looks for two words of the message, which leaves the rest of the wording free to change.
    EXPECT_NE(store.SaveProblem().find("in use"), std::string::npos) << store.SaveProblem();

    // The lock has to be released before the retry, or the waiting write would be refused again.
    ASSERT_TRUE(other.Run("COMMIT"));
    store.RetryPendingWrites();
    EXPECT_EQ(store.SaveProblem(), "");
    EXPECT_EQ(SqlitePreferences(file).GetInt("Complete_2"), 1);
}

// A store that cannot be opened says so to the player, once, instead of running on quietly.
TEST_F(SqlitePreferencesTest, AFileThatCannotBeOpenedIsReportedForThePlayer) {
    { SqlitePreferences(file).SetInt("Complete_1", 1); }
    // The block above left a valid database behind, so it is the lock and not damage that stops
    // the store from opening.
    OtherProgram other(file);
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE"));
    SqlitePreferences store(file);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_NE(store.SaveProblem().find("not saved this session"), std::string::npos) << store.SaveProblem();
}

// Neither "a" nor "b" exists yet, so opening the store has to create both levels. The second store
// then shows that the data is really in that file.
TEST_F(SqlitePreferencesTest, CreatesMissingFolders) {
    const fs::path nested = folder.path() / "a" / "b" / "preferences.sqlite3";
    {
        SqlitePreferences store(nested);
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("Mute", 1);
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    EXPECT_EQ(SqlitePreferences(nested).GetInt("Mute"), 1);
    EXPECT_TRUE(PreferenceErrors().empty());
}

// Returns 4096 bytes, a line of text and then random filler. The seed is fixed and the standard
// defines the output of mt19937, so each call gives the same bytes and a failure can be repeated.
std::string GarbageBytes() {
    std::mt19937 random(1234);
    std::string bytes = "this is not a database\n";
    while (bytes.size() < 4096) bytes.push_back(static_cast<char>(random() & 0xff));
    return bytes;
}

// A real store with enough rows to span many pages, cut in half.
std::string TruncatedStoreBytes(const fs::path& scratch) {
    {
        // The inner block closes the store, so the file is complete before it is read.
        SqlitePreferences store(scratch);
        // 300 values of 200 letters make 60,000 bytes, far more than one page holds.
        for (int i = 0; i < 300; ++i) store.SetString("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    const std::string whole = ReadBytes(scratch);
    // The start of the file survives with its valid header, so the damage does not show in the
    // first bytes.
    return whole.substr(0, whole.size() / 2);
}

// A well-formed database whose preferences table lacks the value column.
std::string WrongLayoutBytes(const fs::path& scratch) {
    { SqlitePreferences(scratch).SetInt("Mute", 1); }
    std::string bytes = ReadBytes(scratch);
    // SQLite keeps the text of CREATE TABLE inside the file, so the column can be renamed by
    // editing bytes. The new word also has five letters; a different length would shift what
    // follows and break the page.
    const size_t at = bytes.find("value NOT NULL");
    // If the store's table text changes, this returns an empty string and the test stops at its
    // ASSERT_FALSE, instead of passing with an undamaged file.
    if (at == std::string::npos) return {};
    bytes.replace(at, 5, "other");
    return bytes;
}

// A real store of the same size whose middle page was overwritten, as bit rot would.
std::string ScrambledPageBytes(const fs::path& scratch) {
    {
        SqlitePreferences store(scratch);
        for (int i = 0; i < 300; ++i) store.SetString("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
    }
    std::string bytes = ReadBytes(scratch);
    constexpr size_t kPage = 4096;  // SQLite's default page size
    // Picks the page halfway through. In a file of 20 pages this is page 10, counted from 0, and
    // the loop overwrites bytes 40968 to 45055.
    const size_t page = bytes.size() / kPage / 2;
    std::mt19937 random(99);
    // The first 8 bytes stay as they were. In a b-tree page they hold the page type and cell
    // count, so the page still looks plausible while its contents are not.
    for (size_t i = page * kPage + 8; i < (page + 1) * kPage; ++i) bytes[i] = static_cast<char>(random() & 0xff);
    return bytes;
}

struct DamageCase {
    const char* name;
    // Returns the damaged bytes and may build a real store at scratch on the way. The test writes
    // the result to the real path itself.
    std::function<std::string(const fs::path& scratch)> make;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class SqlitePreferencesDamage : public SqlitePreferencesTest, public ::testing::WithParamInterface<DamageCase> {};

// Damage must cost neither the session nor the old data: the store starts empty and writable, and
// the damaged bytes stay in one copy beside it.
TEST_P(SqlitePreferencesDamage, IsMovedAsideAndAFreshStoreStarts) {
    // The scratch name does not begin like the damaged copies, so DamagedCopies does not count it.
    const std::string damaged = GetParam().make(folder.path() / "scratch.sqlite3");
    ASSERT_FALSE(damaged.empty());
    WriteBytes(file, damaged);
    Log::Clear();  // building the fixture may not log, but only the open below counts

    {
        SqlitePreferences store(file);
        EXPECT_TRUE(store.IsPersistent());
        // The wrong-layout file was built from a store that had "Mute" set, so finding the key
        // here would mean the old file was still in use.
        EXPECT_FALSE(store.HasKey("Mute"));
        store.SetInt("Mute", 1);
    }
    // Opening again must accept the fresh file; a second move would break the counts of copies and
    // errors below.
    EXPECT_EQ(SqlitePreferences(file).GetInt("Mute"), 1);

    const auto copies = DamagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    // The copy has to match byte for byte, so the failed attempt to open the file may not have
    // altered it.
    EXPECT_EQ(ReadBytes(copies[0]), damaged);

    const auto errors = PreferenceErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The one report must name both the original path and the copy, so that the data can be found
    // again.
    EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(copies[0].string()), std::string::npos) << errors[0];
}

// The cases fail at different depths: no database header at all, a good header with pages missing,
// one bad page in the middle, and a sound database with the wrong column.
const DamageCase kDamage[] = {
    {"Garbage", [](const fs::path&) { return GarbageBytes(); }},
    {"Truncated", TruncatedStoreBytes},
    {"ScrambledPage", ScrambledPageBytes},
    {"WrongTableLayout", WrongLayoutBytes},
};

INSTANTIATE_TEST_SUITE_P(Files, SqlitePreferencesDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// Two damaged files within the same second must not overwrite each other's copy.
TEST_F(SqlitePreferencesTest, EachDamagedFileKeepsItsOwnCopy) {
    const std::string first = GarbageBytes();
    const std::string second = "second damaged file, not a database either";
    WriteBytes(file, first);
    { SqlitePreferences store(file); }
    // The first open left a fresh database at this path; writing over it makes the second damaged
    // file.
    WriteBytes(file, second);
    { SqlitePreferences store(file); }

    std::vector<std::string> contents;
    for (const auto& copy : DamagedCopies()) contents.push_back(ReadBytes(copy));
    // Directory order is unspecified, so both lists are sorted and the copies are told apart by
    // content.
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

struct UnopenableCase {
    const char* name;
    // Prepares folder so that the returned path cannot hold a database.
    std::function<fs::path(const fs::path& folder)> make;
};

void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }

class SqlitePreferencesUnopenable : public SqlitePreferencesTest,
                                    public ::testing::WithParamInterface<UnopenableCase> {};

// With no usable file the store still works for the session from memory. Save does nothing harmful
// and logs nothing, so opening accounts for the single error.
TEST_P(SqlitePreferencesUnopenable, FallsBackToMemoryAndSaysSo) {
    const fs::path target = GetParam().make(folder.path());

    SqlitePreferences store(target);
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("Mute", 1);
    store.SetString("shop", "5,0");
    store.Save();
    EXPECT_EQ(store.GetInt("Mute"), 1);
    EXPECT_EQ(store.GetString("shop"), "5,0");

    const auto errors = PreferenceErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(target.string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("will not be saved"), std::string::npos) << errors[0];
    // A path that cannot be opened is not a damaged file, so nothing may be moved aside, not even
    // the folder that sits at the target path.
    EXPECT_TRUE(DamagedCopies().empty());
}

// In the first case a parent of the path is a regular file, so the missing folder cannot be
// created; in the second the path itself is a folder.
const UnopenableCase kUnopenable[] = {
    {"FolderIsAFile",
     [](const fs::path& folder) {
         WriteBytes(folder / "blocker", "a file where a folder should be");
         return folder / "blocker" / "preferences.sqlite3";
     }},
    {"PathIsAFolder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "preferences.sqlite3");
         return folder / "preferences.sqlite3";
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, SqlitePreferencesUnopenable, ::testing::ValuesIn(kUnopenable),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Where the data lives -------------------------------------------------------------

struct FolderCase {
    const char* name;
    std::optional<std::string> xdgDataHome;  // nullopt: unset
    std::optional<std::string> home;
    // A function, so that the current folder is looked up when the test runs and not while the
    // table is being built.
    std::function<fs::path()> expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class UserDataFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    // Both variables are saved before either is changed, since the environment belongs to the
    // whole process and later tests read it too.
    void SetUp() override {
        savedXdg_ = Read("XDG_DATA_HOME");
        savedHome_ = Read("HOME");
        Apply("XDG_DATA_HOME", GetParam().xdgDataHome);
        Apply("HOME", GetParam().home);
    }
    void TearDown() override {
        Apply("XDG_DATA_HOME", savedXdg_);
        Apply("HOME", savedHome_);
    }

private:
    static std::optional<std::string> Read(const char* name) {
        // The text is copied at once, because a later setenv or unsetenv may invalidate the
        // pointer from getenv.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    // An unset variable and an empty one are different states, and the table has rows for both, so
    // nullopt must not be turned into "".
    static void Apply(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_P(UserDataFolderTest, FollowsTheBaseDirectoryRules) {
    EXPECT_EQ(engine::UserDataFolder("tessaroo"), GetParam().expected());
}

// An absolute XDG_DATA_HOME wins; a relative or empty one is ignored in favour of .local/share
// under HOME. When HOME is unset or empty too, the folder is placed under the current one.
const FolderCase kFolders[] = {
    {"XdgWins", "/srv/xdg", "/home/pat", [] { return fs::path("/srv/xdg/tessaroo"); }},
    {"RelativeXdgIgnored", "xdg/data", "/home/pat", [] { return fs::path("/home/pat/.local/share/tessaroo"); }},
    {"EmptyXdgIgnored", "", "/home/pat", [] { return fs::path("/home/pat/.local/share/tessaroo"); }},
    {"NoXdg", std::nullopt, "/home/pat", [] { return fs::path("/home/pat/.local/share/tessaroo"); }},
    {"NoHome", std::nullopt, std::nullopt, [] { return fs::current_path() / "tessaroo"; }},
    {"EmptyHome", "relative", "", [] { return fs::current_path() / "tessaroo"; }},
};

INSTANTIATE_TEST_SUITE_P(Environments, UserDataFolderTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
