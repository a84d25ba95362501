/*
 * Plays levels with a bot through a headless game and spreads many plays over forked worker
 * processes. RunPlays sends each task through Play and PlayLevel, in this process when one job is
 * enough, otherwise in the children of StartWorkers. A child turns each PlayResult into a line
 * with ToJson; the parent polls the pipes in CollectResults, and TakeResults rebuilds the results
 * with FromJson. WorkerEndings waits for the children only after that reading, and its texts
 * explain the tasks that brought no result. Task number modulo job count ties a task to its worker
 * on both sides.
 */
#include "sim/Simulate.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <limits>
#include <type_traits>

#include "board/FieldAssistant.hpp"
#include "menus/LevelMap.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/HeadlessGame.hpp"

using nlohmann::ordered_json;

// The ordered JSON type keeps insertion order, so each result lists its members in the order
// written here. An empty error is left out, and FromJson treats that member as optional to match.
nlohmann::ordered_json PlayResult::ToJson() const {
    ordered_json j;
    j["level"] = level;
    j["play"] = play;
    j["seed"] = seed;
    j["won"] = won;
    j["moves"] = moves;
    j["left"] = left;
    j["score"] = score;
    j["stars"] = stars;
    j["progress"] = progress;
    j["frames"] = frames;
    j["ms"] = ms;
    if (!error.empty()) j["error"] = error;
    return j;
}

bool PlayResult::FromJson(const nlohmann::ordered_json& j, PlayResult& out, std::string& error) {
    if (!j.is_object()) {
        error = "a play is not a JSON object";
        return false;
    }
    // Filled in privately and copied to out only at the end, so a failed read leaves the caller's
    // object as it was.
    PlayResult r;
    // Reads one whole number into a field of whatever integer type it has, and refuses a value the
    // type cannot hold instead of letting the cast wrap. For the 32-bit seed 4294967295 fits,
    // while 4294967296 and -1 are refused.
    auto integer = [&](const char* key, auto& field, bool needed = true) {
        const auto it = j.find(key);
        if (it == j.end()) {
            if (needed) error = std::string("a play has no '") + key + "'";
            return !needed;
        }
        using T = std::decay_t<decltype(field)>;
        bool fits = it->is_number_integer();
        // The library stores parsed non-negative integers as unsigned, so this branch takes
        // ordinary values and the signed one takes negatives. Splitting them avoids comparing a
        // negative number after it has turned into a huge unsigned one.
        if (fits && it->is_number_unsigned()) {
            const uint64_t u = it->get<uint64_t>();
            fits = u <= static_cast<uint64_t>(std::numeric_limits<T>::max());
            if (fits) field = static_cast<T>(u);
        } else if (fits) {
            const int64_t v = it->get<int64_t>();
            fits = v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                   (v <= 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max()));
            if (fits) field = static_cast<T>(v);
        }
        if (!fits) error = std::string("a play's '") + key + "' is not a whole number in range";
        return fits;
    };
    // The chain stops at the first bad member, so error names that one and no later check
    // overwrites it.
    if (!integer("level", r.level) || !integer("play", r.play) || !integer("seed", r.seed) || !integer("moves", r.moves) ||
        !integer("left", r.left) || !integer("score", r.score) || !integer("stars", r.stars) ||
        !integer("progress", r.progress) || !integer("frames", r.frames))
        return false;
    if (const auto it = j.find("won"); it == j.end() || !it->is_boolean()) {
        error = "a play's 'won' is missing or not true or false";
        return false;
    } else {
        r.won = it->get<bool>();
    }
    // Wall-clock time is optional: a missing or non-numeric ms leaves 0 and does not fail the
    // read.
    if (const auto it = j.find("ms"); it != j.end() && it->is_number()) r.ms = it->get<double>();
    if (const auto it = j.find("error"); it != j.end()) {
        if (!it->is_string()) {
            error = "a play's 'error' is not text";
            return false;
        }
        r.error = it->get<std::string>();
    }
    out = r;
    return true;
}

namespace {

// "No, thanks" on the offer of more moves or time, as a player who buys nothing taps it.
bool Decline(HeadlessGame& game) {
    // Gives false when the button or its Button component is not there, or when Click itself
    // reports false.
    engine::GameObject* button = game.scene().Find("ContinueButton");
    auto* click = button ? button->GetComponent<engine::Button>() : nullptr;
    return click && click->Click();
}

}  // namespace

PlayResult PlayLevel(const LevelProfile& level, PolicyKind policy, uint32_t seed) {
    const auto started = std::chrono::steady_clock::now();
    PlayResult r;
    r.seed = seed;
    // The game below is given this level alone and starts it as number 1, so the copy is
    // renumbered. The caller's index goes into the result later, in Play.
    LevelProfile one = level;
    one.level = 1;
    {
        // The game lives only inside this block, so it is torn down before the clock is read and
        // ms includes both set-up and teardown.
        HeadlessGame game({one}, seed);
        // At 60 frames a second, 3600 s of game time makes 216000 frames.
        const uint64_t limit = static_cast<uint64_t>(kLongestSimulatedPlaySeconds * 60);
        game.SetFrameLimit(limit);
        // The policy's draws come from a stream of their own, so they never shift the game's.
        std::mt19937 random(seed ^ 0x5bd1e995u);
        std::string error;
        if (!game.StartLevel(1, error)) {
            r.error = error;
        } else {
            const uint64_t startFrame = game.Frame();
            bool goalSeen = false;
            double progress = 0;
            while (!game.LevelEnded()) {
                // Each turn of the loop first lets the board come to rest, so the checks and the
                // policy below see a settled board. Failing to rest, or passing the frame limit,
                // ends the play with an error.
                if (!game.RunUntilRest(limit) || game.OverLimit()) {
                    r.error = "the level did not end within " + std::to_string(static_cast<int>(kLongestSimulatedPlaySeconds)) +
                              " s of game time";
                    break;
                }
                // The level can end while the board is settling, and then there is no swap left to
                // choose.
                if (game.LevelEnded()) break;
                // Read while the board is there: it goes with the popup.
                if (FieldAssistant::main() && FieldAssistant::main()->slotFolder) progress = GoalProgress();
                if (game.LevelOffersMore()) {
                    Decline(game);
                    game.RunFrame();
                    continue;
                }
                SessionAssistant* s = SessionAssistant::main();
                if (!s) {
                    r.error = "the session went away before the level ended";
                    break;
                }
                // Noted once, at the first rest where the goal is met, because the counters can go
                // on changing before the level ends. On a timed level 12.34 s left becomes 123
                // tenths.
                if (!goalSeen && s->GoalMet()) {
                    goalSeen = true;
                    r.left = one.limitation == Limitation::Time ? static_cast<int>(std::lround(s->timeLeft() * 10.0f))
                                                                : s->movesCount();
                }
                // A met goal ends the level at the game's next look, and the bot waits for it; a score
                // level plays on for more stars until its limit or the third star.
                const bool waitForEnd = goalSeen && one.target != FieldTarget::Score;
                if (waitForEnd || !s->isPlaying()) {
                    game.RunFrame();
                    continue;
                }
                const std::optional<SwapChoice> swap = ChooseSwap(policy, random);
                if (!swap) {
                    game.RunFrame();  // no move: the board's shuffle comes
                    continue;
                }
                // Taken before the drag as a baseline. A drop in the moves count, say 20 to 19, or
                // a rise in the swap counter marks a swap that took; a drag that changes neither
                // is not counted.
                const int movesBefore = s->movesCount(), swapsBefore = s->swapEvent();
                game.Drag(swap->x, swap->y, swap->x + Utils::SideOffsetX(swap->side),
                          swap->y + Utils::SideOffsetY(swap->side));
                // A swap slides for 0.2 s; its move is spent when it lands.
                for (int i = 0; i < 120 && SessionAssistant::main() && SessionAssistant::main()->animate() > 0; ++i)
                    game.RunFrame();
                if (s->movesCount() < movesBefore || s->swapEvent() > swapsBefore) ++r.moves;
            }
            // Counted from after StartLevel, so the frames spent getting the level started are
            // left out. It is set even when the play ended in an error.
            r.frames = game.Frame() - startFrame;
            if (r.error.empty()) {
                const std::string& page = UIServer::main() ? UIServer::main()->currentPage : std::string();
                // The page showing at the end decides the result, and either winning page counts.
                // Stars are worked out from the score for wins only.
                r.won = page == "YouWin" || page == "LastYouWin";
                if (SessionAssistant::main()) r.score = SessionAssistant::main()->score();
                if (r.won)
                    r.stars = ScoreStarFromMemory::StarsFor(r.score, one.firstStarScore, one.secondStarScore,
                                                            one.thirdStarScore);
                // left may already hold what remained when the goal was met, so a loss clears it.
                if (!r.won) r.left = 0;
                // A loss reports the last progress read while the board was there: 0.4567 becomes
                // 457. A win is 1000 whatever that last reading was.
                r.progress = r.won ? 1000 : static_cast<int>(std::lround(progress * 1000.0));
            }
        }
    }
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return r;
}

namespace {

// Makes a single read of at most 65536 bytes, so a long line may need several calls and waits in
// pending meanwhile. End of file or a real error clears open; EINTR and EAGAIN leave it set, and
// the next poll brings another try.
std::string ReadAll(int fd, std::string& pending, bool& open) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        pending.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
    return pending;
}

// A pipe may take only part of the text in one write, so the loop goes on from the first unsent
// byte. An interrupted write is repeated; another failure gives false.
bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// PlayLevel knows nothing of the task list, so the level and play indices are stamped on here.
PlayResult Play(const std::vector<SimLevel>& levels, PolicyKind policy, const PlayTask& task) {
    PlayResult r = PlayLevel(levels[static_cast<size_t>(task.level)].profile, policy, task.seed);
    r.level = task.level;
    r.play = task.play;
    return r;
}

// Worker w plays tasks w, w + jobs, ...; each result is a line of JSON on its pipe, keyed
// by task number.
struct Worker {
    pid_t pid = -1;
    // Read end of the worker's pipe. The -1 marks a slot whose worker has not been started, which
    // the child's closing loop skips.
    int fd = -1;
    // Bytes received after the last complete line.
    std::string pending;
    bool open = true;
};

using Progress = std::function<void(size_t done, size_t total)>;

// Forks the workers; fewer than asked when a pipe or a fork fails.
std::vector<Worker> StartWorkers(const std::vector<SimLevel>& levels, PolicyKind policy,
                                 const std::vector<PlayTask>& tasks, int jobs) {
    // All slots exist from the start, so a worker's index is its number w, which RunPlays later
    // relies on to find its ending.
    std::vector<Worker> workers(static_cast<size_t>(jobs));
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) {
            workers.resize(static_cast<size_t>(w));
            break;
        }
        // Text still buffered at the fork would exist in both processes and could be printed
        // twice.
        std::cout.flush();
        std::cerr.flush();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The child inherits the read ends of the workers started before it and needs none of
            // them. While it held one, that worker's pipe would still have a reader even after the
            // parent closed its end.
            for (const Worker& other : workers)
                if (other.fd >= 0) close(other.fd);
            // With 8 tasks and 3 jobs, worker 1 plays tasks 1, 4 and 7.
            for (size_t i = static_cast<size_t>(w); i < tasks.size(); i += static_cast<size_t>(jobs)) {
                ordered_json line = Play(levels, policy, tasks[i]).ToJson();
                line["task"] = i;
                // The compact dump escapes line breaks inside strings, so a newline always ends a
                // result. Invalid UTF-8 is replaced, since the default handler would throw.
                if (!WriteAll(fds[1], line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n")) _exit(1);
            }
            close(fds[1]);
            // No exit handlers: they belong to the parent (test runners, leak checks).
            _exit(0);
        }
        // The parent must give up its write end: as long as it held one, the pipe would never
        // reach end of file and CollectResults would wait forever. Later children would inherit it
        // too.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            // Trims the list to the workers that did start. Shares are still counted with the full
            // jobs value, so if the third of 4 workers fails, the tasks of workers 2 and 3 stay
            // unplayed and RunPlays reports them.
            workers.resize(static_cast<size_t>(w));
            break;
        }
        workers[static_cast<size_t>(w)].pid = pid;
        workers[static_cast<size_t>(w)].fd = fds[0];
    }
    return workers;
}

// Takes each complete line a worker sent; a line that is not a fresh task's result is skipped.
void TakeResults(Worker& worker, size_t taskCount, std::vector<PlayResult>& results, std::vector<bool>& got,
                 size_t& finished, const Progress& done) {
    for (size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
        const std::string line = worker.pending.substr(0, end);
        worker.pending.erase(0, end + 1);
        // Parsing without exceptions yields a discarded value for broken text, which the test
        // below skips.
        const ordered_json j = ordered_json::parse(line, nullptr, false);
        PlayResult r;
        std::string error;
        if (j.is_discarded() || !j.contains("task") || !j["task"].is_number_unsigned() ||
            !PlayResult::FromJson(j, r, error))
            continue;
        const size_t task = j["task"].get<size_t>();
        // The number came over the pipe, so it is checked before it is used as an index. The first
        // result for a task wins, which keeps finished from counting one twice.
        if (task >= taskCount || got[task]) continue;
        got[task] = true;
        results[task] = r;
        ++finished;
        if (done) done(finished, taskCount);
    }
}

// Reads the workers' pipes until every one has closed.
void CollectResults(std::vector<Worker>& workers, size_t taskCount, std::vector<PlayResult>& results,
                    std::vector<bool>& got, size_t& finished, const Progress& done) {
    while (true) {
        // Rebuilt each round because closed workers drop out. watch and owners share their
        // indices, and the pointers hold because workers is not resized here.
        std::vector<pollfd> watch;
        std::vector<Worker*> owners;
        for (Worker& worker : workers)
            if (worker.open) {
                watch.push_back({worker.fd, POLLIN, 0});
                owners.push_back(&worker);
            }
        if (watch.empty()) break;
        if (poll(watch.data(), watch.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < watch.size(); ++k) {
            // A hang-up can arrive with data still in the pipe, so it is read like ordinary input.
            // The worker counts as closed only once a read finds the end.
            if (!(watch[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& worker = *owners[k];
            ReadAll(worker.fd, worker.pending, worker.open);
            TakeResults(worker, taskCount, results, got, finished, done);
            if (!worker.open) close(worker.fd);
        }
    }
}

// Waits for each worker and says how it ended when that was not well.
std::vector<std::string> WorkerEndings(const std::vector<Worker>& workers) {
    std::vector<std::string> endings(workers.size());
    for (size_t w = 0; w < workers.size(); ++w) {
        int status = 0;
        // A child blocked on a full pipe would not exit, so the pipes are emptied before this
        // wait. An empty text means a normal exit or a wait that failed.
        if (waitpid(workers[w].pid, &status, 0) < 0) continue;
        if (WIFSIGNALED(status))
            endings[w] = "the worker playing it was stopped by signal " + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")";
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            endings[w] = "the worker playing it exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return endings;
}

}  // namespace

std::vector<PlayResult> RunPlays(const std::vector<SimLevel>& levels, PolicyKind policy,
                                 const std::vector<PlayTask>& tasks, int jobs,
                                 const std::function<void(size_t done, size_t total)>& done) {
    std::vector<PlayResult> results(tasks.size());
    // No more workers than tasks: 8 jobs for 3 tasks become 3. The lower bound of 1 covers an
    // empty task list, which then runs through the loop below and returns nothing, and keeps the
    // modulo further down from dividing by zero.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size())));
    if (jobs == 1) {
        for (size_t i = 0; i < tasks.size(); ++i) {
            results[i] = Play(levels, policy, tasks[i]);
            if (done) done(i + 1, tasks.size());
        }
        return results;
    }

    std::vector<bool> got(tasks.size(), false);
    std::vector<Worker> workers = StartWorkers(levels, policy, tasks, jobs);
    size_t finished = 0;
    CollectResults(workers, tasks.size(), results, got, finished, done);
    // A worker that died leaves its plays as errors, named by how it ended.
    const std::vector<std::string> endings = WorkerEndings(workers);
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (got[i]) continue;
        // The same split as in StartWorkers: with 4 jobs, task 7 belonged to worker 3. An index
        // past the end of endings means that worker was never started.
        const size_t w = i % static_cast<size_t>(jobs);
        results[i].level = tasks[i].level;
        results[i].play = tasks[i].play;
        results[i].seed = tasks[i].seed;
        results[i].error = w < endings.size() && !endings[w].empty() ? endings[w] : "no worker played it";
        // Unplayed tasks count as finished too, so the progress callback still reaches the total.
        ++finished;
        if (done) done(finished, tasks.size());
    }
    return results;
}
