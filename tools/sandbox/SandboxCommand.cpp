/*
 * Turns the command line into sandbox options, runs the server until a stop signal and leaves a
 * settings file for the game. PaymentSandboxCommand parses and checks, picks the data folder and
 * the control token, then passes the options to Serve. Serve blocks the stop signals, starts the
 * sandbox, writes the client settings, prints where things are and waits. Once the sandbox has
 * started, each way out of Serve stops it first and restores the signal mask after that.
 */
#include "tools/sandbox/SandboxCommand.hpp"

#include "platform/Crypto.hpp"
#include "platform/DataFolder.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

std::string NewControlToken() { return engine::SecureRandomText("abcdefghijklmnopqrstuvwxyz0123456789", 32); }

// The file that points the game at this sandbox. It holds the app secret, so it
// is made readable by its owner only, before a byte is written, and moved into
// place whole.
bool WriteClientSettings(const std::filesystem::path& file, const nlohmann::ordered_json& settings,
                         std::string& error) {
    const std::string text = settings.dump(2) + "\n";
    const std::filesystem::path temporary = file.string() + ".new";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    // The umask can only take bits away from the mode given to open; this sets exactly 0600
    // whatever the umask is.
    bool ok = ::fchmod(fd, 0600) == 0;
    // One write may take only part of the text: if 100 of 300 bytes go out, the next round starts
    // at byte 100 with 200 left. An interrupted call is repeated, and a result of 0 counts as
    // failure so the loop cannot spin forever.
    for (size_t written = 0; ok && written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename, so the final name does not come to stand for
    // contents still in memory. The call stands left of "&& ok" here and below so that it runs
    // even after a failed write; otherwise the descriptor would stay open.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The command line's options; returns --cert, which needs --tls.
CLI::Option* AddSandboxOptions(CLI::App& app, payment_sandbox::PaymentSandbox::Options& options,
                               std::string& dataFolder) {
    app.add_option("--port", options.port, "port to listen on (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_flag("--tls", options.tls, "serve HTTPS; a self-signed certificate is made unless --cert/--key are given");
    auto* cert = app.add_option("--cert", options.certFile, "TLS certificate (PEM)")->check(CLI::ExistingFile);
    auto* key = app.add_option("--key", options.keyFile, "TLS private key (PEM)")->check(CLI::ExistingFile);
    // Each option requires the other, so a certificate without its key, or the reverse, is refused
    // while parsing.
    cert->needs(key);
    key->needs(cert);
    // default_str only sets the text shown in the help. dataFolder itself stays empty without
    // --data, and PaymentSandboxCommand then fills in the same folder.
    app.add_option("--data", dataFolder, "folder for the order store, certificate and client settings")
        ->default_str((engine::UserDataFolder("tessaroo") / "payment-sandbox").string());
    // The environment variable is read only when the option is not on the command line, so the
    // command line wins.
    app.add_option("--app-key", options.appKey, "app key (default: generated once and kept)")
        ->envname("TESSAROO_PAY_APP_KEY");
    app.add_option("--app-secret", options.appSecret,
                   "app secret (default: generated once and kept); prefer the environment variable, "
                   "since a command line is visible to other users")
        ->envname("TESSAROO_PAY_APP_SECRET");
    app.add_option("--host", options.host, "address to listen on; other than loopback only with --tls")
        ->capture_default_str();
    return cert;
}

// Each inner pair starts with a string, so the nested braces become JSON objects rather than
// arrays. Serve calls this after a successful Start and takes the values from the sandbox, not
// from the options.
nlohmann::ordered_json ClientSettings(const payment_sandbox::PaymentSandbox& sandbox) {
    return {{"payment",
             {{"base_url", sandbox.BaseUrl()},
              {"app_key", sandbox.appKey()},
              {"app_secret", sandbox.appSecret()},
              {"ca_file", sandbox.caFile().string()}}}};
}

// Leaves out the app secret, which the settings file carries instead. The closing std::endl
// flushes, so the text is visible before Serve blocks, even when the output goes to a pipe.
void PrintWhereItRuns(const payment_sandbox::PaymentSandbox& sandbox,
                      const payment_sandbox::PaymentSandbox::Options& options,
                      const std::filesystem::path& settingsFile) {
    std::cout << "Payment sandbox (no real money is taken)\n"
              << "  base URL:        " << sandbox.BaseUrl() << "\n"
              << "  app key:         " << sandbox.appKey() << "\n"
              << "  control token:   " << options.controlToken << "\n";
    if (options.tls) std::cout << "  CA file:         " << sandbox.caFile().string() << "\n";
    std::cout << "  client settings: " << settingsFile.string() << " (run: tessaroo --settings "
              << settingsFile.string() << ")\n"
              << "  orders:          " << (options.dataFolder / "payment-sandbox.sqlite3").string() << "\n"
              << "Stop with Ctrl+C." << std::endl;
}

// Serves until SIGINT or SIGTERM.
int Serve(const payment_sandbox::PaymentSandbox::Options& options) {
    // Blocked before the server's threads exist, so they inherit the mask and
    // the signals reach the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previousMask;
    // The caller's mask is kept and put back on each return.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);
    ::signal(SIGPIPE, SIG_IGN);

    payment_sandbox::PaymentSandbox sandbox;
    std::string error;
    if (!sandbox.Start(options, error)) {
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::cerr << "payment-sandbox: " << error << "\n";
        return 1;
    }
    const std::filesystem::path settingsFile = options.dataFolder / "client-settings.json";
    if (!WriteClientSettings(settingsFile, ClientSettings(sandbox), error)) {
        // The server stops while SIGINT and SIGTERM are still blocked. A Ctrl+C during the
        // shutdown stays pending until the mask is restored, so it does not cut Stop short.
        sandbox.Stop();
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        std::cerr << "payment-sandbox: " << error << "\n";
        return 1;
    }
    PrintWhereItRuns(sandbox, options, settingsFile);

    int received = 0;
    // sigwait returns an error number instead of setting errno; anything but 0 means no signal was
    // taken, so it waits again.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    std::cout << "payment-sandbox: stopping" << std::endl;
    sandbox.Stop();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return 0;
}

}  // namespace

int PaymentSandboxCommand(int argc, char** argv) {
    CLI::App app{"Runs a local payment service for development and tests: the game's three signed requests, "
                 "a payment page, and fault switches. No real money is taken.",
                 "tessaroo payment-sandbox"};
    payment_sandbox::PaymentSandbox::Options options;
    // Has to be set before AddSandboxOptions, which captures the current value as the default
    // shown in the help.
    options.port = 8787;
    std::string dataFolder;
    const CLI::Option* cert = AddSandboxOptions(app, options, dataFolder);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        // CLI11 reports --help as a ParseError too; exit prints the help or the message and gives
        // the matching exit code, 0 for help.
        return app.exit(failure);
    }
    // Looking at --cert is enough, because parsing has already refused one of the pair without the
    // other.
    if (cert->count() && !options.tls) {
        std::cerr << "payment-sandbox: --cert and --key need --tls\n";
        return 2;
    }
    options.dataFolder = dataFolder.empty() ? engine::UserDataFolder("tessaroo") / "payment-sandbox"
                                            : std::filesystem::path(dataFolder);
    // Drawn anew on each run, so a token from an earlier run is not carried over.
    options.controlToken = NewControlToken();
    return Serve(options);
}
