// Where the avatar builder dresses the avatar: until it does, the owner's costume keys are read and logged.
#pragma once

#include "engine/core/Component.h"

class CostumeKeysLog : public tumblix::Component {
public:
    void Start() override;
    std::string TypeName() const override { return "CostumeKeysLog"; }
};
