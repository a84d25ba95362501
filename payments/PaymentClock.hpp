#pragma once
#include <cstdint>
#include <functional>

// The wall clock the payment flows read: the service checks timestamps
// against its own clock, and order records outlive a run, so this is the
// system's calendar time, not the frame clock. Tests put in a fixed one.
struct PaymentClock {
    std::function<int64_t()> utcMilliseconds;  // since 1970-01-01 00:00:00 UTC
    std::function<int()> localYear;             // the local calendar year now

    static PaymentClock System();
    int64_t NowMs() const;
    int LocalYear() const;
};
