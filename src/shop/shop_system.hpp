#pragma once

#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/handle.hpp"
#include "engine/object.hpp"

namespace game {

struct GameData;

// The preview model of the selected hero in the menu's shop view, or null (logged) when the menu has none.
// A stored hero index outside the previews shows hero 0, so the shop stays usable.
engine::Object* SelectedHeroPreview(engine::Behaviour& from);

// The shop's logic: the balance label, previews on the selected hero, which items are owned, buying with
// coins and wearing. Each item button has its lock cover as child 0 and its selection marker as child 1.
//
// The item buttons, the prices, the record's ownership arrays and the game manager's worn arrays should
// agree in length; when they do not, the shop says so once and offers only the items all of them have (the
// buttons past them are hidden). A purchase never takes the balance below zero and never buys an owned item
// twice; only an owned item can be worn.
class ShopSystem final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ShopSystem)
public:
    static void Describe(engine::ClassBuilder<ShopSystem>& c);
    void Awake() override;
    void Start() override;

    void SelectGlasse(int a);
    void SelectCaps(int a);
    void CheckGlassesStatus(int _itemIndex);
    void CheckCapsStatus(int _itemIndex);
    void OnClickPurchase();
    void OnClickSelect();

    // How many items of the kind the shop offers: the part that every list of the kind has.
    int GlassesCount() const;
    int CapsCount() const;

    static engine::Ref<ShopSystem> Instance;

    std::vector<int> GlassesPrice;
    std::vector<int> CapsPrice;
    engine::Ref<engine::Object> PlayerBalance;  // child 0 carries the balance label
    int CurrentItem = 0;
    engine::Ref<engine::Object> GlassesBtns;  // one item button per glasses item, in item order
    engine::Ref<engine::Object> CapsBtns;
    engine::Ref<engine::Object> PurchaseBtn;
    engine::Ref<engine::Object> SelectBtn;
    engine::Ref<engine::Object> PricePanel;  // child 0 carries the price label

private:
    struct Kind;  // one of the two kinds of item and where each of its lists is kept
    static const Kind kGlasses;
    static const Kind kCaps;

    void Select(const Kind& kind, int a);
    void CheckStatus(const Kind& kind, int index);
    void Purchase(const Kind& kind);
    bool Wear(const Kind& kind);
    int Offered(const Kind& kind) const;
    // Logs, once per kind, where its lists disagree, and hides the item buttons past the common part.
    void CheckLists(const Kind& kind);
    // Item models of the kind on the hero's preview (its PlayerInverntory holder), or null.
    engine::Object* HeroItems(const Kind& kind);
    GameData* Record() const;
    void ShowBalance();
    bool Owns(const Kind& kind, int index) const;
};

}  // namespace game
