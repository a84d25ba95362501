// The sandbox's routes: the three signed requests, the payment page and the control endpoint.
#include "payments/PaymentProtocol.hpp"
#include "tools/sandbox/SandboxPages.hpp"
#include "tools/sandbox/SandboxState.hpp"

#include <openssl/crypto.h>

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace payment_sandbox {
namespace {

using Json = payment_protocol::Json;

// Names a web order must carry. CheckSigned walks the list in order, so when several are absent
// the refusal names the earliest one here.
const std::vector<std::string> kWebOrderMembers = {"timestamp", "nonce",        "app_key",      "app_user_id",
                                                   "app_order_id", "amount", "callback_url", "signature"};
// A card order adds the card and payer fields to what a web order sends. CheckSigned only requires
// them to be strings, and of the card fields only card_number is read later, for its last four
// digits.
const std::vector<std::string> kCardOrderMembers = {
    "timestamp", "nonce",   "app_key", "app_user_id", "app_order_id", "amount",    "card_number",  "country",
    "cvc",       "year",    "month",   "first_name",  "last_name",    "email",     "callback_url", "signature"};
// Query members come from URL parameters, so HandleQuery gathers them into a JSON object first and
// the same CheckSigned serves both kinds of request.
const std::vector<std::string> kQueryMembers = {"timestamp", "nonce", "app_key", "app_user_id", "order_no", "signature"};

const char* kJsonType = "application/json;charset=utf-8";

// The status is the string "0", not a number, and the HTTP status is left alone: a refused request
// still gets an ordinary HTTP answer, and the client has to read the body.
Json Refusal(const std::string& message) { return Json{{"status", "0"}, {"message", message}}; }

void Answer(httplib::Response& res, const Json& reply) { res.set_content(reply.dump(), kJsonType); }

// Stricter than the number parsers used after it: empty text, "-5", "+5" and " 5" all fail. The
// plain range test doesn't depend on the locale and is well defined for negative char values.
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The checks every signed request passes; the first one that fails names what was wrong.
std::optional<std::string> CheckSigned(const Json& members, const std::vector<std::string>& required,
                                       const std::string& appKey, const std::string& appSecret, int window) {
    // This loop has to come first. members is const, so operator[] on an absent name would be
    // undefined, and get_ref throws on a value that is not a string; everything below relies on
    // both being ruled out.
    for (const std::string& name : required) {
        if (!members.contains(name)) return "missing member \"" + name + "\"";
        if (!members[name].is_string()) return "member \"" + name + "\" must be a JSON string";
    }
    const std::string& key = members["app_key"].get_ref<const std::string&>();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be
    // compared first. Its running time doesn't depend on where the bytes differ.
    if (key.size() != appKey.size() || CRYPTO_memcmp(key.data(), appKey.data(), key.size()) != 0)
        return std::string("unknown app_key");
    const std::string& stamp = members["timestamp"].get_ref<const std::string&>();
    int64_t seconds = 0;
    const auto [end, failure] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), seconds);
    // from_chars alone would take "-5" and would stop quietly at the x in "12x". AllDigits rules
    // those out, and the failure code catches a run of digits too long for int64_t.
    if (!AllDigits(stamp) || failure != std::errc() || end != stamp.data() + stamp.size())
        return "timestamp \"" + stamp + "\" is not a whole number of seconds";
    const int64_t now = Now();
    // Both ends are inclusive. With a window of 300 and a clock at 1000, stamps 700 to 1300 pass,
    // while 699 and 1301 are refused.
    if (seconds < now - window || seconds > now + window)
        return "timestamp " + stamp + " is more than " + std::to_string(window) +
               " s away from the service's clock (" + std::to_string(now) + ")";
    // Checked last, so a request that is both stale and badly signed is told about its timestamp.
    if (!payment_protocol::SignatureHolds(members, appSecret)) return std::string("signature does not match");
    return std::nullopt;
}

// A positive whole number of dollars that fits the store.
std::optional<int64_t> ParseAmount(const std::string& text) {
    // Twelve digits is at most 999999999999, which fits int64_t, so stoll below can neither throw
    // nor overflow. Leading zeros are accepted: "007" gives 7, while "000" is refused as not
    // positive.
    if (!AllDigits(text) || text.size() > 12) return std::nullopt;
    const int64_t amount = std::stoll(text);
    if (amount <= 0) return std::nullopt;
    return amount;
}

std::string LastFourDigits(const std::string& cardNumber) {
    std::string digits;
    // Walks from the end and puts each digit in front, which keeps the original order and skips
    // separators: "4111-1111-1111-1234" gives "1234". A number with fewer than four digits gives
    // what it has.
    for (auto c = cardNumber.rbegin(); c != cardNumber.rend() && digits.size() < 4; ++c)
        if (*c >= '0' && *c <= '9') digits.insert(digits.begin(), *c);
    return digits;
}

// Removes one member from a finished reply for the omitMember fault. "data.order_no" removes
// order_no inside data, "data" removes the whole object, and a name the reply doesn't have changes
// nothing.
void Omit(Json& reply, const std::string& member) {
    if (member.empty()) return;
    if (member.rfind("data.", 0) == 0) {
        if (reply.contains("data") && reply["data"].is_object()) reply["data"].erase(member.substr(5));
    } else {
        reply.erase(member);
    }
}

// httplib takes route patterns as regular expressions; a configured path is literal.
std::string LiteralPattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        // Puts a backslash before each character with a meaning in a regular expression, so
        // "/return.html" becomes "/return\.html" and its dot matches only a dot.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

bool IsLoopbackPeer(const std::string& address) {
    in_addr address4;
    if (inet_pton(AF_INET, address.c_str(), &address4) == 1) return (ntohl(address4.s_addr) >> 24) == 127;
    in6_addr address6;
    if (inet_pton(AF_INET6, address.c_str(), &address6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&address6)) return true;
    // A mapped address keeps its IPv4 part in bytes 12 to 15, so byte 12 is the first octet.
    return IN6_IS_ADDR_V4MAPPED(&address6) && address6.s6_addr[12] == 127;
}

using State = PaymentSandbox::State;

// Faults that replace the whole answer. True when the answer is settled.
bool ReplaceAnswer(const State& state, const Faults& faults, httplib::Response& res) {
    // The delay doesn't settle the answer. It combines with whichever fault follows, or with a
    // normal reply. Among the others the first one set wins: dropped connection, then HTTP status,
    // then the non-JSON body.
    if (faults.delayMs > 0) state.Delay(faults.delayMs);
    if (faults.dropConnection) {
        // The headers go out announcing a body that never comes, then the
        // connection is closed: every client sees a broken transfer.
        res.set_header("Connection", "close");
        // The provider announces 1024 bytes and returns false on its first call, which makes
        // httplib abandon the transfer.
        res.set_content_provider(
            1024, "application/json",
            [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    }
    if (faults.httpStatus != 0) {
        res.status = faults.httpStatus;
        res.set_content("sandbox fault: HTTP " + std::to_string(faults.httpStatus), "text/plain");
        return true;
    }
    if (faults.notJson) {
        res.set_content("<html><body>sandbox fault: not JSON</body></html>", "text/html");
        return true;
    }
    return false;
}

// What a signed request is checked against, read once under the lock.
struct Signing {
    std::string appKey, appSecret;
    int window = 0;
};

// Returns copies so that the signature check runs without holding the mutex, and so that key,
// secret and window all come from the same moment.
Signing CurrentSigning(State& state) {
    Signing now;
    std::lock_guard lock(state.mutex);
    now.appKey = state.appKey;
    now.appSecret = state.appSecret;
    now.window = state.options.timestampWindowSeconds;
    return now;
}

// The order made (or replayed) from a request that passed its checks.
Json MakeOrder(State& state, bool card, const Json& body, int64_t amount, const Faults& faults) {
    Order candidate;
    candidate.appOrderId = body["app_order_id"].get<std::string>();
    candidate.appUserId = body["app_user_id"].get<std::string>();
    candidate.amount = amount;
    candidate.kind = card ? "card" : "web";
    // Only a card order under chargeCards starts out paid. Every other order starts pending and is
    // settled later.
    candidate.state = card && faults.chargeCards ? "paid" : "pending";
    // Only the last four digits go into the order; the full card number and the cvc are not
    // copied.
    if (card) candidate.cardLastFour = LastFourDigits(body["card_number"].get<std::string>());
    bool replay = false;
    std::string error;
    // made is the order as the store holds it, which on a replay may differ from candidate. That
    // is why the user, amount and kind are compared next: a true retry matches on all three and
    // gets the same order number again.
    const auto made = state.store.CreateOrReplay(candidate, replay, error);
    if (!made) return Refusal("the order could not be stored: " + error);
    if (replay && (made->appUserId != candidate.appUserId || made->amount != candidate.amount ||
                   made->kind != candidate.kind))
        // Answering another player's order would hand out its page.
        return Refusal("app_order_id " + candidate.appOrderId + " was already used for a different order");
    if (card && faults.chargeCards)
        return Json{{"status", "1"}, {"data", {{"step", "charged"}, {"order_no", made->orderNo}}}};
    // A card order that isn't charged directly takes this path too, so the client is sent to the
    // payment page just as for a web order.
    return Json{{"status", "1"},
                {"data", {{"step", "webview"}, {"order_no", made->orderNo}, {"url", state.PageUrl(made->orderNo)}}}};
}

// A web or card order: POST /api/v1/payments/paypal or /credit_card.
void HandleOrder(State& state, Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
    // Counted before anything is checked, so refused requests and those answered by a fault are
    // included.
    state.Count(endpoint);
    const bool card = endpoint == Endpoint::CardOrder;
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing. It is not
    // an object, so the key lookup below skips it, and the reply chain tests for it first.
    const Json body = Json::parse(req.body, nullptr, false);
    std::vector<std::string> keys;
    if (body.is_object() && body.contains("app_order_id") && body["app_order_id"].is_string())
        keys.push_back(body["app_order_id"].get<std::string>());
    const Faults faults = state.TakeFaults(endpoint, keys);
    // Faults are looked up before the request is checked, so they also hit requests that would be
    // refused. Returning here means a dropped connection or forced HTTP error leaves no order in
    // the store.
    if (ReplaceAnswer(state, faults, res)) return;

    Json reply;
    const Signing signing = CurrentSigning(state);
    std::optional<int64_t> amount;
    // The order of these branches matters. Each one may read body only because the earlier ones
    // proved it is an object with all its members as strings, and MakeOrder dereferences amount
    // only after it was parsed.
    if (body.is_discarded()) {
        reply = Refusal("the body is not JSON");
    } else if (!body.is_object()) {
        reply = Refusal("the body is not a JSON object");
    } else if (auto wrong = CheckSigned(body, card ? kCardOrderMembers : kWebOrderMembers, signing.appKey,
                                        signing.appSecret, signing.window)) {
        reply = Refusal(*wrong);
    } else if (!(amount = ParseAmount(body["amount"].get<std::string>()))) {
        reply = Refusal("amount \"" + body["amount"].get<std::string>() +
                        "\" is not a positive whole number of dollars");
    } else if (body["app_order_id"].get<std::string>().empty()) {
        reply = Refusal("app_order_id is empty");
    } else if (faults.refuseOrders) {
        // Placed after the checks, so a malformed request still gets its own message even with
        // this fault on.
        reply = Refusal("the sandbox refuses orders (fault switch)");
    } else if (faults.wrongStep) {
        // Reports success with a different step and no order_no; nothing is stored.
        reply = Json{{"status", "1"}, {"data", {{"step", "processing"}}}};
    } else {
        reply = MakeOrder(state, card, body, *amount, faults);
    }
    // Applies to refusals as well: with omitMember set to "message", a refusal goes out without
    // its reason.
    Omit(reply, faults.omitMember);
    Answer(res, reply);
}

// The answer to a query that passed its checks; a payment due after some queries lands here.
Json QueryAnswer(State& state, Order& known, const Faults& faults) {
    bool landsNow = false;
    {
        std::lock_guard lock(state.mutex);
        auto due = state.paymentsDue.find(known.orderNo);
        // Counts the queries down: an entry of 3 drops to 2, then 1, and the third query reaches
        // 0, removes the entry and lands the payment. Doing both under the lock lets only one of
        // several concurrent queries land it.
        if (due != state.paymentsDue.end() && --due->second <= 0) {
            state.paymentsDue.erase(due);
            landsNow = true;
        }
    }
    // The store is called after the mutex is released. known changes only when the settlement
    // succeeds, so the query that lands the payment already reports it as paid.
    if (landsNow && state.store.SettlePending(known.orderNo, "paid")) known.state = "paid";
    // 3 is paid, 2 is failed and 1 is anything else. This inner status is a number, while the
    // outer one is the string "1".
    const int status = known.state == "paid" ? 3 : known.state == "failed" ? 2 : 1;
    Json reply = Json{{"status", "1"},
                      {"data",
                       {{"status", status},
                        {"order_no", known.orderNo},
                        {"app_order_id", known.appOrderId},
                        {"amount", std::to_string(known.amount)}}}};
    // Changes the reply only; the stored order keeps its real state.
    if (faults.queryStatus) reply["data"]["status"] = *faults.queryStatus;
    return reply;
}

// GET /api/v1/client/orders/query.
void HandleQuery(State& state, const httplib::Request& req, httplib::Response& res) {
    state.Count(Endpoint::Query);
    Json members = Json::object();
    std::optional<std::string> wrong;
    for (const auto& [name, value] : req.params) {
        // params is a multimap, so a repeated name shows up as separate entries. It is refused
        // because the JSON object can hold just one value per name, and the signature is checked
        // against that object.
        if (members.contains(name)) {
            wrong = "query member \"" + name + "\" is given more than once";
            break;
        }
        members[name] = value;
    }
    std::vector<std::string> keys;
    std::optional<Order> known;
    if (members.contains("order_no")) {
        keys.push_back(members["order_no"].get<std::string>());
        known = state.store.FindByOrderNo(keys.back());
        // Faults may have been set under either identifier, but a query carries only order_no, so
        // the stored order supplies the other key.
        if (known) keys.push_back(known->appOrderId);
    }
    const Faults faults = state.TakeFaults(Endpoint::Query, keys);
    if (ReplaceAnswer(state, faults, res)) return;

    const Signing signing = CurrentSigning(state);
    if (!wrong) wrong = CheckSigned(members, kQueryMembers, signing.appKey, signing.appSecret, signing.window);
    // Another user's order gets the same message as one that doesn't exist. Passing this test also
    // guarantees that known holds a value when QueryAnswer is given it.
    if (!wrong && (!known || known->appUserId != members["app_user_id"].get<std::string>()))
        wrong = "unknown order_no";
    Json reply = wrong ? Refusal(*wrong) : QueryAnswer(state, *known, faults);
    Omit(reply, faults.omitMember);
    Answer(res, reply);
}

void HandlePage(State& state, const httplib::Request& req, httplib::Response& res) {
    state.Count(Endpoint::Page);
    // matches[1] is the group captured by the route pattern in AddPageRoutes, the order number.
    const auto found = state.store.FindByOrderNo(req.matches[1]);
    if (!found) {
        res.status = 404;
        res.set_content(NotFoundPageHtml(), "text/html;charset=utf-8");
        return;
    }
    // Keeps the browser from showing a stored copy, so a reload asks again and shows the order's
    // current state.
    res.set_header("Cache-Control", "no-store");
    res.set_content(PaymentPageHtml(*found), "text/html;charset=utf-8");
}

// The page's confirm and cancel buttons: settle the order, then go to the return or cancel page.
void HandleButton(State& state, Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
    state.Count(endpoint);
    const std::string orderNo = req.matches[1];
    if (!state.store.FindByOrderNo(orderNo)) {
        res.status = 404;
        res.set_content(NotFoundPageHtml(), "text/html;charset=utf-8");
        return;
    }
    std::string target;
    if (endpoint == Endpoint::Confirm) {
        // The result is ignored, so pressing the button again on a settled order still leads to
        // the return page. The mutex is taken only once the call is over, to read the base URL and
        // path.
        state.Pay(orderNo);
        std::lock_guard lock(state.mutex);
        target = state.baseUrl + state.options.returnPath;
    } else {
        state.Cancel(orderNo);
        std::lock_guard lock(state.mutex);
        target = state.baseUrl + state.options.cancelPath;
    }
    // orderNo needs no URL escaping because the route admits only SB and sixteen digits. Browsers
    // follow a 302 after a POST with a GET, the only method the return and cancel pages are
    // registered for.
    res.set_redirect(target + "?order_no=" + orderNo, 302);
}

// The control endpoint: loopback peers holding the token given at start.
bool ControlAllowed(const std::string& token, const httplib::Request& req, httplib::Response& res) {
    const std::string given = req.get_header_value("X-Sandbox-Token");
    if (!IsLoopbackPeer(req.remote_addr)) {
        res.status = 403;
        Answer(res, Json{{"error", "the control endpoint answers this machine only"}});
        return false;
    }
    // A missing header reads as an empty string. These routes exist only when the token is not
    // empty, so the length test alone refuses it.
    if (given.size() != token.size() || CRYPTO_memcmp(given.data(), token.data(), token.size()) != 0) {
        res.status = 401;
        Answer(res, Json{{"error", "missing or wrong X-Sandbox-Token"}});
        return false;
    }
    return true;
}

// POST /sandbox/faults, once the caller is allowed.
void HandleFaults(State& state, const httplib::Request& req, httplib::Response& res) {
    const Json body = Json::parse(req.body, nullptr, false);
    auto fail = [&res](const std::string& message) {
        res.status = 400;
        Answer(res, Json{{"error", message}});
    };
    if (!body.is_object()) return fail("the body must be a JSON object");
    // Clearing runs first, so one body can clear the old faults and set new ones. The parts are
    // applied in turn and not undone: if a later part fails with 400, the earlier ones stay in
    // force.
    if (body.contains("clear")) {
        std::lock_guard lock(state.mutex);
        state.globalFaults = Faults{};
        state.orderFaults.clear();
    }
    if (body.contains("faults")) {
        Faults faults;
        std::string error;
        if (!FaultsFromJson(body["faults"], faults, error)) return fail(error);
        std::string key;
        // When both names are given, order_no wins because it is read last. With neither, key
        // stays empty and the set becomes the global one.
        for (const char* name : {"app_order_id", "order_no"})
            if (body.contains(name)) {
                if (!body[name].is_string() || body[name].get<std::string>().empty())
                    return fail(std::string("\"") + name + "\" must be a non-empty string");
                key = body[name].get<std::string>();
            }
        std::lock_guard lock(state.mutex);
        if (key.empty()) state.globalFaults = faults;
        else state.orderFaults[key] = faults;
    }
    if (body.contains("mark_paid")) {
        // MarkPaid is called without the mutex held; the lock above ends with its block.
        if (!body["mark_paid"].is_string() || !state.MarkPaid(body["mark_paid"].get<std::string>()))
            return fail("\"mark_paid\" must name a pending order");
    }
    Answer(res, Json{{"ok", true}});
}

// GET /sandbox/counters, once the caller is allowed.
void HandleCounters(State& state, httplib::Response& res) {
    Json requestsSeen = Json::object();
    {
        // Request counts are copied under the mutex and order counts are read from the store
        // afterwards, so the two halves may be from slightly different moments.
        std::lock_guard lock(state.mutex);
        for (int i = 0; i < kEndpointCount; ++i)
            requestsSeen[EndpointName(static_cast<Endpoint>(i))] = state.requests[i];
    }
    Json orders = Json::object();
    for (const auto& [name, count] : state.store.CountByState()) orders[name] = count;
    Answer(res, Json{{"requests", requestsSeen}, {"orders", orders}});
}

// The payment page, its buttons, and the return and cancel pages it leads to.
void AddPageRoutes(State& state, httplib::Server& http) {
    // The group is what the handlers read as matches[1]. The pattern must match the whole path, so
    // "/confirm" and "/cancel" need routes of their own, and a number of any other shape reaches
    // no handler.
    const std::string orderPath = "/pay/(SB[0-9]{16})";
    http.Get(orderPath, [&state](const httplib::Request& req, httplib::Response& res) { HandlePage(state, req, res); });
    for (const char* suffix : {"/confirm", "/cancel"}) {
        const Endpoint endpoint = std::string(suffix) == "/confirm" ? Endpoint::Confirm : Endpoint::Cancel;
        // endpoint is captured by value because the handler outlives this loop; state is captured
        // by reference and must outlive the server.
        auto handler = [&state, endpoint](const httplib::Request& req, httplib::Response& res) {
            HandleButton(state, endpoint, req, res);
        };
        http.Get(orderPath + suffix, handler);
        http.Post(orderPath + suffix, handler);
    }
    std::string returnPath, cancelPath;
    {
        // The paths are copied once, so these routes stay as registered, while HandleButton reads
        // the options on every press. Changing a path after this point would redirect to a page
        // without a route.
        std::lock_guard lock(state.mutex);
        returnPath = state.options.returnPath;
        cancelPath = state.options.cancelPath;
    }
    http.Get(LiteralPattern(returnPath), [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ClosePageHtml("Payment finished"), "text/html;charset=utf-8");
    });
    http.Get(LiteralPattern(cancelPath), [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ClosePageHtml("Payment cancelled"), "text/html;charset=utf-8");
    });
}

void AddControlRoutes(State& state, httplib::Server& http, const std::string& token) {
    http.Post("/sandbox/faults", [&state, token](const httplib::Request& req, httplib::Response& res) {
        // Counted before the caller is checked, so refused calls are included, and the counters
        // reply already contains the request that asked for it.
        state.Count(Endpoint::Control);
        if (ControlAllowed(token, req, res)) HandleFaults(state, req, res);
    });
    http.Get("/sandbox/counters", [&state, token](const httplib::Request& req, httplib::Response& res) {
        state.Count(Endpoint::Control);
        if (ControlAllowed(token, req, res)) HandleCounters(state, res);
    });
}

}  // namespace

// Needs server to exist already. The handlers keep this pointer, so the State must stay in place
// for as long as the server can run them.
void PaymentSandbox::State::AddRoutes() {
    httplib::Server& http = *server;
    http.Post("/api/v1/payments/paypal", [this](const httplib::Request& req, httplib::Response& res) {
        HandleOrder(*this, Endpoint::WebOrder, req, res);
    });
    http.Post("/api/v1/payments/credit_card", [this](const httplib::Request& req, httplib::Response& res) {
        HandleOrder(*this, Endpoint::CardOrder, req, res);
    });
    http.Get("/api/v1/client/orders/query",
             [this](const httplib::Request& req, httplib::Response& res) { HandleQuery(*this, req, res); });
    // AddPageRoutes locks the mutex itself, so this call stays outside the locked block below.
    AddPageRoutes(*this, http);

    std::string token;
    {
        std::lock_guard lock(mutex);
        token = options.controlToken;
    }
    // With no token the control routes are never registered, so there is no handler that could be
    // reached. Otherwise each handler keeps its own copy of the token, fixed from here on.
    if (!token.empty()) AddControlRoutes(*this, http, token);
}

}  // namespace payment_sandbox
