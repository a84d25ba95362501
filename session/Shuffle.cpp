// The hint and the shuffle of a dead board, and the session's watchers that
// call them once the board has rested.
#include "session/Shuffle.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Random.hpp"
#include "platform/Ref.hpp"
#include "platform/Scene.hpp"
#include "platform/Time.hpp"
#include "platform/Transform.hpp"
#include "platform/WaitFor.hpp"
#include "session/AnimationAssistant.hpp"
#include "board/BusyHold.hpp"
#include "session/MoveSearch.hpp"
#include "session/SessionAssistant.hpp"

namespace {

constexpr int kLastPass = 150;

void FlashAt(int x, int y, int eventCount) {
    const Slot* slot = FieldAssistant::main()->GetSlot(x, y);
    if (Chip* chip = slot ? slot->GetChip() : nullptr) chip->Flashing(eventCount);
}

// The cells and the session as a shuffle found them, put back when it goes:
// a shuffle stopped, hidden or failing at any wait leaves no contracted board
// and no session that refuses play.
class ShuffleStage {
public:
    ShuffleStage(SessionAssistant& session, const std::vector<Slot*>& cells) : session_(&session) {
        places_.reserve(cells.size());
        for (Slot* cell : cells) places_.emplace_back(engine::Ref<Slot>(cell), cell->transform().position());
        session.SetPlaying(false);
    }
    ShuffleStage(const ShuffleStage&) = delete;
    ShuffleStage& operator=(const ShuffleStage&) = delete;
    ~ShuffleStage() {
        Place(0);
        if (SessionAssistant* session = session_.get()) session->SetPlaying(true);
    }

    // 0: every cell in its place; 1: every cell at the world origin, the board's centre.
    void Place(float contraction) const {
        const float k = std::min(contraction, 1.0f);
        for (const auto& [ref, at] : places_)
            if (Slot* cell = ref.get()) cell->transform().SetPosition(at + (engine::Vector3(0.0f) - at) * k);
    }

private:
    engine::Ref<SessionAssistant> session_;
    std::vector<std::pair<engine::Ref<Slot>, engine::Vector3>> places_;
};

bool NoSugar(const Chip& chip) { return chip.chipType != "SugarChip"; }

}  // namespace

void ShowHint() {
    SessionAssistant* session = SessionAssistant::main();
    if (!session || !session->isPlaying()) return;
    const std::vector<Move> moves = FindMoves();
    engine::DebugPanel::Log("Moves count", "Session", moves.size());
    if (moves.empty()) return;
    const Move& move = moves[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(moves.size())))];
    if (!move.solution) return;  // a bomb pair: nothing lines up
    const Solution& s = *move.solution;
    const int event = session->eventCount;
    if (s.h)
        for (int x = s.x - s.negH; x <= s.x + s.posH; ++x)
            if (x != s.x) FlashAt(x, s.y, event);
    if (s.v)
        for (int y = s.y - s.negV; y <= s.y + s.posV; ++y)
            if (y != s.y) FlashAt(s.x, y, event);
    // The piece that moves into the line's cell sits in the other cell of the move.
    if (move.fromX != s.x || move.fromY != s.y) FlashAt(move.fromX, move.fromY, event);
    if (move.toX != s.x || move.toY != s.y) FlashAt(move.toX, move.toY, event);
}

engine::Routine ShuffleBoard(bool f, ShuffleResult* result) {
    *result = ShuffleResult::NotNeeded;
    const engine::Ref<SessionAssistant> session = SessionAssistant::main();
    if (!session || !CanSearchMoves()) co_return;
    std::vector<Move> moves = FindMoves();
    if ((!f && !moves.empty()) || !session->isPlaying()) co_return;
    const engine::Time& time = co_await engine::Wait::Clock();

    // A shuffle animates pieces like a swap: the limit, the goal, hints and weeds
    // wait for it, and no piece starts to travel meanwhile.
    BusyHold animating(Busy::Animate);
    const ShuffleStage stage(*session, session->scene().FindObjectsOfType<Slot>());

    for (float t = 0; t < 1;) {
        t += 3 * time.unscaledDeltaTime();
        stage.Place(t);
        co_await engine::Wait::NextFrame();
    }

    std::vector<Solution> solutions = session->FindSolutions();
    bool failed = false, interrupted = false;
    for (int pass = 0; f || moves.empty() || !solutions.empty(); ++pass) {
        if (pass > kLastPass) {
            failed = true;
            break;
        }
        f = false;
        session->EventCounter();
        const std::vector<SlotForChip*> cells = session->scene().FindObjectsOfType<SlotForChip>();
        for (size_t i = 0; i < cells.size(); ++i) {
            const size_t j = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(i)));
            Chip* a = cells[i]->GetChip();
            Chip* b = cells[j]->GetChip();
            if (a && b && NoSugar(*a) && NoSugar(*b) && AnimationAssistant::main())
                AnimationAssistant::main()->SwapTwoItemNow(a, b);
        }
        co_await engine::Wait::NextFrame();
        // A board taken away or hidden meanwhile has no moves to find: stop, and judge nothing.
        if (!session || !CanSearchMoves()) {
            interrupted = true;
            break;
        }
        moves = FindMoves();
        solutions = session->FindSolutions();
        co_await engine::Wait::NextFrame();
    }

    for (float t = 0; t < 1;) {
        t += 3 * time.unscaledDeltaTime();
        stage.Place(1 - std::min(t, 1.0f));
        co_await engine::Wait::NextFrame();
    }
    if (failed)
        *result = ShuffleResult::Hopeless;
    else
        *result = interrupted || !session ? ShuffleResult::Interrupted : ShuffleResult::Playable;
}

engine::Routine Shuffle(bool f) {
    const engine::Ref<SessionAssistant> session = SessionAssistant::main();
    ShuffleResult result = ShuffleResult::NotNeeded;
    co_await ShuffleBoard(f, &result);
    if (session) session->ShuffleEnded(result);
}

engine::Routine HintWatcher(SessionAssistant* session) {
    int hintOrder = 0;
    const double delay = 5;
    while (true) {
        co_await engine::WaitFor([session] { return session->CanIWait(); }, delay);
        if (hintOrder < session->eventCount) {
            hintOrder = session->eventCount;
            ShowHint();
        }
    }
}

engine::Routine ShuffleWatcher(SessionAssistant* session) {
    int shuffleOrder = 0;
    const double delay = 1;
    while (true) {
        co_await engine::WaitFor([session] { return session->CanIWait(); }, delay);
        // Without a board to read the event stays unchecked until there is one.
        if (shuffleOrder < session->eventCount && !session->targetRoutineIsOver() && CanSearchMoves()) {
            shuffleOrder = session->eventCount;
            co_await Shuffle(false);
        }
    }
}
