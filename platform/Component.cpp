/*
 * Carries out a component's switching, state queries and ownership of routines. Most of it reaches
 * the scene through gameObject_, so it needs an attached component. Routines start and stop
 * through the scene's scheduler, while routines_ lists the ones this component must stop before it
 * goes.
 */
#include "platform/Component.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"

namespace engine {

Component::~Component() {
    // Needs the object and its scene alive while routines remain; with none it returns before
    // touching either.
    StopAllRoutines();
    // A routine still on the stack cannot be destroyed here; make it forget us.
    for (RoutineState* s : routines_) {
        s->owner = nullptr;
        s->stopRequested = true;
        ReleaseRoutine(s);
    }
    routines_.clear();
}

Scene& Component::scene() const { return gameObject_->scene(); }
const Time& Component::time() const { return gameObject_->scene().time(); }

void Component::SetUpdatePaused(bool paused) {
    if (updatePaused_ == paused) return;
    updatePaused_ = paused;
    // Before attachment there is no scene to tell, so only the flag changes.
    if (gameObject_) scene().OnUpdatePaused(*this);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a hidden or not yet created component keeps the new setting
    // without its hooks running.
    if (!gameObject_->activeInHierarchy() || dead_ || !created_) return;
    if (enabled) {
        OnEnable();
        scene().QueueStart(*this);
    } else {
        OnDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_->activeInHierarchy() && !IsDestroying();
}

bool Component::IsDestroying() const { return destroyMarked_ || dead_ || gameObject_->IsDestroying(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!gameObject_->activeInHierarchy()) {
        // It would end at once anyway: hiding an object ends its routines.
        Log::Warning("Routine", "routine of " + DebugName() + " not started: its object is hidden");
        return {};
    }
    return scene().scheduler().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) { handle.Stop(); }

void Component::StopAllRoutines() {
    if (routines_.empty()) return;
    Scheduler& scheduler = scene().scheduler();
    // Stopping can change routines_, so the loops walk a copy, and the extra reference on each
    // state keeps its pointer valid until the last Stop has returned.
    std::vector<RoutineState*> copy = routines_;
    for (RoutineState* s : copy) RetainRoutine(s);
    for (RoutineState* s : copy) scheduler.Stop(s);
    for (RoutineState* s : copy) ReleaseRoutine(s);
}

namespace {

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

}  // namespace

// typeid looks at the live object, so it names the derived class, except inside a constructor or
// destructor, where it names the class being built or torn down.
std::string Component::DebugName() const { return "'" + gameObject_->name() + "' (" + Demangled(typeid(*this)) + ")"; }

void DeadRefAccess(const std::type_info& refType) {
    std::fprintf(stderr, "%s dereferenced, but its target is null or destroyed\n", Demangled(refType).c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
