/*
 * Combines canvas groups by walking from an object up through its parents. Interaction and
 * raycasts stop at the first enabled group that refuses, while alpha multiplies through every
 * group that applies.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {
// Visits the groups that apply to the object, nearest first; the visitor returns false to stop.
template <class F> void EachGroup(const GameObject& object, F visit) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!visit(*g)) return;
            // Takes effect after the loop, so all enabled groups on this object still count when
            // one of them ignores its parents.
            stop = stop || g->ignoreParentGroups();
        }
        if (stop) return;
    }
}
} // namespace

void CanvasGroup::SetAlpha(float alpha) {
    // std::clamp would let NaN through, and it would then spread into every product in
    // EffectiveAlpha.
    if (std::isnan(alpha)) {
        Debug::LogError("CanvasGroup '" + gameObject().name() + "': NaN alpha refused");
        return;
    }
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    bool allowed = true;
    // The assignment is also the visitor's result: a refusal both records false and ends the walk.
    EachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable(); });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
    bool allowed = true;
    EachGroup(object, [&](const CanvasGroup& g) { return allowed = g.blocksRaycasts(); });
    return allowed;
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
    float a = 1;
    EachGroup(object, [&](const CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

} // namespace tumblix
