/*
 * Switches toggles and keeps a group to one that is on. Turning a toggle on makes its group turn
 * the others off through the same Set, after which the toggle raises its own event. Membership is
 * stored on both sides, and SetGroup updates the two together.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace tumblix {

void Toggle::SetGroup(ToggleGroup* group) {
    if (auto* old = group_.get())
        std::erase_if(old->toggles_, [&](const Ref<Toggle>& t) { return t.get() == this; });
    group_ = group;
    if (group) {
        group->toggles_.emplace_back(this);
        // A toggle that is already on takes over the group it joins, silently.
        if (isOn_) group->NotifyToggleOn(*this, false);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    // The last one on in a group that may not be all off stays on.
    if (!on && group_ && !group_->allowSwitchOff && notify) {
        const bool otherOn =
            std::any_of(group_->toggles_.begin(), group_->toggles_.end(),
                        [&](const Ref<Toggle>& t) { return t && t.get() != this && t->isOn_; });
        if (!otherOn) return;
    }
    // Stored before the group is told, so the others see a toggle that is on and may switch off
    // themselves.
    isOn_ = on;
    if (on && group_) group_->NotifyToggleOn(*this, notify);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsActive() && IsInteractable()) SetIsOn(!isOn_);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Ref<Toggle>& t) { return t && t->isOn(); });
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool keep = allowSwitchOff;
    // The rule is lifted for the loop; otherwise the last toggle would refuse to go off.
    allowSwitchOff = true;
    for (auto t : std::vector<Ref<Toggle>>(toggles_))
        if (t) t->Set(false, notify);
    allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    // Iterates over a copy, because listeners called from Set may change the group's membership.
    for (auto t : std::vector<Ref<Toggle>>(toggles_))
        if (t && t.get() != &on) t->Set(false, notify);
}

} // namespace tumblix
