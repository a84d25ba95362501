/*
 * Binds the payment clock to the system's clocks; NowMs() and LocalYear() each fall back to them
 * separately when their function is empty, so a test may fix just one of the two.
 */
#include "payments/PaymentClock.hpp"

#include <chrono>
#include <ctime>

PaymentClock PaymentClock::System() {
    PaymentClock clock;
    clock.utcMilliseconds = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    clock.localYear = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_year + 1900;
    };
    return clock;
}

int64_t PaymentClock::NowMs() const { return utcMilliseconds ? utcMilliseconds() : System().utcMilliseconds(); }

int PaymentClock::LocalYear() const { return localYear ? localYear() : System().localYear(); }
