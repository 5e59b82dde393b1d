// A client reduced to the menu scene, for the process tests of what a player is granted there: loads the
// profile and the preferences from the data folder, opens the menu (which credits the last match's battle
// points) and makes one grant. Given an event and a count, it kills itself with SIGKILL at that event's
// n-th occurrence, as a crash there would ("start": before the menu opens; "done": once the grant is made);
// otherwise it prints the profile's figures and exits.
#include "engine/core/DataFolder.h"
#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "game/customization/Body.h"
#include "game/menus/MenuHandler.h"
#include "game/menus/RateUsMenu.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/profile/UWorld.h"
#include "game/progression/RewardFunction.h"
#include "game/progression/SpinHandler.h"
#include "game/scenes/GameScenes.h"
#include "game/services/AdsManager.h"
#include "game/wallet/WalletManager.h"
#include "net/service/NetworkService.h"
#include "sdk/ads/MobileAds.h"
#include "sdk/analytics/Analytics.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Menu::RewardFunction;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;

namespace {

std::string killEvent;
int killAt = 0;
int seen = 0;

void Event(const std::string& event) {
    if (event != killEvent || ++seen != killAt) return;
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// Frames, with the ads stand-in's callbacks let through, until the condition holds.
bool StepUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
        ads::MobileAds::WaitIdle();
        Engine::Step();
    }
    return done();
}

// Ready as the player's button sees it: loaded in the ads SDK and its "loaded" event handled on the main
// thread. A request in between shows the ad and replaces it, and that show pays nothing.
bool RewardedReady() {
    const AdsManager& ads = AdsManager::Instance();
    return ads.CheckIfRewardedIsReady() && ads.RewardIsLoading;
}

Player& Profile() {
    return *UWorld::playerSaveData;
}

bool Grant(const std::string& action) {
    if (action == "menu") return true;
    if (action == "rate-us") {
        RateUsMenu* rate = FindObjectOfType<MenuHandler>()->_rateUs.get();
        if (!rate) return false;
        rate->StartRateUs();
        rate->RateStar(5);
        tumblix::Button* yes = rate->yesButton.get();
        if (!yes) return false;
        yes->Press();
        return true;
    }
    if (action == "coin" || action == "gem" || action == "xp" || action == "spin-point") {
        auto* hooks = FindObjectOfType<RewardFunction>(true);
        if (!hooks) return false;
        if (action == "coin") hooks->CoinReward(250);
        if (action == "gem") hooks->GemReward(20);
        if (action == "xp") hooks->XP_Reward();
        if (action == "spin-point") hooks->GetSpinPoint();
        return true;
    }
    if (action == "spin-ad") {
        auto* spin = FindObjectOfType<SpinHandler>(true);
        if (!spin || !StepUntil(RewardedReady)) return false;
        spin->GetFreeSpin();
        return StepUntil([] { return Profile().spinPoint == 1; });
    }
    if (action == "skin-ad") {
        auto gloves = Resources::Load<Body>("Costumize/3_Gloves/Gloves_03");
        if (!gloves || !gloves->withAds || !StepUntil(RewardedReady)) return false;
        gloves->BuyElement();
        return StepUntil([] { return Profile().ads.characteAds == 1; });
    }
    if (action == "wheel-coins") {
        auto* spin = FindObjectOfType<SpinHandler>(true);
        if (!spin) return false;
        const int before = WalletManager::Balance(TypeOfCurrensy::Gold);
        spin->CoinReward(200);
        return StepUntil([before] { return WalletManager::Balance(TypeOfCurrensy::Gold) == before + 200; });
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: grant_client DATA_DIR ACTION [EVENT N]\n");
        return 2;
    }
    const std::string action = argv[2];
    if (argc == 5) {
        killEvent = argv[3];
        killAt = std::atoi(argv[4]);
    }
    DataFolder::Override(argv[1]);
    Engine::SetClock(std::make_shared<ManualClock>());
    Analytics::Initialize();
    EventLog::AddObserver(Event);
    Event("start");
    UWorld::playerSaveData = std::make_unique<Player>(*SaveUtility::MSave::LoadData(Player(), "playerData"));
    WalletManager::Initialize(UWorld::playerSaveData->walletData);
    NetworkService::Configure({}, [](const NetworkSettings&) { return nullptr; });
    ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
    game::RegisterGameScenes();
    SceneManager::LoadScene(game::kMenuScene);
    Engine::Step();
    if (!Grant(action)) {
        std::fprintf(stderr, "grant_client: %s could not be made\n", action.c_str());
        return 1;
    }
    Event("done");
    const Player& p = Profile();
    std::printf("gold %d gems %d level %d experience %d spin %d freePoint %d skinAds %d battlePoint %d "
                "rateUs %d\n",
                WalletManager::Balance(TypeOfCurrensy::Gold), WalletManager::Balance(TypeOfCurrensy::Gem),
                p.experience.lvl, p.experience.battleExperience, p.spinPoint, p.rewards.isFreePoint ? 1 : 0,
                p.ads.characteAds, Prefs::GetInt("BattlePoint"), Prefs::GetInt("RateUs"));
    std::fflush(stdout);
    Engine::Reset();
    return 0;
}
