#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "board/LevelFile.hpp"
#include "platform/Log.hpp"
#include "sim/Scenario.hpp"
#include "sim/ScenarioScript.hpp"

namespace {

constexpr int kPlays = 10000;

ScenarioScript Script(const char* text) {
    std::string error;
    std::optional<ScenarioScript> script = ScenarioScript::Parse(text, error);
    if (!script) std::fprintf(stderr, "bench_soak: bad script: %s\n", error.c_str());
    return script.value_or(ScenarioScript{});
}

bool Ended(const nlohmann::ordered_json& final) {
    const std::string page = final["page"]["current"];
    return !final["session"]["isPlaying"].get<bool>() &&
           (page == "YouWin" || page == "LastYouWin" || page == "YouLose");
}

bool Offered(const nlohmann::ordered_json& final) {
    const std::string page = final["page"]["current"];
    return page == "NoMoreMoves" || page == "NoMoreTime";
}

// Every unit of the board's and the boosters' busy counters handed back.
bool Idle(const nlohmann::ordered_json& final) {
    const auto& s = final["session"];
    const auto& b = final["boosters"];
    return s["animate"] == 0 && s["matching"] == 0 && s["gravity"] == 0 && !b["freeBombsBusy"].get<bool>() &&
           !b["shakeBusy"].get<bool>();
}

// Seeded headless plays of every shipped level by the simple player (`play`,
// the first move the game's own search finds each time the board rests),
// from the start button to the level's popup; an offer of more moves or time
// is declined. Each play must end within its limit with every busy counter
// back at 0. One long iteration: the figures are the counts, and plays per
// second of wall time.
void BM_SoakShippedLevels(benchmark::State& state) {
    const LevelSetResult set = LoadLevelSet(TESSAROO_SHIPPED_LEVELS_DIR "/manifest.json");
    if (!set.errors.empty() || set.levels.empty()) {
        state.SkipWithError("the shipped levels do not load");
        return;
    }
    const ScenarioScript untilOffer = Script("play\n");
    const ScenarioScript declining = Script("play\nclick ContinueButton\n");
    engine::Log::SetSink({});  // ten thousand plays' "Saved" lines say nothing here
    int plays = 0, notEnded = 0, busyAtEnd = 0, wins = 0, offers = 0;
    double frames = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPlays; ++i) {
            ScenarioSetup setup;
            setup.levels = set.levels;
            setup.level = 1 + i % static_cast<int>(set.levels.size());
            setup.seed = static_cast<uint32_t>(1 + i);
            setup.script = untilOffer;
            // The script's end is where the level ends or offers more; the same seed
            // replays up to the offer, declines it and runs to the popup.
            setup.until = ScenarioSetup::Until::Seconds;
            setup.seconds = 0;
            ScenarioOutcome outcome = RunScenario(setup);
            if (outcome.error.empty() && Offered(outcome.report["final"])) {
                ++offers;
                setup.script = declining;
                setup.until = ScenarioSetup::Until::End;
                outcome = RunScenario(setup);
            }
            const nlohmann::ordered_json& final = outcome.report["final"];
            ++plays;
            if (!outcome.error.empty() || final.is_null() || !Ended(final)) {
                if (++notEnded <= 5)
                    std::fprintf(stderr, "play %d (level %d, seed %u) did not end: %s\n", i, setup.level, setup.seed,
                                 outcome.error.c_str());
                continue;
            }
            frames += final["frame"].get<double>();
            if (final["page"]["current"] != "YouLose") ++wins;
            if (!Idle(final) && ++busyAtEnd <= 5)
                std::fprintf(stderr, "play %d (level %d, seed %u) ended with busy counters: %s\n", i, setup.level,
                             setup.seed, final["session"].dump().c_str());
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["plays"] = plays;
    state.counters["not_ended"] = notEnded;
    state.counters["busy_at_end"] = busyAtEnd;
    state.counters["wins"] = wins;
    state.counters["offers_declined"] = offers;
    state.counters["game_minutes"] = frames / 60.0 / 60.0;
    state.counters["plays_per_s"] = wall > 0 ? plays / wall : 0;
    engine::Log::ResetSink();
    // Counted, not skipped: the figures are the result, and a skipped run prints none.
    std::fprintf(stderr, "soak: %d plays, %d did not end, %d ended with busy counters, %d won, %d offers declined\n",
                 plays, notEnded, busyAtEnd, wins, offers);
}
BENCHMARK(BM_SoakShippedLevels)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
