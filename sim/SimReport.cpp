/*
 * Builds the figures of a simulation from its single plays and writes them as JSON, CSV or a text
 * table. A plan from SimPlan fixes the order of levels and seeds; a play refers to both by index,
 * so that order must stay as it is from planning to report. BuildReport turns plan and plays into
 * one JSON value, which the three writers read by key, so a renamed key must change in both
 * places. When the plays are split, ShardLines writes a part as text and MergeShards checks the
 * parts against one another and gives back the plan and plays that BuildReport takes.
 */
#include "sim/SimReport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

using nlohmann::ordered_json;

namespace {

// Four decimals keep a rate to a hundredth of a percent: 2 wins of 3 is written as 0.6667.
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Nearest rank: the smallest value with at least p % of the values at or below it.
int Percentile(const std::vector<int>& sorted, double p) {
    // An empty list has no rank to take, and the clamp below needs an upper bound of at least 1.
    if (sorted.empty()) return 0;
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    // Ranks count from 1, indexes from 0. With 10 values, p = 50 gives rank 5 and index 4, and p =
    // 95 gives 9.5, rounded up to rank 10 and index 9. The clamp keeps p = 0 from giving rank 0,
    // whose index would wrap around to a huge size_t.
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1;
    return sorted[index];
}

// Takes the values by copy because Percentile needs them sorted. An empty list gives null, not
// zeros, so that "no wins" can't be read as "wins with a score of 0"; the CSV leaves such cells
// empty and the table shows "-".
ordered_json Spread(std::vector<int> values, std::initializer_list<int> percentiles) {
    if (values.empty()) return nullptr;
    std::sort(values.begin(), values.end());
    ordered_json j;
    // The 0.0 makes the sum a double; with a plain 0 it would be added up as int and large scores
    // could overflow.
    j["mean"] = Round4(std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size()));
    for (int p : percentiles) j["p" + std::to_string(p)] = Percentile(values, p);
    return j;
}

std::string Limit(const LevelProfile& p) {
    return p.limitation == Limitation::Time ? std::to_string(p.duraction) + " s" : std::to_string(p.moveCount) + " moves";
}

// Gives "first..last" when each seed is one more than the one before, so 1, 2, 3 becomes "1..3"
// and a lone 7 becomes "7..7". An empty result tells BuildReport to write the list itself.
std::string SeedsText(const std::vector<uint32_t>& seeds) {
    // Starting at false for an empty list also keeps front() and back() from being called on it.
    bool consecutive = !seeds.empty();
    for (size_t i = 1; i < seeds.size() && consecutive; ++i) consecutive = seeds[i] == seeds[i - 1] + 1;
    if (consecutive) return std::to_string(seeds.front()) + ".." + std::to_string(seeds.back());
    return "";
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
std::string Csv(const std::string& field) {
    if (field.find_first_of(",\"\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Number(const ordered_json& j) {
    if (j.is_null()) return "";
    return j.dump();
}

// What the report and the table read from a plan that came from a file.
bool PlanIsWellFormed(const ordered_json& plan) {
    // The callers must have checked that "policy" and "levels" exist: operator[] on a const JSON
    // object with a missing key is undefined behaviour. ReadShardHeader does so before it calls
    // this.
    if (!plan["policy"].is_string()) return false;
    for (const ordered_json& l : plan["levels"]) {
        if (!l.is_object()) return false;
        for (const char* key : {"file", "size", "goal", "limit"})
            if (!l.contains(key) || !l[key].is_string()) return false;
        // The writers fetch the strings above with get<std::string>(), which throws on another
        // type, so a bad plan is refused here with a message instead.
        if (!l.contains("colours") || !l["colours"].is_number_integer()) return false;
    }
    return true;
}

}  // namespace

// Unlike the plain normal interval, this one keeps a useful width at 0 or all wins. For 8 wins of
// 10 the centre is 0.717 and the half width 0.227, which gives about 0.490 to 0.943.
std::pair<double, double> WilsonInterval(int wins, int plays) {
    // With no plays nothing is known about the rate, so the interval is the whole range; it also
    // avoids dividing by zero.
    if (plays <= 0) return {0, 1};
    // The two-sided 95 % point of the normal distribution.
    constexpr double z = 1.959963984540054;
    const double n = plays, p = wins / n, z2 = z * z;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    // At 0 wins centre and half are equal in theory, and at all wins they add up to 1; the bounds
    // stop rounding from stepping just outside.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// ReadShardHeader compares whole plans, so anything put in here must be the same for every shard
// of a simulation. A time, a machine name or a shard number would make the shards refuse to merge.
ordered_json SimPlan(PolicyKind policy, const std::vector<SimLevel>& levels, const std::vector<uint32_t>& seeds) {
    ordered_json plan;
    plan["policy"] = ToString(policy);
    plan["seeds"] = seeds;
    ordered_json list = ordered_json::array();
    for (const SimLevel& level : levels) {
        const LevelProfile& p = level.profile;
        list.push_back({{"file", level.name},
                        {"size", std::to_string(p.width) + "x" + std::to_string(p.height)},
                        {"colours", p.chipCount},
                        {"goal", ToString(p.target)},
                        {"limit", Limit(p)},
                        {"starScores", {p.firstStarScore, p.secondStarScore, p.thirdStarScore}}});
    }
    plan["levels"] = list;
    return plan;
}

ordered_json BuildReport(const ordered_json& plan, std::vector<PlayResult> results) {
    // Sorting by level and play makes the outcome independent of the order of arrival; firstError
    // below depends on it, being the first failed play met.
    std::sort(results.begin(), results.end(),
              [](const PlayResult& a, const PlayResult& b) { return std::tie(a.level, a.play) < std::tie(b.level, b.play); });
    const std::vector<uint32_t> seeds = plan.at("seeds").get<std::vector<uint32_t>>();
    ordered_json report;
    report["policy"] = plan.at("policy");
    report["playsPerLevel"] = seeds.size();
    if (const std::string text = SeedsText(seeds); !text.empty())
        report["seeds"] = text;
    else
        report["seeds"] = seeds;
    ordered_json levels = ordered_json::array();
    const ordered_json& planned = plan.at("levels");
    for (size_t l = 0; l < planned.size(); ++l) {
        // Pointers into `results`, which must not be sorted or resized from here on.
        std::vector<const PlayResult*> plays;
        for (const PlayResult& r : results)
            if (r.level == static_cast<int>(l)) plays.push_back(&r);
        // The row starts as a copy of the planned level, so file, size, goal and the rest come
        // first and the figures follow.
        ordered_json entry = planned[l];
        std::vector<int> moves, leftOfWins, scores, scoresOfWins;
        int wins = 0, errors = 0, starsSum = 0;
        std::array<int, 4> starCounts{};
        uint64_t frames = 0;
        std::string firstError;
        std::vector<const PlayResult*> counted;
        for (const PlayResult* r : plays) {
            if (!r->error.empty()) {
                // A failed play adds to the error count alone. With 100 seeds and 3 failures
                // "plays" is 97 and the rates are over 97, while "playsPerLevel" stays 100.
                if (errors++ == 0) firstError = "seed " + std::to_string(r->seed) + ": " + r->error;
                continue;
            }
            counted.push_back(r);
            wins += r->won;
            moves.push_back(r->moves);
            scores.push_back(r->score);
            if (r->won) {
                leftOfWins.push_back(r->left);
                scoresOfWins.push_back(r->score);
            }
            // The clamp keeps the index within the four counters, for 0 to 3 stars.
            starCounts[static_cast<size_t>(std::clamp(r->stars, 0, 3))]++;
            starsSum += r->stars;
            frames += r->frames;
        }
        const int n = static_cast<int>(counted.size());
        entry["plays"] = n;
        entry["wins"] = wins;
        // If every play failed, n is 0: the rate is written as 0 and the interval below as 0 to 1.
        entry["winRate"] = n ? Round4(static_cast<double>(wins) / n) : 0.0;
        const auto [low, high] = WilsonInterval(wins, n);
        entry["winRate95"] = {Round4(low), Round4(high)};
        entry["moves"] = Spread(moves, {5, 50, 95});
        entry["movesLeftOfWins"] = Spread(leftOfWins, {5, 50, 95});
        entry["score"] = Spread(scores, {5, 50, 95});
        // ReportCsv looks up p20, p60 and p90 here by name, and at() throws for a missing key, so
        // dropping one breaks the CSV.
        entry["scoreOfWins"] = Spread(scoresOfWins, {20, 50, 60, 90});
        entry["stars"] = {{"mean", n ? Round4(static_cast<double>(starsSum) / n) : 0.0}, {"counts", starCounts}};
        // The best runs by moves left (wins first, then the losses that came closest).
        std::vector<const PlayResult*> ranked = counted;
        // Tuples compare from the left and false sorts before true, so !won puts wins first; the
        // minus signs put larger values first. The play number settles ties, since std::sort may
        // leave equal elements in any order.
        std::sort(ranked.begin(), ranked.end(), [](const PlayResult* a, const PlayResult* b) {
            return std::make_tuple(!a->won, -a->left, -a->progress, a->play) <
                   std::make_tuple(!b->won, -b->left, -b->progress, b->play);
        });
        // Rounded up, so a level with at least one counted play has at least one best play: 10
        // plays give 1, 30 give 1.5 and so 2. With none, `best` is 0 and the divisions below are
        // skipped.
        const size_t best = std::min(ranked.size(), static_cast<size_t>(std::ceil(ranked.size() * 0.05)));
        int bestWins = 0;
        long bestLeft = 0;
        for (size_t i = 0; i < best; ++i) {
            bestWins += ranked[i]->won;
            bestLeft += ranked[i]->left;
        }
        entry["best5"] = {{"plays", best},
                          {"winRate", best ? Round4(static_cast<double>(bestWins) / static_cast<double>(best)) : 0.0},
                          {"meanLeft", best ? Round4(static_cast<double>(bestLeft) / static_cast<double>(best)) : 0.0}};
        // 60 frames count as one second of game time: 7200 frames over 2 plays are 60 seconds a
        // play.
        entry["gameSecondsPerPlay"] = n ? Round4(static_cast<double>(frames) / 60.0 / n) : 0.0;
        entry["errors"] = errors;
        if (errors) entry["firstError"] = firstError;
        levels.push_back(entry);
    }
    report["levels"] = levels;
    return report;
}

std::string ReportJson(const ordered_json& report) {
    // With `replace`, bytes that are not valid UTF-8, as a file name may hold, become the
    // replacement character; the default handler would throw.
    return report.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::string ReportCsv(const ordered_json& report) {
    std::ostringstream out;
    // The names stand in the same order as the values streamed below; a new column has to go into
    // both at the same place.
    out << "file,size,colours,goal,limit,plays,wins,winRate,winRateLow,winRateHigh,movesMean,movesP5,movesP50,movesP95,"
           "leftMean,leftP5,leftP50,leftP95,scoreMean,scoreP5,scoreP50,scoreP95,winScoreP20,winScoreP60,winScoreP90,"
           "starsMean,best5Plays,best5WinRate,best5MeanLeft,gameSecondsPerPlay,errors\n";
    // A spread may be null as a whole, and at() on null throws, so it is tested first and gives an
    // empty cell.
    auto member = [](const ordered_json& j, const char* key) { return j.is_null() ? std::string() : Number(j.at(key)); };
    for (const ordered_json& l : report.at("levels")) {
        const ordered_json &m = l.at("moves"), &left = l.at("movesLeftOfWins"), &s = l.at("score"),
                           &ws = l.at("scoreOfWins"), &b = l.at("best5");
        out << Csv(l.at("file").get<std::string>()) << ',' << l.at("size").get<std::string>() << ',' << l.at("colours")
            << ',' << l.at("goal").get<std::string>() << ',' << Csv(l.at("limit").get<std::string>()) << ','
            << l.at("plays") << ',' << l.at("wins") << ',' << l.at("winRate") << ',' << l.at("winRate95")[0] << ','
            << l.at("winRate95")[1] << ',' << member(m, "mean") << ',' << member(m, "p5") << ',' << member(m, "p50")
            << ',' << member(m, "p95") << ',' << member(left, "mean") << ',' << member(left, "p5") << ','
            << member(left, "p50") << ',' << member(left, "p95") << ',' << member(s, "mean") << ',' << member(s, "p5")
            << ',' << member(s, "p50") << ',' << member(s, "p95") << ',' << member(ws, "p20") << ','
            << member(ws, "p60") << ',' << member(ws, "p90") << ',' << l.at("stars").at("mean") << ','
            << b.at("plays") << ',' << b.at("winRate") << ',' << b.at("meanLeft") << ','
            << l.at("gameSecondsPerPlay") << ',' << l.at("errors") << '\n';
    }
    return out.str();
}

std::string SummaryTable(const ordered_json& report, const std::vector<PlayResult>& results) {
    // Wall-clock time is read from the plays because the report doesn't hold it. Failed plays
    // count in this average too, unlike in the report's figures.
    std::map<int, std::pair<double, int>> wall;  // level -> ms summed, plays
    for (const PlayResult& r : results) {
        wall[r.level].first += r.ms;
        wall[r.level].second += 1;
    }
    std::ostringstream out;
    char line[512];
    std::snprintf(line, sizeof line, "%-28s %-6s %-9s %-10s %6s %-15s %5s %5s %7s %5s %6s %8s\n", "level", "size",
                  "goal", "limit", "win %", "95 % interval", "moves", "left", "score", "stars", "best5", "ms/play");
    out << line;
    const ordered_json& levels = report.at("levels");
    for (size_t l = 0; l < levels.size(); ++l) {
        const ordered_json& e = levels[l];
        std::string name = e.at("file").get<std::string>();
        // Keeps the end of a long name, where the file itself is named: three dots and the last 25
        // characters fill the 28 wide column exactly.
        if (name.size() > 28) name = "..." + name.substr(name.size() - 25);
        auto p50 = [&](const char* key) {
            const ordered_json& j = e.at(key);
            return j.is_null() ? std::string("-") : std::to_string(j.at("p50").get<int>());
        };
        const auto it = wall.find(static_cast<int>(l));
        // A level without plays in `results` has no entry in the map and shows 0.
        const double ms = it != wall.end() && it->second.second ? it->second.first / it->second.second : 0.0;
        char interval[32];
        std::snprintf(interval, sizeof interval, "%.1f-%.1f", 100 * e.at("winRate95")[0].get<double>(),
                      100 * e.at("winRate95")[1].get<double>());
        // The c_str() pointers come from temporary strings, which live until the end of this full
        // expression, so they are valid during the call. Moving one into a variable beforehand
        // would leave it dangling.
        std::snprintf(line, sizeof line, "%-28s %-6s %-9s %-10s %6.1f %-15s %5s %5s %7s %5.2f %5.0f%% %8.2f%s\n",
                      name.c_str(), e.at("size").get<std::string>().c_str(), e.at("goal").get<std::string>().c_str(),
                      e.at("limit").get<std::string>().c_str(), 100 * e.at("winRate").get<double>(), interval,
                      p50("moves").c_str(), p50("movesLeftOfWins").c_str(), p50("score").c_str(),
                      e.at("stars").at("mean").get<double>(), 100 * e.at("best5").at("winRate").get<double>(), ms,
                      e.at("errors").get<int>() ? ("  " + std::to_string(e.at("errors").get<int>()) + " errors").c_str() : "");
        out << line;
    }
    return out.str();
}

// Neighbouring shards share a boundary, so the slices leave no gap and no overlap even when count
// doesn't divide evenly: 10 plays in 3 shards give [0,3), [3,6) and [6,10). With more shards than
// plays some slices are empty. Needs 1 <= k <= n, as n = 0 would divide by zero.
std::pair<size_t, size_t> ShardSlice(int k, int n, size_t count) {
    const auto at = [&](int i) { return count * static_cast<size_t>(i) / static_cast<size_t>(n); };
    return {at(k - 1), at(k)};
}

std::string ShardLines(const ordered_json& plan, int k, int n, const std::vector<PlayResult>& results) {
    // An indent of -1 puts the value on one line, and JSON escapes line breaks within strings, so
    // the reader can split the text at line ends.
    const auto dump = [](const ordered_json& j) { return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace); };
    std::string text = dump({{"shard", k}, {"of", n}, {"plan", plan}}) + "\n";
    for (const PlayResult& r : results) text += dump(r.ToJson()) + "\n";
    return text;
}

namespace {

// What the shards read so far say: the plan they share, and the shards and plays already given.
struct MergeState {
    // Refers to the caller's variable; null means that no header has been read yet.
    ordered_json& plan;
    std::vector<PlayResult>& results;
    int of = 0;
    std::set<int> shards;
    // Level and play index of the plays taken so far.
    std::set<std::pair<int, int>> seen;
};

// The current shard: its number and the slice of plays it holds.
struct ShardRead {
    // Set once the header is accepted; until then the fields below mean nothing.
    bool header = false;
    int k = 0;
    std::pair<size_t, size_t> slice;
};

// The first header read sets the plan and the shard count, and later ones must match both. The
// shape is tested before any value is fetched, because get() throws on a wrong type.
bool ReadShardHeader(const ordered_json& j, const std::string& where, MergeState& m, ShardRead& shard,
                     std::string& error) {
    if (!j.is_object() || !j.contains("shard") || !j.contains("of") || !j.contains("plan") ||
        !j["shard"].is_number_integer() || !j["of"].is_number_integer() || !j["plan"].is_object() ||
        !j["plan"].contains("seeds") || !j["plan"]["seeds"].is_array() || !j["plan"].contains("levels") ||
        !j["plan"]["levels"].is_array() || !j["plan"].contains("policy")) {
        error = where + "not the first line of a shard ({\"shard\": K, \"of\": N, \"plan\": {...}})";
        return false;
    }
    shard.k = j["shard"].get<int>();
    const int k = shard.k;
    const int n = j["of"].get<int>();
    // ShardSlice divides by n and its slice lies within the seed list only for k from 1 to n, so
    // this comes before it.
    if (n < 1 || k < 1 || k > n) {
        error = where + "shard " + std::to_string(k) + " of " + std::to_string(n) + " is not a shard";
        return false;
    }
    ordered_json& plan = m.plan;
    if (plan.is_null()) {
        plan = j["plan"];
        m.of = n;
    } else if (j["plan"] != plan || n != m.of) {
        error = where + "a shard of another simulation (its levels, seeds, policy or shard count differ)";
        return false;
    }
    if (!PlanIsWellFormed(plan)) {
        error = where + "the plan's policy or levels are malformed";
        return false;
    }
    // Seeds are later read as uint32_t, and get() converts without a range check: 4294967296 would
    // silently turn into 0.
    for (const ordered_json& s : plan["seeds"])
        if (!s.is_number_unsigned() || s.get<uint64_t>() > UINT32_MAX) {
            error = where + "the seed list holds something other than seeds";
            return false;
        }
    if (!m.shards.insert(k).second) {
        error = where + "shard " + std::to_string(k) + " is given twice";
        return false;
    }
    // The slice is worked out again from k and n, not read from the file, so it follows the same
    // split as the writer only while both use ShardSlice.
    shard.slice = ShardSlice(k, n, plan["seeds"].size());
    shard.header = true;
    return true;
}

// Accepts a play only if its level exists, its index lies in this shard's slice and its seed is
// the one planned at that index. The slice is one of seeds, so a shard holds that range for every
// level.
bool ReadShardPlay(const ordered_json& j, const std::string& where, MergeState& m, const ShardRead& shard,
                   std::string& error) {
    const ordered_json& plan = m.plan;
    PlayResult r;
    if (!PlayResult::FromJson(j, r, error)) {
        error = where + error;
        return false;
    }
    const size_t levelCount = plan["levels"].size();
    // The order matters: negative values are ruled out before the casts to size_t, and the upper
    // end of the slice before the seed list is indexed.
    if (r.level < 0 || static_cast<size_t>(r.level) >= levelCount || r.play < 0 ||
        static_cast<size_t>(r.play) < shard.slice.first || static_cast<size_t>(r.play) >= shard.slice.second ||
        plan["seeds"][static_cast<size_t>(r.play)].get<uint32_t>() != r.seed) {
        error = where + "play " + std::to_string(r.play) + " of level " + std::to_string(r.level) + " with seed " +
                std::to_string(r.seed) + " is not one of shard " + std::to_string(shard.k) + "'s";
        return false;
    }
    // Refusing repeats here is what lets ShardsComplete judge by the number of plays alone.
    if (!m.seen.insert({r.level, r.play}).second) {
        error = where + "play " + std::to_string(r.play) + " of level " + std::to_string(r.level) + " is given twice";
        return false;
    }
    m.results.push_back(r);
    return true;
}

// One shard file: its header line, then its plays.
bool ReadShard(const std::string& content, const std::string& name, MergeState& m, std::string& error) {
    std::istringstream in(content);
    std::string line;
    int number = 0;
    ShardRead shard;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped but still counted, so the number in a message matches the line
        // in the file.
        if (line.empty()) continue;
        const std::string where = name + " line " + std::to_string(number) + ": ";
        // The last argument turns exceptions off; bad text gives a discarded value, tested next.
        const ordered_json j = ordered_json::parse(line, nullptr, false);
        if (j.is_discarded()) {
            error = where + "not JSON";
            return false;
        }
        // The first line that isn't blank must be the header, since the plays after it are checked
        // against the slice it sets.
        const bool read = shard.header ? ReadShardPlay(j, where, m, shard, error)
                                       : ReadShardHeader(j, where, m, shard, error);
        if (!read) return false;
    }
    if (!shard.header) {
        error = name + ": empty, not a shard";
        return false;
    }
    return true;
}

// Every shard there, and every planned play in them.
bool ShardsComplete(const MergeState& m, std::string& error) {
    const ordered_json& plan = m.plan;
    if (plan.is_null()) {
        error = "no shards given";
        return false;
    }
    for (int k = 1; k <= m.of; ++k)
        if (!m.shards.count(k)) {
            error = "shard " + std::to_string(k) + " of " + std::to_string(m.of) + " is missing";
            return false;
        }
    // Each accepted play is a planned one and none is there twice, so an equal count means that
    // all are there: 3 levels with 100 seeds need 300. A file that lost whole lines at its end is
    // caught here.
    const size_t expected = plan["levels"].size() * plan["seeds"].size();
    if (m.results.size() != expected) {
        error = "the shards hold " + std::to_string(m.results.size()) + " plays of the " + std::to_string(expected) +
                " planned: a shard was cut short";
        return false;
    }
    return true;
}

}  // namespace

// `names` must be at least as long as `contents`, as the two are paired by index. On failure
// `plan` and `results` may be partly filled and must not be used.
bool MergeShards(const std::vector<std::string>& contents, const std::vector<std::string>& names, ordered_json& plan,
                 std::vector<PlayResult>& results, std::string& error) {
    results.clear();
    // Null is how ReadShardHeader recognises the first header, so a plan left over from an earlier
    // call has to go.
    plan = nullptr;
    MergeState m{plan, results, 0, {}, {}};
    for (size_t f = 0; f < contents.size(); ++f)
        if (!ReadShard(contents[f], names[f], m, error)) return false;
    return ShardsComplete(m, error);
}
