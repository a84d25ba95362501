#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/Transform.hpp"

namespace engine {

class Scene;

enum class SendOptions { RequireReceiver, DontRequireReceiver };

// A node of the scene: a name, an active flag, a transform, components and
// children. Created and owned by the Scene; parent links do not own.
class GameObject : public Tracked {
public:
    GameObject(Scene& scene, std::string name, uint64_t order);
    ~GameObject() override;

    Scene& scene() const { return scene_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object; enable/disable hooks run for every component whose effective state changes.
    void SetActive(bool active);
    bool IsDestroying() const { return destroyMarked_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Null makes it a root object. Keeps the world position unless told otherwise.
    void SetParent(GameObject* parent, bool keepWorldPosition = true);
    bool IsChildOf(const GameObject& ancestor) const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the handler of that name on each component in order. Returns whether any handled it;
    // an unhandled message is an error unless the caller says no receiver is required.
    bool SendMessage(std::string_view message, SendOptions options = SendOptions::RequireReceiver);

    uint64_t creationOrder() const { return order_; }

private:
    friend class Scene;
    friend class Transform;
    void AttachComponent(std::unique_ptr<Component> component);
    void RunCreationHooks(Component& component);
    void RefreshActiveInHierarchy(bool parentActive);
    void RefreshDestroyMark(bool parentMarked);

    // What the update phase tests and pieces read every frame (the flags, the scene for its clock,
    // the transform's world pose) comes first, within about one cache line.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;  // Destroy was called on this object
    bool destroyMarked_ = false;     // it or an ancestor awaits destruction
    bool dead_ = false;              // hooks have run; deleted at the end of the destroy phase
    Scene& scene_;
    Transform transform_;
    std::string name_;
    uint64_t order_;
    size_t index_ = 0;  // place in the scene's list of objects
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    // GetComponent's answers by requested type (null answers too), valid until the
    // component list changes: the hot paths ask the same few types every frame,
    // and each dynamic_cast that misses walks the class tree comparing names.
    mutable std::vector<std::pair<const std::type_info*, void*>> lookups_;
};

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& component = *owned;
    AttachComponent(std::move(owned));
    return component;
}

template <class T>
T* GameObject::GetComponent() const {
    const std::type_info* type = &typeid(T);
    for (const auto& [asked, answer] : lookups_)
        if (asked == type) return static_cast<T*>(answer);
    T* found = nullptr;
    for (const auto& c : components_)
        if ((found = dynamic_cast<T*>(c.get()))) break;
    lookups_.emplace_back(type, static_cast<void*>(found));
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : children_)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
