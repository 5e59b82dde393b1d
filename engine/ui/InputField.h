// A text entry box: a player types into it (up to a character limit, counted in characters, not bytes) and
// ends the edit; every change of the text raises onValueChanged, the end raises onEndEdit.
#pragma once

#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <string>

namespace tumblix {

class InputField : public Selectable, public IPointerClickHandler {
public:
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    // 0: no limit. A lower limit cuts the text at once.
    int characterLimit() const { return limit_; }
    void SetCharacterLimit(int limit);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // A player's keystrokes (UTF-8; '\b' erases the last character), while focused and interactable.
    void TypeCharacters(const std::string& keys);
    // Ends the edit: onEndEdit with the text, focus lost.
    void EndEdit();

    // A press focuses the field.
    void OnPointerClick(PointerEventData&) override { ActivateInputField(); }
    void OnDisable() override { focused_ = false; }

private:
    void Set(const std::string& text, bool notify);
    std::string text_;
    int limit_ = 0;
    bool focused_ = false;
};

// Characters (code points) in a UTF-8 text, and the text cut to at most n of them.
std::size_t Utf8Length(const std::string& s);
std::string Utf8Prefix(const std::string& s, std::size_t n);

} // namespace tumblix
