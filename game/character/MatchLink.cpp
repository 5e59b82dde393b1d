/*
 * Keeps one shared link, created on first use, and empties it on every engine reset.
 */
#include "game/character/MatchLink.h"

#include "engine/core/Engine.h"

CharacterMatchLink& CharacterMatchLink::Get() {
    static CharacterMatchLink link;
    // The static initialiser adds the reset handler once, however often Get is called.
    static const bool hooked = [] {
        tumblix::Engine::onReset().Add([] { link = CharacterMatchLink{}; });
        return true;
    }();
    (void)hooked;
    return link;
}
