/*
 * Turns a backend's press, release and touch calls into per-frame state. BeginFrame has to come
 * before a frame's events, because it wipes the one-frame edges while leaving the held flags
 * alone. Touches are matched by finger id, and a lifted one stays listed until the next
 * BeginFrame.
 */
#include "platform/Input.hpp"

#include <algorithm>

namespace engine {

void Input::BeginFrame() {
    std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
    std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
    std::fill(std::begin(keyDown_), std::end(keyDown_), false);
    std::fill(std::begin(keyUp_), std::end(keyUp_), false);
    scrollDelta_ = Vector2(0.0f);
    inputString_.clear();
    // A lifted finger is reported for the frame it was lifted in, then forgotten.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;
}

void Input::PressMouse(MouseButton b) {
    // Only a change from released to held makes an edge, so repeated presses raise no second one.
    // A press and release within one frame leave both edges set and held false.
    if (!mouseHeld_[Index(b)]) mouseDown_[Index(b)] = true;
    mouseHeld_[Index(b)] = true;
}

void Input::ReleaseMouse(MouseButton b) {
    if (mouseHeld_[Index(b)]) mouseUp_[Index(b)] = true;
    mouseHeld_[Index(b)] = false;
}

void Input::PressKey(Key k) {
    if (!keyHeld_[Index(k)]) keyDown_[Index(k)] = true;
    keyHeld_[Index(k)] = true;
}

void Input::ReleaseKey(Key k) {
    if (keyHeld_[Index(k)]) keyUp_[Index(k)] = true;
    keyHeld_[Index(k)] = false;
}

Touch* Input::FindTouch(int fingerId) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
    return it == touches_.end() ? nullptr : &*it;
}

void Input::TouchDown(int fingerId, Vector2 position) {
    // A finger already listed just moves and keeps its phase, so no id appears twice.
    if (Touch* t = FindTouch(fingerId)) {
        t->position = position;
        return;
    }
    touches_.push_back({fingerId, position, TouchPhase::Began});
}

void Input::TouchMove(int fingerId, Vector2 position) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->position = position;
    // Began outlasts a move in the same frame; otherwise readers would miss the start of the
    // touch.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::TouchUp(int fingerId, Vector2 position) {
    Touch* t = FindTouch(fingerId);
    if (!t) return;
    t->position = position;
    t->phase = TouchPhase::Ended;
}

}  // namespace engine
