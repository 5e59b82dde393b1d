// A costume element. For now only the two fields by which the profile's ownership matrix is addressed.
#pragma once

#include "game/customization/EBodyPart.h"

#include <cstdint>

class BaseBody {
public:
    virtual ~BaseBody() = default;

    // The element's number within its slot: a column of the ownership matrix, 0 to 19.
    std::int32_t id = 0;
    // The slot the element dresses: a row of the ownership matrix.
    EBodyPart bodyType = EBodyPart::MainBody;
};
