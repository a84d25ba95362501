#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    // Components of exactly type T on active objects, in creation order.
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
    void RunLateUpdatePhase();
    void RunDestroyPhase();
    void DestroyNow(GameObject& object);
    void DestroyNow(Component& component);
    void RemoveDead();

    // Called by GameObject and Component.
    void OnComponentAttached(Component& component);
    void QueueStart(Component& component);
    void OnRenamed(GameObject& object, const std::string& oldName);
    void OnParentChanged(GameObject& object, GameObject* oldParent);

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
    std::unordered_map<std::type_index, std::vector<Component*>> byType_;
    std::vector<Component*> startQueue_;
    std::vector<Component*> updateList_;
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
    std::vector<T*> out;
    auto it = byType_.find(std::type_index(typeid(T)));
    if (it == byType_.end()) return out;
    for (Component* c : it->second)
        if (c->gameObject().activeInHierarchy()) out.push_back(static_cast<T*>(c));
    return out;
}

template <class T>
T* Scene::FindObjectOfType() const {
    auto it = byType_.find(std::type_index(typeid(T)));
    if (it == byType_.end()) return nullptr;
    for (Component* c : it->second)
        if (c->gameObject().activeInHierarchy()) return static_cast<T*>(c);
    return nullptr;
}

}  // namespace engine
