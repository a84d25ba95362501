#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Simulate.hpp"

// What a simulation plays: the policy, the levels (with the description the report
// gives them) and the seed list; every level is played once with each seed.
// Shards carry it in their first line, so a merge needs no level files.
nlohmann::ordered_json SimPlan(PolicyKind policy, const std::vector<SimLevel>& levels, const std::vector<uint32_t>& seeds);

// The report of a plan's plays: per level the win rate with its 95 % (Wilson) interval,
// moves used, moves left, score and stars, the best 5 % of plays, game time per play.
// Only what the seeds decide is in it, so the same plan gives the same bytes however
// and wherever it was played; wall-clock time stays out (SummaryTable shows it).
// `results` may come in any order.
nlohmann::ordered_json BuildReport(const nlohmann::ordered_json& plan, std::vector<PlayResult> results);

// The report as text: JSON (two-space indent, a final newline) and CSV (one row a level).
std::string ReportJson(const nlohmann::ordered_json& report);
std::string ReportCsv(const nlohmann::ordered_json& report);

// A table for people, one line a level, with the wall-clock time per play from `results`.
std::string SummaryTable(const nlohmann::ordered_json& report, const std::vector<PlayResult>& results);

// The 95 % Wilson score interval of `wins` out of `plays`.
std::pair<double, double> WilsonInterval(int wins, int plays);

// Shard k of n (1-based) of a seed list of `count`: the plays [first, last).
std::pair<size_t, size_t> ShardSlice(int k, int n, size_t count);

// A shard's JSON lines: {"shard": k, "of": n, "plan": ...}, then one line a play.
std::string ShardLines(const nlohmann::ordered_json& plan, int k, int n, const std::vector<PlayResult>& results);

// Reads shards written by ShardLines (`names` label the messages): one plan, every shard
// of it once, every play once. False with `error` naming the file and what is wrong.
bool MergeShards(const std::vector<std::string>& contents, const std::vector<std::string>& names,
                 nlohmann::ordered_json& plan, std::vector<PlayResult>& results, std::string& error);
