// The menu scene "MainMenu": the menu controller with its panel stack (main screen, lobby, battle pass,
// settings), the top bar (level, back button, title, name, wallet), the preview character, the rate-us
// dialog, the insufficient-money panel and the developer overlays. Panels are built active, so that their
// creation has run before the controller's first-frame step credits the last match's battle points; the
// controller then hides all but the root.
#include "game/scenes/GameScenes.h"
#include "game/scenes/LobbyPanel.h"
#include "game/scenes/MetaPanels.h"
#include "game/scenes/SceneWidgets.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/customization/CharacterCreator.h"
#include "game/menus/Debuger.h"
#include "game/menus/MenuData.h"
#include "game/menus/MenuHandler.h"
#include "game/menus/RateUsMenu.h"
#include "game/menus/SoundController.h"
#include "game/profile/GameSettings.h"
#include "game/progression/BattlePass.h"
#include "game/progression/RandomReward.h"
#include "game/progression/RewardFunction.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/MoneyManager.h"
#include "game/wallet/TransactionHandler.h"

namespace tumblix::game {
namespace {

using Assets::BattlePass::BattleSlider;
using Assets::Scripts::Menu::Menu;
using Assets::Scripts::Menu::RewardFunction;
using Assets::Scripts::Monetization::RandomReward;
using Assets::Scripts::Monetization::RewardOffers;
using Assets::Scripts::Utility::SwichToggle;

// The three templates are handed around by name only: BuildBattlePass passes on the names of the
// slot and the marker, BuildTopBar that of the coin. Each function here builds onto the root of a
// fresh instance and runs only on instantiation, so registering makes no objects.
void RegisterMenuTemplates() {
    Templates::Register(kBattleSlotTemplate, [](GameObject& root) {
        root.AddComponent<RectTransform>().SetSizeDelta({100, 115});
        Fill(root, kPanel);
        root.AddComponent<Button>();
        GameObject& highlight = Widget(root, "Highlight", {108, 123});
        Fill(highlight, {1, 1, 1, 0.35f}).SetRaycastTarget(false);
        highlight.SetActive(false);
        // The three rarity strips share one place at the slot's foot: 8 high and centred at -53,
        // they reach down to -57, just inside the slot's edge at -57.5. Frame0 to Frame2 take the
        // colours kRarity[0] to kRarity[2].
        GameObject& frames = Widget(root, "Rarity", {100, 115});
        for (int r = 0; r < 3; ++r)
            Fill(Widget(frames, "Frame" + std::to_string(r), {100, 8}, {0, -53}), kRarity[r])
                .SetRaycastTarget(false);
        Widget(root, "Background", {90, 70}, {0, 10});
        Fill(Widget(root, "Lock", {30, 30}, {35, 42}), {0.2f, 0.2f, 0.2f, 0.9f}).SetRaycastTarget(false);
        Fill(Widget(root, "Icon", {60, 60}, {0, 10}), kLight).SetRaycastTarget(false);
        Label<Text>(root, "Amount", {0, -36}, kLight, 20);
        Fill(Widget(root, "Free", {30, 16}, {-35, 48}), {0.3f, 0.8f, 0.4f, 1}).SetRaycastTarget(false);
    });
    Templates::Register(kBattleMarkerTemplate, [](GameObject& root) {
        root.AddComponent<RectTransform>().SetSizeDelta({40, 24});
        Widget(root, "Background", {40, 24});
        Fill(Widget(root, "Reached", {40, 4}, {0, -14}), kButton).SetRaycastTarget(false);
        Label<Text>(root, "Level", {0, 0}, kButton, 20);
    });
    // One template serves both currencies: the gold and the gem picture lie on the same spot at
    // the same size. Both are active as built, so an instance has the two of them until one is
    // switched off.
    Templates::Register(kCoinTemplate, [](GameObject& root) {
        root.AddComponent<RectTransform>().SetSizeDelta({40, 40});
        Fill(Widget(root, "Gold", {40, 40}), kGold).SetRaycastTarget(false);
        Fill(Widget(root, "Gem", {40, 40}), kGem).SetRaycastTarget(false);
    });
}

GameObject& UiFind(GameObject& root, const std::string& name) {
    return root.transform().Find(name)->gameObject();
}

// At 900 high and centred at -90 a panel spans y -540 to 360, which leaves the top 180 units of
// the 1080 canvas to the top bar. Changing one height means changing the other.
Menu& MakePanel(GameObject& canvas, const std::string& name) {
    GameObject& panel = Widget(canvas, name, {1920, 900}, {0, -90});
    return panel.AddComponent<Menu>();
}

// Fills in the handler's and the wallet's references while it builds. BuildMenu later finds the
// MoneyManager through the name TopBar, so the object's name and the component's place on the bar
// itself are both relied on.
void BuildTopBar(GameObject& canvas, MenuHandler& handler, const MenuData& d) {
    GameObject& bar = Widget(canvas, "TopBar", {1920, 180}, {0, 450});
    Fill(bar, kPanel);

    GameObject& level = Widget(bar, "LevelDisplay", {420, 120}, {-700, 0});
    level.SetActive(
        false); // shown by the menu start once the last match is credited, so it reads the new level
    auto& slider = level.AddComponent<BattleSlider>();
    slider._sliderLevel = &MakeSlider(level, "Experience", {300, 30}, {40, -20}, kButton);
    slider._levelGUI = &Label<RichText>(level, "Level", {-170, 0}, kButton, 56);
    slider._experienceGUI = &Label<RichText>(level, "ExperienceText", {40, 25}, kLight, 26);
    handler._lvlObj = &level;

    handler._backButton = &MakeButton(bar, "BackButton", d.Text("back"), {-760, 0}, kQuietButton, {240, 90});
    // The title names the panel last opened and is left as it is by going back: it shows with the back
    // button, so the root panel never shows a closed panel's name.
    handler._menuName = &Label<RichText>(handler._backButton->gameObject(), "MenuTitle", {460, 0}, kLight, 44);

    handler._name = &Label<RichText>(bar, "PlayerName", {120, 30}, kLight, 36);
    GameObject& field = Widget(bar, "NameField", {360, 50}, {120, -35});
    Fill(field, kBackdrop);
    auto& input = field.AddComponent<InputField>();
    input.onEndEdit.AddDynamicCall(handler, &MenuHandler::ChangeName, "ChangeName");
    handler._nameField = &input;

    auto& money = bar.AddComponent<MoneyManager>();
    GameObject& gold = Widget(bar, "Gold", {240, 60}, {560, 0});
    Fill(Widget(gold, "Icon", {50, 50}, {-95, 0}), {1, 1, 1, 1}).SetSprite("Icons/Gold");
    money._goldAmount = &Label<RichText>(gold, "Amount", {30, 0}, kLight, 36);
    GameObject& gem = Widget(bar, "Gem", {240, 60}, {820, 0});
    Fill(Widget(gem, "Icon", {50, 50}, {-95, 0}), {1, 1, 1, 1}).SetSprite("Icons/Gem");
    money._gemAmount = &Label<RichText>(gem, "Amount", {30, 0}, kLight, 36);
    money._target = {&gold, &gem};
    money._animCoinPref = kCoinTemplate;
    money._maxCoin = d.maxCoin;
    money._spread = d.spread;
    money._minAnimDuration = d.minAnimDuration;
    money._maxAnimDuration = d.maxAnimDuration;
}

BattlePass& BuildBattlePass(Menu& panel, const MenuData& d) {
    GameObject& root = panel.gameObject();
    auto& pass = root.AddComponent<BattlePass>();
    // If the asset is missing, _reward keeps its initial value and the panel is still built.
    if (auto pieces = Resources::Load<BattlePieces>("Menu/BattlePass")) pass._reward = pieces->pieces;
    pass._slotPref = kBattleSlotTemplate;
    pass._countPref = kBattleMarkerTemplate;
    // The area is an exact grid: 11 columns of 110 make 1210 and six rows of 125 make 750, so it
    // takes 66 slots. Columns, cell and size have to change together.
    pass._slotContent = &Widget(root, "Slots", {1210, 750}, {-310, 30});
    pass._columns = 11;
    pass._cell = {110, 125};
    // Same size as the slot area but moved 35 left and 45 up (-345 against -310, 75 against 30),
    // so a marker laid on the same cells sits towards the upper left of its slot.
    pass._countContent = &Widget(root, "Markers", {1210, 750}, {-345, 75});
    pass._slider = &MakeSlider(root, "Progress", {1400, 24}, {-200, -400}, kButton);
    GameObject& buy = MakeButton(root, "BuyPremium", d.Text("buyPremium"), {700, -400}).gameObject();
    buy.GetComponent<Button>()->onClick.AddPersistentCall(pass, &BattlePass::BuyBattlePass, "BuyBattlePass");
    pass._buyBtn = &buy;
    pass._btnSelect = &MakeButton(root, "Select", d.Text("select"), {350, -400}, kQuietButton, {220, 70});
    pass._btnBuyGold = &MakeButton(root, "Unlock", d.Text("unlock"), {120, -400}, kButton, {220, 70});
    pass._btnBuyGold->onClick.AddPersistentCall(pass, &BattlePass::BuyBattlePass, "BuyBattlePass");
    pass._btnSelect->gameObject().SetActive(false);
    pass._btnBuyGold->gameObject().SetActive(false);
    // The experience button is made only when the developer setting is on; in other menus the
    // object does not exist at all.
    if (GameSettings::Current().developer)
        MakeButton(root, "DebugXP", d.Text("debugXp"), {-820, -400}, kQuietButton, {200, 60})
            .onClick.AddPersistentCall(pass, &BattlePass::DebugAddXP, "DebugAddXP");
    return pass;
}

// Adds its components to the panel's root and wires each control as it is made. The free-gems
// badge is left without a click handler here, since the rating dialog it opens is built later;
// BuildMenu finds the badge by its name and adds the call.
void BuildSettings(Menu& panel, MenuHandler& handler, const MenuData& d) {
    GameObject& root = panel.gameObject();
    Fill(Widget(root, "Frame", {900, 700}), kPanel);
    auto& settings = root.AddComponent<SoundController>();
    settings.socialLink = GameSettings::Current().socialLink;
    Label<Text>(root, "EffectsLabel", {-250, 220}, kLight, 36).SetText(d.Text("effects"));
    settings.efectSlider = &MakeSlider(root, "Effects", {400, 30}, {150, 220}, kButton);
    settings.efectSlider->onValueChanged.AddPersistentCall(settings, &SoundController::SetUIVolume,
                                                           "SetUIVolume");
    Label<Text>(root, "MusicLabel", {-250, 120}, kLight, 36).SetText(d.Text("music"));
    settings.musicSlider = &MakeSlider(root, "Music", {400, 30}, {150, 120}, kButton);
    settings.musicSlider->onValueChanged.AddPersistentCall(settings, &SoundController::SetMusicVolume,
                                                           "SetMusicVolume");
    Label<Text>(root, "VibrationLabel", {-250, 20}, kLight, 36).SetText(d.Text("vibration"));
    GameObject& vibration = Widget(root, "Vibration", {120, 50}, {150, 20});
    Fill(vibration, kQuietButton);
    vibration.AddComponent<Toggle>();
    // The handle is 50 wide at -35, so its left edge is at -60, flush with the left end of the 120
    // wide track; the mirrored place is +35.
    GameObject& handle = Widget(vibration, "Handle", {50, 50}, {-35, 0});
    Fill(handle, kLight).SetRaycastTarget(false);
    vibration.AddComponent<SwichToggle>()._uiHandleRectTransform = handle.GetComponent<RectTransform>();

    GameObject& badge = Widget(root, "FreeGems", {220, 50}, {300, -90});
    Fill(badge, kGem);
    Label<Text>(badge, "Text", {0, 0}, kInk, 28).SetText(d.Text("freeGems"));
    badge.AddComponent<Button>();
    settings._freeGem = &badge;
    MakeButton(root, "Social", d.Text("social"), {-200, -200}, kQuietButton)
        .onClick.AddPersistentCall(settings, &SoundController::OpenInstagram, "OpenInstagram");
    Button& close = MakeButton(root, "Close", d.Text("close"), {200, -200});
    close.onClick.AddPersistentCall(settings, &SoundController::ClosePanel, "ClosePanel");
    close.onClick.AddPersistentCall(handler, &MenuHandler::OnBack, "OnBack");

    GameObject& info = Widget(root, "Info", {700, 120}, {0, -300});
    Fill(info, kOverlay);
    Label<Text>(info, "Text", {0, 0}, kLight, 26).SetText(d.Text("info"));
    // The component is on the panel root and not on the info box, because hiding the box would
    // switch off a component sitting on it.
    auto& infower = root.AddComponent<Infower>();
    infower.InfoPanel = &info;
    info.SetActive(false);
    MakeButton(root, "InfoButton", "?", {380, 300}, kQuietButton, {70, 70})
        .onClick.AddPersistentCall(infower, &Infower::OnTriggerInfo, "OnTriggerInfo");
}

// Builds the dialog switched off, so its fields are filled in before StartRateUs shows it. Yes and
// No are handed over without a call of their own here, while the stars are wired in the loop.
RateUsMenu& BuildRateUs(GameObject& canvas, const MenuData& d) {
    GameObject& dialog = Widget(canvas, "RateUs", {1920, 1080});
    dialog.SetActive(false); // shown by StartRateUs
    Fill(dialog, kOverlay);
    Fill(Widget(dialog, "Frame", {900, 500}), kPanel);
    Label<Text>(dialog, "Title", {0, 160}, kLight, 44).SetText(d.Text("rateTitle"));
    auto& rate = dialog.AddComponent<RateUsMenu>();
    rate.star_full = "Icons/StarFull";
    rate.star_null = "Icons/StarEmpty";
    // k is the rating, from 1 to 5, and also places the star: (k - 3) * 130 gives x -260, -130, 0,
    // 130 and 260, centred with gaps of 30. The stars are appended in this order, so the star for
    // rating k lies at index k - 1.
    for (int k = 1; k <= 5; ++k) {
        GameObject& star =
            Widget(dialog, "Star" + std::to_string(k), {100, 100}, {static_cast<float>(k - 3) * 130, 20});
        Fill(star, {1, 1, 1, 1}).SetSprite(rate.star_null);
        Button& button = star.AddComponent<Button>();
        button.onClick.AddPersistentCall(rate, &RateUsMenu::RateStar, k, "RateStar");
        button.onClick.AddPersistentCall(rate, &RateUsMenu::Highlight, k, "Highlight");
        rate.stars.emplace_back(&star);
    }
    rate.yesButton = &MakeButton(dialog, "Yes", d.Text("yes"), {-200, -160});
    rate.noButton = &MakeButton(dialog, "No", d.Text("no"), {200, -160}, kQuietButton);
    return rate;
}

GameObject& BuildInsufficientMoney(GameObject& canvas, const MenuData& d) {
    GameObject& panel = Widget(canvas, "InsufficientMoney", {1920, 1080});
    Fill(panel, kOverlay);
    Label<Text>(panel, "Text", {0, 60}, kLight, 44).SetText(d.Text("notEnough"));
    Button& ok = MakeButton(panel, "Ok", d.Text("ok"), {0, -100});
    // The listener captures a Ref and not a plain pointer, so a call after the panel object is
    // destroyed finds null and does nothing.
    ok.onClick.AddListener(panel, [ref = Ref<GameObject>(panel)] {
        if (GameObject* p = ref.get()) p->SetActive(false);
    });
    panel.SetActive(false);
    return panel;
}

// Called in developer mode only. The two components on the managers object are active from the
// start, while those on the overlay wait until it is switched on. The watched text is the player
// name label, so the top bar has to be built first.
void BuildDeveloperOverlays(GameObject& managers, GameObject& canvas, RichText& watched) {
    managers.AddComponent<BuildManager>();
    managers.AddComponent<Debuger>();
    GameObject& overlay = Widget(canvas, "DeveloperOverlay", {600, 400}, {-650, -300});
    overlay.SetActive(false); // developer data, switched on by hand
    auto& text = overlay.AddComponent<TextDebuger>();
    text.debugText = &Label<Text>(overlay, "Report", {0, 120}, kLight, 20);
    text.text = &watched;
    auto& options = overlay.AddComponent<OptionsDev>();
    Slider* sliders[4];
    // The slider rows are 50 apart: i from 0 to 3 gives y 40, -10, -60 and -110. The array only
    // carries them to the four separate fields after the loop.
    for (int i = 0; i < 4; ++i)
        sliders[i] = &MakeSlider(overlay, "Slider" + std::to_string(i + 1), {400, 24}, {0, 40.0f - 50.0f * i},
                                 kButton);
    options.Slider1 = sliders[0];
    options.Slider2 = sliders[1];
    options.Slider3 = sliders[2];
    options.Slider4 = sliders[3];
}

void BuildMenu(Scene& scene) {
    // d refers either to the loaded asset or to the default-constructed fallback, so a missing
    // asset still gives a menu. Both are held only until BuildMenu returns; a callback that
    // outlives it must copy what it needs and not capture d.
    const std::shared_ptr<const MenuData> loaded = Resources::Load<MenuData>("Menu/Menu");
    const MenuData fallback;
    const MenuData& d = loaded ? *loaded : fallback;
    // A sound player that already exists is reused, so coming back to the menu does not add a
    // second; without a registered template none is instantiated.
    if (!FindObjectOfType<Sound::SoundMaster>() && Templates::Has(kSoundPlayerTemplate))
        Templates::Instantiate(kSoundPlayerTemplate);

    GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag(Camera::kMainCameraTag);
    camera.AddComponent<Camera>().SetBackgroundColor(kBackdrop);
    camera.transform().SetPosition({0, 1.2f, -6});
    GameObject& preview = scene.CreateObject("PreviewCharacter");
    preview.transform().SetPosition({2.2f, -0.6f, 0});
    preview.transform().Rotate({0, 180, 0});
    preview.AddComponent<CharacterCreator>().BuildPieces(preview.CreateChild("MeshRoot").transform());

    GameObject& managers = scene.CreateObject("Managers");
    auto& handler = managers.AddComponent<MenuHandler>();
    managers.AddComponent<RewardFunction>();
    auto& transaction = managers.AddComponent<TransactionHandler>();

    GameObject& canvas = scene.CreateObject("Canvas");
    auto& canvasRect = canvas.AddComponent<RectTransform>();
    canvasRect.SetSizeDelta({1920, 1080}); // no backdrop: the preview character shows through

    Menu& main = MakePanel(canvas, "Main");
    Menu& pass = MakePanel(canvas, "BattlePass");
    Menu& settings = MakePanel(canvas, "Settings");
    // The lobby is the one panel not made by MakePanel: it covers the full 1920 by 1080 and
    // arrives switched off, because showing it connects. Its Menu is added from outside, so the
    // lobby builder itself knows nothing of the panel stack.
    GameObject& lobby = BuildLobbyPanel(canvas);
    Menu& lobbyMenu = lobby.AddComponent<Menu>();
    Menu& customize = MakePanel(canvas, "Customize");
    Menu& shop = MakePanel(canvas, "Shop");
    Menu& inventory = MakePanel(canvas, "Inventory");
    Menu& spin = MakePanel(canvas, "Spin");
    Menu& daily = MakePanel(canvas, "DailyChest");
    // A new panel needs a place in this list as well as a way to open it. The order here is not
    // the creation order: the lobby comes second, ahead of the battle pass.
    handler._allMenu = {&main, &lobbyMenu, &pass, &settings, &customize, &shop, &inventory, &spin, &daily};

    // The lobby is opened by a call to OpenMenu wired on the button itself; the panels below are
    // given their button through _openButton instead.
    MakeButton(main.gameObject(), "OpenLobby", d.Text("play"), {-500, 0}, kButton, {420, 140})
        .onClick.AddPersistentCall(lobbyMenu, &Menu::OpenMenu, "OpenLobby");
    pass._openButton = &MakeButton(main.gameObject(), "OpenBattlePass", d.Text("battlePass"), {-500, -200});
    settings._openButton =
        &MakeButton(main.gameObject(), "OpenSettings", d.Text("settings"), {-500, -330}, kQuietButton);
    customize._openButton = &MakeButton(main.gameObject(), "OpenCustomize", d.Text("customize"), {-100, 250});
    shop._openButton = &MakeButton(main.gameObject(), "OpenShop", d.Text("shop"), {-100, 120});
    inventory._openButton = &MakeButton(main.gameObject(), "OpenInventory", d.Text("inventory"), {-100, -10});
    AddChestBadge(inventory._openButton->gameObject());
    spin._openButton = &MakeButton(main.gameObject(), "OpenSpin", d.Text("spin"), {-100, -140});
    daily._openButton = &MakeButton(main.gameObject(), "OpenDailyChest", d.Text("dailyChest"), {-100, -270});
    GameObject& offer = Widget(main.gameObject(), "RewardOffer", {300, 110}, {-500, 250});
    Fill(offer, kGem);
    offer.AddComponent<Button>();
    auto& random = offer.AddComponent<RandomReward>();
    if (auto offers = Resources::Load<RewardOffers>("Menu/RewardOffers")) random._rewards = offers->rewards;
    random._image = &Fill(Widget(offer, "Icon", {70, 70}, {-100, 0}), kLight);
    random._image->SetRaycastTarget(false);
    random._amount = &Label<RichText>(offer, "Amount", {40, 0}, kInk, 30);

    // Order counts here: BuildSpinPanel needs the MoneyManager that BuildTopBar adds, and the
    // developer overlays need the name label that it stores in the handler. The free-gems call
    // further down needs both the settings panel and the rating dialog.
    handler._battlePass = &BuildBattlePass(pass, d);
    BuildSettings(settings, handler, d);
    BuildTopBar(canvas, handler, d);
    BuildCustomizePanel(customize.gameObject(), d);
    BuildShopPanel(shop.gameObject(), d);
    BuildInventoryPanel(inventory.gameObject(), d);
    BuildSpinPanel(spin.gameObject(),
                   *canvas.transform().Find("TopBar")->gameObject().GetComponent<MoneyManager>(), d);
    BuildDailyChest(daily.gameObject(), canvas, d);
    // Built hidden: their creation runs when first opened (opening the inventory resets the new-chest count,
    // closing the daily chest saves).
    for (Menu* panel : {&customize, &shop, &inventory, &spin, &daily})
        panel->gameObject().SetActive(false);
    handler._rateUs = &BuildRateUs(canvas, d);
    // The settings' free-gems badge offers the rating too.
    UiFind(settings.gameObject(), "FreeGems")
        .GetComponent<Button>()
        ->onClick.AddPersistentCall(*handler._rateUs, &RateUsMenu::StartRateUs, "StartRateUs");
    transaction._insufficientMoney = &BuildInsufficientMoney(canvas, d);
    if (GameSettings::Current().developer) BuildDeveloperOverlays(managers, canvas, *handler._name);
}

} // namespace

// The designer calls and the templates are registered before the scene, so they are in place
// whenever the engine runs BuildMenu.
void RegisterMenuScene() {
    Assets::Scripts::Menu::RewardFunction::RegisterDesignerCalls();
    BattlePass::RegisterDesignerCalls();
    RegisterMetaPanels();
    RegisterMenuTemplates();
    SceneManager::Register(kMenuScene, kMenuSceneIndex, BuildMenu);
}

} // namespace tumblix::game
