/*
 * The dialog runs on two preferences, a star count picked through RateStar, and review information
 * fetched ahead of time. StartRateUs shows the panel and starts Request, whose result waits in
 * _reviewInfo until RateUsYes may spend it in OpenStoreReview. Both answers end in CloseRateUs,
 * which hides the panel after a short delay. The coroutines run beside the button handlers, so Yes
 * can come before the request has finished.
 */
#include "game/menus/RateUsMenu.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/menus/SoundController.h"
#include "game/profile/UWorld.h"
#include "game/wallet/WalletManager.h"
#include "sdk/analytics/Analytics.h"

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;
using tumblix::Analytics;
using tumblix::Prefs;

void RateUsMenu::Awake() {
    if (tumblix::Button* yes = yesButton.get())
        yes->onClick.AddPersistentCall(*this, &RateUsMenu::RateUsYes, "RateUsYes");
    if (tumblix::Button* no = noButton.get())
        no->onClick.AddPersistentCall(*this, &RateUsMenu::RateUsNo, "RateUsNo");
}

void RateUsMenu::OnEnable() {
    SetStarsTouchable(true);
    // Only the picture comes from the saved rating. ratedStars is not loaded, so Yes has no effect
    // until RateStar has been called.
    Highlight(Prefs::GetInt("RateUs"));
}

void RateUsMenu::OnDisable() {
    SetStarsTouchable(false);
    Highlight(0);
}

void RateUsMenu::SetStarsTouchable(bool on) {
    for (const auto& star : stars)
        if (tumblix::GameObject* s = star.get())
            if (auto* image = s->GetComponent<tumblix::Image>()) image->SetRaycastTarget(on);
}

// With index 3, stars 0, 1 and 2 are full and the rest empty; 0 clears the row, and an index past
// the end lights all of it.
void RateUsMenu::Highlight(int index) {
    for (int k = 0; k < static_cast<int>(stars.size()); ++k)
        if (tumblix::GameObject* s = stars[static_cast<std::size_t>(k)].get())
            if (auto* image = s->GetComponent<tumblix::Image>())
                image->SetSprite(k < index ? star_full : star_null);
}

void RateUsMenu::StartRateUs() {
    if (Prefs::GetInt("RateNo") == 1 && Prefs::GetInt("RateUs") != 0) return;
    gameObject().SetActive(true);
    StartCoroutine(Request());
}

tumblix::Routine RateUsMenu::Request() {
    tumblix::Task<tumblix::review::ReviewInfo> request = _reviewManager.RequestReviewFlow();
    try {
        // Stored only on success, so an empty _reviewInfo covers both a failed request and one
        // still running.
        _reviewInfo = co_await request;
    } catch (const tumblix::review::ReviewError&) {
        // Not reported: without the information a later launch has nothing to open.
    }
}

void RateUsMenu::RateUsYes() {
    // Without a chosen star there is nothing to record, and nothing is paid.
    if (ratedStars <= 0) return;
    Player* player = UWorld::playerSaveData.get();
    // The profile notes the gems it holds: a kill between its save and the rating's pays neither twice
    // nor never.
    const bool firstRating = Prefs::GetInt("RateUs") == 0 && !(player && player->rateUsPaid);
    if (firstRating) {
        WalletManager::AddMoney(kFirstRatingGems, TypeOfCurrensy::Gem);
        // The mark is set before the save so that gems and mark reach the file together. If the
        // run ends before "RateUs" is written, the next Yes finds the preference at 0 but the mark
        // set, and pays nothing.
        if (player) player->rateUsPaid = true;
        UWorld::AutoSave();
        Analytics::NewResourceEvent(tumblix::ResourceFlowType::Source, "Gem", 5, "Reward", "RateUS");
    }
    Prefs::SetInt("RateUs", ratedStars);
    Analytics::NewDesignEvent("RateUs", ratedStars);
    if (ratedStars > 3 && tumblix::Application::platform() == tumblix::RuntimePlatform::Android)
        StartCoroutine(OpenStoreReview());
    StartCoroutine(CloseRateUs(kCloseDelay));
    // Must follow the write of "RateUs": ResetUI reads that preference to decide whether the badge
    // still shows.
    if (SoundController* settings = tumblix::FindObjectOfType<SoundController>()) settings->ResetUI();
}

tumblix::Routine RateUsMenu::OpenStoreReview() {
    if (!_reviewInfo) {
        // The request failed or has not completed: there is nothing to launch.
        Analytics::NewErrorEvent(tumblix::ErrorSeverity::Warning, "[RateUS] error request");
        co_return;
    }
    tumblix::Task<> launch = _reviewManager.LaunchReviewFlow(*_reviewInfo);
    bool failed = false;
    try {
        co_await launch;
    } catch (const tumblix::review::ReviewError&) {
        failed = true;
    }
    // The information serves one launch, whether it succeeded or failed; another launch needs a
    // new Request.
    _reviewInfo.reset();
    if (failed) Analytics::NewErrorEvent(tumblix::ErrorSeverity::Warning, "[RateUS] error request");
}

void RateUsMenu::RateUsNo() {
    // Records the refusal alone. "RateUs" stays as it is, so a player who has never rated can
    // still be asked again.
    Prefs::SetInt("RateNo", 1);
    StartCoroutine(CloseRateUs(kCloseDelay));
}

tumblix::Routine RateUsMenu::CloseRateUs(float t) {
    co_await tumblix::WaitForSeconds(t);
    gameObject().SetActive(false);
}
