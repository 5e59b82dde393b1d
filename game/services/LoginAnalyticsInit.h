// Starts the second analytics service: its dependency check, then, when it is available, the login event.
#pragma once

#include "engine/core/Component.h"

class LoginAnalyticsInit : public tumblix::Component {
public:
    void Start() override;
};
