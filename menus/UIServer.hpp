#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/SceneInstance.hpp"

class CPanel;

// A named selection of panels. An entry is a panel's object name, which the
// page shows, or "?" and the name, which the page leaves as it is.
struct Page {
    std::string name;
    std::vector<std::string> panels;
};

// Switches between pages: showing one shows exactly its panels, hides every
// other panel below the server and leaves the "?" panels alone. One instance,
// on the root object of all panels.
//
// Two ways in, because panel clips take time:
// - ShowPage, for code (the session, the level map, boosters): while a panel
//   clip runs the switch waits and happens in the frame the last clip ends.
//   Only one switch waits: a later request replaces an earlier one, and
//   HideAll drops it.
// - ShowPageOnTap, for the player's page buttons and the back key: during a
//   clip, or while a code switch waits, the tap is dropped.
class UIServer : public engine::Component {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static UIServer* main() { return engine::SceneInstance<UIServer>::get(); }

    std::string defaultPage;
    std::vector<Page> pages;
    // Every panel below the server by its object's name, and every page's
    // entries as written. Filled once, before the first frame.
    std::unordered_map<std::string, engine::Ref<CPanel>> dPanels;
    std::unordered_map<std::string, std::unordered_set<std::string>> dPages;
    std::string currentPage;   // empty until the first switch
    std::string previousPage;  // empty until the second switch

    void ArraysConvertation();

    void ShowPage(std::string p);
    // One step of history, not a stack: twice returns to where it started.
    // Nothing while there is no previous page.
    void ShowPreviousPage();
    // False when the tap was dropped or names no page; true when the page is
    // now current (or already was).
    bool ShowPageOnTap(std::string p);
    bool ShowPreviousPageOnTap();
    // Hides every panel with its hide clip; the page names stay as they are,
    // so showing the current page again afterwards does nothing.
    void HideAll();
    void SetPause(bool p);

    // The code switch waiting for the clips to end, if any.
    const std::optional<std::string>& pendingPage() const { return pending_; }
    // True while a panel clip runs or a code switch waits: what refuses taps.
    bool busy() const;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    // False for a page that does not exist (logged; nothing changes).
    bool Switch(const std::string& p);

    // dPanels in the order the panels were found: the order a switch walks them.
    std::vector<std::pair<std::string, engine::Ref<CPanel>>> panelOrder_;
    std::optional<std::string> pending_;
    bool converted_ = false;
    bool switching_ = false;
};
