#pragma once
#include <string>

#include "platform/Ref.hpp"
#include "platform/ui/Event.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Selectable.hpp"

namespace engine {

class Input;

// A one-line text field. A tap gives it the keyboard (the event system's
// selection); while it has it, typed text is inserted at the caret or
// replaces the selection, Backspace and Delete remove a character or the
// selection, Left/Right/Home/End move the caret (with Shift they extend the
// selection), Enter ends the edit. Positions are byte offsets into the UTF-8
// text and always fall between whole characters.
class InputField : public Selectable {
public:
    int characterLimit = 0;  // characters; 0 for no limit
    Ref<Text> textComponent;  // shows the text; kept in step when set
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Sets the text without firing onValueChanged; the caret goes to the end.
    void SetTextWithoutNotify(std::string text);
    void SetText(std::string text);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    size_t caretPosition() const { return caret_; }
    void SetCaretPosition(size_t position);
    // The selected bytes are [selectionStart, selectionEnd); empty when equal.
    size_t selectionStart() const { return std::min(anchor_, caret_); }
    size_t selectionEnd() const { return std::max(anchor_, caret_); }
    void SelectAll();

    // The editing steps, as keys and typed text drive them.
    void Insert(std::string_view utf8);
    void Backspace();
    void DeleteForward();
    void MoveCaret(int characters, bool extendSelection);
    void MoveToStart(bool extendSelection);
    void MoveToEnd(bool extendSelection);

    bool HandlesClick() const override { return IsInteractable(); }
    bool OnPointerClick(PointerEvent&) override;
    void OnDeselect() override;

    void SetInput(const Input* input) { input_ = input; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void DeleteSelection();
    void Changed();
    size_t CharacterCount() const;

    std::string text_;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    bool focused_ = false;
    const Input* input_ = nullptr;
};

}  // namespace engine
