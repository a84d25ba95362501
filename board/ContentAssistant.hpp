#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Math.hpp"
#include "platform/Prefab.hpp"
#include "platform/Ref.hpp"

// The catalogue of object templates: every object the game creates while it
// runs is an instance of one of these, looked up by name.
class ContentAssistant : public engine::Component {
public:
    struct ContentAssistantItem {
        engine::Prefab item;
        std::string category;  // for authors only
    };

    explicit ContentAssistant(std::vector<ContentAssistantItem> items) : cItems(std::move(items)) {}

    static ContentAssistant* main;

    std::vector<ContentAssistantItem> cItems;
    std::unordered_map<std::string, const engine::Prefab*> content;
    engine::Ref<engine::GameObject> zObj;  // the instance made last by a positioned lookup

    bool Has(std::string_view key) const { return content.count(std::string(key)) != 0; }

    // A new instance of the template; a key missing from the catalogue is a programming error (throws).
    engine::GameObject& GetItem(std::string_view key);
    engine::GameObject& GetItem(std::string_view key, const engine::Vector3& position);
    engine::GameObject& GetItem(std::string_view key, const engine::Vector3& position, float rotationDegrees);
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
};
