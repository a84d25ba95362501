#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

namespace engine {

class GameObject;
class Scene;
class Time;
class Transform;

// Behaviour attached to a GameObject. Override the hooks you need. The base
// per-frame hooks take the component off their list the first time they run,
// so classes that do not override them cost nothing per frame.
class Component : public Tracked {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    // Inline from a pointer kept at attach time: pieces ask for it several times a frame.
    Transform& transform() const { return *transform_; }
    Scene& scene() const;
    const Time& time() const;

    bool enabled() const { return enabled_; }
    // Runs OnEnable/OnDisable when the effective state changes.
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not marked for destruction.
    bool isActiveAndEnabled() const;
    // Marked for destruction, alone or with its object.
    bool IsDestroying() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Runs the routine at once up to its first wait, owned by this component.
    // Refused (with a warning) on a hidden object; hiding an object ends its routines.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();
    size_t routineCount() const { return routines_.size(); }

    // "Object name (TypeName)", for logs.
    std::string DebugName() const;

protected:
    Component() = default;

    // Right after construction, inside AddComponent.
    virtual void OnCreate() {}
    // Once, at the start of the first frame after creation in which the component is active and enabled.
    virtual void OnStart() {}
    virtual void OnUpdate() { wantsUpdate_ = false; }
    virtual void OnLateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Just before deletion; the object still answers queries.
    virtual void OnDestroy() {}
    // Named message; return true when this component handled it.
    virtual bool OnMessage(std::string_view /*name*/) { return false; }

    // For a component whose OnUpdate has nothing to do until it resumes (an idle animation):
    // while paused, the update phase passes over it without reading it. Resuming takes effect
    // at once (an update phase that has not reached it yet runs it this frame), so a pause
    // taken only while OnUpdate would do nothing changes what runs not at all.
    void PauseUpdate() { SetUpdatePaused(true); }
    void ResumeUpdate() { SetUpdatePaused(false); }

private:
    friend class GameObject;
    friend class Scene;
    friend class Scheduler;

    void SetUpdatePaused(bool paused);

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, which lives as long as the object
    // The scene's registry entry of this component's exact type, found once as it
    // attaches (looking a type up hashes its name).
    void* typeEntry_ = nullptr;
    uint64_t order_ = 0;
    bool enabled_ = true;
    bool started_ = false;
    bool startPending_ = false;
    bool destroyMarked_ = false;
    bool dead_ = false;
    // OnCreate has run. Until then (inside a template being built) showing,
    // hiding or disabling changes flags only: enable and disable hooks are for
    // components that have woken.
    bool created_ = false;
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool updatePaused_ = false;
    std::vector<RoutineState*> routines_;
};

}  // namespace engine
