/*
 * Component classes of the missions are bound here to the names under which the registry finds
 * them, and a hook is added that clears the static state held by Point. One name serves as the
 * test for work already done, so repeated calls change nothing.
 */
#include "game/missions/register_missions.h"

#include "game/missions/ball.h"
#include "game/missions/checkpoints.h"
#include "game/missions/missions.h"
#include "game/missions/pickups.h"
#include "game/missions/presentation.h"

namespace game {

void registerMissionsTypes() {
    auto& r = platform::Registry::instance();
    // Mission01 stands for the whole batch; without this return a second call would add the types
    // and the reset hook again.
    if (r.find("Mission01")) return;
    r.add<Checkpoint>("Checkpoint");
    r.add<CheckpointController>("CheckpointController");
    r.add<LookAtTargetController>("LookAtTargetController");
    r.add<Point>("Point");
    r.add<GetReward>("GetReward");
    r.add<GetReward_truck>("GetReward_truck");
    r.add<Goal>("Goal");
    r.add<LookAtCameraBehaviour>("LookAtCameraBehaviour");
    r.add<Mission01>("Mission01");
    r.add<Mission02>("Mission02");
    r.add<Mission03>("Mission03");
    r.add<Mission04>("Mission04");
    r.add<Mission05>("Mission05");
    r.add<Mission06>("Mission06");
    r.add<Mission07>("Mission07");
    r.add<Mission08>("Mission08");
    r.add<Mission09>("Mission09");
    r.add<Mission10>("Mission10");
    r.add<Mission11>("Mission11");
    r.add<Mission12>("Mission12");
    r.add<Mission13>("Mission13");
    r.add<Mission14>("Mission14");
    r.add<Mission15>("Mission15");
    r.add<BoxScript1>("BoxScript1");
    r.add<BoxScript2>("BoxScript2");
    r.add<BoxScript3>("BoxScript3");
    r.add<Animsetbool>("Animsetbool");
    // The second argument names the base class, whose describe takes a TypeBuilder of Animsetbool,
    // not of Animsetbool1.
    r.add<Animsetbool1, Animsetbool>("Animsetbool1");
    r.add<TypeWriterEffect>("TypeWriterEffect");
    r.add<ClockTimer>("ClockTimer");
    r.add<money>("money");
    r.add<Gempos>("Gempos");
    r.add<Gem_plus>("Gem_plus");
    r.add<Money_gem_plus>("Money_gem_plus");
    r.add<SciptForGndak>("SciptForGndak");
    // inst and point are static, so destroying components does not clear them; the hook does.
    r.addResetHook([] {
        Point::inst.reset();
        Point::point = 0;
    });
}

}  // namespace game
