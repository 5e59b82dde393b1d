// How a surface looks: a colour, a main texture (a resource id or a file path; empty for none) with its
// offset and scale in texture units.
#pragma once

#include "engine/math/Types.h"

#include <string>

namespace tumblix {

struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
    std::string mainTexture;
    Vector2 mainTextureOffset{0, 0};
    Vector2 mainTextureScale{1, 1};
};

} // namespace tumblix
