#pragma once
#include <memory>

#include "platform/Http.hpp"
#include "platform/Routine.hpp"

namespace engine {

// `co_await AwaitHttp(call);` goes on in the first routine phase after the
// Poll that finished the call (the same frame when the client is polled in a
// per-frame hook), or without suspending when it is already done.
// Wait::Until([call] { return call->done(); }, 0) resumes one frame later: a
// condition wait first sees its condition hold, then ends on the next frame.
//
// A cancelled call never becomes done, so this waits on: whoever cancels a
// call stops the routine awaiting it too (stopping the routine drops the
// call, which cancels it).
inline Routine AwaitHttp(std::shared_ptr<HttpCall> call) {
    while (!call->done()) co_await Wait::NextFrame();
}

}  // namespace engine
