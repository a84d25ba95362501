/*
 * Keeps a per-thread list of reset functions; clearing runs them but keeps the list, because each
 * type registers only once.
 */
#include "platform/SceneInstance.hpp"

#include <vector>

namespace engine {
namespace {

std::vector<void (*)()>& Claimed() {
    static thread_local std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

void ClearSceneInstances() {
    for (void (*reset)() : Claimed()) reset();
}

void RememberSceneInstance(void (*reset)()) { Claimed().push_back(reset); }

}  // namespace engine
