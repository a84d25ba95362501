#pragma once
#include <string>

#include "platform/Routine.hpp"

class SessionAssistant;

// The level's limit: the moves or the seconds left, counted down; once spent
// and the board at rest, the offer of more, held until the player answers.
// Its routines are the session's (it owns and stops them); the limit ends by
// marking the session out of its limit (when spent) and its limit routine over
// (`SetOutOfLimit`, `EndLimit`).
class SessionLimit {
public:
    explicit SessionLimit(SessionAssistant& session) : session_(session) {}
    SessionLimit(const SessionLimit&) = delete;
    SessionLimit& operator=(const SessionLimit&) = delete;

    // A new play: no offer has been declined yet.
    void Begin() { offerDeclined_ = false; }

    engine::Routine Moves();
    engine::Routine Time();

    // How long the board rests after the last move before more is offered.
    static constexpr double kOfferRestSeconds = 0.25;

private:
    engine::Routine OfferMore(std::string page);

    SessionAssistant& session_;
    // The last offer was shown and declined: the board has rested already.
    bool offerDeclined_ = false;
};
