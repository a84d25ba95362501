#pragma once
#include <cstdint>
#include <typeinfo>
#include <utility>

namespace engine {

// Stops the program with a message naming the handle's type (Component.cpp).
[[noreturn]] void DeadRefAccess(const std::type_info& refType);

// Shared between a tracked object and every Ref to it. The object clears
// `alive` as it dies; the token itself lives until the last Ref lets go.
struct LifeToken {
    bool alive = true;
    uint32_t refs = 1;
    LifeToken* next = nullptr;  // in the free list
};

// Tokens no object and no Ref holds any more, kept for the next object: every
// piece spawned during play needs one per object and component. A token goes
// back only when nothing refers to it, so a stale Ref can never see a new owner.
// Per thread, since each thread runs its own scene; a thread's spare tokens go with it.
struct FreeLifeTokenList {
    LifeToken* head = nullptr;
    FreeLifeTokenList() = default;
    FreeLifeTokenList(const FreeLifeTokenList&) = delete;
    FreeLifeTokenList& operator=(const FreeLifeTokenList&) = delete;
    ~FreeLifeTokenList() {
        while (LifeToken* t = head) {
            head = t->next;
            delete t;
        }
    }
};
inline LifeToken*& FreeLifeTokens() {
    static thread_local FreeLifeTokenList list;
    return list.head;
}
inline LifeToken* NewLifeToken() {
    LifeToken*& head = FreeLifeTokens();
    if (!head) return new LifeToken;
    LifeToken* t = head;
    head = t->next;
    *t = LifeToken{};
    return t;
}

inline void Retain(LifeToken* t) {
    if (t) ++t->refs;
}
inline void Release(LifeToken* t) {
    if (t && --t->refs == 0) {
        t->next = FreeLifeTokens();
        FreeLifeTokens() = t;
    }
}

// Base of everything a Ref can point at (objects and components).
class Tracked {
public:
    Tracked() : token_(NewLifeToken()) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() {
        token_->alive = false;
        Release(token_);
    }
    LifeToken* lifeToken() const { return token_; }

private:
    LifeToken* token_;
};

// Weak handle: reads as null once its target has been deleted. Keep one of
// these, never a raw pointer, across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : target_(target), token_(target ? target->lifeToken() : nullptr) { Retain(token_); }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    Ref(const Ref& other) : target_(other.target_), token_(other.token_) { Retain(token_); }
    Ref(Ref&& other) noexcept
        : target_(std::exchange(other.target_, nullptr)), token_(std::exchange(other.token_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(target_, other.target_);
        std::swap(token_, other.token_);
        return *this;
    }
    ~Ref() { Release(token_); }

    // get() and the bool test are the ways to ask; -> and * on a null or dead
    // target stop a debug build at the fault instead of at some later crash.
    T* get() const { return token_ && token_->alive ? target_ : nullptr; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* Checked() const {
        T* target = get();
#ifndef NDEBUG
        if (!target) DeadRefAccess(typeid(Ref));
#endif
        return target;
    }

    T* target_ = nullptr;
    LifeToken* token_ = nullptr;
};

}  // namespace engine
