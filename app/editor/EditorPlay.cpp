/*
 * Runs the game on a temporary copy of a level and turns the way the process ends into one line of
 * text. Start makes a folder, writes the level there and spawns the program with its output sent
 * to files; Poll then asks without blocking whether it has ended, and Stop ends it. A started play
 * finishes in Finish, which reads those files before it deletes the folder. A pid_ above zero
 * marks a running play.
 */
#include "app/editor/EditorPlay.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <cerrno>
#include <thread>

#include "board/LevelFile.hpp"

namespace fs = std::filesystem;

namespace {

// The last line of a file that is not empty; "" for none.
std::string LastLine(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

}  // namespace

GamePlay::~GamePlay() { Stop(); }

std::string GamePlay::Start(const LevelProfile& level, const std::string& name, const fs::path& program,
                            const std::vector<std::string>& arguments) {
    Stop();
    // mkdtemp replaces the six X in place, so afterwards `pattern` holds the name of the folder
    // made.
    std::string pattern = (fs::temp_directory_path() / "tessaroo-play-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::string("cannot make a folder for the play: ") + std::strerror(errno);
    folder_ = pattern;
    // Only the name of the edited file, in a folder of its own beside the game's output.
    fs::path shown = fs::path(name).filename();
    // "a/b.json" was cut to "b.json" above; what is left may still be empty or name a folder,
    // which cannot be written as a file.
    if (shown.empty() || shown == "." || shown == "..") shown = "level.json";
    std::error_code made;
    fs::create_directory(folder_ / "level", made);
    const fs::path levelFile = folder_ / "level" / shown;
    {
        std::ofstream out(levelFile, std::ios::binary);
        if (!(out << WriteLevel(level)) || !out.flush()) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
            folder_.clear();
            return "cannot write the level for the play in " + pattern;
        }
    }
    std::vector<std::string> args = {program.string(), "run", "--window", levelFile.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `args`, which must neither grow nor go away before
    // the spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = (folder_ / "out.txt").string(), err = (folder_ / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. The folder is removed at
    // once, since without a process Finish will not run.
    if (spawned != 0) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
        return "cannot run " + program.string() + ": " + std::strerror(spawned);
    }
    pid_ = pid;
    return "";
}

std::optional<std::string> GamePlay::Poll() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    // Zero means the game still runs, and an interrupted call is simply asked again at the next
    // Poll.
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    // No status can be had any more; -1 makes Finish report a lost process.
    if (done < 0) status = -1;
    return Finish(status);
}

std::string GamePlay::Finish(int status) {
    // Cleared first, so running() is false and a second Poll tells nothing.
    pid_ = -1;
    std::string said;
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        said = LastLine(folder_ / "out.txt");
        if (said.empty()) said = "the game closed";
    } else {
        const std::string why = LastLine(folder_ / "err.txt");
        said = status < 0                ? std::string("lost the game's process")
               : WIFSIGNALED(status)     ? "the game stopped with signal " + std::to_string(WTERMSIG(status))
                                         : "the game stopped with status " + std::to_string(WEXITSTATUS(status));
        if (!why.empty()) said += ": " + why;
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
    return said;
}

void GamePlay::Stop() {
    if (pid_ <= 0) return;
    // SDL turns SIGTERM into the window's close: the game ends as when the player closes it.
    kill(pid_, SIGTERM);
    int status = 0;
    // A hundred tries ten milliseconds apart give the game about a second to close by itself.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            Finish(status);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // SIGKILL cannot be ignored, so this wait blocks only briefly; it also collects the process,
    // which would otherwise stay as a zombie.
    waitpid(pid_, &status, 0);
    Finish(status);
}
