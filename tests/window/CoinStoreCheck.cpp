// Checks what the coin store's window play (tests/window/coin-store.play) left behind:
//   coin_store_check DIR    the screenshots and report.json in DIR
// The store opens over the Store screen, the $5 pack's purchase panel shows its price, its
// coins and the balance after, the card form's expiry is written by its picker, and closing
// everything leaves the Store screen as it was, with nothing bought.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Failed expectations so far. Expect only counts, so Run reaches its end and one play can report
// several failures; Run's exit status is 1 unless this is still zero.
int failures = 0;

void Expect(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

// For input that cannot be examined at all: it leaves at once with status 1. Being noreturn, it
// lets Mark end without a return value after the call.
[[noreturn]] void Stop(const std::string& why) {
    std::printf("FAILED: %s\n", why.c_str());
    std::exit(1);
}

// Owns one decoded screenshot. Copying is deleted because two owners would free the same surface
// twice.
struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::string& file) {
        SDL_Surface* raw = IMG_Load(file.c_str());
        if (!raw) Stop("cannot read " + file + ": " + IMG_GetError());
        // RGBA32 means the bytes lie in the order red, green, blue, alpha on either endianness,
        // which At and Distance rely on whatever format the PNG had.
        s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
    }
    ~Picture() { SDL_FreeSurface(s); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    // Rows are pitch bytes apart, which can be more than four times the width. There is no bounds
    // check, so callers keep x and y inside the picture.
    const Uint8* At(int x, int y) const { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; }
};

// Sum of the red, green and blue differences, 0 to 765; alpha is ignored. A pixel 16 off in each
// channel gives 48, which the callers' "> 48" still counts as equal; 17 in each gives 51 and
// counts as different.
int Distance(const Uint8* p, const Uint8* q) {
    return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
}

// Share of the pixels in the middle of the screen (hundredths of the picture from the top left)
// that differ clearly between two pictures of one size.
double Changed(const Picture& a, const Picture& b, int left = 10, int top = 15, int right = 90, int bottom = 85) {
    // Pictures of unlike size count as wholly changed, which also keeps the loops from reading
    // outside the smaller one.
    if (a.s->w != b.s->w || a.s->h != b.s->h) return 1;
    long changed = 0, total = 0;
    // The end bounds are exclusive. With the defaults a 1280 by 720 picture is compared over
    // columns 128 to 1151 and rows 108 to 611.
    for (int y = a.s->h * top / 100; y < a.s->h * bottom / 100; ++y)
        for (int x = a.s->w * left / 100; x < a.s->w * right / 100; ++x, ++total)
            changed += Distance(a.At(x, y), b.At(x, y)) > 48;
    // An empty region gives 0 instead of a division by zero.
    return total ? static_cast<double>(changed) / static_cast<double>(total) : 0;
}

// More than a flat backdrop: many pixels away from the top-left one.
bool Busy(const Picture& p) {
    long differ = 0;
    for (int y = 0; y < p.s->h; ++y)
        for (int x = 0; x < p.s->w; ++x) differ += Distance(p.At(x, y), p.At(0, 0)) > 48;
    // More than a twentieth must differ: over 46080 pixels of a 1280 by 720 picture. The cast
    // makes the product a long before it can overflow an int.
    return differ > static_cast<long>(p.s->w) * p.s->h / 20;
}

nlohmann::json Read(const std::string& file) {
    std::ifstream in(file);
    if (!in) Stop("cannot read " + file);
    return nlohmann::json::parse(in);
}

// The first mark of that name wins. The result refers into report, so report must outlive it.
const nlohmann::json& Mark(const nlohmann::json& report, const std::string& name) {
    for (const auto& mark : report["marks"])
        if (mark["name"] == name) return mark["state"];
    Stop("no mark '" + name + "'");
}

// What the payment screens showed at a mark: the overlays that were up and the texts on them.
const nlohmann::json& Payment(const nlohmann::json& state, const std::string& mark) {
    // Tested first because operator[] on a const JSON object must not be given a missing key.
    if (!state.contains("payment")) Stop("the report's mark '" + mark + "' says nothing of the payment screens");
    return state["payment"];
}

// The placeholder equals none of the expected texts, so a missing text fails its check and the
// message says why.
std::string Text(const nlohmann::json& payment, const std::string& name) {
    const auto& texts = payment["texts"];
    return texts.contains(name) ? texts[name].get<std::string>() : "<not shown>";
}

bool Shown(const nlohmann::json& payment, const std::string& overlay) {
    for (const auto& name : payment["shown"])
        if (name == overlay) return true;
    return false;
}

// Looks at the pictures first and the report second; a file or mark that is missing ends the run
// through Stop.
int Run(const std::string& dir) {
    for (const char* name : {"store-main-menu.png", "store-screen.png", "store-coins.png", "store-purchase.png",
                             "store-card-form.png", "store-expiry-picker.png", "store-closed.png"})
        Expect(Busy(Picture(dir + "/" + name)), std::string(name) + " shows more than a backdrop");
    {
        // The block frees these seven surfaces before the report is read.
        const Picture menu(dir + "/store-main-menu.png"), screen(dir + "/store-screen.png"),
            coins(dir + "/store-coins.png"), purchase(dir + "/store-purchase.png"), form(dir + "/store-card-form.png"),
            picker(dir + "/store-expiry-picker.png"), closed(dir + "/store-closed.png");
        // Four of these compare a step with the one just before it, so each sees only what that
        // step added. back compares the last picture with the Store screen taken before anything
        // was opened.
        const double store = Changed(screen, coins), panel = Changed(coins, purchase), card = Changed(purchase, form),
                     wheels = Changed(form, picker), back = Changed(screen, closed);
        Expect(Changed(menu, screen) > 0.2, "the Store screen replaced the main menu");
        Expect(store > 0.3,
               "the coin store covers the Store screen (" + std::to_string(store) + " of the middle changed)");
        Expect(panel > 0.1, "the purchase panel shows over the store (" + std::to_string(panel) + " changed)");
        Expect(card > 0.1, "the card form shows over the purchase panel (" + std::to_string(card) + " changed)");
        // The limit is half that of the two panels before it, so a smaller change is enough here.
        Expect(wheels > 0.05, "the expiry picker shows over the form (" + std::to_string(wheels) + " changed)");
        // Up to one percent of the middle may differ.
        Expect(back < 0.01,
               "closing everything leaves the Store screen as it was (" + std::to_string(back) + " changed)");
    }

    const nlohmann::json report = Read(dir + "/report.json");
    const auto& screen = Mark(report, "store-screen");
    // Read from the report instead of being fixed here, so the later checks hold for any starting
    // balance.
    const int balance = screen["shop"]["balance"];
    // store-screen is the reference for balance and stock, so for that mark only the page check
    // can fail.
    for (const char* name : {"store-screen", "coin-store", "purchase", "card-form", "purchase-closed", "closed"}) {
        const auto& state = Mark(report, name);
        Expect(state["page"]["current"] == "Store", std::string("at ") + name + " the page is still the Store");
        Expect(state["shop"]["balance"] == balance && state["shop"]["stock"] == screen["shop"]["stock"],
               std::string("at ") + name + " nothing was bought");
    }
    // The starting point for the next check: CoinStore must be absent here for its later presence
    // to show that it was opened.
    Expect(!Shown(Payment(screen, "store-screen"), "CoinStore"), "the coin store is closed on the Store screen");

    const auto& store = Payment(Mark(report, "coin-store"), "coin-store");
    Expect(Shown(store, "CoinStore"), "the Coins button opens the coin store");
    // Compared as plain decimal text, so a balance of 1200 has to read "1200", without a
    // separator.
    Expect(Text(store, "CoinStoreBalance") == std::to_string(balance),
           "the coin store shows the balance (" + Text(store, "CoinStoreBalance") + ")");
    Expect(Text(store, "PackCoins_2") == "600", "the $5 pack gives 600 coins (" + Text(store, "PackCoins_2") + ")");

    const auto& purchase = Payment(Mark(report, "purchase"), "purchase");
    Expect(Shown(purchase, "PurchasePanel"), "the pack's button opens the purchase panel");
    Expect(Text(purchase, "PurchasePrice") == "$5",
           "the purchase panel's price is $5 (" + Text(purchase, "PurchasePrice") + ")");
    Expect(Text(purchase, "PurchaseCoins") == "600", "it gives 600 coins (" + Text(purchase, "PurchaseCoins") + ")");
    // With a balance of 500 the panel has to show "1100".
    Expect(
        Text(purchase, "PurchaseBalanceAfter") == std::to_string(balance + 600),
        "the balance after is " + std::to_string(balance + 600) + " (" + Text(purchase, "PurchaseBalanceAfter") + ")");

    const auto& form = Payment(Mark(report, "card-form"), "card-form");
    Expect(Shown(form, "CardForm"), "Pay by card opens the card form");
    const std::string expiry = Text(form, "ExpiryText");
    // Accepts any five characters that begin with "01/", such as "01/30"; the year is left open.
    // The placeholder for a missing text fails on its length.
    Expect(expiry.size() == 5 && expiry.rfind("01/", 0) == 0,
           "the picker wrote the first month into the expiry (" + expiry + ")");

    const auto& closedPanel = Payment(Mark(report, "purchase-closed"), "purchase-closed");
    // Both panels must be gone while the store is still up; the store's own closing is checked at
    // the next mark.
    Expect(Shown(closedPanel, "CoinStore") && !Shown(closedPanel, "PurchasePanel") && !Shown(closedPanel, "CardForm"),
           "the close buttons took the card form and the purchase panel away, the store stays");
    Expect(Payment(Mark(report, "closed"), "closed")["shown"].empty(), "the store's close button closes it");
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage gives 2, so a caller can tell it from failed checks, which give 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: coin_store_check DIR\n");
        return 2;
    }
    return Run(argv[1]);
}
