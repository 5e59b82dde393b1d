// The boot chain after sign-in: the profile loaded (or created with the default costume), the wallet
// rebuilt, the cloud day check, and one second of real time later the menu scene. It runs once per boot
// scene; a failing step logs its exception and shows the connection-error panel, and the retry resumes
// at that step.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "game/services/CloudDate.h"

#include <string>

namespace Assets::Scripts::GameManager {

class GameInitialize : public tumblix::Component {
public:
    using ResultType = DayCheckReply;

    // Designer data: the complete costume a new profile is granted (a resource path; the game's settings
    // give it), and the sound player's template, made once the profile is in place.
    std::string _defaultCharacter;
    std::string _soundPlayer;

    // Runs the chain up to its first wait; its failures never reach the caller. Once per boot scene.
    void Initialize();
    // The cloud day check: a fresh daily-reward record when a new day has begun, saved, then acknowledged.
    tumblix::Task<> DailyReset();

    bool started() const { return step_ != Step::NotStarted; }
    // True while the chain waits for the retry button after a failure.
    bool failed() const { return failed_; }
    // The retry button after a failure: the chain goes on from the step that failed.
    void Resume();

private:
    enum class Step { NotStarted, Profile, Grant, Wallet, DayCheck, Switch, Done };

    tumblix::Routine Chain();
    tumblix::Routine DailyResetRoutine(tumblix::TaskSource<> done);
    void Fail(const std::exception& e);
    void LoadMenuScene();

    Step step_ = Step::NotStarted;
    bool failed_ = false;
};

} // namespace Assets::Scripts::GameManager
