#pragma once
#include "platform/AppState.hpp"
#include "platform/Component.hpp"
#include "platform/SceneInstance.hpp"

namespace engine {

class AudioOutput;
class Device;
class HttpClient;
class Input;
class Preferences;
class WebViews;

// The platform's services for the components of one scene: whoever builds the
// scene (the app with its backend, a test with the headless one) fills them in.
// A service left null is absent: its users do nothing (no sound) or use a
// stand-in (a memory preference store).
class Services : public Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static Services* main() { return SceneInstance<Services>::get(); }

    Preferences* preferences = nullptr;
    AudioOutput* audio = nullptr;
    const Input* input = nullptr;
    HttpClient* http = nullptr;
    WebViews* webViews = nullptr;
    Device* device = nullptr;
    // The window going to the background and back; the app tells it.
    AppStateNotifier appState;

    // The store, or a memory store of this scene when none was given.
    Preferences& Prefs();

protected:
    void OnCreate() override;
    // Moves HTTP transfers on and runs the web views' events, first in every
    // frame's per-frame phase, so routines awaiting them go on in that frame.
    void OnUpdate() override;
    void OnDestroy() override;
};

}  // namespace engine
