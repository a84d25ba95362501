/*
 * Raises a session counter on construction and lowers it once, provided the session still has the
 * generation noted then.
 */
#include "session/BusyHold.hpp"

#include "session/SessionAssistant.hpp"

BusyHold::BusyHold(Busy counter, bool* flag) : counter_(counter) {
    SessionAssistant* session = SessionAssistant::main();
    if (!session) return;
    session_ = session;
    generation_ = session->generation_;
    ++session->Counter(counter);
    flag_ = flag;
    if (flag_) *flag_ = true;
}

void BusyHold::Lower() {
    // The flag drops even without a session; emptied members make a second call harmless.
    if (flag_) *std::exchange(flag_, nullptr) = false;
    SessionAssistant* session = session_.get();
    session_.reset();
    if (session && session->generation_ == generation_) --session->Counter(counter_);
}
