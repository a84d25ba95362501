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
    void operator()(size_t done, size_t) {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
        if (terminal_) {
            if (done != total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
            drawn_ = now;
            const int width = 30, filled = static_cast<int>(width * done / std::max<size_t>(total_, 1));
            std::fprintf(stderr, "\r[%s%s] %zu/%zu plays  %.1f plays/s  %.0f s left   ",
                         std::string(static_cast<size_t>(filled), '#').c_str(),
                         std::string(static_cast<size_t>(width - filled), ' ').c_str(), done, total_, rate, left);
            if (done == total_) std::fprintf(stderr, "\n");
        } else {
            const size_t step = done * 10 / std::max<size_t>(total_, 1);
            if (step == lastStep_ && done != total_) return;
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
    if (!json.empty() && !WriteFile(json, ReportJson(report), error)) return Fail("--json: " + error, 1);
    if (!csv.empty() && !WriteFile(csv, ReportCsv(report), error)) return Fail("--csv: " + error, 1);
    std::cout << SummaryTable(report, results);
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

}  // namespace

int SimulateCommand(int argc, char** argv) {
    CLI::App app{"Plays levels headless with a bot, many times each, and reports how hard they are: win rate, "
                 "moves, score and stars (docs/simulate.md).",
                 "tessaroo simulate"};
    std::vector<std::string> levelArgs;
    int plays = 100;
    std::string policyName = "lookahead";
    std::string seedsFile;
    uint32_t seedBase = 1;
    std::string json, csv, shard;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("LEVELS", levelArgs, "level files, or manifests standing for the levels they list");
    auto* playsOption =
        app.add_option("--plays", plays, "plays of each level, each with its own seed")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--policy", policyName, "how the bot picks its swaps")
        ->check(CLI::IsMember({"random", "greedy", "lookahead"}))
        ->capture_default_str();
    auto* seedsOption = app.add_option("--seeds", seedsFile, "a file of seeds, whitespace between them ('#' starts a comment)")
                            ->check(CLI::ExistingFile);
    auto* baseOption = app.add_option("--seed-base", seedBase, "seeds S, S + 1, ... (default 1)");
    seedsOption->excludes(baseOption);
    app.add_option("--json", json, "the report as JSON (with --shard: the shard's JSON lines, on standard output without it)")->type_name("FILE");
    app.add_option("--csv", csv, "the report as CSV, one row a level")->type_name("FILE");
    app.add_option("--jobs", jobs, "worker processes (default: one a core)")->check(CLI::Range(1, 4096));
    app.add_option("--shard", shard, "play only shard K of N of the seed list and write it as JSON lines")
        ->type_name("K/N")
        ->check([](const std::string& text) -> std::string {
            int k = 0, n = 0;
            char slash = 0, extra = 0;
            if (std::sscanf(text.c_str(), "%d%c%d%c", &k, &slash, &n, &extra) != 3 || slash != '/' || n < 1 ||
                n > 100000 || k < 1 || k > n)
                return "K/N with 1 <= K <= N <= 100000, such as 2/8, got '" + text + "'";
            return "";
        });

    CLI::App* merge = app.add_subcommand("merge", "combine shards (JSON lines of --shard) into the report of one run");
    std::vector<std::string> shardFiles;
    std::string mergeJson, mergeCsv;
    merge->add_option("FILES", shardFiles, "the shards' files, every shard of one simulation once")
        ->required()
        ->check(CLI::ExistingFile);
    merge->add_option("--json", mergeJson, "the report as JSON")->type_name("FILE");
    merge->add_option("--csv", mergeCsv, "the report as CSV, one row a level")->type_name("FILE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo simulate");
    }

    if (merge->parsed()) {
        for (const std::string& out : {mergeJson, mergeCsv})
            if (!out.empty())
                if (const std::string why = CheckWritable(out); !why.empty()) return Fail(why, 2);
        std::vector<std::string> contents;
        for (const std::string& file : shardFiles) {
            std::string text, error;
            if (!ReadTextFile(file, text, error)) return Fail(error, 1);
            contents.push_back(std::move(text));
        }
        ordered_json plan;
        std::vector<PlayResult> results;
        std::string error;
        if (!MergeShards(contents, shardFiles, plan, results, error)) return Fail(error, 1);
        return Report(plan, results, mergeJson, mergeCsv);
    }

    if (levelArgs.empty()) return Fail("no levels given\n" + app.help(), 2);
    // Thousands of plays: the game's notes would bury the progress; warnings and errors still show.
    engine::Log::SetSink([](const engine::LogEntry& entry) {
        if (entry.level != engine::LogLevel::Information)
            std::fprintf(stderr, "[%s] %s: %s\n", engine::ToString(entry.level), entry.category.c_str(),
                         entry.message.c_str());
    });
    for (const std::string& out : {json, csv})
        if (!out.empty())
            if (const std::string why = CheckWritable(out); !why.empty()) return Fail(why, 2);
    std::vector<SimLevel> levels;
    std::string error;
    if (!LoadLevels(levelArgs, levels, error)) return Fail(error, 1);

    std::vector<uint32_t> seeds;
    if (!seedsFile.empty()) {
        if (!ReadSeeds(seedsFile, seeds, error)) return Fail(error, 1);
        if (playsOption->count()) {
            if (seeds.size() < static_cast<size_t>(plays))
                return Fail("--plays " + std::to_string(plays) + " needs as many seeds, and " + seedsFile + " has " +
                                std::to_string(seeds.size()),
                            2);
            seeds.resize(static_cast<size_t>(plays));
        }
    } else {
        if (static_cast<uint64_t>(seedBase) + static_cast<uint64_t>(plays) - 1 > UINT32_MAX)
            return Fail("--seed-base " + std::to_string(seedBase) + " leaves no room for " + std::to_string(plays) +
                            " seeds below 4294967296",
                        2);
        for (int i = 0; i < plays; ++i) seeds.push_back(seedBase + static_cast<uint32_t>(i));
    }
    const PolicyKind policy = *PolicyFromName(policyName);
    const ordered_json plan = SimPlan(policy, levels, seeds);

    int k = 1, n = 1;
    if (!shard.empty()) std::sscanf(shard.c_str(), "%d/%d", &k, &n);
    const auto [first, last] = ShardSlice(k, n, seeds.size());
    std::vector<PlayTask> tasks;
    for (size_t l = 0; l < levels.size(); ++l)
        for (size_t p = first; p < last; ++p) tasks.push_back({static_cast<int>(l), static_cast<int>(p), seeds[p]});

    Progress progress(tasks.size());
    const auto started = std::chrono::steady_clock::now();
    const std::vector<PlayResult> results =
        RunPlays(levels, policy, tasks, jobs, [&](size_t done, size_t total) { progress(done, total); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (!shard.empty()) {
        const std::string lines = ShardLines(plan, k, n, results);
        if (json.empty())
            std::cout << lines;
        else if (!WriteFile(json, lines, error))
            return Fail("--json: " + error, 1);
        std::fprintf(stderr, "simulate: shard %d/%d: %zu plays in %.1f s\n", k, n, results.size(), seconds);
        const bool errors =
            std::any_of(results.begin(), results.end(), [](const PlayResult& r) { return !r.error.empty(); });
        return errors ? Fail("some plays failed; the shard holds their errors", 1) : 0;
    }
    const int code = Report(plan, results, json, csv);
    std::fprintf(stderr, "simulate: %zu plays in %.1f s on %d workers (%.1f plays/s)\n", results.size(), seconds,
                 std::min<int>(jobs, static_cast<int>(std::max<size_t>(tasks.size(), 1))),
                 seconds > 0 ? static_cast<double>(results.size()) / seconds : 0.0);
    return code;
}
