// Buying vehicles on the phone and at the dealers, and summoning them.
#include <gtest/gtest.h>

#include "game/state/save.h"
#include "game/vehicles/dealers.h"
#include "game/vehicles/phone_menu.h"
#include "platform/physics/collider.h"
#include "platform/ui/controls.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::mask;

namespace {

// Runs the phone shop and the five dealers against one shared store: the Save component holds the
// balance, and prefs hold an ownership flag for a slot under "ind" plus its number. SetUp only
// writes the scene text; a test calls start(), which puts the balance into prefs, loads the scene
// and picks up the phone and the store. Purchases and summons then go through BuyCar, Buy and
// CallCar, and the results are read from the store, the prefs and the scene's objects. Ownership
// flags outlast a reload, which lets a test see the shop as a returning owner does.
class PurchaseTest : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        std::string buttons;
        // One buy and one call button per phone slot. The text ends in a comma because the Phone
        // object follows it in the scene.
        for (int i = 0; i < 6; ++i)
            buttons += R"({"id": "buy)" + std::to_string(i) + R"(", "name": "Buy)" + std::to_string(i) +
                       R"("}, {"id": "call)" + std::to_string(i) + R"(", "name": "Call)" + std::to_string(i) +
                       R"("},)";
        std::string dealers;
        const char* kinds[] = {"buyMoto", "buyVehicle1", "buyVehicle2", "buyHeli", "buyship"};
        // Dealers stand at x = 40, 50, 60, 70 and 80. With triggers 4 wide they do not overlap,
        // and a player at the origin is in none of them.
        for (int i = 0; i < 5; ++i) {
            std::string n = kinds[i];
            // This text starts with a comma because it is appended after the Phone object. The
            // ship dealer gets no "but" reference, though its unlock button object is still
            // created.
            dealers += R"(, {"name": ")" + n + R"(", "position": [)" + std::to_string(40 + 10 * i) +
                       R"(, 0, 0],
              "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
                             {"type": ")" +
                       n + R"(", "BuyButton": "#)" + n + R"(Button", "panel": "#noMoney")" +
                       (n == "buyship" ? "" : R"(, "but": "#)" + n + R"(Unlock:Button")") + R"(}]},
              {"id": ")" +
                       n + R"(Button", "name": ")" + n + R"(Button", "active": false},
              {"id": ")" +
                       n + R"(Unlock", "name": ")" + n +
                       R"(Unlock", "components": [{"type": "Button", "interactable": false}]})";
        }
        // References such as "#buy0" go by id, while the tests look objects up by name, such as
        // "Buy0". Prices and buttons are listed in slot order, so the three arrays must stay
        // aligned.
        scene("Shop", R"(
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
          {"name": "Store", "components": [{"type": "Save"}]},
          {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, 0],
           "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                          {"type": "CapsuleCollider", "center": [0, 1, 0]}]},
          {"id": "noMoney", "name": "NoMoney", "active": false},
          {"id": "noRoom", "name": "NoRoom", "active": false},)" +
                          buttons + R"(
          {"name": "Phone", "components": [{"type": "mask", "obj": "#player", "panel": "#noRoom", "no_money": "#noMoney",
            "price": [5000, 20000, 30000, 40000, 50000, 60000],
            "buy_but": ["#buy0", "#buy1", "#buy2", "#buy3", "#buy4", "#buy5"],
            "call_but": ["#call0", "#call1", "#call2", "#call3", "#call4", "#call5"]}]})" +
                          dealers);
    }
    void start(int money) {
        // The balance has to be in prefs before the scene loads; the two frames afterwards let the
        // components start before their handles are taken.
        prefs().setInt("money", money);
        load("Shop");
        frames(2);
        phone = object("Phone").getComponent<mask>();
        store = game::Save::save.get();
    }
    bool exists(const std::string& name) {
        SceneObject* o = engine().find(name, true);
        return o && !o->destroyed();
    }
    // Both pointers belong to the scene that start() loaded. A test that calls load() itself must
    // not use them afterwards.
    mask* phone = nullptr;
    game::Save* store = nullptr;
};

TEST_F(PurchaseTest, PricesBalancesAndOwnership) {
    // The "exactly enough" and "one short" rows pin the limit: 5000 buys at a price of 5000 and
    // leaves 0, while 4999 is refused and stays untouched.
    struct Case {
        const char* what;
        int money;
        int slot;            // the ownership slot that the purchase writes
        const char* dealer;  // empty: the phone's slot
        int price;
        bool bought;
    } cases[] = {
        {"phone, exactly enough", 5000, 0, "", 5000, true},
        {"phone, one short", 4999, 0, "", 5000, false},
        {"moto dealer", 40000, 1, "buyMoto", 40000, true},
        {"moto dealer, one short", 39999, 1, "buyMoto", 40000, false},
        {"quad dealer", 100000, 2, "buyVehicle1", 80000, true},
        {"pickup dealer", 65000, 3, "buyVehicle2", 65000, true},
        {"helicopter dealer", 120000, 4, "buyHeli", 120000, true},
        {"ship dealer", 7000, 4, "buyship", 7000, true},
        {"ship dealer, one short", 6999, 4, "buyship", 7000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flags carry over from the row before: the first row buys slot 0 and the second needs it
        // unowned. Clearing comes before start() because the phone reads ownership when it starts.
        prefs().setInt("ind" + std::to_string(c.slot), 0);
        start(c.money);
        std::string dealer = c.dealer;
        if (dealer.empty())
            phone->BuyCar(c.slot);
        else
            object(dealer).getComponent<game::Dealer>()->Buy();
        frames(1);
        EXPECT_EQ(store->money, c.bought ? c.money - c.price : c.money);
        // Ownership is checked both under its raw key and through game::ownership, so the two
        // cannot drift apart unnoticed.
        EXPECT_EQ(prefs().getInt("ind" + std::to_string(c.slot), 0), c.bought ? 1 : 0);
        EXPECT_EQ(game::ownership(c.slot), c.bought ? 1 : 0);
        EXPECT_EQ(object("NoMoney").activeSelf(), !c.bought);
        if (dealer.empty()) {
            // Slot 0 can be named outright because the phone rows use no other.
            EXPECT_EQ(object("Buy0").activeSelf(), !c.bought);
            EXPECT_EQ(object("Call0").activeSelf(), c.bought);
        } else {
            EXPECT_EQ(exists(dealer), !c.bought) << "a sold spot leaves the world";
            if (dealer != "buyship") {
                // The unlock button is an object of its own, so it can still be looked up after
                // the dealer is gone.
                EXPECT_EQ(object(dealer + "Unlock").getComponent<Button>()->interactable, c.bought);
            }
        }
        seconds(1.1f);
        EXPECT_FALSE(object("NoMoney").activeSelf()) << "the notice hides itself";
    }
}

TEST_F(PurchaseTest, BuyingAnOwnedSlotChargesNothing) {
    start(100000);
    object("buyMoto").getComponent<game::Dealer>()->Buy();
    frames(1);
    EXPECT_EQ(store->money, 60000);
    // The phone still offers slot 1 in this scene (it reads ownership on start only): tapping it is free.
    phone->BuyCar(1);
    // Slot 0 costs 5000 once, so 60000 becomes 55000; the repeat is free, and 6 and -1 lie outside
    // the six slots. Charging for slot 1 again would have taken another 20000.
    phone->BuyCar(0);
    phone->BuyCar(0);
    phone->BuyCar(6);
    phone->BuyCar(-1);
    EXPECT_EQ(store->money, 55000);
    EXPECT_TRUE(object("Call1").activeSelf());
}

TEST_F(PurchaseTest, TheShipAndTheHelicopterShareTheirSlot) {
    // 10000 covers the ship's 7000 but not the helicopter's 120000, so the helicopter's spot can
    // only vanish through the shared slot.
    start(10000);
    object("buyship").getComponent<game::Dealer>()->Buy();
    frames(1);
    // A plain reload makes the dealers and the phone read the stored flag afresh.
    load("Shop");
    frames(2);
    EXPECT_FALSE(exists("buyHeli"));
    EXPECT_TRUE(object("buyHeliUnlock").getComponent<Button>()->interactable);
    EXPECT_TRUE(object("Call4").activeSelf());
    EXPECT_FALSE(object("Buy4").activeSelf());
    // A dealer of another slot stays, so the purchase marked slot 4 alone.
    EXPECT_TRUE(exists("buyMoto"));
}

TEST_F(PurchaseTest, StandingInADealerSpotShowsItsButton) {
    start(0);
    SceneObject& player = object("Player");
    // x = 40 is the moto dealer's spot. The frames after a move give physics time to notice the
    // player entering or leaving the trigger.
    player.transform().setPosition({40, 0, 0});
    frames(3);
    EXPECT_TRUE(object("buyMotoButton").activeSelf());
    player.transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_FALSE(object("buyMotoButton").activeSelf());
}

TEST_F(PurchaseTest, SummonsInFrontOfThePlayerAndMovesTheSameVehicle) {
    start(0);
    // Slots outside the range are ignored and create no vehicle.
    phone->CallCar(7);
    phone->CallCar(-1);
    frames(1);
    EXPECT_FALSE(engine().find("Chevrolet"));
    phone->CallCar(0);
    frames(1);
    SceneObject* car = phone->ob[0].get();
    ASSERT_TRUE(car);
    // 3 m along the diagonal is (2.12, 0, 2.12), so the car is expected near (2.12, 1, 3.12) from
    // a player at the origin.
    const Vec3 expected = Vec3{0, 1, 1} + 3.0f * glm::normalize(Vec3{1, 0, 1});
    EXPECT_LT(distance(car->transform().position(), expected), 0.05f);
    // Called again from elsewhere: the same car comes.
    object("Player").transform().setPosition({-60, 0, -60});
    frames(1);
    phone->CallCar(0);
    frames(1);
    EXPECT_EQ(phone->ob[0].get(), car);
    EXPECT_LT(distance(car->transform().position(), Vec3{-60, 0, -60} + expected), 0.05f);
    // Destroyed, it is made anew (a new object may reuse the old one's memory: ask the handle, not the
    // address).
    platform::Ref<SceneObject> destroyed(car);
    engine().destroy(*car);
    frames(1);
    ASSERT_FALSE(destroyed);
    phone->CallCar(0);
    frames(1);
    ASSERT_TRUE(phone->ob[0]);
    // The old handle stays empty although the slot is filled again, which shows that the vehicle
    // is a new object.
    EXPECT_FALSE(destroyed);
}

TEST_F(PurchaseTest, AWallOnTheDiagonalBlocksTheSummonButNotOneAhead) {
    start(0);
    // This wall spans x -0.5 to 0.5 near z 4, straight ahead, while the car arrives off to the
    // side at x 2.12.
    SceneObject& ahead = engine().createObject("Ahead");
    ahead.transform().setPosition({0, 1, 4});
    ahead.addComponent<BoxCollider>().size = {1, 2, 0.2f};
    frames(2);
    phone->CallCar(0);
    frames(1);
    EXPECT_TRUE(phone->ob[0]);
    EXPECT_FALSE(object("NoRoom").activeSelf());
    // Without removing the first car, the slot would still be filled and the blocked summon below
    // could not be told from a successful one.
    engine().destroy(*phone->ob[0]);
    SceneObject& diagonal = engine().createObject("Diagonal");
    // The box covers 4.5 to 5.5 in x and z, beyond the arrival point, so the check for room has to
    // look further than where the car is placed.
    diagonal.transform().setPosition({5, 0.5f, 5});
    diagonal.addComponent<BoxCollider>().size = {1, 2, 1};
    frames(2);
    phone->CallCar(0);
    frames(1);
    EXPECT_FALSE(phone->ob[0]);
    EXPECT_TRUE(object("NoRoom").activeSelf());
    seconds(1.1f);
    EXPECT_FALSE(object("NoRoom").activeSelf());
}

}  // namespace
