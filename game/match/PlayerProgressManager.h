// Beside the match manager: writes the local player's show flag and routes the rule check and the finish.
#pragma once

#include "engine/core/Component.h"
#include "game/match/Show.h"

class PlayerProgressManager : public tumblix::Component {
public:
    // The local "SP" = false.
    void PrepareForShow();
    // The current show's rule check.
    void GameProgressUpdate();
    // The local player crossed the finish line: the passed screen, spectating, the avatar hidden everywhere.
    void PlayerFinishShow();
    void PlayerPassed();
    void PlayerWon() {}

    // Developer key Q: whether the local player would pass now.
    void Update() override;

private:
    const Show* TheShow() const;
};
