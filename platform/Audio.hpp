#pragma once
#include <string_view>

namespace engine {

// Where the game's sounds go: the headless backend records them, a real
// backend plays them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // One effect by clip name, at a volume from 0 to 1.
    virtual void PlayEffect(std::string_view clip, float volume) = 0;
};

}  // namespace engine
