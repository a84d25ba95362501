// The 'payment-sandbox' command as its own process: killed without warning
// after a payment, started again on the same folder.
#include "tests/payments/test_sandbox_fixture.hpp"

#include "tools/sandbox/SandboxCommand.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace sandbox_test {
namespace {

// Runs the command in forked children and judges each by what it leaves behind: its settings file,
// its exit status and its captured output. RunCommand gives the caller a pid and the read end of a
// pipe. The pid is to be reaped once, and Drain then reads the pipe to its end and closes it.
// Drain blocks while a write end is still open, so it belongs after the child's end.
struct Child {
    pid_t pid = -1;
    int output = -1;  // the child's stdout and stderr
};

Child RunCommand(std::vector<std::string> args) {
    int pipeEnds[2];
    // A failed pipe or fork both yield pid -1, which the callers' check for a pid above 0 catches.
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    // The child clears the two environment variables so that values set on the host cannot reach
    // the command, and leaves through _exit, which skips the exit handlers inherited from the test
    // runner.
    if (pid == 0) {
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::unsetenv("TESSAROO_PAY_APP_KEY");
        ::unsetenv("TESSAROO_PAY_APP_SECRET");
        // The pointers refer to the strings in args, which is why it is a by-value copy that
        // outlives the call; the closing null is not counted in argc.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::_exit(PaymentSandboxCommand(static_cast<int>(args.size()), argv.data()));
    }
    ::close(pipeEnds[1]);
    // With the parent's write end closed, the child holds the last one, so its exit brings end of
    // file.
    return {pid, pipeEnds[0]};
}

// What the child wrote, once it has ended.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

// The settings the command writes once it listens; null when it never came.
Json AwaitSettings(const std::filesystem::path& file, pid_t child) {
    // At most 1000 waits of 20 ms, about 20 seconds.
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(file)) {
            std::ifstream in(file);
            // With exceptions off, malformed text gives a discarded value, which fails the
            // callers' is_object check.
            return Json::parse(in, nullptr, false);
        }
        int status = 0;
        // A child that ended early is reaped here, which cuts the wait short.
        if (::waitpid(child, &status, WNOHANG) == child) return Json();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Json();
}

// Death by signal follows the shell convention, so SIGKILL (9) gives 137, while a child that
// handles the signal and exits gives its own code.
int ExitCodeAfter(pid_t child, int signal) {
    ::kill(child, signal);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxProcess, KilledAfterAPaymentStillAnswersPaidOnRestart) {
    const std::filesystem::path folder = FreshFolder("sandbox-process");
    const std::filesystem::path settingsFile = folder / "client-settings.json";
    const std::vector<std::string> args = {"payment-sandbox", "--port", "0", "--data", folder.string()};

    Child first = RunCommand(args);
    ASSERT_GT(first.pid, 0);
    const Json settings = AwaitSettings(settingsFile, first.pid);
    ASSERT_TRUE(settings.is_object()) << Drain(first.output);
    const Json& payment = settings["payment"];
    const auto mode = std::filesystem::status(settingsFile).permissions();
    // The file holds the app secret, so mode 0600 passes and 0640 fails.
    EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    SignedClient client(payment["base_url"], payment["app_key"], payment["app_secret"]);
    const Json order = client.OrderWeb("order-1");
    ASSERT_EQ(order.value("status", ""), "1") << order.dump();
    const std::string orderNo = order["data"]["order_no"];
    const auto confirm = client.http->Post(PathOf(order["data"]["url"].get<std::string>() + "/confirm").c_str());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(client.QueryStatus(orderNo), 3);

    EXPECT_EQ(ExitCodeAfter(first.pid, SIGKILL), 128 + SIGKILL);
    const std::string printed = Drain(first.output);
    EXPECT_NE(printed.find(payment["app_key"].get<std::string>()), std::string::npos) << printed;
    EXPECT_NE(printed.find(payment["base_url"].get<std::string>()), std::string::npos) << printed;
    EXPECT_NE(printed.find("control token"), std::string::npos) << printed;
    // The key and the address are printed, the secret must not be.
    EXPECT_EQ(printed.find(payment["app_secret"].get<std::string>()), std::string::npos) << printed;

    // Left in place, the first run's file would satisfy AwaitSettings before the second child had
    // written its own.
    std::filesystem::remove(settingsFile);
    Child second = RunCommand(args);
    ASSERT_GT(second.pid, 0);
    const Json again = AwaitSettings(settingsFile, second.pid);
    ASSERT_TRUE(again.is_object()) << Drain(second.output);
    EXPECT_EQ(again["payment"]["app_secret"], payment["app_secret"]);
    SignedClient later(again["payment"]["base_url"], again["payment"]["app_key"], again["payment"]["app_secret"]);
    EXPECT_EQ(later.QueryStatus(orderNo), 3);

    EXPECT_EQ(ExitCodeAfter(second.pid, SIGTERM), 0);
    Drain(second.output);
    std::filesystem::remove_all(folder);
}

TEST(SandboxProcess, CommandRefusesBadOptions) {
    const std::filesystem::path folder = FreshFolder("sandbox-options");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is a word the refusal must print; 70000 is above the highest port, 65535.
    const Case cases[] = {
        {{"payment-sandbox", "--port", "70000"}, "port"},
        {{"payment-sandbox", "--host", "192.0.2.10", "--port", "0"}, "TLS"},
        {{"payment-sandbox", "--cert", "/nonexistent.pem", "--tls"}, "cert"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--data", folder.string()});
        Child child = RunCommand(args);
        ASSERT_GT(child.pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        const std::string printed = Drain(child.output);
        // The command must exit by itself with a non-zero code; death by a signal does not count
        // as a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << printed;
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sandbox_test
