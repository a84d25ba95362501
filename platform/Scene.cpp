#include "platform/Scene.hpp"

#include <algorithm>

#include "platform/Backend.hpp"
#include "platform/Log.hpp"
#include "platform/SceneInstance.hpp"

namespace engine {
namespace {

std::vector<std::function<void()>>& StaticResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// Keeps per-frame lists in creation order even when a component starts late
// (it was created on an inactive object, say).
void InsertInOrder(std::vector<Component*>& list, Component* c, uint64_t order, auto orderOf) {
    if (list.empty() || orderOf(list.back()) < order) {
        list.push_back(c);
        return;
    }
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [&](uint64_t o, Component* other) { return o < orderOf(other); });
    list.insert(at, c);
}

}  // namespace

// The per-frame phases ask this of every component every frame; kept here, inline.
inline bool Scene::Runs(const Component& c) {
    const GameObject& o = *c.gameObject_;
    return c.enabled_ && !c.destroyMarked_ && !c.dead_ && o.activeInHierarchy_ && !o.destroyMarked_;
}

void Scene::AddStaticReset(std::function<void()> reset) { StaticResets().push_back(std::move(reset)); }

Scene::Scene() {
    ClearSceneInstances();
    for (auto& reset : StaticResets()) reset();
}

Scene::~Scene() {
    tearingDown_ = true;
    // OnDestroy hooks may create objects; a few passes catch those.
    for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
        std::vector<GameObject*> roots = roots_;
        for (GameObject* root : roots) Destroy(root);
        RunDestroyPhase();
    }
    // What is left goes oldest first.
    std::sort(objects_.begin(), objects_.end(), [](auto& a, auto& b) { return a->order_ < b->order_; });
    objects_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name), nextOrder_++);
    GameObject& object = *owned;
    object.index_ = objects_.size();
    objects_.push_back(std::move(owned));
    byName_[object.name_].push_back(&object);
    if (parent) {
        object.parent_ = parent;
        parent->children_.push_back(&object);
        object.activeInHierarchy_ = parent->activeInHierarchy_;
        object.destroyMarked_ = parent->destroyMarked_;
    } else {
        roots_.push_back(&object);
    }
    // A parent whose destruction hooks are running has already walked its
    // children; this one is destroyed with it, later in the same destroy phase.
    if (parent && parent->dead_) Destroy(&object);
    return object;
}

void Scene::Destroy(GameObject* object) {
    if (!object || object->dead_) return;
    if (!object->destroyRequested_) {
        object->destroyRequested_ = true;
        object->RefreshDestroyMark(object->parent_ && object->parent_->destroyMarked_);
    }
    objectsToDestroy_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->dead_) return;
    component->destroyMarked_ = true;
    componentsToDestroy_.emplace_back(component);
}

GameObject* Scene::Find(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    for (GameObject* o : it->second)
        if (o->activeInHierarchy_ && !o->dead_) return o;
    return nullptr;
}

void Scene::RunFrame(Backend& backend) {
    time_.Advance(backend.NextFrameSeconds());
    backend.PollInput(*this);
    RunStartPhase();
    RunUpdatePhase();
    scheduler_.RunPhase();
    RunLateUpdatePhase();
    RunDestroyPhase();
    backend.Render(*this);
}

void Scene::EndCreation() {
    if (creationDepth_ == 0 || --creationDepth_ > 0) return;
    std::vector<Ref<Component>> pending;
    pending.swap(pendingCreation_);
    for (Ref<Component>& ref : pending)
        if (Component* c = ref.get()) c->gameObject_->RunCreationHooks(*c);
    // Keep the list's storage for the next template: one is built per spawned piece.
    pending.clear();
    if (pendingCreation_.empty()) pendingCreation_.swap(pending);
}

void Scene::QueueStart(Component& c) {
    if (c.started_ || c.startPending_ || c.dead_) return;
    c.startPending_ = true;
    startQueue_.push_back(&c);
}

void Scene::RunStartPhase() {
    std::vector<Component*> pending;
    pending.swap(startQueue_);
    auto orderOf = [](Component* c) { return c->order_; };
    for (Component* c : pending) {
        c->startPending_ = false;
        if (c->dead_ || c->started_ || !c->isActiveAndEnabled()) continue;  // re-queued when enabled
        c->started_ = true;
        InsertUpdateEntry(c);
        InsertInOrder(lateUpdateList_, c, c->order_, orderOf);
        c->OnStart();
    }
    // The queue's storage serves the next frame's newcomers.
    pending.clear();
    if (startQueue_.empty()) startQueue_.swap(pending);
}

void Scene::InsertUpdateEntry(Component* c) {
    const UpdateEntry entry{c, c->order_, c->updatePaused_};
    if (updateList_.empty() || updateList_.back().order < c->order_) {
        updateList_.push_back(entry);
        return;
    }
    auto at = std::upper_bound(updateList_.begin(), updateList_.end(), c->order_,
                               [](uint64_t o, const UpdateEntry& other) { return o < other.order; });
    updateList_.insert(at, entry);
}

void Scene::OnUpdatePaused(Component& c) {
    // Not listed yet (it has not started): its entry takes the flag when it is made.
    auto it = std::lower_bound(updateList_.begin(), updateList_.end(), c.order_,
                               [](const UpdateEntry& e, uint64_t o) { return e.order < o; });
    if (it != updateList_.end() && it->component == &c) it->paused = c.updatePaused_;
}

void Scene::RunUpdatePhase() {
    const size_t end = updateList_.size();
    bool idle = false;
    for (size_t i = 0; i < end; ++i) {
        // Indexed afresh each time: a hook may pause or resume others (never add: newcomers wait
        // for the start phase).
        if (updateList_[i].paused) continue;
        Component* c = updateList_[i].component;
        if (Runs(*c)) c->OnUpdate();
        idle |= !c->wantsUpdate_;
    }
    if (idle) std::erase_if(updateList_, [](const UpdateEntry& e) { return !e.component->wantsUpdate_; });
}

void Scene::RunLateUpdatePhase() {
    const size_t end = lateUpdateList_.size();
    bool idle = false;
    for (size_t i = 0; i < end; ++i) {
        Component* c = lateUpdateList_[i];
        if (Runs(*c)) c->OnLateUpdate();
        idle |= !c->wantsLateUpdate_;
    }
    if (idle) std::erase_if(lateUpdateList_, [](Component* c) { return !c->wantsLateUpdate_; });
}

void Scene::RunDestroyPhase() {
    while (!objectsToDestroy_.empty() || !componentsToDestroy_.empty()) {
        std::vector<Ref<GameObject>> objects;
        objects.swap(objectsToDestroy_);
        for (Ref<GameObject>& ref : objects)
            if (GameObject* o = ref.get(); o && !o->dead_) DestroyNow(*o);
        std::vector<Ref<Component>> components;
        components.swap(componentsToDestroy_);
        for (Ref<Component>& ref : components)
            if (Component* c = ref.get(); c && !c->dead_) DestroyNow(*c);
    }
    RemoveDead();
}

void Scene::DestroyNow(GameObject& object) {
    object.dead_ = true;
    std::vector<GameObject*> kids = object.children_;
    for (GameObject* child : kids)
        if (!child->dead_) DestroyNow(*child);
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.dead_ && c.created_ && c.enabled_ && object.activeInHierarchy_) c.OnDisable();
    }
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.dead_) continue;
        c.dead_ = true;
        c.OnDestroy();
        c.StopAllRoutines();
        deadComponents_.push_back(&c);
    }
    deadObjects_.push_back(&object);
}

void Scene::DestroyNow(Component& c) {
    if (c.created_ && c.enabled_ && c.gameObject_->activeInHierarchy_) c.OnDisable();
    c.dead_ = true;
    c.OnDestroy();
    c.StopAllRoutines();
    deadComponents_.push_back(&c);
}

void Scene::RemoveDeadFromTypeLists() {
    auto isDead = [](Component* c) { return c->dead_; };
    // Each touched type list, with the dead it holds when they are few.
    const bool few = deadComponents_.size() <= 32;
    std::vector<std::pair<std::vector<Component*>*, std::vector<Component*>>> lists;
    auto touch = [&lists, few](std::vector<Component*>& list, Component* c) {
        auto it = std::find_if(lists.begin(), lists.end(), [&](auto& entry) { return entry.first == &list; });
        if (it == lists.end()) it = lists.insert(lists.end(), {&list, {}});
        if (few) it->second.push_back(c);
    };
    for (Component* c : deadComponents_) {
        TypeList& type = *static_cast<TypeList*>(c->typeEntry_);
        --type.exactCount;
        if (!type.isA) touch(type.components, c);
        for (TypeList* query : type.joins) touch(query->components, c);
    }
    for (auto& [list, dead] : lists) {
        // A few dead in a long list (a piece's among the board's) are found by creation order,
        // the list's own order, instead of reading every entry.
        std::vector<size_t> at;
        if (few && dead.size() * 8 < list->size()) {
            for (Component* c : dead) {
                auto it = std::lower_bound(list->begin(), list->end(), c->order_,
                                           [](const Component* e, uint64_t o) { return e->order_ < o; });
                if (it == list->end() || *it != c) break;
                at.push_back(static_cast<size_t>(it - list->begin()));
            }
        }
        if (!at.empty() && at.size() == dead.size()) {
            std::sort(at.begin(), at.end());
            for (size_t k = at.size(); k-- > 0;) list->erase(list->begin() + static_cast<std::ptrdiff_t>(at[k]));
        } else {
            std::erase_if(*list, isDead);
        }
    }
}

void Scene::RemoveDead() {
    if (deadObjects_.empty() && deadComponents_.empty()) return;
    auto isDead = [](Component* c) { return c->dead_; };
    std::erase_if(startQueue_, isDead);
    // The dead are looked up by creation order, so the living are not read (most of a frame's
    // per-frame list is pieces at rest, each in memory of its own).
    if (deadComponents_.size() <= 32) {
        bool unlisted = false;
        for (Component* c : deadComponents_) {
            auto it = std::lower_bound(updateList_.begin(), updateList_.end(), c->order_,
                                       [](const UpdateEntry& e, uint64_t o) { return e.order < o; });
            if (it != updateList_.end() && it->component == c) {
                it->component = nullptr;
                unlisted = true;
            }
        }
        if (unlisted) std::erase_if(updateList_, [](const UpdateEntry& e) { return e.component == nullptr; });
    } else {
        std::erase_if(updateList_, [](const UpdateEntry& e) { return e.component->dead_; });
    }
    std::erase_if(lateUpdateList_, isDead);

    RemoveDeadFromTypeLists();

    for (GameObject* o : deadObjects_) {
        // An emptied name keeps its entry: the same names come and go all game long.
        if (auto named = byName_.find(o->name_); named != byName_.end()) std::erase(named->second, o);
        if (o->parent_ && !o->parent_->dead_)
            std::erase(o->parent_->children_, o);
        else if (!o->parent_)
            std::erase(roots_, o);
    }

    // Lone components on surviving objects leave their object's list now.
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    for (Component* c : deadComponents_) {
        GameObject* o = c->gameObject_;
        if (o->dead_) continue;
        auto& list = o->components_;
        auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
        if (it != list.end()) {
            componentGraveyard.push_back(std::move(*it));
            list.erase(it);
            o->lookups_.clear();
        }
    }

    // Each dead object leaves the list by swapping with the last, so a frame
    // that loses a piece does not walk every object; they are deleted oldest
    // first, as they were created.
    std::sort(deadObjects_.begin(), deadObjects_.end(),
              [](const GameObject* a, const GameObject* b) { return a->order_ < b->order_; });
    std::vector<std::unique_ptr<GameObject>> objectGraveyard;
    objectGraveyard.reserve(deadObjects_.size());
    for (GameObject* o : deadObjects_) {
        const size_t at = o->index_;
        objectGraveyard.push_back(std::move(objects_[at]));
        if (at + 1 != objects_.size()) {
            objects_[at] = std::move(objects_.back());
            objects_[at]->index_ = at;
        }
        objects_.pop_back();
    }

    deadObjects_.clear();
    deadComponents_.clear();
    // Deletion last, so no list above still points at freed memory.
    componentGraveyard.clear();
    objectGraveyard.clear();
}

void Scene::OnComponentAttached(Component& c) {
    TypeList& type = types_[std::type_index(typeid(c))];
    c.typeEntry_ = &type;
    if (type.queriesChecked < queries_.size()) CatchUp(type, c);
    ++type.exactCount;
    if (!type.isA) type.components.push_back(&c);
    for (TypeList* list : type.joins) list->components.push_back(&c);
}

// Whether a type belongs to a queried list depends on the type alone, so one
// component answers for all of its type.
void Scene::CatchUp(TypeList& type, const Component& sample) const {
    for (; type.queriesChecked < queries_.size(); ++type.queriesChecked) {
        TypeList* query = queries_[type.queriesChecked];
        if (query->isA(&sample)) type.joins.push_back(query);
    }
}

const std::vector<Component*>& Scene::BuildQuery(std::type_index type, bool (*isA)(const Component*)) const {
    TypeList& query = types_[type];
    query.isA = isA;
    queries_.push_back(&query);
    std::vector<Component*> found;
    int sources = 0;
    for (auto& [t, other] : types_) {
        // A type with no components now is tested when its next one comes.
        if (other.exactCount == 0) continue;
        auto exactly = [&t](const Component* c) { return std::type_index(typeid(*c)) == t; };
        CatchUp(other, **std::find_if(other.components.begin(), other.components.end(), exactly));
        if (other.joins.empty() || other.joins.back() != &query) continue;
        std::copy_if(other.components.begin(), other.components.end(), std::back_inserter(found), exactly);
        ++sources;
    }
    if (sources > 1)
        std::sort(found.begin(), found.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
    query.components = std::move(found);
    return query.components;
}

void Scene::OnRenamed(GameObject& object, const std::string& oldName) {
    if (auto it = byName_.find(oldName); it != byName_.end()) std::erase(it->second, &object);
    byName_[object.name_].push_back(&object);
}

void Scene::OnParentChanged(GameObject& object, GameObject* oldParent) {
    if (oldParent)
        std::erase(oldParent->children_, &object);
    else
        std::erase(roots_, &object);
    if (object.parent_)
        object.parent_->children_.push_back(&object);
    else
        roots_.push_back(&object);
}

}  // namespace engine
