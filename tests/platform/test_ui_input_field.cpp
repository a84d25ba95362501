/*
 * Drives a text field through queued text and key presses and checks its text, caret, selection
 * and events. The fixture places one field with a label in it and records each reported change and
 * finished edit in two lists. Tests tap the field first to give it focus, then type. Caret
 * positions count bytes of UTF-8, while the character limit counts whole characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.hpp"
#include "platform/ui/InputField.hpp"
#include "tests/platform/test_ui_fixture.hpp"

namespace {

using engine::Key;

class UiInputFieldTest : public ui_testing::UiTest {
protected:
    UiInputFieldTest() {
        engine::RectTransform& rect = Widget("Field", nullptr, {540, 960}, {600, 100});
        field = &rect.gameObject().AddComponent<engine::InputField>();
        field->SetInput(&backend().input());
        engine::RectTransform& label = Widget("Label", &rect.gameObject(), {300, 50}, {600, 100});
        // The label covers the whole field, so it must let presses through or taps would hit it
        // instead.
        label.GetComponent<engine::ImageGraphic>()->raycastTarget = false;
        field->textComponent = engine::Ref<engine::Text>(&label.gameObject().AddComponent<engine::Text>());
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
    }

    void Type(const std::string& utf8) {
        backend().Queue([utf8](engine::Input& in) { in.AddText(utf8); });
        RunFrame();
    }
    // Shift goes down before the key and comes up after it, so the frame that handles the key sees
    // it held. The frame between down and up keeps repeated presses of one key apart.
    void Press(Key key, bool shift = false) {
        if (shift) backend().KeyDown(Key::Shift);
        backend().KeyDown(key);
        RunFrame();
        backend().KeyUp(key);
        if (shift) backend().KeyUp(Key::Shift);
        RunFrame();
    }

    engine::InputField* field = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ended;
};

TEST_F(UiInputFieldTest, EditsAtTheCaretAndReplacesTheSelection) {
    Type("ignored");
    EXPECT_EQ(field->text(), "") << "typing reaches a field only once it is tapped";
    Tap({540, 960});
    ASSERT_TRUE(field->isFocused());

    Type("abc");
    EXPECT_EQ(field->caretPosition(), 3u);
    Press(Key::Left);
    Press(Key::Left);
    // Two steps left from 3 put the caret at 1, so X lands between a and b and the caret moves to
    // 2.
    Type("X");
    EXPECT_EQ(field->text(), "aXbc");
    EXPECT_EQ(field->caretPosition(), 2u);
    Press(Key::Backspace);
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(field->caretPosition(), 1u);
    Press(Key::Right, true);
    Press(Key::Right, true);
    EXPECT_EQ(field->selectionStart(), 1u);
    EXPECT_EQ(field->selectionEnd(), 3u);
    // The selection covers bytes 1 to 3, "bc", and typing replaces it in one change.
    Type("Z");
    EXPECT_EQ(field->text(), "aZ");
    Press(Key::Home);
    Press(Key::Delete);
    EXPECT_EQ(field->text(), "Z");
    Press(Key::End);
    Press(Key::Home, true);
    Press(Key::Backspace);
    EXPECT_EQ(field->text(), "");
    Press(Key::Backspace);  // nothing left: no change reported
    EXPECT_EQ(field->textComponent->text, "");
    // Text typed in one go is reported once, and replacing a selection gives no extra report for
    // the removal.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "aXbc", "abc", "aZ", "Z", ""}));
}

TEST_F(UiInputFieldTest, CharactersStayWholeAndTheLimitHolds) {
    field->characterLimit = 4;
    Tap({540, 960});
    Type("h\xC3\xA9llo\n");  // "héllo" and a line break
    EXPECT_EQ(field->text(), "h\xC3\xA9ll") << "four characters, five bytes, no break";
    Press(Key::Left);
    Press(Key::Left);
    Press(Key::Left);
    // From byte 5 the caret goes to 4, 3 and then 1, since bytes 1 and 2 belong to one character.
    EXPECT_EQ(field->caretPosition(), 1u) << "the caret steps over the two-byte character";
    Press(Key::Right);
    Press(Key::Backspace);
    EXPECT_EQ(field->text(), "hll");
    Type("\xE2\x82\xAC\xE2\x82\xAC");  // two euro signs, room for one
    // Three characters are left before this, so one euro sign fills the limit of four and the
    // second is dropped.
    EXPECT_EQ(field->text(), "h\xE2\x82\xAC" "ll");
    field->SetCaretPosition(2);  // inside the euro sign
    // The sign takes bytes 1 to 3, so an offset of 2 is moved back to its start.
    EXPECT_EQ(field->caretPosition(), 1u);
}

TEST_F(UiInputFieldTest, EnterOrATapElsewhereEndsTheEdit) {
    Tap({540, 960});
    Type("name");
    Press(Key::Enter);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"name"}));
    Type("more");
    EXPECT_EQ(field->text(), "name");

    Tap({540, 960});
    Type("!");
    Tap({100, 100});
    EXPECT_FALSE(field->isFocused());
    // Focusing again keeps the old text, and the second edit reports the whole text, not just what
    // was added.
    EXPECT_EQ(ended, (std::vector<std::string>{"name", "name!"}));

    field->interactable = false;
    Tap({540, 960});
    EXPECT_FALSE(field->isFocused());
}

}  // namespace
