/*
 * Turns the offset of a dragged list into a chosen number. Init builds and numbers the labels, and
 * until it succeeds OnUpdate does nothing. After that OnUpdate derives the entry, its value and
 * its highlight from the content's offset each frame, while the pointer handlers set movingType,
 * which decides whether a slowing wheel may start its snap. directIndex ties the parts together:
 * SetLocation and OnUpdate write it, and OnDisable uses it to rest the content on a whole entry.
 */
#include "payments/CustomScroll.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Tween.hpp"

namespace {
// Pads a single digit: 3 gives "03", while 12 and 2031 stay as they are.
std::string TwoDigits(int value) { return value <= 9 ? "0" + std::to_string(value) : std::to_string(value); }

// A new entry label like the template, as the last entry before the closing spacer.
engine::Text& CloneLabel(engine::GameObject& content, const engine::Text& model, const std::string& name) {
    // The text itself is not copied; Init writes it once all labels are in place.
    engine::Scene& scene = content.scene();
    engine::GameObject& object = scene.CreateObject(name, &content);
    auto& rect = object.AddComponent<engine::RectTransform>();
    if (const auto* from = model.gameObject().GetComponent<engine::RectTransform>()) {
        rect.anchorMin = from->anchorMin;
        rect.anchorMax = from->anchorMax;
        rect.pivot = from->pivot;
        rect.anchoredPosition = from->anchoredPosition;
        rect.sizeDelta = from->sizeDelta;
    }
    auto& label = object.AddComponent<engine::Text>();
    label.color = model.color;
    label.raycastTarget = model.raycastTarget;
    label.fontSize = model.fontSize;
    label.bold = model.bold;
    label.alignment = model.alignment;
    label.shadow = model.shadow;
    label.shadowOffset = model.shadowOffset;
    label.wrap = model.wrap;
    label.lineSpacing = model.lineSpacing;
    return label;
}
}  // namespace

// Offset 210 is 1.5 entries and stays at 1, while 224 is 1.6 and gives 2. A negative offset
// truncates towards zero, so -100 gives 0.
int CustomScroll::IndexAt(float offset) {
    const float entries = offset / kEntryHeight;
    const float whole = std::trunc(entries);
    return static_cast<int>(whole) + (entries - whole > 0.5f ? 1 : 0);
}

void CustomScroll::Init(int theTxtAmount, int theStartNum) {
    txtNum = std::max(theTxtAmount, 0);
    startNum = theStartNum;
    // Slots start empty and are filled in two passes below; one whose child has no text stays
    // null, which the later loops and Highlight check for.
    textArray.assign(static_cast<size_t>(txtNum), {});
    engine::RectTransform* rect = content.get();
    if (!rect) {
        engine::Log::Error("Payments", DebugName() + ": a wheel needs its content");
        return;
    }
    engine::GameObject& holder = rect->gameObject();
    // A copy, so the positions used below still describe the children as they were before labels
    // were added and the spacer moved.
    const std::vector<engine::GameObject*> children = holder.children();
    if (children.size() < 3 || !children[1]->GetComponent<engine::Text>()) {
        engine::Log::Error("Payments", DebugName() + ": a wheel's content needs a spacer, a label and a spacer");
        return;
    }
    labelTemplate = children[1]->GetComponent<engine::Text>();
    engine::GameObject* closing = children.back();
    // The two spacers are not entries. With 5 children and txtNum 12, 3 labels are present and
    // entries 3 to 11 are cloned. Labels from an earlier Init count as present, so a second call
    // does not clone them again.
    const int present = static_cast<int>(children.size()) - 2;
    for (int i = present; i < txtNum; ++i) {
        engine::Text& label = CloneLabel(holder, *labelTemplate, "tmp_" + std::to_string(i));
        // Put the closing spacer back behind the new label.
        closing->SetParent(nullptr, false);
        closing->SetParent(&holder, false);
        textArray[static_cast<size_t>(i)] = &label;
    }
    for (int i = 0; i < std::min(present, txtNum); ++i)
        textArray[static_cast<size_t>(i)] = children[static_cast<size_t>(i) + 1]->GetComponent<engine::Text>();
    for (int i = 0; i < txtNum; ++i) {
        if (engine::Text* label = textArray[static_cast<size_t>(i)].get()) {
            label->text = TwoDigits(startNum + i);
            label->gameObject().SetName("tmp_" + std::to_string(i));
        }
    }
    isInited = true;
}

// An index outside the labels is ignored, which covers a wheel with no entries.
void CustomScroll::Highlight(int index, float alpha) {
    if (index < 0 || index >= static_cast<int>(textArray.size())) return;
    if (engine::Text* label = textArray[static_cast<size_t>(index)].get()) label->color = engine::Color(0, 0, 0, alpha);
}

// Moves at once, without a tween. Both indices are set together, so the next OnUpdate sees no
// change of entry. With startNum 1, index 4 gives directNum 5 and offset 560.
void CustomScroll::SetLocation(int theIndex) {
    const int index = std::clamp(theIndex, 0, std::max(txtNum - 1, 0));
    directIndex = lastDirectIndex = index;
    directNum = index + startNum;
    Highlight(index, 1);
    if (engine::RectTransform* rect = content.get()) rect->anchoredPosition = {0, index * kEntryHeight};
}

bool CustomScroll::OnBeginDrag(engine::PointerEvent& event) {
    const bool taken = ScrollRect::OnBeginDrag(event);
    movingType = 2;
    // A snap still running would keep moving the content against the finger.
    if (engine::Tween* tween = slide_tweener.get()) tween->Stop();
    return taken;
}

bool CustomScroll::OnScroll(engine::PointerEvent& event) {
    const bool taken = ScrollRect::OnScroll(event);
    movingType = 2;
    return taken;
}

bool CustomScroll::OnEndDrag(engine::PointerEvent& event) {
    const bool taken = ScrollRect::OnEndDrag(event);
    // Only this state lets OnUpdate stop the coasting and snap, so it is set on release and not
    // during the drag.
    movingType = 1;
    return taken;
}

void CustomScroll::OnUpdate() {
    engine::RectTransform* rect = content.get();
    if (!isInited || !rect) return;
    // Cuts off the slow tail of the coasting; the snap below waits for a vertical velocity of
    // exactly 0.
    if (movingType == 1 && std::fabs(velocity().y) < kStopSpeed) StopMovement();
    // Kept to the entries: an elastic pull past an end must not pick a month 00 or 13.
    const int index = std::clamp(IndexAt(rect->anchoredPosition.y), 0, std::max(txtNum - 1, 0));
    directIndex = index;
    if (movingType == 1 && velocity().y == 0) {
        // Leaving state 1 keeps the next frame from starting a second tween. At offset 300 the
        // index is 2, so the content slides to 280.
        movingType = 2;
        // The callback goes through a reference and checks it, since the wheel may be gone when
        // the tween ends.
        const engine::Ref<CustomScroll> self(this);
        slide_tweener = &engine::Tween::MoveAnchored(*rect, {0, index * kEntryHeight}, kSnapSeconds,
                                                     engine::Ease::OutBack, [self] {
                                                         if (CustomScroll* wheel = self.get()) wheel->movingType = 0;
                                                     });
    }
    directNum = index + startNum;
    if (index != lastDirectIndex) {
        Highlight(lastDirectIndex, 0.5f);
        Highlight(index, 1);
        lastDirectIndex = index;
    }
}

// A wheel hidden in mid-drag or mid-snap gets no more updates to finish the move, so it is put on
// its current entry here and comes back at rest.
void CustomScroll::OnDisable() {
    ScrollRect::OnDisable();
    if (!isInited) return;
    StopMovement();
    if (engine::Tween* tween = slide_tweener.get()) tween->Stop();
    if (engine::RectTransform* rect = content.get()) rect->anchoredPosition = {0, directIndex * kEntryHeight};
    movingType = 0;
}
