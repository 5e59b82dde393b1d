/*
 * Runs the costume shop grid on a fixed pool of tiles. A tab loads its elements, clears the
 * previous selection and preview, then fills the tiles and clicks the equipped one. A tile's click
 * goes through OnClickSelect and its OnSelect callback to SelectAction, which updates the price,
 * icons, buttons and preview and binds the buy and equip buttons to that element. Ownership and
 * the equipped costume are read from the player's profile, which must be loaded before Start runs.
 */
#include "game/customization/CustomizeHandler.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/NumberText.h"
#include "game/customization/Costumes.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"

#include <algorithm>

using Assets::Scripts::GameManager::UWorld;
using namespace tumblix;

namespace {

void Show(const Ref<GameObject>& object, bool on) {
    if (GameObject* o = object.get()) o->SetActive(on);
}

void Play(const char* sound) {
    Sound::SoundMaster::Instance().PlaySound(sound);
}

} // namespace

// Binds the tile to an element. Null data leaves the tile as it was.
void CustomizeElement::SetInfo(std::shared_ptr<const BaseBody> data) {
    if (!data) return;
    for (const auto& badge : rarity)
        Show(badge, false);
    Show(_free, data->withAds);
    // A rarity with no badge wired shows none.
    if (static_cast<std::size_t>(data->rarity) < rarity.size())
        Show(rarity[static_cast<std::size_t>(data->rarity)], true);
    // `data` is empty after this move, so the lines below read `_currentData`.
    _currentData = std::move(data);
    if (Button* button = _btnSelect.get()) {
        // Tiles are reused from tab to tab; without this, one click would run OnClickSelect once
        // for every earlier binding.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(*this, [this] { OnClickSelect(); });
    }
    Show(_lockIcon, !_currentData->GetOwned());
    if (Image* icon = _icon.get()) icon->SetSprite(_currentData->elementIcon);
}

void CustomizeElement::OnDiselect() {
    Show(_selected, false);
}

void CustomizeElement::OnClickSelect() {
    // The callback comes before the frame is shown: SelectAction clears the last selected tile,
    // which may be this same one. In the other order, clicking a selected tile again would switch
    // its frame off.
    if (OnSelect) OnSelect(_currentData, *this);
    Show(_selected, true);
}

void CustomizeHandler::Start() {
    if (GameObject* content = _content.get())
        for (auto& slot : _listObj) {
            GameObject* tile = Templates::Instantiate(_prefabElement, &content->transform());
            // Tiles not created stay empty references, which the code filling and hiding the grid
            // skips.
            if (!tile) break;
            tile->SetActive(false);
            slot = tile->GetComponent<CustomizeElement>();
        }
    if (!character) character = FindObjectOfType<CharacterCreator>();
    // Comes last because it needs both the tiles and the preview character.
    OnSelectedCharacter();
}

void CustomizeHandler::OnDisable() {
    // Leaving the screen drops a preview that was not equipped.
    if (CharacterCreator* c = character.get()) c->RefreshCharacter();
}

void CustomizeHandler::OnSelectedCharacter() {
    _FullCharacter = true;
    std::vector<std::shared_ptr<const BaseBody>> elements;
    for (auto& c : Costumes::LoadCharacters())
        elements.push_back(std::move(c));
    // Must precede CreateElementList, which previews the equipped element by clicking its tile;
    // the refresh in here would wipe that preview.
    DesactiveUnusedElement(static_cast<int>(elements.size()));
    CreateElementList(std::move(elements), 0);
}

void CustomizeHandler::OnSelectBody(const std::string& path) {
    _FullCharacter = false;
    std::vector<std::shared_ptr<const BaseBody>> elements;
    for (auto& b : Costumes::LoadSlot(path))
        elements.push_back(std::move(b));
    DesactiveUnusedElement(static_cast<int>(elements.size()));
    // The slot serves to look up the equipped id; the tiles themselves come from the folder.
    // "2_Eyes" gives slot 2.
    const int slot = Costumes::SlotOfFolder(path);
    if (slot < 0 || slot >= Player::kCostumeSlots)
        Debug::LogError("CustomizeHandler: the folder \"" + path + "\" names no costume slot 0 to 6");
    else
        CreateElementList(std::move(elements), slot);
    Play("Click");
}

void CustomizeHandler::DesactiveUnusedElement(int count) {
    if (CustomizeElement* last = _lastElement.get()) last->OnDiselect();
    if (CharacterCreator* c = character.get()) c->RefreshCharacter();
    // With 7 elements, tiles 7 to 24 are hidden; the first 7 are left for CreateElementList to
    // fill.
    for (int i = std::max(count, 0); i < kTiles; ++i)
        if (CustomizeElement* tile = _listObj[static_cast<std::size_t>(i)].get())
            tile->gameObject().SetActive(false);
}

void CustomizeHandler::CreateElementList(std::vector<std::shared_ptr<const BaseBody>> elements, int slot) {
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a->id < b->id; });
    if (elements.size() > kTiles) {
        Debug::LogError("CustomizeHandler: " + std::to_string(elements.size()) + " elements for " +
                        std::to_string(kTiles) + " tiles; the ones after the first " +
                        std::to_string(kTiles) + " by id are not shown");
        // Keeps the index into `_listObj` below within its 25 entries.
        elements.resize(kTiles);
    }
    const std::int32_t equipped = UWorld::playerSaveData->custumiseData.at(static_cast<std::size_t>(slot));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        CustomizeElement* tile = _listObj[i].get();
        if (!tile) continue;
        tile->gameObject().SetActive(true);
        tile->SetInfo(elements[i]);
        // Has to be set before the equipped tile is clicked below, or that click would never reach
        // SelectAction.
        tile->OnSelect = [this](std::shared_ptr<const BaseBody> data, CustomizeElement& t) {
            SelectAction(data, t);
        };
        if (elements[i]->id == equipped)
            if (Button* button = tile->_btnSelect.get()) button->onClick.Invoke();
    }
}

void CustomizeHandler::SelectAction(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile) {
    if (CustomizeElement* last = _lastElement.get()) last->OnDiselect();
    Play("ClickUpgrade");
    _lastElement = &tile;
    if (RichText* price = _price.get()) {
        // For an ad element the price is the number of ads to watch. With a price of 5, no ads
        // watched shows "Get Free", and 3 watched shows 3 and 5 joined by a slash.
        const int watched = UWorld::playerSaveData->ads.characteAds;
        if (!data->withAds)
            price->SetText(NumberText(data->price));
        else if (watched <= 0)
            price->SetText("Get Free");
        else
            price->SetText(NumberText(watched) + "/" + NumberText(data->price));
    }
    Show(_iconGem, data->isPremium);
    Show(_iconGold, !data->isPremium && !data->withAds);
    Show(_iconAds, data->withAds);
    const bool owned = data->GetOwned();
    if (Button* buy = _btnInteract.get()) buy->gameObject().SetActive(!owned);
    if (Button* equip = _btnSelect.get())
        equip->gameObject().SetActive(owned); // nothing to equip until owned
    if (CharacterCreator* c = character.get()) {
        // A complete costume replaces all the slots, while a single element changes just its own.
        // The flag follows the open tab, so it must be set before the tiles are filled.
        if (_FullCharacter) {
            if (const auto* full = dynamic_cast<const FullCharacter*>(data.get()))
                c->CreateCharacter(full->BodyComponentToArray());
        } else {
            c->CreateCharacter(static_cast<int>(data->bodyType), data->id);
        }
    }
    Ref<CustomizeElement> tileRef(tile);
    if (Button* buy = _btnInteract.get()) {
        // The two buttons are shared by all tiles, so the previous selection's listener has to go;
        // otherwise one click would also buy or equip elements selected earlier.
        buy->onClick.RemoveAllListeners();
        buy->onClick.AddListener(*this, [this, data, tileRef] {
            if (CustomizeElement* t = tileRef.get()) OnClickInteract(data, *t);
        });
    }
    if (Button* equip = _btnSelect.get()) {
        equip->onClick.RemoveAllListeners();
        equip->onClick.AddListener(*this, [this, data] { OnClickEquip(data); });
    }
}

void CustomizeHandler::OnClickInteract(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile) {
    // The purchase callback holds references instead of `this` and checks both when it runs, so it
    // does nothing if the screen or the tile is gone by then.
    Ref<CustomizeHandler> self(*this);
    Ref<CustomizeElement> tileRef(tile);
    data->BuyElement([self, data, tileRef] {
        CustomizeHandler* handler = self.get();
        CustomizeElement* t = tileRef.get();
        if (handler && t) handler->OnElementBought(data, *t);
    });
    // Selects the tile again so that the price text, ad progress and buttons reflect the profile
    // after the request.
    SelectAction(data, tile);
}

void CustomizeHandler::OnElementBought(const std::shared_ptr<const BaseBody>& data, CustomizeElement& tile) {
    // Binding the same element again rereads its ownership, which updates the lock icon.
    tile.SetInfo(data);
    if (Button* buy = _btnInteract.get()) buy->gameObject().SetActive(false);
    if (CharacterCreator* c = character.get()) c->VictoryAnim();
    Debug::LogError("Refresh " + tile.gameObject().name());
}

void CustomizeHandler::OnClickEquip(const std::shared_ptr<const BaseBody>& data) {
    // The profile has to change first, because RefreshCharacter dresses the preview from it.
    data->SelectElement();
    if (CharacterCreator* c = character.get()) c->RefreshCharacter();
}

CustomizeTabs CustomizeTabs::FromJson(const ResourceReader& in) {
    CustomizeTabs t;
    const auto tooMany = [&](const ResourceReader& at, std::string_view folder) {
        // Counts the files in the folder, including those that loading would later leave out, so
        // the check can be stricter than the grid.
        const std::size_t n = Resources::ListFolder("Costumize/" + std::string(folder)).size();
        if (n > static_cast<std::size_t>(CustomizeHandler::kTiles))
            at.Fail(std::to_string(n) + " elements in \"" + std::string(folder) + "\", more than the " +
                    std::to_string(CustomizeHandler::kTiles) + " tiles");
    };
    // The complete costumes have no entry in "tabs", so their folder is checked separately.
    tooMany(in, "Character");
    for (const ResourceReader& tab : in.Array("tabs")) {
        Tab entry{tab.String("label"), tab.String("folder", false)};
        const int slot = Costumes::SlotOfFolder(entry.folder);
        if (slot < 0 || slot >= Player::kCostumeSlots)
            tab.Field("folder").Fail("\"" + entry.folder +
                                     "\" names no costume slot 0 to 6 by its first digits");
        tooMany(tab.Field("folder"), entry.folder);
        t.tabs.push_back(std::move(entry));
    }
    return t;
}
