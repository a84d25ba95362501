#pragma once

namespace engine {

// Clears every single instance claimed on this thread: a new scene starts with none.
void ClearSceneInstances();
// Called once per type and thread, at its first claim.
void RememberSceneInstance(void (*reset)());

// The single instance of T in the scene this thread runs. A thread runs one scene at
// a time, so one instance per thread is one per scene: scenes played side by side on
// other threads never see it. Only T itself claims and releases it.
template <class T>
class SceneInstance {
public:
    static T* get() { return instance_; }
    static void Claim(T* t) {
        if (!remembered_) {
            RememberSceneInstance(&Reset);
            remembered_ = true;
        }
        instance_ = t;
    }
    // Only if it is still t, so a newer instance survives an older one's end.
    static void Release(const T* t) {
        if (instance_ == t) instance_ = nullptr;
    }
    static void Reset() { instance_ = nullptr; }

private:
    static inline thread_local T* instance_ = nullptr;
    static inline thread_local bool remembered_ = false;
};

}  // namespace engine
