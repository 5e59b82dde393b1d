// The rate-us dialog: one to five stars, Yes (the first rating pays 20 gems; four or five stars on Android
// open the store's review flow) or No. Its state lives in the preference keys "RateUs" (stars given) and
// "RateNo" (declined).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "sdk/review/Review.h"

#include <optional>
#include <string>
#include <vector>

namespace tumblix {
class Button;
class GameObject;
} // namespace tumblix

class RateUsMenu : public tumblix::Component {
public:
    static constexpr int kFirstRatingGems = 20;
    static constexpr float kCloseDelay = 0.5f;

    // Designer data, set before the creation step.
    tumblix::Ref<tumblix::Button> yesButton;
    tumblix::Ref<tumblix::Button> noButton;
    std::vector<tumblix::Ref<tumblix::GameObject>> stars; // first to last, each with an image
    std::string star_full;
    std::string star_null;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Opens the dialog, unless the player has both declined and rated.
    void StartRateUs();
    void RateStar(int s) { ratedStars = s; }
    // Lights the first `index` stars.
    void Highlight(int index);
    int RatedStars() const { return ratedStars; }
    bool HasReviewInfo() const { return _reviewInfo.has_value(); }

private:
    void RateUsYes();
    void RateUsNo();
    tumblix::Routine Request();
    tumblix::Routine OpenStoreReview();
    tumblix::Routine CloseRateUs(float t);
    void SetStarsTouchable(bool on);

    int ratedStars = 0;
    tumblix::review::ReviewManager _reviewManager;
    std::optional<tumblix::review::ReviewInfo> _reviewInfo;
};
