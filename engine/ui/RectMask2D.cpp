/*
 * Walks from the object's parent up to the root and answers false at the first enabled mask whose
 * rectangle excludes the point.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace tumblix {

bool RectMask2D::Reveals(const GameObject& object, const Vector3& world) {
    for (Transform* t = object.transform().parent(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        auto* mask = go.GetComponent<RectMask2D>();
        if (!mask || !mask->enabled()) continue;
        // A mask on an object without a RectTransform clips nothing.
        if (auto* rt = go.GetComponent<RectTransform>(); rt && !rt->ContainsWorldPoint(world)) return false;
    }
    return true;
}

} // namespace tumblix
