#pragma once
#include <string>

#include "platform/GameObject.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "tests/common/SceneFixture.hpp"

namespace ui_testing {

// A scene with a canvas on the headless screen and an event system fed by
// the headless input, and a helper that makes a widget rectangle.
class UiTest : public testing_support::SceneTest {
protected:
    UiTest() {
        engine::GameObject& events = scene().CreateObject("EventSystem");
        engine::EventSystem& system = events.AddComponent<engine::EventSystem>();
        system.SetInput(&backend().input());
        canvas = &MakeCanvas("Canvas", 0);
    }

    engine::Canvas& MakeCanvas(const std::string& name, int sortingOrder) {
        engine::Canvas& c = scene().CreateObject(name).AddComponent<engine::Canvas>();
        c.SetInput(&backend().input());
        c.sortingOrder = sortingOrder;
        return c;
    }

    // A rectangle pinned by its centre at `center` (canvas units from the
    // parent's bottom-left corner), with an image that takes presses.
    engine::RectTransform& Widget(const std::string& name, engine::GameObject* parent, engine::Vector2 center,
                                  engine::Vector2 size) {
        engine::GameObject& o = scene().CreateObject(name, parent ? parent : &canvas->gameObject());
        auto& r = o.AddComponent<engine::RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.anchoredPosition = center;
        r.sizeDelta = size;
        o.AddComponent<engine::ImageGraphic>();
        return r;
    }

    void Tap(engine::Vector2 at) {
        backend().MouseDown(at);
        RunFrame();
        backend().MouseUp(at);
        RunFrame();
    }

    engine::Canvas* canvas = nullptr;
};

}  // namespace ui_testing
