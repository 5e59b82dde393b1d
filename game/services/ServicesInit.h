// Asks for the backend services' initialisation as the boot scene starts; a failure is logged, nothing else.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class ServicesInit : public tumblix::Component {
public:
    void Awake() override;

private:
    tumblix::Routine Initialize();
};
