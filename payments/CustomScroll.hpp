#pragma once
#include <vector>

#include "platform/Ref.hpp"
#include "platform/ui/ScrollRect.hpp"

namespace engine {
class Text;
class Tween;
}  // namespace engine

// A wheel list on the engine's scroll view: entries 140 units apart, released
// it coasts, and once slow it snaps to the nearest entry with a back-out tween.
// Its content's children: a spacer, the entry labels (the first is the
// template for more), a spacer.
class CustomScroll : public engine::ScrollRect {
public:
    static constexpr float kEntryHeight = 140;
    static constexpr float kStopSpeed = 50;     // units a second: slower than this on release stops
    static constexpr float kSnapSeconds = 0.5f;

    int txtNum = 0;    // entries
    int startNum = 0;  // value of entry 0
    engine::Ref<engine::Text> labelTemplate;
    std::vector<engine::Ref<engine::Text>> textArray;
    int movingType = 0;  // 0 at rest; 1 released and coasting; 2 dragged or snapping
    int directNum = 0;   // the value under the selection
    int directIndex = 0;
    int lastDirectIndex = 0;
    engine::Ref<engine::Tween> slide_tweener;
    bool isInited = false;

    void Init(int theTxtAmount, int theStartNum);
    void SetLocation(int theIndex);
    // The entry under an offset: truncated, plus one past a fraction of more than half.
    static int IndexAt(float offset);

    bool OnBeginDrag(engine::PointerEvent& event) override;
    bool OnEndDrag(engine::PointerEvent& event) override;
    bool OnScroll(engine::PointerEvent& event) override;

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Highlight(int index, float alpha);
};
