/*
 * Makes the gym and fitness components known to the platform's registry, pairing each type with
 * the name it is looked up by.
 */
#include "game/fitness/register_fitness.h"

#include "game/fitness/fitness_activities.h"
#include "game/fitness/gym.h"

namespace game {

void registerFitnessTypes() {
    auto& r = platform::Registry::instance();
    r.add<fit1>("fit1");
    r.add<fit2>("fit2");
    r.add<fit3>("fit3");
    r.add<inter>("inter");
    r.add<FitnessBox>("FitnessBox");
    r.add<FitnessRun>("FitnessRun");
    r.add<FitnessWalk>("FitnessWalk");
    r.add<FitnessSalto>("FitnessSalto");
}

}  // namespace game
