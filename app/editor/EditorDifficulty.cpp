/*
 * Measures a level's difficulty by having a child process play it over a list of seeds, shard by
 * shard, so that the figures grow while the run goes on. DifficultyWorker keeps one pending level
 * under its mutex; its thread takes that level, measures it unlocked and publishes figures after
 * each shard. A generation counter ties the two sides together: a request, a cancel or the
 * destructor raises it, and a run whose number no longer matches stops and publishes nothing more.
 * MeasureDifficulty keeps no shared state and reaches its caller through two callbacks.
 */
#include "app/editor/EditorDifficulty.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "board/LevelFile.hpp"

#include "sim/SimReport.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of the measurement's own for the level, its seeds and the shards' output.
class WorkFolder {
public:
    // mkdtemp replaces the X's in place, so the pattern becomes the real name. On failure the path
    // stays empty, which MeasureDifficulty checks before writing.
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "tessaroo-editor-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // The destructor removes the folder, so a copy would delete it under the other owner.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Flushes before answering, so that an error held back by the buffer still counts as a failed
    // write.
    return out && (out << text) && out.flush();
}

// Runs the command in a process group of its own, so that stopping it stops the
// simulator's workers too. -1 when cancelled, else the exit status (127: not started).
int RunChild(const std::vector<std::string>& args, const std::function<bool()>& cancelled, std::string& error) {
    std::vector<char*> argv;
    // The pointers borrow from `args`, which outlives the spawn; argv must end in a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output is discarded: results come back through the file named after --json.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid; the kill below relies on that.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        error = "cannot run " + args[0] + ": " + std::strerror(spawned);
        return 127;
    }
    while (true) {
        int status = 0;
        // Polls without blocking, so that a cancel is noticed between the 10 ms sleeps.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Death by a signal is reported as a shell would: signal 9 gives 137.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (done < 0 && errno != EINTR) {
            error = "lost the bot's process";
            return 127;
        }
        if (cancelled && cancelled()) {
            // The negative pid addresses the whole group. The blocking waitpid after it reaps the
            // child, so no zombie remains.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The plays of a shard's JSON lines (its first line is the plan).
bool ReadShard(const fs::path& file, std::vector<PlayResult>& plays, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "the bot wrote no results";
        return false;
    }
    std::string line;
    for (int number = 0; std::getline(in, line); ++number) {
        if (number == 0 || line.empty()) continue;
        // With exceptions off, a malformed line gives a discarded value instead of throwing.
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(line, nullptr, false);
        PlayResult r;
        if (j.is_discarded() || !PlayResult::FromJson(j, r, error)) {
            if (error.empty()) error = "the bot's results are not JSON";
            return false;
        }
        plays.push_back(std::move(r));
    }
    return true;
}

}  // namespace

fs::path ThisProgram() {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
}

// Returns true once every shard has been played and read. A failure is reported through `report`
// with its error and the plays gathered so far; a cancelled run returns false without a report.
bool MeasureDifficulty(const LevelProfile& level, const DifficultyRun& run, const std::function<bool()>& cancelled,
                       const std::function<void(const DifficultyFigures&)>& report, unsigned revision) {
    DifficultyFigures figures;
    figures.revision = revision;
    figures.total = run.seeds.size();
    const auto fail = [&](std::string why) {
        figures.error = std::move(why);
        if (report) report(figures);
        return false;
    };
    if (run.seeds.empty()) return fail("no seeds to play");
    const WorkFolder folder;
    if (folder.path().empty()) return fail("cannot make a folder for the bot's files");
    const fs::path levelFile = folder.path() / "level.json";
    const fs::path seedsFile = folder.path() / "seeds.txt";
    std::string seedText;
    for (uint32_t s : run.seeds) seedText += std::to_string(s) + "\n";
    if (!WriteText(levelFile, WriteLevel(level)) || !WriteText(seedsFile, seedText))
        return fail("cannot write the level for the bot in " + folder.path().string());

    const int jobs = std::max(1, run.jobs);
    const size_t batch = run.batch ? run.batch : static_cast<size_t>(jobs) * 2;
    // Rounded up, so the last seeds get a shard too: 100 seeds with 7 jobs give batches of 14 and
    // (100 + 13) / 14 = 8 shards.
    const int shards = static_cast<int>((run.seeds.size() + batch - 1) / batch);
    const std::vector<SimLevel> levels = {{levelFile.string(), level}};
    for (int k = 1; k <= shards; ++k) {
        if (cancelled && cancelled()) return false;
        const fs::path out = folder.path() / ("shard" + std::to_string(k) + ".jsonl");
        std::string error;
        const int status = RunChild({run.program.string(), "simulate", levelFile.string(), "--policy", ToString(run.policy),
                                     "--seeds", seedsFile.string(), "--jobs", std::to_string(jobs), "--shard",
                                     std::to_string(k) + "/" + std::to_string(shards), "--json", out.string()},
                                    cancelled, error);
        if (status < 0) return false;
        // Exit status 1 with results: some plays failed, and the report counts them.
        if (status != 0 && status != 1) return fail(error.empty() ? run.program.string() + " simulate stopped with status " +
                                                                        std::to_string(status)
                                                                  : error);
        // Appends to the plays of earlier shards, so each report covers everything played so far.
        if (!ReadShard(out, figures.plays, error)) return fail(error);
        figures.done = figures.plays.size();
        // The report of the plays so far: the seed list's first `done`, as the shards go in order.
        const std::vector<uint32_t> played(run.seeds.begin(),
                                           run.seeds.begin() + static_cast<std::ptrdiff_t>(std::min(figures.done, run.seeds.size())));
        figures.level = BuildReport(SimPlan(run.policy, levels, played), figures.plays)["levels"][0];
        if (cancelled && cancelled()) return false;
        if (report) report(figures);
    }
    return true;
}

std::vector<int> DifficultyFigures::MovesLeftHistogram(int bins, int& largest) const {
    largest = 0;
    bool anyWin = false;
    for (const PlayResult& r : plays)
        if (r.won) {
            anyWin = true;
            largest = std::max(largest, r.left);
        }
    // Without a win there is nothing to spread, so the result is empty rather than a row of zeros.
    if (!anyWin || bins <= 0) return {};
    std::vector<int> counts(static_cast<size_t>(bins), 0);
    for (const PlayResult& r : plays) {
        if (!r.won) continue;
        // Splits 0..largest evenly over the bins. With 5 bins and a largest of 9, 3 moves left
        // fall in bin 15 / 10 = 1 and 9 in bin 45 / 10 = 4; dividing by largest + 1 keeps the top
        // value inside.
        const int bin = largest == 0 ? 0 : std::min(bins - 1, r.left * bins / (largest + 1));
        ++counts[static_cast<size_t>(bin)];
    }
    return counts;
}

// The thread may enter Run before this constructor returns, so the members Run uses must be
// initialised before `thread_`.
DifficultyWorker::DifficultyWorker(Settings settings) : settings_(settings), thread_([this] { Run(); }) {}

DifficultyWorker::~DifficultyWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Makes a running measurement see itself as cancelled, so the join does not wait for all
        // its shards.
        ++generation_;
    }
    changed_.notify_all();
    thread_.join();
}

// The newest request wins: it replaces a level still waiting, and the raised generation stops the
// run in progress.
void DifficultyWorker::Request(const LevelProfile& level, unsigned revision) {
    {
        std::lock_guard lock(mutex_);
        pending_ = level;
        pendingRevision_ = revision;
        ++generation_;
        busy_ = true;
    }
    changed_.notify_all();
}

void DifficultyWorker::Cancel() {
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        ++generation_;
    }
    changed_.notify_all();
}

// Run copies the settings when it takes a level, so a change applies from the next one taken.
void DifficultyWorker::SetSettings(Settings settings) {
    std::lock_guard lock(mutex_);
    settings_ = settings;
}

DifficultyWorker::Settings DifficultyWorker::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::optional<DifficultyFigures> DifficultyWorker::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

void DifficultyWorker::Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_ && !pending_; });
}

void DifficultyWorker::Run() {
    // The bot's processes inherit this thread's priority: below the window's, so that
    // measuring on every core never makes the editor stutter. Linux keeps it per thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || pending_; });
        if (stopping_) return;
        const LevelProfile level = *pending_;
        const unsigned revision = pendingRevision_;
        // Copied under the same lock as the level, so the number belongs to exactly this request.
        const uint64_t generation = generation_;
        const Settings settings = settings_;
        pending_.reset();
        busy_ = true;
        // Must be released before measuring: both callbacks below lock the mutex themselves, and
        // callers need it meanwhile.
        lock.unlock();

        std::vector<uint32_t> seeds;
        for (int i = 0; i < settings.plays; ++i) seeds.push_back(settings.seedBase + static_cast<uint32_t>(i));
        int jobs = settings.jobs;
        // Leaves one core free: 8 cores give 7 jobs. An unknown count is reported as 0 and gives
        // 1.
        if (jobs <= 0) jobs = static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) - 1;
        const auto cancelled = [&] {
            std::lock_guard check(mutex_);
            return generation_ != generation;
        };
        DifficultyRun run;
        run.program = settings.program;
        run.policy = settings.policy;
        run.seeds = std::move(seeds);
        run.jobs = jobs;
        MeasureDifficulty(level, run, cancelled,
                          [&](const DifficultyFigures& figures) {
                              std::lock_guard publish(mutex_);
                              // Checked and stored under one lock, so a newer request cannot slip
                              // in between and be overwritten by old figures.
                              if (generation_ == generation) latest_ = figures;
                          },
                          revision);

        lock.lock();
        // A level requested during the run keeps the worker busy, so Wait does not wake between
        // two measurements.
        if (!pending_) busy_ = false;
        changed_.notify_all();
    }
}
