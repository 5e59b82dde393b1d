/*
 * Names a shape kind through a switch; a value outside the enumerators, such as a cast 9, falls
 * through to "Primitive".
 */
#include "engine/core/PrimitiveType.h"

namespace tumblix {

std::string ToString(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Sphere:
        return "Sphere";
    case PrimitiveType::Capsule:
        return "Capsule";
    case PrimitiveType::Cylinder:
        return "Cylinder";
    case PrimitiveType::Cube:
        return "Cube";
    case PrimitiveType::Plane:
        return "Plane";
    case PrimitiveType::Quad:
        return "Quad";
    }
    return "Primitive";
}

} // namespace tumblix
