// An on/off switch; a set that changes the state raises onValueChanged. In a group at most one is on.
#pragma once

#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <vector>

namespace tumblix {

class ToggleGroup;

// Its state changes in Set alone, whether by click, code or group, so the group's rule is applied
// in one place.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;
    // Leaves the group, which removes this toggle's entry from the group's list.
    void OnDestroy() override { SetGroup(nullptr); }

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
public:
    // While false, a notifying set cannot turn off the last toggle that is on; a silent one can.
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool notify = true);

private:
    friend class Toggle;
    // Turns off the members other than the given one, passing on its notify choice.
    void NotifyToggleOn(Toggle& on, bool notify);
    // Filled and emptied by Toggle::SetGroup; an entry is checked before use, since its toggle may
    // be gone.
    std::vector<Ref<Toggle>> toggles_;
};

} // namespace tumblix
