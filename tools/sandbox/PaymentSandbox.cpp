/*
 * Runs a local payment server that can be told to misbehave. Start is Prepare, which opens the
 * store, settles the keys and binds the port, followed by Serve, which runs the accept loop on its
 * own thread; Stop undoes both. The lifecycle mutex keeps these steps apart, while the state's
 * other mutex guards the fields that getters and requests share; where both are needed, lifecycle
 * is taken first. Orders live in the store, and the faults set here decide whether a payment
 * settles at once, later or only through MarkPaid.
 */
#include "tools/sandbox/PaymentSandbox.hpp"

#include "platform/Crypto.hpp"
#include "tools/sandbox/SandboxCertificate.hpp"
#include "tools/sandbox/SandboxState.hpp"

#include <arpa/inet.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace payment_sandbox {
namespace {

// 65536 bytes, handed to the server as its payload limit in Listen.
constexpr size_t kMaxBodyBytes = 64 * 1024;

std::string RandomLettersAndDigits(int length) {
    return engine::SecureRandomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                    static_cast<size_t>(length));
}

// Judges the text alone and looks no name up, so any host name other than localhost counts as
// remote.
bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr address4;
    if (inet_pton(AF_INET, host.c_str(), &address4) == 1) return (ntohl(address4.s_addr) >> 24) == 127;
    in6_addr address6;
    return inet_pton(AF_INET6, host.c_str(), &address6) == 1 && IN6_IS_ADDR_LOOPBACK(&address6);
}

// A wildcard address can be bound but is no address to connect to, so the URL names loopback
// instead. An IPv6 address gets brackets to keep its colons apart from the port's: "::1" becomes
// "[::1]".
std::string HostForUrl(const std::string& host) {
    if (host == "0.0.0.0") return "127.0.0.1";
    if (host == "::") return "[::1]";
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

// The key or secret given, else the one kept from an earlier start, else a new one kept from now on.
bool KeptOrMade(OrderStore& store, const std::string& given, const std::string& name, int length,
                std::string& value, std::string& error) {
    // A given value is used but not stored, so a later start without one goes back to the kept
    // value or makes a new one.
    if (!given.empty()) {
        value = given;
        return true;
    }
    // An empty stored value counts as none.
    if (auto kept = store.Setting(name); kept && !kept->empty()) {
        value = *kept;
        return true;
    }
    value = RandomLettersAndDigits(length);
    if (!store.SetSetting(name, value)) {
        error = "cannot keep the generated " + name + " in the order store";
        return false;
    }
    return true;
}

}  // namespace

// ---- State ----

void PaymentSandbox::State::Count(Endpoint endpoint) {
    std::lock_guard lock(mutex);
    ++requests[static_cast<int>(endpoint)];
}

Faults PaymentSandbox::State::TakeFaults(Endpoint endpoint, const std::vector<std::string>& keys) {
    // Each endpoint has one bit in the endpoints mask: number 2 is tested with 4.
    const unsigned bit = 1u << static_cast<int>(endpoint);
    std::lock_guard lock(mutex);
    // The first key whose entry still has uses left replaces the global faults. The choice is made
    // before the endpoint is looked at, so an order entry that does not cover this endpoint yields
    // no fault at all instead of falling back to the global ones.
    Faults* chosen = &globalFaults;
    for (const std::string& key : keys) {
        auto found = orderFaults.find(key);
        if (found != orderFaults.end() && found->second.times != 0) {
            chosen = &found->second;
            break;
        }
    }
    if (!(chosen->endpoints & bit) || chosen->times == 0) return Faults{};
    // A positive count is used up: with 2, two matching requests get the fault and the third does
    // not. A negative count has no limit.
    if (chosen->times > 0) --chosen->times;
    return *chosen;
}

// Chooses like TakeFaults, but ignores the endpoint mask and uses nothing up, so a payment does
// not shorten a fault's remaining count.
Faults PaymentSandbox::State::PaymentFaults(const std::vector<std::string>& keys) const {
    std::lock_guard lock(mutex);
    for (const std::string& key : keys) {
        auto found = orderFaults.find(key);
        if (found != orderFaults.end() && found->second.times != 0) return found->second;
    }
    return globalFaults.times != 0 ? globalFaults : Faults{};
}

// Sleeps in slices of at most 10 ms, 25 ms being 10, 10 and 5, so that a long delay ends soon
// after stopping is set and does not hold up Stop.
void PaymentSandbox::State::Delay(int milliseconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), end - std::chrono::steady_clock::now()));
}

// True means the payment was accepted, not that the order is paid: two of the fault cases leave it
// pending. An unknown or already settled order gives false.
bool PaymentSandbox::State::Pay(const std::string& orderNo) {
    const auto order = store.FindByOrderNo(orderNo);
    if (!order || order->state != "pending") return false;
    // The order number is tried before the app's order id, so its entry wins if both have one.
    const Faults faults = PaymentFaults({order->orderNo, order->appOrderId});
    if (faults.payOnlyByApi) return true;
    if (faults.paidAfterQueries > 0) {
        std::lock_guard lock(mutex);
        // Only the count is noted here; a repeated payment sets it afresh.
        paymentsDue[orderNo] = faults.paidAfterQueries;
        return true;
    }
    // The store checks for pending again, so an order settled since the lookup gives false.
    return store.SettlePending(orderNo, "paid");
}

// Settles whatever faults are set, unlike Pay.
bool PaymentSandbox::State::MarkPaid(const std::string& orderNo) {
    {
        std::lock_guard lock(mutex);
        // Drops a payment still waiting for its queries. The mutex is released before the store is
        // called, so other threads do not wait on the database for it.
        paymentsDue.erase(orderNo);
    }
    return store.SettlePending(orderNo, "paid");
}

bool PaymentSandbox::State::Cancel(const std::string& orderNo) {
    {
        std::lock_guard lock(mutex);
        // A cancelled order must not keep a payment that is still due.
        paymentsDue.erase(orderNo);
    }
    return store.SettlePending(orderNo, "failed");
}

// Order numbers are letters and digits, so the path needs no escaping.
std::string PaymentSandbox::State::PageUrl(const std::string& orderNo) const {
    std::lock_guard lock(mutex);
    return baseUrl + "/pay/" + orderNo;
}

// ---- PaymentSandbox ----

PaymentSandbox::PaymentSandbox() : state(std::make_unique<State>()) {}

// The server thread works on an object owned by state, so it has to be joined before state is
// destroyed.
PaymentSandbox::~PaymentSandbox() { Stop(); }

// If Serve finds that the server ended at once, it has already undone Prepare, so a failed Start
// needs no cleanup by the caller.
bool PaymentSandbox::Start(Options options, std::string& error) { return Prepare(std::move(options), error) && Serve(error); }

namespace {

using Options = PaymentSandbox::Options;

// What the options themselves must satisfy, before anything is opened.
bool CheckOptions(const Options& options, std::string& error) {
    if (options.dataFolder.empty()) {
        error = "the payment sandbox needs a data folder";
        return false;
    }
    // Plain HTTP carries the app key and order numbers in the clear, so it stays on this machine.
    if (!options.tls && !IsLoopbackHost(options.host)) {
        error = "host " + options.host + " is not a loopback address; serving other machines needs TLS";
        return false;
    }
    // The two tests differ when exactly one of the files is named.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "TLS needs both a certificate file and a key file, or neither";
        return false;
    }
    for (const std::string* path : {&options.returnPath, &options.cancelPath})
        if (path->empty() || path->front() != '/' || path->find_first_of("?#") != std::string::npos) {
            error = "the return and cancel paths must start with / and hold no ? or #: \"" + *path + "\"";
            return false;
        }
    if (options.timestampWindowSeconds < 0) {
        error = "the timestamp window must not be negative";
        return false;
    }
    return true;
}

// An existing folder keeps its permissions; only one created here is limited to its owner.
bool MakeDataFolder(const std::filesystem::path& dataFolder, std::string& error) {
    std::error_code failure;
    if (!std::filesystem::exists(dataFolder, failure)) {
        std::filesystem::create_directories(dataFolder, failure);
        if (failure) {
            error = "cannot create the data folder " + dataFolder.string() + ": " + failure.message();
            return false;
        }
        // The store keeps the app secret.
        std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, failure);
    }
    return true;
}

// An HTTPS server on the given or self-signed certificate, or plain HTTP; nothing when TLS cannot start.
std::unique_ptr<httplib::Server> MakeServer(Options& options, std::filesystem::path& caFile, std::string& error) {
    // caFile stays empty for plain HTTP.
    if (!options.tls) return std::make_unique<httplib::Server>();
    if (options.certFile.empty()) {
        // Written into the caller's options, so the paths that are later kept in state name the
        // files really used.
        options.certFile = options.dataFolder / "sandbox-cert.pem";
        options.keyFile = options.dataFolder / "sandbox-key.pem";
        if (!EnsureSelfSignedCertificate(options.certFile, options.keyFile, options.host, error)) return nullptr;
    }
    auto server = std::make_unique<httplib::SSLServer>(options.certFile.c_str(), options.keyFile.c_str());
    if (!server->is_valid()) {
        error = "cannot load the TLS certificate " + options.certFile.string() + " with its key " +
                options.keyFile.string();
        return nullptr;
    }
    caFile = options.certFile;
    // A client that hangs up mid-answer must not end the process: TLS writes raise SIGPIPE.
    struct sigaction current {};
    // Replaces only the default action; a handler the process has already installed is kept.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
    return server;
}

// Sets the server's sockets up and binds it; returns the port, or 0 or less when it cannot listen.
// `listening` receives the socket, and must outlive the bind.
int Listen(httplib::Server& server, const Options& options, socket_t& listening) {
    // httplib's default also sets SO_REUSEPORT, which lets a second server
    // share a busy port and take half its connections; a busy port must fail.
    // The socket is kept too: a server that never ran its loop would not close it.
    server.set_socket_options([&listening](socket_t sock) {
        // Called while the bind below is under way, so listening is set by the time Listen
        // returns.
        listening = sock;
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An answer goes out as two writes (headers, body); without this the body
    // waits on the client's delayed ACK, about 40 ms a request.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(kMaxBodyBytes);
    server.set_keep_alive_max_count(100000);

    int port = options.port;
    // Port 0 lets the system choose a free one, and the bind returns which. A given port is used
    // or the call fails; no other is tried.
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    return port;
}

}  // namespace

// On success the port is bound, but requests are answered only after Serve. Options come by value
// because MakeServer fills in the certificate paths.
bool PaymentSandbox::Prepare(Options options, std::string& error) {
    std::lock_guard life(state->lifecycle);
    if (state->server) {
        error = "the payment sandbox is already running";
        return false;
    }
    if (!CheckOptions(options, error) || !MakeDataFolder(options.dataFolder, error)) return false;
    const std::filesystem::path storeFile = options.dataFolder / "payment-sandbox.sqlite3";
    if (!state->store.Open(storeFile, error)) return false;
    ::chmod(storeFile.c_str(), 0600);

    std::string appKey, appSecret;
    if (!KeptOrMade(state->store, options.appKey, "app_key", 16, appKey, error) ||
        !KeptOrMade(state->store, options.appSecret, "app_secret", 32, appSecret, error)) {
        // Each failure from here on closes the store again. Left open, it would make the next
        // Prepare keep this file even if another data folder were given.
        state->store.Close();
        return false;
    }

    std::filesystem::path caFile;
    std::unique_ptr<httplib::Server> server = MakeServer(options, caFile, error);
    if (!server) {
        state->store.Close();
        return false;
    }
    socket_t listening = INVALID_SOCKET;
    const int port = Listen(*server, options, listening);
    if (port <= 0) {
        error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        state->store.Close();
        return false;
    }

    {
        // The getters may run on other threads, so these fields change together under their mutex.
        // Faults and request counts are not reset and carry over to the next run.
        std::lock_guard lock(state->mutex);
        state->options = options;
        state->port = port;
        state->baseUrl = std::string(options.tls ? "https://" : "http://") + HostForUrl(options.host) + ":" +
                         std::to_string(port);
        state->appKey = appKey;
        state->appSecret = appSecret;
        state->caFile = caFile;
        state->paymentsDue.clear();
        state->running = true;
    }
    // A non-null server is what marks the sandbox as prepared for Serve, StopLocked and a second
    // Prepare, so it is set only when nothing can fail through an error return any more.
    state->server = std::move(server);
    state->listeningSocket = listening;
    // An earlier Stop left this true, which would cut every Delay short.
    state->stopping = false;
    // Done before Serve starts the accept loop.
    state->AddRoutes();
    return true;
}

bool PaymentSandbox::Serve(std::string& error) {
    std::lock_guard life(state->lifecycle);
    if (!state->server) {
        error = "the payment sandbox was not prepared, or has stopped";
        return false;
    }
    // Already serving, so a second call succeeds without starting another thread.
    if (state->thread.joinable()) return true;
    // Shared with the thread, which may outlive this call and still sets the flag when its loop
    // ends.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A plain pointer is enough because StopLocked joins the thread before it destroys the server.
    httplib::Server* listening = state->server.get();
    state->thread = std::thread([listening, finished] {
        listening->listen_after_bind();
        *finished = true;
    });
    // Stop only takes effect once the accept loop runs, so wait for it.
    while (!listening->is_running() && !*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop ended before it was seen running. StopLocked is used because Stop would lock
    // lifecycle a second time.
    if (*finished) {
        state->thread.join();
        StopLocked();
        error = "the payment sandbox's server stopped at once";
        return false;
    }
    std::lock_guard lock(state->mutex);
    state->serving = true;
    return true;
}

void PaymentSandbox::Stop() {
    std::lock_guard life(state->lifecycle);
    StopLocked();
}

// The caller holds lifecycle. Without a server there is nothing to do, so stopping twice or before
// any start is harmless.
void PaymentSandbox::StopLocked() {
    if (!state->server) return;
    // Set before the join, so that a request waiting in Delay finishes early.
    state->stopping = true;
    if (state->thread.joinable()) {
        state->server->stop();
        state->thread.join();
    } else if (state->listeningSocket != INVALID_SOCKET) {
        // Prepared, never served: connections waiting in its queue are refused now.
        ::shutdown(state->listeningSocket, SHUT_RDWR);
        ::close(state->listeningSocket);
    }
    state->listeningSocket = INVALID_SOCKET;
    // Server and store go only after the join, because requests still being answered may use them.
    state->server.reset();
    state->store.Close();
    std::lock_guard lock(state->mutex);
    // The URL, port, keys and certificate path are left alone, so the getters still give the last
    // run's values.
    state->running = false;
    state->serving = false;
}

// True from a successful Prepare on, even before the accept loop runs; Serving is the stricter
// test.
bool PaymentSandbox::Running() const {
    std::lock_guard lock(state->mutex);
    return state->running;
}

bool PaymentSandbox::Serving() const {
    std::lock_guard lock(state->mutex);
    return state->serving;
}

std::string PaymentSandbox::BaseUrl() const {
    std::lock_guard lock(state->mutex);
    return state->baseUrl;
}

// The port really bound, also when the options asked for 0.
int PaymentSandbox::port() const {
    std::lock_guard lock(state->mutex);
    return state->port;
}

std::string PaymentSandbox::appKey() const {
    std::lock_guard lock(state->mutex);
    return state->appKey;
}

std::string PaymentSandbox::appSecret() const {
    std::lock_guard lock(state->mutex);
    return state->appSecret;
}

std::filesystem::path PaymentSandbox::caFile() const {
    std::lock_guard lock(state->mutex);
    return state->caFile;
}

void PaymentSandbox::SetFaults(const Faults& faults) {
    std::lock_guard lock(state->mutex);
    state->globalFaults = faults;
}

// Either id works because Pay looks up both. While its count is not zero the entry takes the place
// of the global faults; it is not merged with them.
void PaymentSandbox::SetOrderFaults(const std::string& appOrderIdOrOrderNo, const Faults& faults) {
    std::lock_guard lock(state->mutex);
    state->orderFaults[appOrderIdOrOrderNo] = faults;
}

// Payments already waiting for their queries stay due.
void PaymentSandbox::ClearFaults() {
    std::lock_guard lock(state->mutex);
    state->globalFaults = Faults{};
    state->orderFaults.clear();
}

bool PaymentSandbox::MarkPaid(const std::string& orderNo) { return state->MarkPaid(orderNo); }

bool PaymentSandbox::Pay(const std::string& orderNo) { return state->Pay(orderNo); }

// An unknown order, like a closed store, gives an empty string.
std::string PaymentSandbox::OrderState(const std::string& orderNo) const {
    const auto order = state->store.FindByOrderNo(orderNo);
    return order ? order->state : std::string();
}

std::string PaymentSandbox::OrderNoFor(const std::string& appOrderId) const {
    const auto order = state->store.FindByAppOrderId(appOrderId);
    return order ? order->orderNo : std::string();
}

PaymentSandbox::Counters PaymentSandbox::counters() const {
    Counters counters;
    {
        // Released before the store takes its own lock, so the two parts are not one snapshot: a
        // request in between may show in the order counts only.
        std::lock_guard lock(state->mutex);
        counters.requests = state->requests;
    }
    counters.ordersByState = state->store.CountByState();
    return counters;
}

// The order counts come from the store and are not affected.
void PaymentSandbox::ResetRequestCounters() {
    std::lock_guard lock(state->mutex);
    state->requests = {};
}

}  // namespace payment_sandbox
