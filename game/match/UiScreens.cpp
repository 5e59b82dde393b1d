/*
 * Connects match events to the texts, controls and panels of the screen. The manager finds the two
 * screens among its children, hands a new show's texts to the gameplay screen and forwards
 * progress updates to it while enabled. The gameplay screen listens for the countdown's expiry
 * itself. The finish panels share one canvas group and one fade, so showing one of them first
 * hides the others.
 */
#include "game/match/UiScreens.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "game/match/UiCountdownTimer.h"
#include "game/match/Watching.h"

using namespace tumblix;

// ---- UiGameplay ----

void UiGameplay::Start() {
    MyCanvas = GetComponent<CanvasGroup>();
    if (MyCanvas) MyCanvas->SetBlocksRaycasts(false);
}

void UiGameplay::OnEnable() {
    // The callback list is static and the lambda holds this, so the token must be kept and removed
    // in OnDisable; otherwise the list could call a destroyed screen.
    expired_ = UiCountdownTimer::OnCountdownTimerHasExpired.Add([this] { GameStarted(); });
}

void UiGameplay::OnDisable() {
    UiCountdownTimer::OnCountdownTimerHasExpired.Remove(expired_);
}

void UiGameplay::GameStarted() {
    if (MyCanvas) MyCanvas->SetBlocksRaycasts(true);
}

void UiGameplay::PrepareUiForShow(const Show& theShow) {
    theShow.UpdateProgressionText();
    if (ProgresionText) ProgresionText->SetText(theShow.ProgresionText);
    if (ObjectiveText) ObjectiveText->SetText(theShow.ObjectiveText);
}

void UiGameplay::UpdateProgression(const std::string& progresionText) {
    if (ShowProgress) ShowProgress->SetText(progresionText);
}

void UiGameplay::DisplayProgress(ShowType, int) {
    Debug::LogError("ERROR ERROR ERROR ERROR ERROR ERROR ERROR");
}

void UiGameplay::ShowNotice(const std::string& text) {
    if (Notice) {
        Notice->SetText(text);
        Notice->gameObject().SetActive(true);
    }
}

// ---- UiFinishScreens ----

void UiFinishScreens::Start() {
    _canvasGroup = GetComponent<CanvasGroup>();
    if (_canvasGroup) _canvasGroup->SetAlpha(0);
}

// The loop takes the addresses of the references, and an unassigned panel is skipped.
void UiFinishScreens::ResetScreen() {
    for (const auto* panel : {&Eliminated, &Passed, &Win})
        if (*panel) (*panel)->SetActive(false);
}

void UiFinishScreens::FadeIn(const Ref<GameObject>& panel) {
    ResetScreen();
    if (_canvasGroup) {
        // Alpha is still 1 after an earlier panel's fade, so it goes back to 0 to let the next
        // panel fade in too.
        _canvasGroup->SetAlpha(0);
        Tween::Fade(*_canvasGroup, 1.0f, 0.5f);
    }
    // Must follow ResetScreen, which would switch this panel off again.
    if (panel) panel->SetActive(true);
}

void UiFinishScreens::ShowPassed() {
    FadeIn(Passed);
}

void UiFinishScreens::ShowWin() {
    FadeIn(Win);
}

void UiFinishScreens::ShowEliminated(bool wonReward) {
    FadeIn(Eliminated);
    if (wonReward && EliminatedReward) EliminatedReward->SetActive(true);
}

void UiFinishScreens::SpectatorChange() {
    SpectatorManager::Instance().SpectacleSpectatorNext();
}

// ---- UiManager ----

void UiManager::Awake() {
    Singleton<UiManager>::Awake();
    // The leading :: picks the type, because the member of the same name hides it inside this
    // class.
    UiGameplay = GetComponentInChildren<::UiGameplay>();
    UiFinishScreens = GetComponentInChildren<::UiFinishScreens>();
}

void UiManager::OnEnable() {
    progression_ = Show::onProgressionUpdate.Add([this](const std::string& text) {
        // The screen is tested at each update, not when subscribing, so progress texts are dropped
        // while there is none.
        if (UiGameplay) UiGameplay->UpdateProgression(text);
    });
}

void UiManager::OnDisable() {
    Show::onProgressionUpdate.Remove(progression_);
}

void UiManager::UpdateUiForNewShow(const Show& theShow) {
    if (UiGameplay) UiGameplay->PrepareUiForShow(theShow);
}
