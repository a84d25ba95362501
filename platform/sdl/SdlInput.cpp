/*
 * Turns SDL's event queue into the game's input state and tells a listener about pointer and key
 * events once they are applied. Poll opens an input frame, offers each event to the debug overlay
 * first and passes the rest to Handle, which picks a handler by type. Quit, pause and exposure are
 * kept as flags beside the input state. The Push methods work the other way round: they put
 * made-up events in SDL's queue, so these come back through the same Poll and handlers as a
 * player's own.
 */
#include "platform/sdl/SdlInput.hpp"

#include "platform/sdl/DebugOverlay.hpp"
#include "platform/sdl/SdlWindow.hpp"

namespace engine {

namespace {

// Several SDL keys may share one Key: the Android back button counts as Escape, and the keypad's
// Enter as Enter. `key` is written only when the result is true.
bool MapKey(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: key = Key::Escape; return true;
        case SDLK_F1: key = Key::F1; return true;
        case SDLK_F3: key = Key::F3; return true;
        case SDLK_SPACE: key = Key::Space; return true;
        case SDLK_RETURN: case SDLK_KP_ENTER: key = Key::Enter; return true;
        case SDLK_BACKSPACE: key = Key::Backspace; return true;
        case SDLK_DELETE: key = Key::Delete; return true;
        case SDLK_LEFT: key = Key::Left; return true;
        case SDLK_RIGHT: key = Key::Right; return true;
        case SDLK_HOME: key = Key::Home; return true;
        case SDLK_END: key = Key::End; return true;
        case SDLK_LSHIFT: case SDLK_RSHIFT: key = Key::Shift; return true;
        default: return false;
    }
}

// The way back from MapKey, with one code chosen where several share a Key, such as the left Shift
// for Key::Shift. Every code returned here must map to the same Key in MapKey, or HandleKey would
// drop or change what PushKey queued.
SDL_Keycode KeyCode(Key key) {
    switch (key) {
        case Key::Escape: return SDLK_ESCAPE;
        case Key::F1: return SDLK_F1;
        case Key::F3: return SDLK_F3;
        case Key::Space: return SDLK_SPACE;
        case Key::Enter: return SDLK_RETURN;
        case Key::Backspace: return SDLK_BACKSPACE;
        case Key::Delete: return SDLK_DELETE;
        case Key::Left: return SDLK_LEFT;
        case Key::Right: return SDLK_RIGHT;
        case Key::Home: return SDLK_HOME;
        case Key::End: return SDLK_END;
        case Key::Shift: return SDLK_LSHIFT;
        default: return SDLK_UNKNOWN;
    }
}

// Other buttons, such as the side buttons of a mouse, give false and leave `out` unset.
bool MapButton(Uint8 button, MouseButton& out) {
    switch (button) {
        case SDL_BUTTON_LEFT: out = MouseButton::Left; return true;
        case SDL_BUTTON_RIGHT: out = MouseButton::Right; return true;
        case SDL_BUTTON_MIDDLE: out = MouseButton::Middle; return true;
        default: return false;
    }
}

}  // namespace

// Gives the input a screen size before the first Poll. The phone flag is taken from the window
// only here; Poll hands back the one the input holds.
SdlInput::SdlInput(SdlWindow& window) : window_(window) {
    input_.SetScreen(window_.pixelWidth(), window_.pixelHeight(), window_.phone());
}

// Reading clears the flag, so several exposures between two calls count as one.
bool SdlInput::TakeExposed() {
    const bool was = exposed_;
    exposed_ = false;
    return was;
}

// Reports changes only. A window that loses focus and is then minimised calls this twice with
// true, but the listener hears it once. The state is stored before the listener runs.
void SdlInput::Pause(bool on) {
    if (on == paused_) return;
    paused_ = on;
    if (pauseListener_) pauseListener_(on);
}

// `kind` decides which field counts: a pointer event carries only the default key, and a key event
// only a default point.
void SdlInput::Tell(SdlInputEvent::Kind kind, Vector2 point, Key key) const {
    if (inputListener_) inputListener_(SdlInputEvent{kind, point, key});
}

// SDL gives finger positions as fractions of the window with y down. On a screen of 1000 by 2000
// pixels, (0.25, 0.1) becomes (250, 1800).
Vector2 SdlInput::FromFinger(float x, float y) const {
    return {x * static_cast<float>(window_.pixelWidth()), (1.0f - y) * static_cast<float>(window_.pixelHeight())};
}

void SdlInput::Poll(DebugOverlay* overlay) {
    // Comes before the queue is drained, so the events below belong to the new frame.
    input_.BeginFrame();
    // Pointer positions are converted with the window's size, so it has to be current before the
    // first event is handled.
    window_.UpdateSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // An event the overlay takes reaches neither the game's input nor the listener.
        if (overlay && overlay->HandleEvent(e)) continue;
        Handle(e);
    }
    // Set again because a resize may have been among the events just handled.
    input_.SetScreen(window_.pixelWidth(), window_.pixelHeight(), input_.isMobilePlatform());
}

void SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_APP_WILLENTERBACKGROUND: Pause(true); break;
        case SDL_APP_DIDENTERFOREGROUND: Pause(false); break;
        case SDL_WINDOWEVENT: HandleWindow(e.window); break;
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches. The finger events are handled below, so
            // these copies would count the same touch twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input_.SetMousePosition(window_.FromWindow(e.motion.x, e.motion.y));
            Tell(SdlInputEvent::Kind::PointerMove, input_.mousePosition());
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: HandleMouseButton(e.button); break;
        case SDL_MOUSEWHEEL: {
            // With flipped scrolling SDL reports the opposite sign; a flipped -1 is turned back
            // into +1.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input_.AddScroll(Vector2(e.wheel.preciseX, e.wheel.preciseY) * flip);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: HandleFinger(e); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(e.key); break;
        case SDL_TEXTINPUT: input_.AddText(e.text.text); break;
        default: break;
    }
}

void SdlInput::HandleWindow(const SDL_WindowEvent& e) {
    // Done at once, so pointer events later in the same queue are converted with the new size.
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.UpdateSize();
    if (e.event == SDL_WINDOWEVENT_FOCUS_LOST || e.event == SDL_WINDOWEVENT_MINIMIZED) Pause(true);
    if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.event == SDL_WINDOWEVENT_RESTORED) Pause(false);
    // A new size gives the software renderer a new screen, whatever its pixel size.
    if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_RESTORED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        exposed_ = true;
}

void SdlInput::HandleMouseButton(const SDL_MouseButtonEvent& e) {
    MouseButton b;
    if (e.which == SDL_TOUCH_MOUSEID || !MapButton(e.button, b)) return;
    // Set before the press or release, since no motion event need have come first to bring the
    // pointer here.
    input_.SetMousePosition(window_.FromWindow(e.x, e.y));
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down) input_.PressMouse(b);
    else input_.ReleaseMouse(b);
    // SdlInputEvent has no field for the button, so only the left one is told to the listener; the
    // right and middle ones change the input state alone.
    if (b == MouseButton::Left)
        Tell(down ? SdlInputEvent::Kind::PointerDown : SdlInputEvent::Kind::PointerUp, input_.mousePosition());
}

void SdlInput::HandleFinger(const SDL_Event& e) {
    const int id = static_cast<int>(e.tfinger.fingerId);
    const Vector2 point = FromFinger(e.tfinger.x, e.tfinger.y);
    // The input state tells fingers apart by id, while the listener gets the same pointer kinds
    // for each finger, without the id.
    if (e.type == SDL_FINGERDOWN) {
        input_.TouchDown(id, point);
        Tell(SdlInputEvent::Kind::PointerDown, point);
    } else if (e.type == SDL_FINGERMOTION) {
        input_.TouchMove(id, point);
        Tell(SdlInputEvent::Kind::PointerMove, point);
    } else {
        input_.TouchUp(id, point);
        Tell(SdlInputEvent::Kind::PointerUp, point);
    }
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& e) {
    Key k;
    if (!MapKey(e.keysym.sym, k)) return;
    if (e.type == SDL_KEYDOWN) {
        // SDL repeats the key-down event while a key is held; only the first one is a press.
        if (e.repeat) return;
        input_.PressKey(k);
        Tell(SdlInputEvent::Kind::KeyDown, {}, k);
    } else {
        input_.ReleaseKey(k);
        Tell(SdlInputEvent::Kind::KeyUp, {}, k);
    }
}

// Queues a left-button or motion event; key kinds are ignored. Nothing changes in the input state
// until the next Poll.
void SdlInput::PushPointer(SdlInputEvent::Kind kind, Vector2 point) {
    int x = 0, y = 0;
    // Screen pixels (y up) to window points (y down), the inverse of FromWindow.
    window_.ToWindow(point, x, y);
    // Zeroed, so `which` is not SDL_TOUCH_MOUSEID and the handlers do not drop the event as a
    // touch's copy.
    SDL_Event e{};
    if (kind == SdlInputEvent::Kind::PointerMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window_.id();
        e.motion.x = x;
        e.motion.y = y;
        // This is the button as of the last Poll; a press that is still queued does not show here.
        e.motion.state = input_.GetMouseButton(MouseButton::Left) ? SDL_BUTTON_LMASK : 0;
    } else if (kind == SdlInputEvent::Kind::PointerDown || kind == SdlInputEvent::Kind::PointerUp) {
        const bool down = kind == SdlInputEvent::Kind::PointerDown;
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window_.id();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    } else {
        return;
    }
    SDL_PushEvent(&e);
}

// Keys without a code in KeyCode are dropped. The zeroed event has `repeat` at 0, so HandleKey
// takes it for a fresh press.
void SdlInput::PushKey(Key key, bool down) {
    const SDL_Keycode code = KeyCode(key);
    if (code == SDLK_UNKNOWN) return;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_.id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    SDL_PushEvent(&e);
}

}  // namespace engine
