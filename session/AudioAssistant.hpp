#pragma once
#include <string_view>

#include "platform/Audio.hpp"
#include "platform/Component.hpp"

// The game's sound effects by name, played on the platform's audio output.
class AudioAssistant : public engine::Component {
public:
    static AudioAssistant* main;

    // Set by whoever builds the scene with its backend; none plays nothing.
    engine::AudioOutput* output = nullptr;

    // Plays one effect by name; nothing without an AudioAssistant in the scene.
    static void Shot(std::string_view clip);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
