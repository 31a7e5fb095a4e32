// The police game: each outcome settled once, 2 s later, never below 0, its notice gone with it; the
// arrest leaves for the station only once charged; police called by a ram come only from within 60, and an
// escape is paid once per chase; the offender is a traffic car on its way, and losing it costs the fine; the
// job button is there only while the job is on offer, never over an outcome's notice; chasers get round
// buildings.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "game/model/game_model.h"
#include "game/police/ai_vehicle.h"
#include "game/police/police_object.h"
#include "game/police/police_system.h"
#include "platform/audio/audio_source.h"
#include "platform/core/project.h"
#include "platform/physics/collider.h"
#include "tests/game/game_test.h"

using namespace platform;
using game::AIVehicle;
using game::PoliceObject;
using game::PoliceSystem;

namespace {

// Drives the police manager and the cars' police components in a small street and reads the
// results from the wallet, the notices and the flags on the cars. The tests place cars from
// templates, step a few frames, then trigger an outcome by a direct call or by moving a car out of
// range. They step across the 2 s delay and check on both sides of it. `m` is the loaded scene's
// manager, and its arrest and job flags carry over between the rows of one test. Balances are set
// before the settlement they measure, because the checks compare absolute amounts.
class Police : public game_testing::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Station starts inactive and is the target of the manager's `arrested` event, so its
        // active flag tells a test whether that event has fired.
        scene("Street", R"(
            {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0], "scale": [600, 1, 600],
             "components": [{"type": "BoxCollider"}]},
            {"name": "Store", "components": [{"type": "Save"}]},
            {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, 0]},
            {"name": "Traffic", "components": [{"type": "AIContoller", "showStatus": false,
              "player": "#player:Transform"}]},
            {"id": "station", "name": "Station", "active": false},
            {"name": "PoliceManager", "components": [{"type": "PoliceObject",
              "arrested": {"target": "#station", "action": "SetActive", "arg": true}}]})");
        load("Street");
        frames(1);
        m = PoliceObject::manager.get();
    }
    void balance(int money, int gems) {
        game::model().set(game::Key::money, money);
        game::model().set(game::Key::gem, gems);
    }
    int money() { return game::model().facts().wallet.money; }
    int gems() { return game::model().facts().wallet.gem; }
    SceneObject& car(const std::string& path, Vec3 at, game::VehicleStatus status) {
        SceneObject& c = instantiate(path, at);
        // The status is set before the new car has run a frame, so its first update already sees
        // the right driver.
        c.getComponent<AIVehicle>()->vehicleStatus = status;
        return c;
    }
    PoliceObject* m = nullptr;
};

TEST_F(Police, EachOutcomeIsSettledTwoSecondsLaterAndNeverBelowZero) {
    // Pointers to members let one loop run different outcome methods against the same manager:
    // `settle` starts the outcome and `notice` names the panel field that belongs to it.
    struct Row {
        const char* outcome;
        void (PoliceObject::*settle)();
        Ref<SceneObject> PoliceObject::*notice;
        int money, gems, moneyAfter, gemsAfter;
    };
    // Escape and catch add 500 money and 10 gems, a loss takes the same, and an arrest takes 1000
    // and 20. The short balances show the floor: a loss from 300 ends at 0 rather than -200, and
    // an arrest from 15 gems at 0 rather than -5. The "exactly" rows put the gems right on the
    // charge, where the result must be 0 by plain subtraction.
    const Row rows[] = {
        {"escape", &PoliceObject::PaxarkextotPanel, &PoliceObject::pokvecir_panel, 100, 5, 600, 15},
        {"caught", &PoliceObject::Brnecir, &PoliceObject::du_brnecir_panel, 0, 0, 500, 10},
        {"lost", &PoliceObject::PaxavMilicuc, &PoliceObject::bac_toxecir_panel, 300, 15, 0, 5},
        {"lost, exactly 10 gems", &PoliceObject::PaxavMilicuc, &PoliceObject::bac_toxecir_panel, 900, 10, 400,
         0},
        {"arrest", &PoliceObject::HopBrnvar, &PoliceObject::qez_brnecin_panel, 300, 15, 0, 0},
        {"arrest, exactly 20 gems", &PoliceObject::HopBrnvar, &PoliceObject::qez_brnecin_panel, 5000, 20,
         4000, 0},
    };
    for (const Row& r : rows) {
        // An arrest already made in the scene blocks the next one, as the end of this test shows,
        // so the flag is cleared for the second arrest row to be charged at all.
        m->ind = false;
        balance(r.money, r.gems);
        SceneObject& notice = engine().createObject(r.outcome);
        // The notice starts hidden, so finding it active later proves that the outcome itself
        // switched it on.
        notice.setActive(false);
        m->*r.notice = &notice;
        (m->*r.settle)();
        // At 60 frames a second this is 1.83 s, just short of the delay; the 15 frames further
        // down bring it to 2.08 s, just past it.
        frames(110);
        EXPECT_EQ(money(), r.money) << r.outcome << ": settled before 2 s";
        EXPECT_TRUE(notice.activeSelf()) << r.outcome << ": no notice";
        frames(15);
        EXPECT_EQ(money(), r.moneyAfter) << r.outcome;
        EXPECT_EQ(gems(), r.gemsAfter) << r.outcome;
        EXPECT_FALSE(notice.activeSelf()) << r.outcome << ": the notice outlives its settlement";
    }
    // A second arrest in the same scene takes nothing.
    balance(5000, 50);
    // `ind` is deliberately not cleared here, so the last row's arrest still stands. Three points
    // would otherwise be enough for an arrest, and the 150 frames are 2.5 s, long enough for a
    // wrong charge to show.
    m->PoliceHit(3);
    frames(150);
    EXPECT_EQ(money(), 5000);
}

// Hits add up: after two single points there is no arrest yet, and the third sets `ind` at once.
// The charge and the `arrested` event both wait for the delay, so the station must still be
// inactive at 110 frames and active at 125, with 2500 - 1000 and 40 - 20 left.
TEST_F(Police, TheArrestLeavesForTheStationOnlyOnceTheFineIsCharged) {
    balance(2500, 40);
    m->PoliceHit(1);
    m->PoliceHit(1);
    EXPECT_FALSE(m->ind);
    m->PoliceHit(1);
    EXPECT_TRUE(m->ind);
    frames(110);
    EXPECT_FALSE(object("Station").activeSelf()) << "left before the fine";
    frames(15);
    EXPECT_TRUE(object("Station").activeSelf());
    EXPECT_EQ(money(), 1500);
    EXPECT_EQ(gems(), 20);
}

TEST_F(Police, ARamCallsOnlyPoliceWithin60AndTheEscapeIsPaidOnceAfterSwitchingCars) {
    SceneObject& mine = car("Car/Chevrolet", {0, 1, 0}, game::VehicleStatus::Player);
    // 40 from the player's car is inside the call radius of 60, while the other patrol at 90 is
    // outside it.
    SceneObject& near = car("CarsAI/Police", {40, 1, 0}, game::VehicleStatus::AI);
    SceneObject& far = car("CarsAI/Police", {0, 1, 90}, game::VehicleStatus::AI);
    frames(2);
    mine.getComponent<PoliceSystem>()->CallPolices();
    EXPECT_TRUE(near.getComponent<AIVehicle>()->chepe);
    EXPECT_EQ(near.getComponent<AIVehicle>()->forwardSpeed, 4);
    EXPECT_FALSE(far.getComponent<AIVehicle>()->chepe);
    EXPECT_TRUE(near.getComponent<AudioSource>()->enabled()) << "no siren";
    EXPECT_TRUE(m->PoliceFollow);
    // Wanted: on the layer the chasers' rays leave out, so they drive into the car instead of stopping short.
    EXPECT_EQ(mine.layer(), PoliceSystem::kChasedLayer);
    // Testing the single bit of the chased layer leaves the rest of the chaser's ray mask free to
    // change.
    EXPECT_EQ(near.getComponent<AIVehicle>()->layerMask.value & (1u << PoliceSystem::kChasedLayer), 0u);

    // The player changes cars mid-chase: both cars know of the chase.
    SceneObject& other = car("Car/Chevrolet", {-10, 1, 0}, game::VehicleStatus::Player);
    mine.getComponent<AIVehicle>()->vehicleStatus = game::VehicleStatus::EmptyOn;
    frames(2);
    EXPECT_TRUE(other.getComponent<PoliceSystem>()->milicagal);
    // From an empty wallet one escape gives 500 and 10. Were each of the two cars that know of the
    // chase to pay it, the result would be 1000 and 20.
    balance(0, 0);
    // The chaser falls more than 110 behind: it gives up, and the chase is escaped.
    Ref<SceneObject> chaser(&near);
    // The chaser ends up 200 from the abandoned car and 210 from the new one, so it is out of
    // range whichever car is measured.
    near.transform().setPosition({200, 1, 0});
    frames(3);
    // The Ref turns false once its object is destroyed; the plain reference `near` must not be
    // used from here on.
    EXPECT_FALSE(chaser);
    EXPECT_FALSE(m->PoliceFollow);
    // Both cars return to the ordinary layer, including the one the player left behind while it
    // was still marked as chased.
    EXPECT_EQ(mine.layer(), ProjectSettings::instance().layer("Vehicle"));
    EXPECT_EQ(other.layer(), ProjectSettings::instance().layer("Vehicle"));
    frames(150);
    EXPECT_EQ(money(), 500) << "the escape was not paid exactly once";
    EXPECT_EQ(gems(), 10);
}

TEST_F(Police, TheOffenderIsATrafficCarOnItsWayAndGettingAwayBeyond110CostsTheFine) {
    SceneObject& patrol = car("CarsAI/Police", {0, 1, 0}, game::VehicleStatus::Player);
    // A bare object is enough for a road here: the cars only need a Transform as `nextNode` to
    // count as on their way.
    SceneObject& road = engine().createObject("Node");
    road.transform().setPosition({0, 0, 200});
    // Within 80, none of these may be picked: a parked car, the player's own, a police car on its way.
    car("CarsAI/Sedan", {0, 1, 12}, game::VehicleStatus::AI);
    car("Car/Chevrolet", {6, 1, 20}, game::VehicleStatus::EmptyOn);
    car("CarsAI/Police", {-6, 1, 25}, game::VehicleStatus::AI).getComponent<AIVehicle>()->nextNode =
        &road.transform();
    // This is the farthest of the four candidates, at 40 against 12, about 21 and about 26, so
    // picking the nearest car would fail the test.
    SceneObject& traffic = car("CarsAI/Sedan", {0, 1, 40}, game::VehicleStatus::AI);
    traffic.getComponent<AIVehicle>()->nextNode = &road.transform();
    frames(2);
    m->PoliceJopApp();
    frames(1);
    auto* job = patrol.getComponent<PoliceSystem>();
    ASSERT_TRUE(m->IWorkPolice);
    EXPECT_EQ(job->Paxnoxobj.get(), &traffic);
    EXPECT_TRUE(traffic.getComponent<AIVehicle>()->paxa);

    balance(800, 25);
    traffic.transform().setPosition({0, 1, 115});  // beyond 110 of the player
    frames(1);
    EXPECT_FALSE(m->IWorkPolice);
    EXPECT_FALSE(traffic.getComponent<AIVehicle>()->paxa);
    // Together with the frame above this is 2.1 s, past the delay: 800 - 500 leaves 300 and 25 -
    // 10 leaves 15.
    frames(125);
    EXPECT_EQ(money(), 300);
    EXPECT_EQ(gems(), 15);
}

TEST_F(Police, TheJobButtonIsGoneWhileTheJobRunsAndBackOnceTheOffenderIsCaughtOrLost) {
    SceneObject& offer = engine().createObject("JobOffer");
    SceneObject& button = engine().createObject("TakeJob");
    // Both start hidden, so seeing them active later shows that the manager offered the job.
    for (SceneObject* o : {&offer, &button}) o->setActive(false);
    m->PoliceWorkPanelButton = &offer;
    m->PoliceWorkButton = &button;
    SceneObject& patrol = car("CarsAI/Police", {0, 1, 0}, game::VehicleStatus::Player);
    auto* job = patrol.getComponent<PoliceSystem>();
    SceneObject& road = engine().createObject("Node");
    road.transform().setPosition({0, 0, 200});
    SceneObject& caught = engine().createObject("Caught");
    SceneObject& lost = engine().createObject("Lost");
    for (SceneObject* o : {&caught, &lost}) o->setActive(false);
    m->du_brnecir_panel = &caught;
    m->bac_toxecir_panel = &lost;
    // Each ending as the game meets it: the catching ram ends the pursuit, then fills the bar.
    const std::tuple<const char*, SceneObject&, std::function<void(SceneObject&)>> endings[] = {
        {"caught", caught,
         [&](SceneObject&) {
             job->YouHold();
             m->IHit(PoliceObject::kCatchFull);
         }},
        {"lost", lost,
         [](SceneObject& offender) {
             offender.transform().setPosition({0, 1, 115});
         }},
    };
    // Both endings run on the same manager and patrol car, so the second pass also proves that a
    // job can be taken again after the first has ended.
    for (const auto& [ending, notice, end] : endings) {
        frames(70);
        ASSERT_TRUE(button.activeSelf()) << ending << ": not offered";
        // The job is taken while there is no offender yet, so the button has to go with the call
        // itself and not only once a pursuit has begun.
        m->PoliceJopApp();
        EXPECT_FALSE(offer.activeSelf()) << ending;
        EXPECT_FALSE(button.activeSelf()) << ending << ": the job button stays while the job runs";
        // The offender arrives after the job was taken; the search goes on over the following
        // frames and must find it within two.
        SceneObject& offender = car("CarsAI/Sedan", {0, 1, 40}, game::VehicleStatus::AI);
        offender.getComponent<AIVehicle>()->nextNode = &road.transform();
        frames(2);
        ASSERT_TRUE(m->IWorkPolice) << ending;
        EXPECT_FALSE(button.activeSelf()) << ending;
        end(offender);
        frames(2);
        ASSERT_FALSE(m->IWorkPolice) << ending;
        EXPECT_FALSE(button.activeSelf()) << ending << ": offered at once";
        // The outcome's notice has the screen until its money lands; only then is the job offered again.
        frames(90);
        EXPECT_TRUE(notice.activeSelf()) << ending;
        EXPECT_FALSE(offer.activeSelf()) << ending << ": offered over the outcome's notice";
        frames(30);
        EXPECT_FALSE(notice.activeSelf()) << ending;
        EXPECT_TRUE(offer.activeSelf()) << ending << ": the job is not offered again";
        EXPECT_TRUE(button.activeSelf()) << ending << ": the job is not offered again";
        // A caught car left here would still be in reach with a `nextNode`, and the next pass
        // could pick it instead of its own offender.
        engine().destroy(offender);
        frames(1);
    }
}

TEST_F(Police, AChaserGetsRoundABuildingsCornerBackingOffWhenItRanIntoIt) {
    // A block of buildings between the chaser and the player, its corner on the straight line to the player.
    SceneObject& block = engine().createObject("Block");
    block.setLayer(ProjectSettings::instance().layer("Building"));
    block.transform().setPosition({-10, 5, -10});
    // The block covers x and z from -18 to -2. The straight line from (0, -40) to the player at
    // (-10, 10) meets its near face at x = -4.4, which is 2.4 inside the corner.
    block.transform().localScale = Vec3(16, 10, 16);
    block.addComponent<BoxCollider>();
    // The car that calls the police stands within 60 of both starting points, about 45 and 31
    // away, so each chaser answers. The chasers' goal is the separate Player transform behind the
    // block.
    SceneObject& mine = car("Car/Chevrolet", {20, 1, 0}, game::VehicleStatus::Player);
    Transform& player = object("Player").transform();
    player.setPosition({-10, 0, 10});
    struct Row {
        const char* start;
        Vec3 at;
        float yaw;
        bool blocked;
    } rows[] = {
        {"cutting the corner from afar", {0, 1, -40}, 0, false},
        {"nose against the corner", {-2.6f, 1, -21}, -14, true},
    };
    for (const Row& r : rows) {
        // In the second row the yaw of -14 points the car almost straight at the player, with the
        // wall 3 ahead of its centre and the corner only 0.6 to its side.
        SceneObject& chaser = instantiate("CarsAI/Police", r.at, euler(0, r.yaw, 0));
        AIVehicle* ai = chaser.getComponent<AIVehicle>();
        ai->vehicleStatus = game::VehicleStatus::AI;
        ai->currentNode = ai->nextNode = &player;
        frames(2);
        mine.getComponent<PoliceSystem>()->CallPolices();
        ASSERT_TRUE(ai->chepe) << r.start;
        bool waited = false, backed = false;
        float nearest = 1e9f;
        // The chaser has 20 s to come within 6 of the player, and the loop ends as soon as it
        // does.
        for (int f = 0; f < 60 * 20 && nearest > 6; ++f) {
            frames(1);
            waited |= ai->RearGear && ai->waitingTime > 0;
            backed |= ai->RearGear && ai->AIAccel < 0;
            nearest = std::min(nearest, glm::length(chaser.transform().position() - player.position()));
        }
        EXPECT_LE(nearest, 6) << r.start << ": held at the corner";
        // Only the row that starts against the wall may show both the wait and the backing off;
        // from afar the chaser has to steer round without that manoeuvre.
        EXPECT_EQ(waited && backed, r.blocked) << r.start;
        engine().destroy(chaser);
        frames(1);
    }
}

// Each band includes its upper end: 0.5 still gives half a point and 0.51 gives 1, 3 still gives 1
// and 3.01 gives 2.
TEST(RamPoints, BySpeed) {
    const std::pair<float, float> rows[] = {{0, 0.5f}, {0.5f, 0.5f}, {0.51f, 1}, {3, 1}, {3.01f, 2}, {40, 2}};
    for (auto [speed, points] : rows) EXPECT_EQ(game::ramPoints(speed), points) << speed;
}

}  // namespace
