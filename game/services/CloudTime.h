// Asks the cloud function "HasPassedDay" and only logs the reply; a scene event may call it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/services/CloudDate.h"

class CloudTime : public tumblix::Component {
public:
    using ResultType = DayCheckReply;

    void CallMethod();

private:
    tumblix::Routine Call();
};
