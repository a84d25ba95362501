#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.hpp"

namespace engine {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};  // screen pixels, origin at the bottom left
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : uint8_t {
    Escape, F1, F3, Space, Enter,
    // Editing keys, for text fields.
    Backspace, Delete, Left, Right, Home, End, Shift,
    Count
};
enum class MouseButton : uint8_t { Left, Right, Middle, Count };

// The player's input as of this frame, filled by the backend before the frame's
// hooks run. Game code reads it and never polls the OS.
class Input {
public:
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }

    Vector2 mousePosition() const { return mousePosition_; }
    bool GetMouseButton(MouseButton b) const { return mouseHeld_[Index(b)]; }
    bool GetMouseButtonDown(MouseButton b) const { return mouseDown_[Index(b)]; }
    bool GetMouseButtonUp(MouseButton b) const { return mouseUp_[Index(b)]; }

    bool GetKey(Key k) const { return keyHeld_[Index(k)]; }
    bool GetKeyDown(Key k) const { return keyDown_[Index(k)]; }
    bool GetKeyUp(Key k) const { return keyUp_[Index(k)]; }

    // Wheel steps turned this frame (y up is away from the player).
    Vector2 mouseScrollDelta() const { return scrollDelta_; }
    // Text typed this frame, UTF-8, as the keyboard or the phone's keyboard composed it.
    const std::string& inputString() const { return inputString_; }

    // Screen size in pixels and whether the device is a phone or tablet.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    bool isMobilePlatform() const { return mobile_; }

    // ---- Written by backends ----
    // Starts a frame: the edges (down, up, began, ended) of the last frame are over.
    void BeginFrame();
    void SetScreen(int width, int height, bool mobile) {
        screenWidth_ = width;
        screenHeight_ = height;
        mobile_ = mobile;
    }
    void SetMousePosition(Vector2 position) { mousePosition_ = position; }
    void PressMouse(MouseButton b);
    void ReleaseMouse(MouseButton b);
    void PressKey(Key k);
    void ReleaseKey(Key k);
    // A finger put down, moved or lifted in this frame.
    void TouchDown(int fingerId, Vector2 position);
    void TouchMove(int fingerId, Vector2 position);
    void TouchUp(int fingerId, Vector2 position);
    void AddScroll(Vector2 steps) { scrollDelta_ += steps; }
    void AddText(std::string_view utf8) { inputString_ += utf8; }

private:
    template <class E>
    static size_t Index(E e) {
        return static_cast<size_t>(e);
    }
    Touch* FindTouch(int fingerId);

    std::vector<Touch> touches_;
    Vector2 mousePosition_{0.0f};
    bool mouseHeld_[static_cast<size_t>(MouseButton::Count)] = {};
    bool mouseDown_[static_cast<size_t>(MouseButton::Count)] = {};
    bool mouseUp_[static_cast<size_t>(MouseButton::Count)] = {};
    bool keyHeld_[static_cast<size_t>(Key::Count)] = {};
    bool keyDown_[static_cast<size_t>(Key::Count)] = {};
    bool keyUp_[static_cast<size_t>(Key::Count)] = {};
    int screenWidth_ = 1080;
    int screenHeight_ = 1920;
    bool mobile_ = false;
    Vector2 scrollDelta_{0.0f};
    std::string inputString_;
};

}  // namespace engine
