#pragma once
#include <string>
#include <vector>

#include "menus/CPanel.hpp"
#include "menus/UIServer.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Services.hpp"
#include "tests/common/SceneFixture.hpp"

namespace menus_test {

// The store outlives the scene, whose teardown may still save into it.
struct MenuServices {
    engine::MemoryPreferences preferences;
};

// A scene with the platform services, and helpers for a page server with
// panels whose clips move the panel's x scale from 0 to 1 over the clip, so a
// test can read how far a clip has gone.
class MenuTest : protected MenuServices, public testing_support::SceneTest {
protected:
    MenuTest() {
        auto& services = scene().CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences;
        services.input = &backend().input();
    }

    UIServer& Server(std::vector<Page> pages, std::string defaultPage = "") {
        engine::GameObject& root = scene().CreateObject("UI");
        UIServer& server = root.AddComponent<UIServer>();
        server.pages = std::move(pages);
        server.defaultPage = std::move(defaultPage);
        root_ = &root;
        return server;
    }

    // A panel below `parent` (the server's object when null); a clip of 0 s is none.
    CPanel& Panel(const std::string& name, float showSeconds = 0, float hideSeconds = 0,
                  engine::GameObject* parent = nullptr, bool active = true) {
        engine::GameObject& object = scene().CreateObject(name, parent ? parent : root_.get());
        CPanel& panel = object.AddComponent<CPanel>();
        auto& player = object.AddComponent<engine::Animation>();
        if (showSeconds > 0) {
            player.AddClip(Clip("Show", showSeconds));
            panel.show = "Show";
        }
        if (hideSeconds > 0) {
            player.AddClip(Clip("Hide", hideSeconds));
            panel.hide = "Hide";
        }
        object.SetActive(active);
        return panel;
    }

    static engine::AnimationClip Clip(const std::string& name, float seconds) {
        engine::AnimationClip clip{name, seconds, engine::WrapMode::Once, {}};
        clip.Curve(engine::AnimatedProperty::LocalScaleX, {{0, 0}, {seconds, 1}});
        return clip;
    }

    engine::GameObject& Object(const std::string& name) {
        CPanel* panel = UIServer::main()->dPanels.at(name).get();
        return panel->gameObject();
    }
    bool Active(const std::string& name) { return Object(name).activeSelf(); }
    float Progress(const std::string& name) { return Object(name).transform().localScale().x; }

    // The active panels of the server, in the order it walks them, joined by spaces.
    std::string Shown() {
        std::string out;
        for (engine::GameObject* child : root_->children())
            if (child->activeSelf()) out += (out.empty() ? "" : " ") + child->name();
        return out;
    }

    engine::GameObject& root() { return *root_; }

private:
    engine::Ref<engine::GameObject> root_;
};

}  // namespace menus_test
