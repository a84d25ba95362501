#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Math.hpp"
#include "platform/Prefab.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"

// The catalogue of object templates: every object the game creates while it
// runs is an instance of one of these, looked up by name.
class ContentAssistant : public engine::Component {
public:
    struct ContentAssistantItem {
        engine::Prefab item;
        std::string category;  // for authors only
    };

    explicit ContentAssistant(std::vector<ContentAssistantItem> items) : cItems(std::move(items)) {}

    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static ContentAssistant* main() { return engine::SceneInstance<ContentAssistant>::get(); }

    // Looks keys up as string views, so a lookup builds no string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };

    std::vector<ContentAssistantItem> cItems;
    std::unordered_map<std::string, const engine::Prefab*, KeyHash, std::equal_to<>> content;
    engine::Ref<engine::GameObject> zObj;  // the instance made last by a positioned lookup

    bool Has(std::string_view key) const { return content.find(key) != content.end(); }

    // A new instance of the template; a key missing from the catalogue is a programming error (throws).
    engine::GameObject& GetItem(std::string_view key);
    engine::GameObject& GetItem(std::string_view key, const engine::Vector3& position);
    engine::GameObject& GetItem(std::string_view key, const engine::Vector3& position, float rotationDegrees);
    // As GetItem(key, position), but the instance bears `name` from its creation
    // instead of the template's name.
    engine::GameObject& GetNamedItem(std::string_view key, std::string name, const engine::Vector3& position);
    template <class T>
    T* GetItem(std::string_view key) {
        return GetItem(key).GetComponent<T>();
    }
    template <class T>
    T* GetItem(std::string_view key, const engine::Vector3& position) {
        return GetItem(key, position).GetComponent<T>();
    }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    const engine::Prefab& Template(std::string_view key) const;
};
