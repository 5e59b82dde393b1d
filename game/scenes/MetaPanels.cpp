/*
 * Builds the widget trees of the menu's meta-game panels in code. Templates and designer calls are
 * registered first; each builder then adds a controlling component, creates its widgets with the
 * shared helpers and stores pointers to them in the component's fields, which is how the
 * controller later reaches its labels, icons and buttons. Tabs, offers, chests and wheel pieces
 * come from loaded resources, and a builder whose data fails to load still builds the fixed
 * widgets and leaves out the rest. Clicks run back from the buttons to the controllers through
 * calls bound here.
 */
#include "game/scenes/MetaPanels.h"

#include "game/scenes/SceneWidgets.h"

#include "engine/av/Animator.h"
#include "engine/av/AudioSource.h"
#include "engine/av/ParticleSystem.h"
#include "engine/core/Scene.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "game/customization/Costumes.h"
#include "game/customization/CustomizeHandler.h"
#include "game/profile/GameSettings.h"
#include "game/progression/Chest.h"
#include "game/progression/DailyMission.h"
#include "game/progression/InventoryHandler.h"
#include "game/progression/SpinHandler.h"
#include "game/wallet/MoneyManager.h"
#include "game/wallet/PurchasesButton.h"
#include "game/wallet/ShopController.h"

namespace tumblix::game {
namespace {

using Assets::Chest::Chest;
using Assets::Chest::ChestPool;
using Assets::Chest::RandomElement;
using Assets::Chest::VFXHandler;
using Assets::RewardSystem::PopUpRewards;

// Each key is used twice: to register a template below, and as the name a controller holds to
// create copies of it.
constexpr const char* kCustomizeTile = "Menu/CustomizeTile";
constexpr const char* kWheelPiece = "Menu/WheelPiece";
constexpr const char* kWheelLine = "Menu/WheelLine";

// Raycasts are off so that a badge lying over a button does not take the clicks meant for it. The
// badge starts active; callers that want it hidden switch it off themselves.
GameObject& Badge(GameObject& parent, const std::string& name, Vector2 size, Vector2 at, Color color) {
    GameObject& go = Widget(parent, name, size, at);
    Fill(go, color).SetRaycastTarget(false);
    return go;
}

// Rarity frames along a tile's lower edge, by ERarityType.
template <class Slots> void RarityBadges(GameObject& tile, Vector2 size, Slots& slots) {
    // Fills the slots by index, so a resizable container must already hold three entries. All
    // three strips share one place, so which one is seen depends on which are active. On a 150
    // high tile the centre is -75 + 5 = -70, and the 10 high strip ends flush with the lower edge.
    for (int r = 0; r < 3; ++r)
        slots[static_cast<std::size_t>(r)] =
            &Badge(tile, "Rarity" + std::to_string(r), {size.x, 10}, {0, -size.y / 2 + 5}, kRarity[r]);
}

Ref<GameObject> Hider(GameObject& target) {
    return Ref<GameObject>(target);
}

// The chest result names a new element beside its icon: the label of its slot's tab and its number, with
// its rarity's name below in the rarity's colour. A result that names itself (coins for a duplicate) keeps
// its own text.
class ResultCaption : public Component {
public:
    // These two belong to the VFXHandler and are only read here; the two labels below are the ones
    // this component writes.
    Ref<Image> image;
    Ref<RichText> itemName;
    Ref<Text> name, rarity;

    // Nothing notifies this component of a new result, so it polls the handler's image and text
    // and compares them with the pair it saw last.
    void LateUpdate() override {
        const Image* img = image.get();
        const RichText* own = itemName.get();
        if (!img || !own) return;
        // Sprite and text together identify a result. The separator makes even an empty pair
        // differ from the initial empty shown_, so the first pass always writes the labels; after
        // that the search through the slots runs only when the pair changes.
        const std::string key = img->sprite() + "|" + own->text();
        if (key == shown_) return;
        shown_ = key;
        // Left empty when the result has its own text or no element matches, which clears whatever
        // the previous result wrote.
        std::string caption, rarityName;
        Color color = kLight;
        // The chest hands over only a sprite, so the element is found by comparing icons across
        // the tabs' folders. The loops do not stop at a match: if two elements share an icon, the
        // later one gives the caption.
        if (own->text().empty())
            if (auto tabs = Resources::Load<CustomizeTabs>("Costumize/Tabs"))
                for (const CustomizeTabs::Tab& tab : tabs->tabs)
                    for (const auto& e : Costumes::LoadSlot(tab.folder))
                        if (e->elementIcon == img->sprite()) {
                            // Numbers below ten get a leading zero: under a tab labelled "Hats",
                            // id 7 reads "Hats 07" and id 12 reads "Hats 12".
                            caption = tab.label + " " + (e->id < 10 ? "0" : "") + std::to_string(e->id);
                            rarityName = ToString(e->rarity);
                            color = kRarity[static_cast<int>(e->rarity)];
                        }
        if (Text* t = name.get()) t->SetText(caption);
        if (Text* t = rarity.get()) {
            t->SetText(rarityName);
            t->SetColor(color);
        }
    }

private:
    std::string shown_;
};

// Hides the target instead of destroying it, so the same popup can be shown again. The listener
// keeps a Ref and tests it before use, so a click does nothing once the Ref is empty.
void CloseOnClick(Button& button, GameObject& target) {
    button.onClick.AddListener(target, [ref = Hider(target)] {
        if (GameObject* t = ref.get()) t->SetActive(false);
    });
}

} // namespace

void RegisterMetaPanels() {
    Chest::RegisterDesignerCalls();
    SpinHandler::RegisterDesignerCalls();
    Templates::Register(kCustomizeTile, [](GameObject& root) {
        root.AddComponent<RectTransform>().SetSizeDelta({150, 150});
        Fill(root, kPanel);
        root.AddComponent<Button>();
        auto& tile = root.AddComponent<CustomizeElement>();
        // The highlight is 5 units wider than the tile on each side. With the grid's spacing of
        // 10, the highlights of neighbouring tiles would just touch without overlapping.
        tile._selected = &Badge(root, "Selected", {160, 160}, {0, 0}, {1, 1, 1, 0.35f});
        tile._icon = &Fill(Widget(root, "Icon", {100, 100}, {0, 10}), kLight);
        tile._icon->SetRaycastTarget(false);
        // Must come before RarityBadges, which writes by index and does not grow the vector.
        tile.rarity.resize(3);
        RarityBadges(root, {150, 150}, tile.rarity);
        // The free mark and the lock sit in opposite upper corners, so both can show at once.
        tile._free = &Badge(root, "Free", {40, 20}, {-50, 60}, {0.3f, 0.8f, 0.4f, 1});
        tile._lockIcon = &Badge(root, "Lock", {40, 40}, {50, 50}, {0.2f, 0.2f, 0.2f, 0.9f});
    });
    Templates::Register(kWheelPiece, [](GameObject& root) {
        root.AddComponent<RectTransform>();
        GameObject& content = Widget(root, "Content", {144, 213}, {0, 0});
        // Icons turn with their piece while labels stay level: apart along the radius, so that a turned
        // icon's corners stay clear of both texts.
        Fill(Widget(content, "Icon", {52, 52}, {0, 150}), kLight).SetRaycastTarget(false);
        // Half the icon's diagonal is 52 * 1.41 / 2, about 37, so a turned icon reaches from about
        // 113 to 187 along the radius. The labels centred at 224 and 72 stay outside that span;
        // check this again when changing a size or position.
        Label<Text>(content, "Label", {0, 224}, kLight, 24);
        Label<Text>(content, "Amount", {0, 72}, kGold, 28);
    });
    Templates::Register(kWheelLine, [](GameObject& root) {
        root.AddComponent<RectTransform>().SetSizeDelta({4, 250});
        // The line is 250 long and centred at 125, so its inner end lies on the root's centre and
        // turning the root swings it like a clock hand.
        Badge(root, "Line", {4, 250}, {0, 125}, kLight);
    });
}

void BuildCustomizePanel(GameObject& root, const MenuData& d) {
    auto& screen = root.AddComponent<CustomizeHandler>();
    GameObject& grid = Widget(root, "Content", {800, 800}, {-460, -40});
    Fill(grid, kPanel);
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    // Five cells of 150 and four gaps of 10 make 790, which fits the 800 wide panel. Changing the
    // cell size, spacing or columns means checking that sum.
    layout.cellSize = {150, 150};
    layout.spacing = {10, 10};
    layout.columns = 5;
    screen._content = &grid;
    screen._prefabElement = kCustomizeTile;
    // Tabs wide enough for the longest caption ("Costumes") in a smaller type than other buttons.
    constexpr Vector2 kTab{180, 60};
    constexpr float kTabStep = 190, kTabType = 28;
    auto tab = [&](const std::string& name, const std::string& caption, float x) -> Button& {
        Button& b = MakeButton(root, name, caption, {x, 400}, kQuietButton, kTab);
        b.GetComponentInChildren<Text>()->SetFontSize(kTabType);
        return b;
    };
    // The costume tab does not depend on the tab list, so it is there even when that list fails to
    // load.
    tab("TabCostumes", d.Text("costumes"), -820)
        .onClick.AddPersistentCall(screen, &CustomizeHandler::OnSelectedCharacter, "OnSelectedCharacter");
    if (auto tabs = Resources::Load<CustomizeTabs>("Costumize/Tabs")) {
        float x = -820 + kTabStep;
        for (const CustomizeTabs::Tab& t : tabs->tabs) {
            // The folder is bound to the button as the call's argument. It is the same key that
            // ResultCaption passes to LoadSlot, so each tab names one slot in both places. Tabs
            // are 190 apart and 180 wide: the first is centred at -630, the next at -440.
            tab("Tab" + t.folder, t.label, x)
                .onClick.AddPersistentCall(screen, &CustomizeHandler::OnSelectBody, t.folder, "OnSelectBody");
            x += kTabStep;
        }
    }
    // The price is centred on its label: the currency icons sit left of the widest text it shows
    // ("Get Free"), the ad icon beside the gem icon for elements that have both.
    screen._price = &Label<RichText>(root, "Price", {540, -250}, kLight, 40);
    // Gold and gem icons share one position, so showing both would overlap them. The ad icon is 60
    // to the right, leaving 10 free between the 50 wide icons.
    screen._iconGold = &Badge(root, "IconGold", {50, 50}, {330, -250}, kLight);
    screen._iconGold->GetComponent<Image>()->SetSprite("Icons/Gold");
    screen._iconGem = &Badge(root, "IconGem", {50, 50}, {330, -250}, kLight);
    screen._iconGem->GetComponent<Image>()->SetSprite("Icons/Gem");
    screen._iconAds = &Badge(root, "IconAds", {50, 50}, {390, -250}, {0.3f, 0.8f, 0.4f, 1});
    screen._btnInteract = &MakeButton(root, "Buy", d.Text("buy"), {420, -360});
    screen._btnSelect = &MakeButton(root, "Equip", d.Text("equip"), {780, -360}, kQuietButton);
}

void BuildShopPanel(GameObject& root, const MenuData& d) {
    auto& shop = root.AddComponent<ShopController>();
    const auto data = Resources::Load<ShopData>("Shop/Shop");
    GameObject& view = Widget(root, "Strip", {1800, 620}, {0, -60});
    Fill(view, kPanel);
    view.AddComponent<RectMask2D>(); // the offers scrolled out of the frame stay hidden
    auto& strip = view.AddComponent<ScrollRect>();
    strip.vertical = false;
    // Its left end at the view's: where the strip's position 0 puts it.
    GameObject& content = Widget(view, "Content", {3900, 600}, {1050, 0});
    // Half the difference in width, (3900 - 1800) / 2 = 1050, is the content's offset: its left
    // edge falls at 1050 - 1950 = -900, the view's own left edge. A new content width needs a new
    // offset.
    strip.content = content.GetComponent<RectTransform>();
    GameObject& bar = Widget(root, "Scrollbar", {1800, 20}, {0, -390});
    Fill(bar, kInk);
    strip.SetHorizontalScrollbar(&bar.AddComponent<Scrollbar>());
    shop._scroll = &strip;

    static const char* kSections[3] = {"chestsSection", "goldSection", "gemsSection"};
    for (int s = 0; s < 3; ++s) {
        const float x = -500.0f + 500.0f * s;
        Button& jump = MakeButton(root, std::string("Section") + std::to_string(s), d.Text(kSections[s]),
                                  {x, 340}, kQuietButton, {300, 70});
        // Each button carries a fixed scroll position. Without shop data the three positions are
        // spread evenly as 0, 0.5 and 1, so the buttons are still wired.
        jump.onClick.AddPersistentCall(shop, &ShopController::SetScroll,
                                       data ? data->sections[static_cast<std::size_t>(s)] : s * 0.5f,
                                       "SetScroll");
        // Hung under its button: the button's lower edge is at -35 and the marker starts at -38.
        // Its index in _currentSelect is the section's index.
        GameObject& marker = Badge(jump.gameObject(), "Marker", {300, 8}, {0, -42}, kButton);
        marker.SetActive(s == 0); // the strip starts at its left end
        shop._currentSelect[static_cast<std::size_t>(s)] = &marker;
    }
    if (!data) return; // the failed load said why
    // The buy buttons below pass a plain index, so this list and the loop must keep the same
    // order.
    shop._chestData = data->chests;
    // Running centre of the next tile, shared by the chests, the gold offers and the packs. The
    // content's width is fixed: with all three groups present, eleven tiles fit, while a twelfth
    // would be centred at 1850 and pass the right edge at 1950.
    float x = -1650;
    for (std::size_t i = 0; i < data->chests.size(); ++i, x += 300) {
        const Chest& chest = *data->chests[i];
        // A Standart chest shows the ad caption where the others show their price.
        Button& buy =
            MakeButton(content, "Chest" + std::to_string(i),
                       chest.rarity == ERarityType::Standart ? d.Text("watchAd") : NumberText(chest.price),
                       {x, 0}, kRarity[static_cast<int>(chest.rarity)], {260, 360});
        buy.onClick.AddPersistentCall(shop, &ShopController::OnClickBuyChest, static_cast<int>(i),
                                      "OnClickBuyChest");
        Label<Text>(buy.gameObject(), "Name", {0, 140}, kInk, 32).SetText(ToString(chest.rarity));
    }
    // Captures x by reference and moves it on by one tile, so the order of the calls is the order
    // on the strip. The button's own caption stays empty because reward and price have separate
    // labels.
    auto offer = [&](const std::string& name, float price, int reward, bool iap, EPurchaseType type,
                     Color color) {
        Button& b = MakeButton(content, name, "", {x, 0}, color, {260, 360});
        auto& purchase = b.gameObject().AddComponent<PurchasesButton>();
        purchase._price = price;
        purchase._reward = reward;
        purchase._isIap = iap;
        purchase.type = type;
        purchase._txtReward = &Label<RichText>(b.gameObject(), "Reward", {0, 80}, kInk, 44);
        purchase._txtPrice = &Label<RichText>(b.gameObject(), "Price", {0, -120}, kInk, 32);
        x += 300;
    };
    // Widens the gap between groups. With three chests at -1650, -1350 and -1050, x is left at
    // -750 and the first gold offer lands at -650.
    x += 100;
    for (std::size_t i = 0; i < data->offers.size(); ++i)
        offer("Gold" + std::to_string(i), data->offers[i].price, data->offers[i].reward, false,
              EPurchaseType::pack_1, kGold);
    x += 100;
    for (std::size_t i = 0; i < data->packs.size(); ++i)
        offer("Pack" + std::to_string(i), data->packs[i].price, data->packs[i].reward, true,
              data->packs[i].type, kGem);
}

void BuildInventoryPanel(GameObject& root, const MenuData& d) {
    auto& animator = root.AddComponent<Animator>();
    animator.AddParameter("Active", AnimatorControllerParameterType::Bool);
    auto& inventory = root.AddComponent<InventoryHandler>();
    inventory._moneySprite = "Icons/Gold";
    auto& pool = Widget(root, "Pool", {0, 0}).AddComponent<RandomElement>();
    inventory._ramdom = &pool;
    const auto chests = Resources::Load<ChestPool>("Chests/ChestPool");
    // The handler draws from this list; if the chest pool is missing, it is left as the component
    // created it.
    if (chests) pool.currentList = chests->elements;

    float y = 250;
    // The null test in the condition skips the loop when the pool did not load, so the panel then
    // has no tiles. Rows start at 250 and go down by 200, leaving 30 between the 170 high tiles.
    for (std::size_t i = 0; chests && i < chests->chests.size(); ++i, y -= 200) {
        const Chest& chest = *chests->chests[i];
        GameObject& tileObject = Widget(root, "Tile" + std::to_string(i), {360, 170}, {-650, y});
        Fill(tileObject, kPanel);
        auto& tile = tileObject.AddComponent<ChestElement>();
        tile._btnInteract = &tileObject.AddComponent<Button>();
        tile._icon = &Fill(Widget(tileObject, "Icon", {110, 110}, {-100, 10}), kLight);
        tile._icon->SetRaycastTarget(false);
        Label<Text>(tileObject, "Name", {60, 30}, kLight, 32).SetText(ToString(chest.rarity));
        tile.amount = &Label<RichText>(tileObject, "Amount", {60, -30}, kButton, 40);
        RarityBadges(tileObject, {360, 170}, tile.rarity);
        // All three start hidden, because the strips lie on top of each other.
        for (auto& badge : tile.rarity)
            badge->SetActive(false);
        tile.data = chests->chests[i];
        inventory._chests.emplace_back(&tile);
    }

    GameObject& right = Widget(root, "Details", {640, 700}, {-100, 0});
    Fill(right, kPanel);
    right.SetActive(false); // shown by the first selection
    inventory._rightMenu = &right;
    inventory._chestName = &Label<RichText>(right, "Name", {0, 280}, kLight, 48);
    inventory._chestIcon = &Fill(Widget(right, "Icon", {200, 200}, {-170, 100}), kLight);
    inventory._chestCountLabel = &Label<RichText>(right, "Count", {-170, -40}, kButton, 40);
    // One index r picks the name, the colour and the odds label, so this order must match both
    // kRarity and the array below.
    static const char* kOdds[3] = {"Standart", "Rare", "Epic"};
    // Pointers to the handler's own fields, so the loop can assign its three separate members.
    Ref<RichText>* odds[3] = {&inventory._standartProcent, &inventory._rareProcent, &inventory._epicProcent};
    for (int r = 0; r < 3; ++r) {
        Label<Text>(right, std::string(kOdds[r]) + "Name", {50, 150.0f - 70 * r}, kRarity[r], 32)
            .SetText(kOdds[r]);
        *odds[r] =
            &Label<RichText>(right, std::string(kOdds[r]) + "Odds", {210, 150.0f - 70 * r}, kLight, 32);
    }
    RarityBadges(right, {640, 700}, inventory.rarity);
    inventory.openButton = &MakeButton(right, "Open", d.Text("open"), {0, -260});

    GameObject& popup = Widget(root, "Result", {1920, 900});
    Fill(popup, kOverlay);
    auto& vfx = popup.AddComponent<VFXHandler>();
    vfx._particleSystem = &Widget(popup, "Particles", {0, 0}).AddComponent<ParticleSystem>();
    vfx._img = &Fill(Widget(popup, "Image", {240, 240}, {0, 80}), kLight);
    vfx._itemName = &Label<RichText>(popup, "Text", {0, -100}, kGold, 44);
    auto& caption = popup.AddComponent<ResultCaption>();
    // Reads the same image and text the VFXHandler writes, so the caption follows each result
    // without the handler knowing of it.
    caption.image = vfx._img.get();
    caption.itemName = vfx._itemName.get();
    // Placed exactly over the handler's own text. The two do not collide, because a caption is
    // written only when that text is empty.
    caption.name = &Label<Text>(popup, "ElementName", {0, -100}, kLight, 44);
    caption.rarity = &Label<Text>(popup, "Rarity", {0, -155}, kLight, 32);
    CloseOnClick(MakeButton(popup, "Close", d.Text("ok"), {0, -250}), popup);
    // Hidden only after everything inside is built and wired; its close button hides it the same
    // way.
    popup.SetActive(false);
    inventory._vfx = &vfx;
}

void BuildSpinPanel(GameObject& root, MoneyManager& money, const MenuData& d) {
    GameObject& wheelObject = Widget(root, "Wheel", {560, 560}, {-550, -20});
    wheelObject.SetActive(false); // wired before its creation runs
    auto& wheel = wheelObject.AddComponent<SpinWheel>();
    GameObject& disc = Widget(wheelObject, "Circle", {540, 540});
    Fill(disc, kPanel);
    wheel.wheelCircle = &disc;
    wheel.wheelTransform = &wheelObject;
    // Pieces and lines both hang on the disc, so turning the disc carries them along.
    wheel.wheelPiecesParent = &Widget(disc, "Pieces", {0, 0});
    wheel.linesParent = &Widget(disc, "Lines", {0, 0});
    wheel.wheelPiecePrefab = kWheelPiece;
    wheel.linePrefab = kWheelLine;
    auto& tick = wheelObject.AddComponent<AudioSource>();
    // Otherwise the tick would sound as soon as the wheel is activated at the end of this
    // function.
    tick.SetPlayOnAwake(false);
    wheel.audioSource = &tick;
    wheel.tickAudioClip = MakeAudioClip("WheelTick", 0.05f);
    if (auto pieces = Resources::Load<WheelPieces>("Menu/SpinWheel")) wheel.wheelPieces = pieces->pieces;
    // A child of the wheel object and not of the disc, so it stays still while the disc turns. Its
    // lower end at 270 meets the disc's upper edge.
    Badge(wheelObject, "Pointer", {30, 60}, {0, 300}, kButton);

    auto& spin = root.AddComponent<SpinHandler>();
    spin._spinWheel = &wheel;
    spin._moneyManager = &money;
    spin._target = &wheelObject;
    Label<Text>(root, "PointsLabel", {0, 200}, kLight, 36).SetText(d.Text("spinPoints"));
    spin._pointCount = &Label<RichText>(root, "Points", {0, 130}, kButton, 56);
    // The caption is empty because the handler gets its own rich text label on the button, which
    // it can rewrite.
    spin._btnSpin = &MakeButton(root, "SpinButton", "", {0, -50});
    spin._btnSpinText = &Label<RichText>(spin._btnSpin->gameObject(), "Caption", {0, 0}, kInk, 36);
    spin._freeSpin = &MakeButton(root, "FreeSpin", d.Text("spinAd"), {0, -200}, kGem);
    // Must stay last: activation lets the wheel's startup run, and by now its parents, templates,
    // sound and pieces are set.
    wheelObject.SetActive(true);
}

void BuildDailyChest(GameObject& parent, GameObject& canvas, const MenuData& d) {
    GameObject& popupObject = Widget(canvas, "DailyChestInfo", {1920, 1080});
    Fill(popupObject, kOverlay);
    auto& popup = popupObject.AddComponent<PopUpRewards>();
    // The field holds the label's object, not its text, so the whole message can be switched on or
    // off. Both messages share one position and are meant to be shown one at a time.
    popup._insufficientPoint = &Label<Text>(popupObject, "NotEnough", {0, 120}, kLight, 40).gameObject();
    popup._insufficientPoint->GetComponent<Text>()->SetText(d.Text("dailyNotEnough"));
    popup._notAvailable = &Label<Text>(popupObject, "Opened", {0, 120}, kLight, 40).gameObject();
    popup._notAvailable->GetComponent<Text>()->SetText(d.Text("dailyOpened"));
    popup._timetText = &Label<RichText>(popupObject, "Timer", {0, 20}, kButton, 48);
    // Only created here. Its click is bound further down, because the widget it calls needs this
    // popup first.
    Button& close = MakeButton(popupObject, "Close", d.Text("close"), {0, -160});
    popupObject.SetActive(false);

    GameObject& chest = Widget(parent, "Chest", {480, 300}, {-400, 0});
    Fill(chest, kPanel);
    chest.AddComponent<Animator>().AddParameter("isGet", AnimatorControllerParameterType::Trigger);
    auto& widget = chest.AddComponent<DailyMission>();
    widget._chestRarity = ERarityType::Rare;
    widget._infoPopUP = &popup;
    Label<Text>(chest, "Title", {0, 70}, kLight, 30).SetText(d.Text("dailyChest"));
    widget._aviableChest = &Badge(chest, "Ready", {60, 60}, {120, 60}, kButton);
    widget._slider = &MakeSlider(chest, "Progress", {260, 24}, {0, -10}, kButton);
    widget._currentpoint = &Label<RichText>(chest, "Points", {0, -60}, kLight, 30);
    // Closing through the widget also stops the countdown.
    close.onClick.AddPersistentCall(widget, &DailyMission::ClosePopUp, "ClosePopUp");
    // Read once while building, so changing the setting later does not add or remove the button on
    // a menu already built.
    if (GameSettings::Current().developer)
        MakeButton(parent, "DebugPoints", "+10", {-400, -250}, kQuietButton, {160, 60})
            .onClick.AddPersistentCall(widget, &DailyMission::DebugFunction, "DebugFunction");
}

void AddChestBadge(GameObject& button) {
    GameObject& holder = Widget(button, "Badge", {0, 0});
    // As with the spin wheel, the holder stays inactive until _chestCount is set, so the component
    // does not start with an empty label.
    holder.SetActive(false);
    auto& badge = holder.AddComponent<ButtonInventory>();
    GameObject& dot = Badge(holder, "Dot", {44, 44}, {140, 40}, {0.9f, 0.25f, 0.2f, 1});
    badge._chestCount = &Label<RichText>(dot, "Count", {0, 0}, kLight, 26);
    holder.SetActive(true);
}

} // namespace tumblix::game
