// The match scene's screen layer: the gameplay screen with the on-screen controls and the show's texts, the
// finish panels (passed, eliminated, won), and the manager that finds both and routes the progress text.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Joystick.h"
#include "game/character/LoockController.h"
#include "game/match/Show.h"
#include "game/profile/Singleton.h"

#include <string>

class UiGameplay : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Joystick> MoveJoystick;
    tumblix::Ref<LoockController> LockJoistick;
    tumblix::Ref<tumblix::EventTrigger> JumpButton;
    tumblix::Ref<tumblix::RichText> ProgresionText;
    tumblix::Ref<tumblix::RichText> ObjectiveText;
    tumblix::Ref<tumblix::RichText> ShowProgress;
    // A line for what the player must know at once (the connection was lost).
    tumblix::Ref<tumblix::RichText> Notice;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The controls take touches from the end of the match's first countdown on.
    void GameStarted();
    void PrepareUiForShow(const Show& theShow);
    void UpdateProgression(const std::string& progresionText);
    void DisplayProgress(ShowType showType, int Passed);
    void ShowNotice(const std::string& text);

    tumblix::CanvasGroup* canvas() const { return MyCanvas.get(); }

private:
    tumblix::Ref<tumblix::CanvasGroup> MyCanvas;
    tumblix::CallbackToken expired_;
};

class UiFinishScreens : public tumblix::Component {
public:
    tumblix::Ref<tumblix::GameObject> Eliminated;
    tumblix::Ref<tumblix::GameObject> EliminatedReward; // with the eliminated panel in the last show
    tumblix::Ref<tumblix::GameObject> Passed;
    tumblix::Ref<tumblix::GameObject> Win;

    void Start() override;
    void ResetScreen();
    void ShowPassed();
    void ShowWin();
    void ShowEliminated(bool wonReward);
    void SpectatorChange();

    tumblix::CanvasGroup* canvas() const { return _canvasGroup.get(); }

private:
    void FadeIn(const tumblix::Ref<tumblix::GameObject>& panel);
    tumblix::Ref<tumblix::CanvasGroup> _canvasGroup;
};

class FinishUiDisplay : public tumblix::Component {};

class UiManager : public Singleton<UiManager> {
public:
    tumblix::Ref<::UiGameplay> UiGameplay;
    tumblix::Ref<::UiFinishScreens> UiFinishScreens;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void UpdateUiForNewShow(const Show& theShow);

private:
    tumblix::CallbackToken progression_;
};
