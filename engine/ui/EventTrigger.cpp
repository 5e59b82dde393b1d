#include "engine/ui/EventTrigger.h"

namespace tumblix {

void EventTrigger::Raise(EventTriggerType type, PointerEventData& data) {
    // Entries appended by a callback wait for the next event; the list may grow under us.
    const std::size_t count = triggers.size();
    for (std::size_t i = 0; i < count && i < triggers.size(); ++i)
        if (triggers[i].eventID == type) {
            const auto callback = triggers[i].callback;
            callback.Invoke(data);
        }
}

} // namespace tumblix
