#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Routine.hpp"
#include "platform/Time.hpp"

namespace engine {

class Backend;

// Owns every GameObject and runs the frame: clocks, input, first-frame hooks,
// per-frame hooks, routines, late hooks, deferred destruction, rendering.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject& CreateObject(std::string name = "GameObject", GameObject* parent = nullptr);
    // Marks for destruction at the end of the frame; harmless when repeated.
    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // First active object of that name (a hash probe, never a scan).
    GameObject* Find(std::string_view name) const;
    // Components of type T or of a class derived from it, on active objects, in
    // creation order. The first query for a T builds its list once from the
    // per-type registry; from then on the registry keeps it up to date.
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    template <class T>
    T* FindObjectOfType() const;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    void RunFrame(Backend& backend);

    // Between these, AddComponent defers each component's OnCreate (and OnEnable)
    // to EndCreation, so a template's components all exist, with their authored
    // values, before any of them looks for the others. Nestable.
    void BeginCreation() { ++creationDepth_; }
    void EndCreation();

    // Static tables and single instances register a reset here once; every new
    // scene runs them all, so each scene (each test) starts from clean statics.
    static void AddStaticReset(std::function<void()> reset);

private:
    friend class GameObject;
    friend class Component;

    static bool Runs(const Component& component);
    void RunStartPhase();
    void RunUpdatePhase();
    void InsertUpdateEntry(Component* component);
    void RunLateUpdatePhase();
    void RunDestroyPhase();
    void DestroyNow(GameObject& object);
    void DestroyNow(Component& component);
    void RemoveDead();
    void RemoveDeadFromTypeLists();

    // Called by GameObject and Component.
    void OnComponentAttached(Component& component);
    void QueueStart(Component& component);
    void OnRenamed(GameObject& object, const std::string& oldName);
    void OnUpdatePaused(Component& component);
    void OnParentChanged(GameObject& object, GameObject* oldParent);

    // Per-type registry: an entry per type that has had a component or been
    // queried. Until its type is queried, `components` holds the components of
    // exactly that type; once queried (`isA` set), those of the type and of every
    // type derived from it. `joins` lists the queried lists that a component of
    // exactly this type belongs to (its own among them once queried).
    struct TypeList {
        std::vector<Component*> components;  // creation order
        bool (*isA)(const Component*) = nullptr;
        std::vector<TypeList*> joins;
        size_t exactCount = 0;      // components of exactly this type
        size_t queriesChecked = 0;  // prefix of queries_ already tested against this type
    };
    template <class T>
    static bool IsA(const Component* c) {
        return dynamic_cast<const T*>(c) != nullptr;
    }
    const std::vector<Component*>& ComponentsOf(std::type_index type, bool (*isA)(const Component*)) const {
        auto it = types_.find(type);
        if (it != types_.end() && it->second.isA) return it->second.components;
        return BuildQuery(type, isA);
    }
    const std::vector<Component*>& BuildQuery(std::type_index type, bool (*isA)(const Component*)) const;
    void CatchUp(TypeList& exact, const Component& sample) const;

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Time time_;
    Scheduler scheduler_{time_};
    uint64_t nextOrder_ = 1;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> byName_;
    // Node-based, so TypeList addresses stay put as it grows.
    mutable std::unordered_map<std::type_index, TypeList> types_;
    mutable std::vector<TypeList*> queries_;  // queried types, in the order first asked
    std::vector<Component*> startQueue_;
    // The pause flag is kept beside each entry (and the order, to find it), so the phase passes
    // paused components without touching their memory: a piece's idle animation, say.
    struct UpdateEntry {
        Component* component;
        uint64_t order;
        bool paused;
    };
    std::vector<UpdateEntry> updateList_;
    std::vector<Component*> lateUpdateList_;
    std::vector<Ref<GameObject>> objectsToDestroy_;
    std::vector<Ref<Component>> componentsToDestroy_;
    std::vector<GameObject*> deadObjects_;
    std::vector<Component*> deadComponents_;
    bool tearingDown_ = false;
    int creationDepth_ = 0;
    std::vector<Ref<Component>> pendingCreation_;
};

template <class T>
std::vector<T*> Scene::FindObjectsOfType() const {
    static_assert(std::is_base_of_v<Component, T>);
    std::vector<T*> out;
    for (Component* c : ComponentsOf(std::type_index(typeid(T)), &IsA<T>))
        if (c->gameObject().activeInHierarchy()) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
T* Scene::FindObjectOfType() const {
    static_assert(std::is_base_of_v<Component, T>);
    for (Component* c : ComponentsOf(std::type_index(typeid(T)), &IsA<T>))
        if (c->gameObject().activeInHierarchy()) return static_cast<T*>(c);
    return nullptr;
}

}  // namespace engine
