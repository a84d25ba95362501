#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.hpp"

// The game's sound effects by name. Until the audio device arrives, effects are
// recorded here, which is also what the headless tests read.
class AudioAssistant : public engine::Component {
public:
    static AudioAssistant* main;

    std::vector<std::string> played;  // every effect played, in order

    // Plays one effect by name; nothing without an AudioAssistant in the scene.
    static void Shot(std::string_view clip);
    size_t CountOf(std::string_view clip) const;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
