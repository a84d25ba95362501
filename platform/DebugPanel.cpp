#include "platform/DebugPanel.hpp"

#include "platform/Scene.hpp"

#include <cstdint>
#include <functional>
#include <map>

namespace engine {
namespace {

// Maps are transparent so that updating an existing entry looks it up by
// string_view without building a key.
struct Group {
    std::vector<DebugPanel::Entry> entries;
    std::map<std::string, size_t, std::less<>> slotOfName;  // index into entries
};

struct PanelState {
    std::vector<Group> groups;
    std::map<std::string, size_t, std::less<>> slotOfGroup;  // index into groups
    // The entry last written: game code logs the same values in the same order every frame,
    // so the one after it is tried before the maps.
    size_t lastGroup = SIZE_MAX;
    size_t lastEntry = 0;
};

// What the scene on this thread logged: the window shows its own scene's values.
PanelState& State() {
    static thread_local PanelState state;
    return state;
}

const DebugPanel::Entry* Find(std::string_view name, std::string_view group) {
    const PanelState& s = State();
    const auto g = s.slotOfGroup.find(group);
    if (g == s.slotOfGroup.end()) return nullptr;
    const Group& entries = s.groups[g->second];
    const auto e = entries.slotOfName.find(name);
    return e == entries.slotOfName.end() ? nullptr : &entries.entries[e->second];
}

bool WriteNextInTurn(PanelState& s, std::string_view name, std::string_view group, std::string_view value) {
    if (s.lastGroup >= s.groups.size()) return false;
    std::vector<DebugPanel::Entry>& entries = s.groups[s.lastGroup].entries;
    const size_t next = s.lastEntry + 1 < entries.size() ? s.lastEntry + 1 : 0;
    DebugPanel::Entry& entry = entries[next];
    if (entry.name != name || entry.group != group) return false;
    entry.value.assign(value);
    s.lastEntry = next;
    return true;
}

}  // namespace

void DebugPanel::Log(std::string_view name, std::string_view group, std::string_view value) {
    PanelState& s = State();
    if (WriteNextInTurn(s, name, group, value)) return;
    auto g = s.slotOfGroup.find(group);
    if (g == s.slotOfGroup.end()) {
        g = s.slotOfGroup.emplace(std::string(group), s.groups.size()).first;
        s.groups.emplace_back();
    }
    s.lastGroup = g->second;
    Group& target = s.groups[g->second];
    const auto e = target.slotOfName.find(name);
    if (e != target.slotOfName.end()) {
        target.entries[e->second].value.assign(value);
        s.lastEntry = e->second;
        return;
    }
    s.lastEntry = target.entries.size();
    target.slotOfName.emplace(std::string(name), target.entries.size());
    target.entries.push_back(Entry{std::string(group), std::string(name), std::string(value)});
}

std::vector<DebugPanel::Entry> DebugPanel::Entries() {
    std::vector<Entry> out;
    for (const Group& group : State().groups) out.insert(out.end(), group.entries.begin(), group.entries.end());
    return out;
}

std::optional<std::string> DebugPanel::Get(std::string_view name, std::string_view group) {
    const Entry* entry = Find(name, group);
    if (!entry) return std::nullopt;
    return entry->value;
}

void DebugPanel::Clear() {
    PanelState& s = State();
    s.groups.clear();
    s.slotOfGroup.clear();
    s.lastGroup = SIZE_MAX;
}

namespace {
// Values published by one scene are not shown for the next.
const bool kRegistered = (Scene::AddStaticReset([] { DebugPanel::Clear(); }), true);
}  // namespace

}  // namespace engine
