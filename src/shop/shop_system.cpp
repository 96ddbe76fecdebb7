/*
 * Runs the shop for glasses and caps with one set of code: a Kind says where the lists of its kind
 * are kept, and the public calls pass kGlasses or kCaps on to shared methods. Selecting an item
 * previews it, sets the buttons and stores CurrentItem, which buying and wearing later read
 * together with the menu's GlassesOpen and CapsOpen flags. Coins, ownership and the selected index
 * live in the progress record, while the game manager holds what is worn in this run.
 */
#include "shop/shop_system.hpp"

#include <algorithm>

#include "audio/audio_clips_source.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "engine/logger.hpp"
#include "front_end/main_menu_handler.hpp"
#include "gameplay/player_inverntory.hpp"
#include "host/services.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_data.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<ShopSystem> ShopSystem::Instance;

// Holds pointers to members, not to the lists themselves, so one constant works with whichever
// shop, record and manager are live when it is used: this->*kind.Price is GlassesPrice for
// kGlasses and CapsPrice for kCaps.
struct ShopSystem::Kind {
    const char* Name;  // for messages
    const char* Pref;  // set to 1 on the first purchase of the kind
    std::vector<int> ShopSystem::*Price;
    engine::Ref<engine::Object> ShopSystem::*Buttons;
    // An entry above 0 means owned; a purchase writes 1.
    std::vector<int> GameData::*Owned;
    int GameData::*Selected;
    // One entry per item; Wear leaves a single 1 in it.
    std::vector<int> GameManager::*Worn;
    engine::Ref<engine::Object> PlayerInverntory::*HeroItems;
};

namespace {

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

void SetLabel(engine::Object* holder, int value) {
    engine::Object* child = holder ? holder->Child(0) : nullptr;
    screen::WriteCount(child ? child->GetComponent<engine::Text>() : nullptr, value);
}

void ShowChild(engine::Object* parent, int index, bool shown) {
    if (parent) screen::SetActive(parent->Child(index), shown);
}

}  // namespace

engine::Object* SelectedHeroPreview(engine::Behaviour& from) {
    const std::string name(from.Class().Name);
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    // Ruling out an empty list here is what makes index 0 a valid fallback further down.
    if (!menu || menu->ZemkoPlayer.empty()) {
        from.Log().Error(name + ": the menu has no hero previews");
        return nullptr;
    }
    GameManager* manager = GameManager::instance.Get();
    // A missing manager counts as hero 0 and is not logged; an index out of range is. With three
    // previews, a stored 3 fails the test below and becomes 0.
    int hero = manager ? manager->PlayerSelected : 0;
    if (hero < 0 || hero >= static_cast<int>(menu->ZemkoPlayer.size())) {
        from.Log().Error(name + ": no preview of hero " + std::to_string(hero) + "; hero 0's is shown");
        hero = 0;
    }
    return menu->ZemkoPlayer[static_cast<std::size_t>(hero)].Get();
}

// Values go by position, in the order of Kind's fields. A cap member placed here would have the
// same type and still compile, so the pairing needs care. The preference name must match the one
// GameManager::Start reads.
const ShopSystem::Kind ShopSystem::kGlasses{"glasses",
                                            "PlayerGlasses",
                                            &ShopSystem::GlassesPrice,
                                            &ShopSystem::GlassesBtns,
                                            &GameData::Glasses,
                                            &GameData::GlassesSelected,
                                            &GameManager::Glasses,
                                            &PlayerInverntory::ZemkoGlasses};
const ShopSystem::Kind ShopSystem::kCaps{
    "cap",           "PlayerCaps",           &ShopSystem::CapsPrice, &ShopSystem::CapsBtns,
    &GameData::Caps, &GameData::CapSelected, &GameManager::Caps,     &PlayerInverntory::ZemkoCaps};

void ShopSystem::Describe(engine::ClassBuilder<ShopSystem>& c) {
    c.Field("GlassesPrice", &ShopSystem::GlassesPrice)
        .Field("CapsPrice", &ShopSystem::CapsPrice)
        .Field("PlayerBalance", &ShopSystem::PlayerBalance)
        .Field("CurrentItem", &ShopSystem::CurrentItem)
        .Field("GlassesBtns", &ShopSystem::GlassesBtns)
        .Field("CapsBtns", &ShopSystem::CapsBtns)
        .Field("PurchaseBtn", &ShopSystem::PurchaseBtn)
        .Field("SelectBtn", &ShopSystem::SelectBtn)
        .Field("PricePanel", &ShopSystem::PricePanel)
        .Operation("SelectGlasse", &ShopSystem::SelectGlasse)
        .Operation("SelectCaps", &ShopSystem::SelectCaps)
        .Operation("CheckGlassesStatus", &ShopSystem::CheckGlassesStatus)
        .Operation("CheckCapsStatus", &ShopSystem::CheckCapsStatus)
        .Operation("OnClickPurchase", &ShopSystem::OnClickPurchase)
        .Operation("OnClickSelect", &ShopSystem::OnClickSelect);
}

void ShopSystem::Awake() {
    Instance = this;
}

void ShopSystem::Start() {
    for (const Kind* kind : {&kGlasses, &kCaps}) {
        CheckLists(*kind);
        engine::Object* buttons = (this->*kind->Buttons).Get();
        const int offered = Offered(*kind);
        // Offered is 0 when there are no buttons, so the pointer is used only when it is set. This
        // class takes lock covers away, here and after a purchase, and never puts one back.
        for (int i = 0; i < offered; ++i) {
            if (Owns(*kind, i)) ShowChild(buttons->Child(i), 0, false);
        }
    }
    ShowBalance();
}

// Falls back to the menu's own GameData when there is no shared progress; callers must still
// handle null, for when neither exists.
GameData* ShopSystem::Record() const {
    if (GameData* record = screen::Progress()) return record;
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    return menu ? menu->Gdata.get() : nullptr;
}

int ShopSystem::GlassesCount() const {
    return Offered(kGlasses);
}
int ShopSystem::CapsCount() const {
    return Offered(kCaps);
}

// Takes the shortest list, so that an index from 0 up to the result is valid in all of them: 6
// buttons, 5 prices, 6 owned entries and 4 worn entries give 4. Without a game manager the worn
// list is left out. The count is worked out anew on each call, so it follows lists that change
// length.
int ShopSystem::Offered(const Kind& kind) const {
    const engine::Object* buttons = (this->*kind.Buttons).Get();
    const GameData* record = Record();
    if (!buttons || !record) return 0;
    std::size_t n = std::min({static_cast<std::size_t>(buttons->ChildCount()), (this->*kind.Price).size(),
                              (record->*kind.Owned).size()});
    if (const GameManager* manager = GameManager::instance.Get())
        n = std::min(n, (manager->*kind.Worn).size());
    return static_cast<int>(n);
}

void ShopSystem::CheckLists(const Kind& kind) {
    const std::string name = std::string("ShopSystem: the ") + kind.Name + " items";
    engine::Object* buttons = (this->*kind.Buttons).Get();
    const GameData* record = Record();
    if (!buttons || !record) {
        Log().Error(name + (buttons ? " have no progress record to keep them in" : " have no item buttons"));
        return;
    }
    const std::size_t shown = static_cast<std::size_t>(buttons->ChildCount());
    const std::size_t prices = (this->*kind.Price).size();
    const std::size_t owned = (record->*kind.Owned).size();
    const GameManager* manager = GameManager::instance.Get();
    // Without a manager the owned count is used in place of the worn one, so its absence is not
    // reported as a mismatch.
    const std::size_t worn = manager ? (manager->*kind.Worn).size() : owned;
    if (shown == prices && prices == owned && owned == worn) return;
    const int offered = Offered(kind);
    Log().Error(name + " do not match: " + Count(shown, "buttons") + ", " + Count(prices, "prices") + ", " +
                Count(owned, "in the progress record") + ", " + Count(worn, "in the game manager") +
                "; the shop offers the first " + std::to_string(offered));
    // With 6 buttons and 4 items offered, this hides buttons 4 and 5; when the buttons are the
    // shortest list, it hides none.
    for (int i = offered; i < static_cast<int>(shown); ++i) screen::SetActive(buttons->Child(i), false);
}

// Checks the index against the record's array alone, not against Offered, so a caller that goes on
// to index another list must check that range too.
bool ShopSystem::Owns(const Kind& kind, int index) const {
    const GameData* record = Record();
    if (!record || index < 0 || index >= static_cast<int>((record->*kind.Owned).size())) return false;
    return (record->*kind.Owned)[static_cast<std::size_t>(index)] > 0;
}

// This class writes the balance label only here, so a change to TotalCoins has to be followed by
// this call.
void ShopSystem::ShowBalance() {
    if (const GameData* record = Record()) SetLabel(PlayerBalance.Get(), record->TotalCoins);
}

engine::Object* ShopSystem::HeroItems(const Kind& kind) {
    engine::Object* preview = SelectedHeroPreview(*this);
    if (!preview) return nullptr;
    // The preview itself is tried first, then its children, inactive ones included, so a holder
    // that is switched off is still found.
    auto* inventory = preview->GetComponent<PlayerInverntory>();
    if (!inventory) inventory = preview->GetComponentInChildren<PlayerInverntory>(/*includeInactive=*/true);
    if (!inventory) {
        Log().Error("ShopSystem: the hero preview " + preview->Name + " has no PlayerInverntory to dress");
        return nullptr;
    }
    return (inventory->*kind.HeroItems).Get();
}

void ShopSystem::SelectGlasse(int a) {
    Select(kGlasses, a);
}
void ShopSystem::SelectCaps(int a) {
    Select(kCaps, a);
}
void ShopSystem::CheckGlassesStatus(int _itemIndex) {
    CheckStatus(kGlasses, _itemIndex);
}
void ShopSystem::CheckCapsStatus(int _itemIndex) {
    CheckStatus(kCaps, _itemIndex);
}

void ShopSystem::Select(const Kind& kind, int a) {
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    // A refused index returns before anything changes, so the earlier preview, markers and
    // CurrentItem stay as they were.
    if (a < 0 || a >= Offered(kind)) {
        Log().Error(std::string("ShopSystem: no ") + kind.Name + " item " + std::to_string(a) +
                    " in the shop");
        return;
    }
    engine::Object* items = HeroItems(kind);
    if (items) {
        // Only models of this kind are hidden, so a cap being previewed stays on while glasses are
        // tried.
        for (int i = 0; i < items->ChildCount(); ++i) items->Child(i)->SetActive(false);
    }
    // Markers are cleared on both kinds, because CurrentItem holds one index for the whole shop
    // and only one button may look selected.
    for (const engine::Ref<engine::Object>* panel : {&GlassesBtns, &CapsBtns}) {
        engine::Object* buttons = panel->Get();
        for (int i = 0; buttons && i < buttons->ChildCount(); ++i) ShowChild(buttons->Child(i), 1, false);
    }
    // When no preview was found, items is null and this does nothing; the marker and the buttons
    // below are still updated.
    ShowChild(items, a, true);
    if (engine::Object* buttons = (this->*kind.Buttons).Get()) ShowChild(buttons->Child(a), 1, true);
    CheckStatus(kind, a);
    CurrentItem = a;
}

// Shows either the select button or the purchase button with its price, never both. It leaves
// CurrentItem alone, so buying and wearing still act on the item last selected.
void ShopSystem::CheckStatus(const Kind& kind, int index) {
    if (index < 0 || index >= Offered(kind)) {
        Log().Error(std::string("ShopSystem: no ") + kind.Name + " item " + std::to_string(index) +
                    " in the shop");
        // An unknown item can be neither bought nor worn, so all three controls are hidden instead
        // of keeping those of the previous item.
        for (engine::Object* o : {SelectBtn.Get(), PurchaseBtn.Get(), PricePanel.Get()})
            screen::SetActive(o, false);
        return;
    }
    const bool owned = Owns(kind, index);
    screen::SetActive(SelectBtn.Get(), owned);
    screen::SetActive(PurchaseBtn.Get(), !owned);
    screen::SetActive(PricePanel.Get(), !owned);
    if (!owned) SetLabel(PricePanel.Get(), (this->*kind.Price)[static_cast<std::size_t>(index)]);
}

void ShopSystem::OnClickPurchase() {
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    if (!menu) {
        Log().Error("ShopSystem: no MainMenuHandler to say which items are shown");
        return;
    }
    // CurrentItem is only an index, so the menu's flags decide which kind it refers to.
    if (menu->GlassesOpen) Purchase(kGlasses);
    if (menu->CapsOpen) Purchase(kCaps);
}

// Each refusal returns before the record is touched, so coins and ownership change together or not
// at all.
void ShopSystem::Purchase(const Kind& kind) {
    const int i = CurrentItem;
    const std::string item = std::string(kind.Name) + " item " + std::to_string(i);
    GameData* record = Record();
    if (!record || i < 0 || i >= Offered(kind)) {
        Log().Error("ShopSystem: no " + item + " to buy");
        return;
    }
    // The purchase button of an owned item is hidden; a second tap in the frame it goes must not charge
    // again.
    if (Owns(kind, i)) {
        Log().Warning("ShopSystem: " + item + " is owned already");
        return;
    }
    const int price = (this->*kind.Price)[static_cast<std::size_t>(i)];
    // A negative price would pass the balance test below and pay the player: 100 coins less -50
    // would be 150.
    if (price < 0) {
        Log().Error("ShopSystem: " + item + " has a negative price (" + std::to_string(price) +
                    "); it is not sold");
        return;
    }
    // A price equal to the balance is accepted: 100 coins buy an item at 100 and leave 0.
    if (record->TotalCoins < price) {
        screen::PlayClip(*this, &AudioClipsSource::Error);
        return;
    }
    screen::PlayClip(*this, &AudioClipsSource::RewardCollected);
    record->TotalCoins -= price;
    (record->*kind.Owned)[static_cast<std::size_t>(i)] = 1;
    // Before the save, whose flush then keeps it too: a worn item is put back on at start-up only with it.
    host::Preferences& prefs = *Services().Prefs;
    // One flag serves every item of the kind, so later purchases find it at 1 and leave it.
    if (prefs.GetInt(kind.Pref, 0) == 0) prefs.SetInt(kind.Pref, 1);
    screen::SaveProgress(*this);
    ShowBalance();
    // Gives the same controls as CheckStatus does for an owned item, and takes the lock cover off
    // the button as well.
    screen::SetActive(PurchaseBtn.Get(), false);
    screen::SetActive(PricePanel.Get(), false);
    screen::SetActive(SelectBtn.Get(), true);
    if (engine::Object* buttons = (this->*kind.Buttons).Get()) ShowChild(buttons->Child(i), 0, false);
}

void ShopSystem::OnClickSelect() {
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    if (!menu) {
        Log().Error("ShopSystem: no MainMenuHandler to say which items are shown");
        return;
    }
    // The shop is left only when the item was really put on; a refusal keeps the player where they
    // were.
    if (menu->GlassesOpen && Wear(kGlasses)) menu->OnClickBackShop();
    if (menu->CapsOpen && Wear(kCaps)) menu->OnClickBackShop();
}

bool ShopSystem::Wear(const Kind& kind) {
    const int i = CurrentItem;
    GameData* record = Record();
    // Owns rejects a negative index, and Offered counts the worn array whenever a manager exists,
    // so the write to worn below stays in range.
    if (!record || !Owns(kind, i) || i >= Offered(kind)) {
        Log().Warning(std::string("ShopSystem: ") + kind.Name + " item " + std::to_string(i) +
                      " is not owned; it cannot be worn");
        return false;
    }
    if (GameManager* manager = GameManager::instance.Get()) {
        std::vector<int>& worn = manager->*kind.Worn;
        // Clearing first keeps one item of the kind worn at a time: choosing item 2 of 4 gives 0,
        // 0, 1, 0.
        std::fill(worn.begin(), worn.end(), 0);
        worn[static_cast<std::size_t>(i)] = 1;
    } else {
        Log().Error(std::string("ShopSystem: no GameManager to wear the ") + kind.Name + " in this run");
    }
    // Set even when there is no manager: GameManager::Start reads this index from the record to
    // put the item on.
    record->*kind.Selected = i;
    return true;
}

}  // namespace game
