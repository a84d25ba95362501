/*
 * Plays levels many times with a bot, or joins the shards of such runs, and reports the results.
 * The options fill one SimulateArgs, from which SimulateCommand goes on to RunMerge or
 * RunSimulation. Both arrive at a plan and a list of play results, which Report turns into a table
 * and files; a run with --shard writes them as JSON lines instead, the input that RunMerge takes.
 * Results go to standard output or files, progress and errors to standard error, so the output can
 * be piped. Here Fail gets 2 for a request that cannot be met as given and 1 for work that failed.
 */
#include "app/SimulateCommand.hpp"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/CommandLine.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "board/LevelFile.hpp"
#include "platform/Log.hpp"
#include "sim/RunOptions.hpp"
#include "sim/SimReport.hpp"
#include "sim/SimulateInputs.hpp"
#include "sim/Simulate.hpp"

namespace {

using nlohmann::ordered_json;

bool WriteFile(const std::string& file, const std::string& text, std::string& error) {
    std::ofstream out(file, std::ios::binary);
    // The flush pushes out buffered bytes while the result can still be tested; left to the
    // destructor, a full disk would go unnoticed.
    if (!out || !(out << text) || !(out.flush())) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

// Plays done, plays a second and time left: redrawn in place on a terminal, a plain line
// every tenth of the way otherwise.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}
    // The rate is the average since construction, not the recent speed: 50 of 200 plays after 10 s
    // give 5 plays/s and 30 s left. The second argument is ignored because the total is already
    // known from the constructor.
    void operator()(size_t done, size_t) {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
        if (terminal_) {
            // Redraws at most ten times a second, but the last play is drawn whatever the
            // interval, so the bar ends full and gets its newline.
            if (done != total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
            drawn_ = now;
            // Integer division rounds down: 50 of 200 plays fill 30 * 50 / 200 = 7 of the 30
            // places. The max avoids dividing by zero when there are no plays.
            const int width = 30, filled = static_cast<int>(width * done / std::max<size_t>(total_, 1));
            // The carriage return goes back to the start of the line, and the trailing spaces
            // cover what a slightly longer previous line left behind.
            std::fprintf(stderr, "\r[%s%s] %zu/%zu plays  %.1f plays/s  %.0f s left   ",
                         std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(width - filled), ' ').c_str(), done, total_, rate, left);
            if (done == total_) std::fprintf(stderr, "\n");
        } else {
            const size_t step = done * 10 / std::max<size_t>(total_, 1);
            // Prints only when the tenth changes: with 50 plays, done = 5 is step 1 and prints, 6
            // to 9 are skipped, 10 is step 2.
            if (step == lastStep_ && done != total_) return;
            // Keeps the final line from being printed twice if the last count is reported again.
            if (done == total_ && lastStep_ == 10) return;
            lastStep_ = step;
            std::fprintf(stderr, "simulate: %zu/%zu plays, %.1f plays/s, %.0f s left\n", done, total_, rate, left);
        }
        std::fflush(stderr);
    }

private:
    size_t total_;
    bool terminal_;
    size_t lastStep_ = 0;
    // The clock starts with the object, so it has to be constructed just before the plays begin or
    // the rate comes out too low.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_{};
};

int Fail(const std::string& message, int code) {
    std::cerr << "tessaroo simulate: " << message << "\n";
    return code;
}

// The report written as asked: the table on standard output, JSON and CSV to their files.
int Report(const ordered_json& plan, const std::vector<PlayResult>& results, const std::string& json,
           const std::string& csv) {
    const ordered_json report = BuildReport(plan, results);
    std::string error;
    // A failed write returns at once, so a bad JSON file also means no CSV and no table.
    if (!json.empty() && !WriteFile(json, ReportJson(report), error)) return Fail("--json: " + error, 1);
    if (!csv.empty() && !WriteFile(csv, ReportCsv(report), error)) return Fail("--csv: " + error, 1);
    std::cout << SummaryTable(report, results);
    // Failed plays do not hold back the report: files and table are already out, and the exit code
    // of 1 tells scripts that some plays are missing a proper result.
    const bool errors =
        std::any_of(results.begin(), results.end(), [](const PlayResult& r) { return !r.error.empty(); });
    if (errors) {
        for (const ordered_json& level : report["levels"])
            if (level.contains("firstError"))
                std::cerr << "tessaroo simulate: " << level["file"].get<std::string>() << ": "
                          << level["errors"].get<int>() << " plays failed; " << level["firstError"].get<std::string>()
                          << "\n";
        return 1;
    }
    return 0;
}

// What the command line asked for; the options write straight into it.
struct SimulateArgs {
    std::vector<std::string> levelArgs;
    int plays = 100;
    std::string policyName = "lookahead";
    std::string seedsFile;
    uint32_t seedBase = 1;
    // Empty means the option was not given.
    std::string json, csv, shard;
    // hardware_concurrency may return 0 when the number of cores is unknown; at least one worker
    // is needed.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> shardFiles;
    std::string mergeJson, mergeCsv;
};

// The options of a run; returns --plays, whose being given changes how a seed file is read.
CLI::Option* AddRunOptions(CLI::App& app, SimulateArgs& a) {
    // Not marked as required, because the merge subcommand takes no levels; RunSimulation rejects
    // an empty list itself.
    app.add_option("LEVELS", a.levelArgs, "level files, or manifests standing for the levels they list");
    auto* playsOption =
        app.add_option("--plays", a.plays, "plays of each level, each with its own seed")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--policy", a.policyName, "how the bot picks its swaps")
        ->check(CLI::IsMember({"random", "greedy", "lookahead"}))
        ->capture_default_str();
    auto* seedsOption = app.add_option("--seeds", a.seedsFile, "a file of seeds, whitespace between them ('#' starts a comment)")
                            ->check(CLI::ExistingFile);
    auto* baseOption = app.add_option("--seed-base", a.seedBase, "seeds S, S + 1, ... (default 1)");
    // PickSeeds ignores the base once there is a seed file, so giving both is refused rather than
    // half obeyed.
    seedsOption->excludes(baseOption);
    app.add_option("--json", a.json, "the report as JSON (with --shard: the shard's JSON lines, on standard output without it)")->type_name("FILE");
    app.add_option("--csv", a.csv, "the report as CSV, one row a level")->type_name("FILE");
    app.add_option("--jobs", a.jobs, "worker processes (default: one a core)")->check(CLI::Range(1, 4096));
    app.add_option("--shard", a.shard, "play only shard K of N of the seed list and write it as JSON lines")
        ->type_name("K/N")
        ->check([](const std::string& text) -> std::string {
            int k = 0, n = 0;
            // The extra character catches trailing text: "2/8" converts exactly three fields,
            // "2/8x" four and is refused. RunSimulation scans the same text again without
            // checking, relying on this test.
            char slash = 0, extra = 0;
            if (std::sscanf(text.c_str(), "%d%c%d%c", &k, &slash, &n, &extra) != 3 || slash != '/' || n < 1 ||
                n > 100000 || k < 1 || k > n)
                return "K/N with 1 <= K <= N <= 100000, such as 2/8, got '" + text + "'";
            return "";
        });
    return playsOption;
}

// Merge writes to its own output fields, so its --json and --csv stay apart from the run's options
// of the same names.
CLI::App* AddMergeCommand(CLI::App& app, SimulateArgs& a) {
    CLI::App* merge = app.add_subcommand("merge", "combine shards (JSON lines of --shard) into the report of one run");
    merge->add_option("FILES", a.shardFiles, "the shards' files, every shard of one simulation once")
        ->required()
        ->check(CLI::ExistingFile);
    merge->add_option("--json", a.mergeJson, "the report as JSON")->type_name("FILE");
    merge->add_option("--csv", a.mergeCsv, "the report as CSV, one row a level")->type_name("FILE");
    return merge;
}

int RunMerge(const SimulateArgs& a) {
    for (const std::string& out : {a.mergeJson, a.mergeCsv})
        if (!out.empty())
            if (const std::string why = CheckWritable(out); !why.empty()) return Fail(why, 2);
    // Kept in the order of shardFiles, as MergeShards gets both lists side by side.
    std::vector<std::string> contents;
    for (const std::string& file : a.shardFiles) {
        std::string text, error;
        if (!ReadTextFile(file, text, error)) return Fail(error, 1);
        contents.push_back(std::move(text));
    }
    ordered_json plan;
    std::vector<PlayResult> results;
    std::string error;
    if (!MergeShards(contents, a.shardFiles, plan, results, error)) return Fail(error, 1);
    return Report(plan, results, a.mergeJson, a.mergeCsv);
}

// The seeds of the plays, from the seed file or counted up from --seed-base; 0, or the failure's exit code.
int PickSeeds(const SimulateArgs& a, bool playsGiven, std::vector<uint32_t>& seeds) {
    if (!a.seedsFile.empty()) {
        std::string error;
        if (!ReadSeeds(a.seedsFile, seeds, error)) return Fail(error, 1);
        // Without --plays the whole seed file is used and the default of 100 does not apply. With
        // 250 seeds, --plays 100 keeps the first 100, while --plays 300 is an error.
        if (playsGiven) {
            if (seeds.size() < static_cast<size_t>(a.plays))
                return Fail("--plays " + std::to_string(a.plays) + " needs as many seeds, and " + a.seedsFile +
                                " has " + std::to_string(seeds.size()),
                            2);
            seeds.resize(static_cast<size_t>(a.plays));
        }
    } else {
        // Summed in 64 bits, since 32 would wrap and hide the overflow. Base 4294967290 with 6
        // plays ends exactly at 4294967295 and passes; 7 plays fail.
        if (static_cast<uint64_t>(a.seedBase) + static_cast<uint64_t>(a.plays) - 1 > UINT32_MAX)
            return Fail("--seed-base " + std::to_string(a.seedBase) + " leaves no room for " + std::to_string(a.plays) +
                            " seeds below 4294967296",
                        2);
        for (int i = 0; i < a.plays; ++i) seeds.push_back(a.seedBase + static_cast<uint32_t>(i));
    }
    return 0;
}

// A shard's plays as JSON lines, to --json or standard output.
int WriteShard(const ordered_json& plan, int k, int n, const std::vector<PlayResult>& results, const std::string& json,
               double seconds) {
    const std::string lines = ShardLines(plan, k, n, results);
    std::string error;
    if (json.empty())
        std::cout << lines;
    else if (!WriteFile(json, lines, error))
        return Fail("--json: " + error, 1);
    std::fprintf(stderr, "simulate: shard %d/%d: %zu plays in %.1f s\n", k, n, results.size(), seconds);
    const bool errors =
        std::any_of(results.begin(), results.end(), [](const PlayResult& r) { return !r.error.empty(); });
    // The lines are written before this, so a shard with failed plays still exists as a file or
    // output despite the exit code of 1.
    return errors ? Fail("some plays failed; the shard holds their errors", 1) : 0;
}

int RunSimulation(const SimulateArgs& a, bool playsGiven, CLI::App& app) {
    if (a.levelArgs.empty()) return Fail("no levels given\n" + app.help(), 2);
    // Thousands of plays: the game's notes would bury the progress; warnings and errors still show.
    engine::Log::SetSink([](const engine::LogEntry& entry) {
        if (entry.level != engine::LogLevel::Information)
            std::fprintf(stderr, "[%s] %s: %s\n", engine::ToString(entry.level), entry.category.c_str(),
                         entry.message.c_str());
    });
    // Checked before the levels load and the plays run, so a bad path costs no long simulation.
    for (const std::string& out : {a.json, a.csv})
        if (!out.empty())
            if (const std::string why = CheckWritable(out); !why.empty()) return Fail(why, 2);
    std::vector<SimLevel> levels;
    std::string error;
    if (!LoadLevels(a.levelArgs, levels, error)) return Fail(error, 1);

    std::vector<uint32_t> seeds;
    if (const int code = PickSeeds(a, playsGiven, seeds); code != 0) return code;
    // Dereferenced unchecked: the check on --policy limits the names, so a name added there must
    // also be known to PolicyFromName.
    const PolicyKind policy = *PolicyFromName(a.policyName);
    // Built from the full seed list, not this shard's slice, so that shards started with the same
    // arguments describe the same simulation.
    const ordered_json plan = SimPlan(policy, levels, seeds);

    // A run without --shard counts as shard 1 of 1 and takes the same path.
    int k = 1, n = 1;
    if (!a.shard.empty()) std::sscanf(a.shard.c_str(), "%d/%d", &k, &n);
    const auto [first, last] = ShardSlice(k, n, seeds.size());
    // Each task carries its level and its seed's index in the full list, not in the slice. Two
    // levels with the slice from 3 up to 6 give six tasks, numbered 3, 4, 5 for each level.
    std::vector<PlayTask> tasks;
    for (size_t l = 0; l < levels.size(); ++l)
        for (size_t p = first; p < last; ++p) tasks.push_back({static_cast<int>(l), static_cast<int>(p), seeds[p]});

    Progress progress(tasks.size());
    const auto started = std::chrono::steady_clock::now();
    const std::vector<PlayResult> results =
        RunPlays(levels, policy, tasks, a.jobs, [&](size_t done, size_t total) { progress(done, total); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (!a.shard.empty()) return WriteShard(plan, k, n, results, a.json, seconds);
    const int code = Report(plan, results, a.json, a.csv);
    // There are never more useful workers than plays: --jobs 8 with 3 plays is reported as 3
    // workers.
    std::fprintf(stderr, "simulate: %zu plays in %.1f s on %d workers (%.1f plays/s)\n", results.size(), seconds,
                 std::min<int>(a.jobs, static_cast<int>(std::max<size_t>(tasks.size(), 1))),
                 seconds > 0 ? static_cast<double>(results.size()) / seconds : 0.0);
    return code;
}

}  // namespace

int SimulateCommand(int argc, char** argv) {
    CLI::App app{"Plays levels headless with a bot, many times each, and reports how hard they are: win rate, "
                 "moves, score and stars (docs/simulate.md).",
                 "tessaroo simulate"};
    SimulateArgs args;
    // The options hold references into args, which therefore must outlive the parse and holds only
    // defaults until then.
    CLI::Option* playsOption = AddRunOptions(app, args);
    CLI::App* merge = AddMergeCommand(app, args);
    // CLI11 throws for --help as well, so this path is not only for mistakes.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo simulate");
    }
    if (merge->parsed()) return RunMerge(args);
    // The count tells a typed --plays 100 from the default of 100, which the value alone cannot.
    return RunSimulation(args, playsOption->count() > 0, app);
}
