/*
 * Keeps a scene node's derived flags in step with its place in the tree, and runs the component
 * hooks that follow from a change. SetActive and SetParent change one fact, then push the result
 * down through the children. The scene is told of renames, new parents and attached components; it
 * also holds the creation depth that decides whether a new component's hooks run at once or wait.
 * Hooks can call back into the object, so loops that run them index the live component list, and
 * children are then walked from a copy.
 */
#include "platform/GameObject.hpp"

#include "platform/Log.hpp"
#include "platform/Scene.hpp"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name, uint64_t order)
    : scene_(scene), transform_(*this), name_(std::move(name)), order_(order) {}

GameObject::~GameObject() {
    // Components go first, while the rest of the object (its lookups among them) is still whole.
    components_.clear();
}

void GameObject::SetName(std::string name) {
    if (name == name_) return;
    // The scene gets the old name separately because name_ already holds the new one when it is
    // called.
    std::string old = std::exchange(name_, std::move(name));
    scene_.OnRenamed(*this, old);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root object counts as having an active parent.
    RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // Descendants depend on this object only through this flag, so an unchanged result ends the
    // walk. Activating a child under a hidden parent gives false again, and no hook runs.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.dead_) continue;
        // A hidden object's routines end, whether or not their component is enabled.
        if (!now) c.StopAllRoutines();
        // A component still waiting for OnCreate is passed over; RunCreationHooks enables it later
        // if the object is active by then.
        if (!c.enabled_ || !c.created_) continue;
        if (now) {
            c.OnEnable();
            scene_.QueueStart(c);
        } else {
            c.OnDisable();
        }
    }
    // The hooks may have re-parented children; walk a copy.
    std::vector<GameObject*> kids = children_;
    // A child that a hook moved elsewhere was already refreshed by its own SetParent.
    for (GameObject* child : kids)
        if (child->parent_ == this) child->RefreshActiveInHierarchy(activeInHierarchy_);
}

void GameObject::RefreshDestroyMark(bool parentMarked) {
    // Computed afresh, so leaving a marked parent clears the mark unless Destroy was called on
    // this object itself.
    destroyMarked_ = destroyRequested_ || parentMarked;
    for (GameObject* child : children_) child->RefreshDestroyMark(destroyMarked_);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    // IsChildOf starts at the parent, so the object itself needs its own test. A cycle would keep
    // the upward walks from ending.
    if (parent == this || (parent && parent->IsChildOf(*this))) {
        Log::Error("Scene", "cannot make '" + name_ + "' a child of its own descendant '" + parent->name_ + "'");
        return;
    }
    // Read before parent_ changes, while the old parent still determines the world pose.
    const Vector3 worldPosition = transform_.position();
    const float worldRotation = transform_.rotation();
    const Vector3 worldScale = transform_.lossyScale();

    GameObject* old = parent_;
    parent_ = parent;
    scene_.OnParentChanged(*this, old);
    transform_.Invalidate();

    if (keepWorldPosition) {
        transform_.SetPosition(worldPosition);
        transform_.SetRotation(worldRotation);
        // World scale 2 under a parent scale of 4 becomes local 0.5; an axis the parent flattens
        // to 0 gets 0 instead of a division by zero.
        const Vector3 parentScale = parent ? parent->transform_.lossyScale() : Vector3(1.0f);
        transform_.SetLocalScale({parentScale.x == 0 ? 0 : worldScale.x / parentScale.x,
                                  parentScale.y == 0 ? 0 : worldScale.y / parentScale.y,
                                  parentScale.z == 0 ? 0 : worldScale.z / parentScale.z});
    }
    RefreshDestroyMark(parent && parent->destroyMarked_);
    RefreshActiveInHierarchy(parent ? parent->activeInHierarchy_ : true);
    // Under a parent whose destruction hooks are running: it goes with it (see Scene::CreateObject).
    if (parent && parent->dead_) scene_.Destroy(this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> owned) {
    Component& c = *owned;
    c.gameObject_ = this;
    c.transform_ = &transform_;
    c.order_ = scene_.nextOrder_++;
    // A piece has half a dozen components; grow the list once, not four times.
    if (components_.empty()) components_.reserve(8);
    components_.push_back(std::move(owned));
    // Any remembered answer, null ones included, may be wrong now. Cleared before the hooks run,
    // so they can find the new component.
    lookups_.clear();
    scene_.OnComponentAttached(c);
    if (scene_.creationDepth_ > 0) {
        scene_.pendingCreation_.emplace_back(&c);
        return;
    }
    RunCreationHooks(c);
}

void GameObject::RunCreationHooks(Component& c) {
    c.created_ = true;
    c.OnCreate();
    // Tested after OnCreate, since that hook may itself change any of these flags.
    if (c.enabled_ && activeInHierarchy_ && !c.dead_) {
        c.OnEnable();
        scene_.QueueStart(c);
    }
}

bool GameObject::SendMessage(std::string_view message, SendOptions options) {
    bool handled = false;
    // Handlers may add components; index up to the current size each time.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.dead_) continue;
        // Does not stop at the first handler: every live component gets the message.
        if (c.OnMessage(message)) handled = true;
    }
    if (!handled && options == SendOptions::RequireReceiver)
        Log::Error("Scene", "message '" + std::string(message) + "' sent to '" + name_ + "' has no receiver");
    return handled;
}

}  // namespace engine
