/*
 * Keeps the text of an entry box within its limit and reports changes. SetText, typing and a new
 * limit all go through Set, which cuts the text and raises onValueChanged if it differs. Typing
 * needs focus, and EndEdit raises onEndEdit just when the field had it.
 */
#include "engine/ui/InputField.h"

#include <algorithm>

namespace tumblix {

namespace {
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
} // namespace

std::size_t Utf8Length(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return !Continuation(static_cast<unsigned char>(c)); }));
}

std::string Utf8Prefix(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    // Cuts at the first byte of character n + 1, so no character is split: "aéb" with n = 2 keeps
    // three bytes, "aé".
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!Continuation(static_cast<unsigned char>(s[i])) && chars++ == n) return s.substr(0, i);
    return s;
}

void InputField::Set(const std::string& text, bool notify) {
    std::string next = limit_ > 0 ? Utf8Prefix(text, static_cast<std::size_t>(limit_)) : text;
    if (next == text_) return;
    text_ = std::move(next);
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetCharacterLimit(int limit) {
    limit_ = std::max(0, limit);
    Set(text_, true);
}

void InputField::ActivateInputField() {
    if (IsActive() && IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
    focused_ = false;
}

void InputField::TypeCharacters(const std::string& keys) {
    if (!focused_ || !IsActive() || !IsInteractable()) return;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i + 1;
        while (end < keys.size() && Continuation(static_cast<unsigned char>(keys[end])))
            ++end;
        const std::string ch = keys.substr(i, end - i);
        i = end;
        if (ch == "\b") {
            const std::size_t n = Utf8Length(text_);
            if (n > 0) Set(Utf8Prefix(text_, n - 1), true);
        } else if (limit_ == 0 || Utf8Length(text_) < static_cast<std::size_t>(limit_)) {
            Set(text_ + ch, true);
        }
    }
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the callbacks, so an EndEdit called from one of them returns at once.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

} // namespace tumblix
