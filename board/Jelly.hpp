#pragma once
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class SpriteRenderer;
}

// Layers under the piece of a cell; every hit removes one.
class Jelly : public engine::Component {
public:
    int level = 1;
    std::vector<std::string> sprites;  // picture per level
    engine::Ref<engine::SpriteRenderer> sr;

    void JellyCrush();

protected:
    void OnStart() override;
    bool OnMessage(std::string_view name) override;

private:
    void ShowLevel();
};
