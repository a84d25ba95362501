/*
 * Edits one line of UTF-8 text, with caret_ and anchor_ as byte offsets whose span is the
 * selection. A tap focuses the field through the event system, and while it is focused OnUpdate
 * turns keys and typed text into editing steps. Steps that alter the text end in Changed(), which
 * updates the label and then fires onValueChanged. Enter, losing the selection and being disabled
 * all lead to DeactivateInputField, which fires onEndEdit.
 */
#include "platform/ui/InputField.hpp"

#include <algorithm>
#include <utility>

#include "platform/Input.hpp"
#include "platform/Services.hpp"
#include "platform/ui/EventSystem.hpp"

namespace engine {

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx, so the top two bits tell them from the
// first byte of a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// In the bytes 61 C3 A9 (a, then é), stepping back from 3 skips A9 and stops at 1.
size_t PreviousBoundary(const std::string& s, size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && IsContinuation(static_cast<unsigned char>(s[at]))) --at;
    return at;
}

size_t NextBoundary(const std::string& s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && IsContinuation(static_cast<unsigned char>(s[at]))) ++at;
    return at;
}

size_t Characters(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

}  // namespace

void InputField::OnCreate() {
    Selectable::OnCreate();
    if (!input_ && Services::main()) input_ = Services::main()->input;
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = std::move(text);
    caret_ = anchor_ = text_.size();
    if (Text* t = textComponent.get()) t->text = text_;
}

void InputField::SetText(std::string text) {
    // Setting the same text is no change, so a listener that writes the value back does not fire
    // the event again.
    if (text == text_) return;
    SetTextWithoutNotify(std::move(text));
    onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
    // If another field was selected, its edit ends inside this call and its onEndEdit fires.
    if (EventSystem::main()) EventSystem::main()->SetSelected(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first, because SetSelected(nullptr) calls OnDeselect, which comes back here; the
    // check above then stops it and onEndEdit fires once.
    focused_ = false;
    anchor_ = caret_;
    if (EventSystem::main() && EventSystem::main()->selected() == this) EventSystem::main()->SetSelected(nullptr);
    onEndEdit.Invoke(text_);
}

void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

bool InputField::OnPointerClick(PointerEvent&) {
    if (!focused_) {
        ActivateInputField();
        MoveToEnd(false);
    }
    return true;
}

// Offsets past the end are clamped, and one inside a character moves back to its start: in 61 C3
// A9, 2 becomes 1.
void InputField::SetCaretPosition(size_t position) {
    position = std::min(position, text_.size());
    while (position > 0 && position < text_.size() && IsContinuation(static_cast<unsigned char>(text_[position]))) --position;
    caret_ = anchor_ = position;
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

size_t InputField::CharacterCount() const { return Characters(text_); }

// Erases nothing when the selection is empty, so Insert calls it either way. It does not notify;
// callers follow it with Changed().
void InputField::DeleteSelection() {
    const size_t from = selectionStart(), to = selectionEnd();
    text_.erase(from, to - from);
    caret_ = anchor_ = from;
}

void InputField::Changed() {
    if (Text* t = textComponent.get()) t->text = text_;
    onValueChanged.Invoke(text_);
}

void InputField::Insert(std::string_view utf8) {
    std::string piece;
    // One line: breaks and other control characters are not text here.
    for (char c : utf8) {
        // The cast matters: where char is signed, the bytes of non-ASCII characters are negative
        // and would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) piece += c;
    }
    const bool hadSelection = selectionStart() != selectionEnd();
    if (piece.empty() && !hadSelection) return;
    if (characterLimit > 0) {
        const size_t selected = Characters(std::string_view(text_).substr(selectionStart(), selectionEnd() - selectionStart()));
        // The selection counts as already gone: with a limit of 5 and 5 characters, 2 of them
        // selected, room is 5 - 3 = 2. The min keeps the unsigned subtraction from wrapping, since
        // SetText can store more than the limit.
        const size_t room = static_cast<size_t>(characterLimit) - std::min(static_cast<size_t>(characterLimit), CharacterCount() - selected);
        // Cut at a character boundary, so a limit never splits a character.
        size_t bytes = 0, chars = 0;
        while (bytes < piece.size() && chars < room) {
            bytes = NextBoundary(piece, bytes);
            ++chars;
        }
        piece.resize(bytes);
        if (piece.empty()) return;  // a full field keeps its selection
    }
    DeleteSelection();
    text_.insert(caret_, piece);
    caret_ = anchor_ = caret_ + piece.size();
    Changed();
}

void InputField::Backspace() {
    if (selectionStart() != selectionEnd()) {
        DeleteSelection();
    } else if (caret_ > 0) {
        const size_t from = PreviousBoundary(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = anchor_ = from;
    } else {
        return;
    }
    Changed();
}

void InputField::DeleteForward() {
    if (selectionStart() != selectionEnd()) {
        DeleteSelection();
    } else if (caret_ < text_.size()) {
        text_.erase(caret_, NextBoundary(text_, caret_) - caret_);
    } else {
        return;
    }
    Changed();
}

void InputField::MoveCaret(int characters, bool extendSelection) {
    if (!extendSelection && selectionStart() != selectionEnd()) {
        // An arrow without Shift collapses the selection to its side.
        caret_ = anchor_ = characters < 0 ? selectionStart() : selectionEnd();
        return;
    }
    // Steps stop at either end of the text, so a large count is harmless.
    for (; characters < 0; ++characters) caret_ = PreviousBoundary(text_, caret_);
    for (; characters > 0; --characters) caret_ = NextBoundary(text_, caret_);
    if (!extendSelection) anchor_ = caret_;
}

void InputField::MoveToStart(bool extendSelection) {
    caret_ = 0;
    if (!extendSelection) anchor_ = caret_;
}

void InputField::MoveToEnd(bool extendSelection) {
    caret_ = text_.size();
    if (!extendSelection) anchor_ = caret_;
}

void InputField::OnUpdate() {
    if (!focused_ || !input_) return;
    const Input& in = *input_;
    const bool shift = in.GetKey(Key::Shift);
    if (in.GetKeyDown(Key::Left)) MoveCaret(-1, shift);
    if (in.GetKeyDown(Key::Right)) MoveCaret(1, shift);
    if (in.GetKeyDown(Key::Home)) MoveToStart(shift);
    if (in.GetKeyDown(Key::End)) MoveToEnd(shift);
    if (in.GetKeyDown(Key::Backspace)) Backspace();
    if (in.GetKeyDown(Key::Delete)) DeleteForward();
    if (!in.inputString().empty()) Insert(in.inputString());
    // Handled last, so text typed in the same frame is already in what onEndEdit receives.
    if (in.GetKeyDown(Key::Enter)) DeactivateInputField();
}

}  // namespace engine
