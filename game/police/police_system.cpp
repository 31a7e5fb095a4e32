/*
 * Runs both kinds of chase from a car's own component. When the driven car rams traffic,
 * CallPolices turns nearby AI police into chasers, and update watches for chasers around the
 * player until none is left. In the other direction, update picks an offender and IWorkPolice
 * opens the pursuit; collisions then add ram points to sum, and capture or loss both close through
 * endPursuit. PoliceObject's flags are shared by the cars, so a chase can outlast the car that
 * began it, while milicagal and milicaashxatel hold this car's own part.
 */
#include "game/police/police_system.h"

#include "game/police/ai_vehicle.h"
#include "game/police/police_object.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/project.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"

namespace game {

// Both bounds are strict: a speed of exactly 3 scores 1, and exactly 0.5 scores 0.5. Even a
// standing touch scores 0.5, so reaching kCatch takes three hits above 3 (2 + 2 + 2) or twelve of
// the gentlest.
float ramPoints(float speed) {
    if (speed > 3) return 2;
    if (speed > 0.5f) return 1;
    return 0.5f;
}

namespace {

int layerOf(const char* name) { return platform::ProjectSettings::instance().layer(name); }

// Builds one bit per layer, so layers 3 and 5 give 8 | 32 = 40. A name without a layer comes back
// negative and is skipped, since shifting by a negative count is undefined.
platform::LayerMask maskOf(std::initializer_list<const char*> names) {
    platform::LayerMask m;
    m.value = 0;
    for (const char* n : names)
        if (int l = layerOf(n); l >= 0) m.value |= 1u << l;
    return m;
}

AIVehicle* aiOf(platform::SceneObject* o) { return o ? o->getComponent<AIVehicle>() : nullptr; }

// An offender is a traffic car on its way: a parked or stranded one could never flee.
bool mayFlee(const AIVehicle& a) { return a.vehicleStatus == VehicleStatus::AI && a.AIActive && a.nextNode; }

// Without a manager or player the distance is 0, so the leash test in update cannot end a pursuit
// for that reason.
float distanceToPlayer(const platform::SceneObject& o) {
    AIContoller* m = AIContoller::manager.get();
    if (!m || !m->player) return 0;
    return glm::length(o.transform().position() - m->player->position());
}

}  // namespace

// False until start has found the AIVehicle.
bool PoliceSystem::driven() const { return ai_ && ai_->vehicleStatus == VehicleStatus::Player; }

bool PoliceSystem::onLayer(const char* name) const { return object().layer() == layerOf(name); }

// Only the first entry of collis changes layer. The list starts with one null entry, so a car with
// nothing assigned is left alone, as is a call with the negative result of an unknown layer name.
void PoliceSystem::markWanted(int layer) {
    if (!collis.empty() && collis[0] && layer >= 0) collis[0]->setLayer(layer);
}

// The isPlaying check keeps a repeated call from starting a siren that already sounds.
void PoliceSystem::siren(platform::SceneObject& car, bool on) {
    if (auto* s = car.getComponent<platform::AudioSource>()) {
        s->setEnabled(on);
        if (on && !s->isPlaying()) s->play();
    }
}

void PoliceSystem::start() { ai_ = getComponent<AIVehicle>(); }

void PoliceSystem::onCollisionEnter(const platform::Collision& c) {
    if (!ai_ || !c.object) return;
    const std::string& tag = c.object->tag;
    auto* body = getComponent<platform::Rigidbody>();
    // This is the car's own speed, not the closing speed. Without a rigidbody it counts as 0,
    // which still scores 0.5.
    const float speed = body ? glm::length(body->velocity()) : 0;
    if (driven() && !onLayer("Police") && (tag == "Illegal" || tag == "Vehicle")) CallPolices();
    PoliceObject* m = PoliceObject::manager.get();
    // The chaser's side: chepe, set by CallPolices, keeps a police car that was not called from
    // filling the bar.
    if (onLayer("Police") && ai_->chepe && m) {
        AIVehicle* other = aiOf(c.object);
        if (tag == "Vehicle" && other && other->vehicleStatus == VehicleStatus::Player) {
            platform::log("{}", speed);
            m->PoliceHit(ramPoints(speed));
        } else if (tag == "Player") {
            // A flat 3 whatever the speed, more than the 2 that ramming the player's car can give.
            m->PoliceHit(3);
        }
    }
    if (driven() && milicaashxatel) {
        AIVehicle* other = aiOf(c.object);
        // paxa marks the offender chosen by IWorkPolice, so bumps against other traffic add
        // nothing.
        if (other && other->paxa) {
            const float p = ramPoints(speed);
            sum += p;
            // Hits of 2, 2 and 1 make 5 and the pursuit goes on; one more point makes 6 and ends
            // it. YouHold clears milicaashxatel, so later bumps cannot make a second arrest.
            if (sum >= kCatch) {
                YouHold();
                platform::log("brnvar");
            }
            if (m) m->IHit(p);
        }
    }
}

void PoliceSystem::CallPolices() {
    polices.clear();
    for (platform::Collider* c : platform::overlapSphere(transform().position(), kCallRadius, layerPaxnelu))
        polices.emplace_back(c);
    // The chase state is set inside this loop, so a call that finds no AI police car within the
    // radius starts no chase.
    for (auto& c : polices) {
        // The collider may sit on a child of the car, so the component is looked up on the
        // rigidbody's object when there is one.
        platform::SceneObject* car =
            c->attachedRigidbody() ? &c->attachedRigidbody()->object() : &c->object();
        AIVehicle* police = aiOf(car);
        if (!police || police->vehicleStatus != VehicleStatus::AI) continue;
        police->chepe = true;
        police->forwardSpeed = 4;
        // Buildings too: a chaser blind to them pushes into a corner on its way to the player for good.
        police->layerMask = maskOf({"Vehicle", "Impact", "Hydrant", "Building"});
        markWanted(kChasedLayer);
        milicagal = true;
        if (PoliceObject* m = PoliceObject::manager.get()) {
            m->CallPolicesPanel();
            m->PoliceFollow = true;
        }
        siren(*car, true);
    }
}

void PoliceSystem::update() {
    if (!ai_) return;
    PoliceObject* m = PoliceObject::manager.get();
    if (!m) return;
    const bool isDriven = driven();
    // A player who changes cars during a chase makes the new car wanted here.
    if (isDriven && m->PoliceFollow) {
        milicagal = true;
        markWanted(kChasedLayer);
    }
    // activeImage remembers that the panel was opened, so it opens once and not on each frame.
    if (isDriven && onLayer("Police") && !m->PoliceFollow && !activeImage) {
        activeImage = true;
        m->WorkPolicePanelactive();
    }
    if (activeImage && !isDriven) {
        m->WorkPolicePaneldisactive();
        activeImage = false;
    }
    if (m->PoliceJobApp && !m->IWorkPolice && isDriven && !m->PoliceFollow) {
        orinaxaxt.clear();
        for (platform::Collider* c :
             platform::overlapSphere(transform().position(), kSearchRadius, layerBrnelu))
            orinaxaxt.emplace_back(c);
        for (auto& c : orinaxaxt) {
            platform::SceneObject* car =
                c->attachedRigidbody() ? &c->attachedRigidbody()->object() : &c->object();
            AIVehicle* a = aiOf(car);
            // The search sphere is centred on this car and can return its own colliders. The first
            // fitting car is taken.
            if (car != &object() && a && mayFlee(*a)) {
                Paxnoxobj = car;
                IWorkPolice();
                break;
            }
        }
    }
    if (milicaashxatel) {
        if (!Paxnoxobj) {
            IStopWorkPolice();  // the offender was removed some other way: it got away
        } else if (isDriven && !ind) {
            platform::Camera* cam = AIContoller::playerView();
            auto* col = Paxnoxobj->getComponent<platform::Collider>();
            // The offender speeds up only once it is near and in view; ind keeps this from
            // repeating during the same pursuit.
            if (distanceToPlayer(*Paxnoxobj) < kSpotDistance && cam && col && cam->canSee(col->bounds())) {
                if (AIVehicle* a = aiOf(Paxnoxobj.get())) a->forwardSpeed = 4;
                ind = true;
            }
        }
        // milicaashxatel is tested again because the steps above may have ended the pursuit, and a
        // second stop would report the loss twice in one frame.
        if (milicaashxatel && Paxnoxobj && isDriven && distanceToPlayer(*Paxnoxobj) > kLeash)
            IStopWorkPolice();
        if (milicaashxatel && !isDriven) IStopWorkPolice();
    }
    if (milicagal) {
        if (!m->PoliceFollow) {
            // Another car of the player's settled this chase already.
            milicagal = false;
            markWanted(layerOf("Vehicle"));
            return;
        }
        pol.clear();
        bool chased = false;
        // The search is centred on the player, not on this car, which may have been left behind.
        // One chaser found within kLeash keeps the chase alive; with no player to search around,
        // it ends as an escape.
        if (AIContoller* traffic = AIContoller::manager.get(); traffic && traffic->player)
            for (platform::Collider* c :
                 platform::overlapSphere(traffic->player->position(), kLeash, layerPaxnelu)) {
                pol.emplace_back(c);
                platform::SceneObject* car =
                    c->attachedRigidbody() ? &c->attachedRigidbody()->object() : &c->object();
                if (AIVehicle* a = aiOf(car); a && a->chepe) chased = true;
            }
        if (!chased) {
            markWanted(layerOf("Vehicle"));
            milicagal = false;
            m->escaped();
        }
    }
}

// Paxnoxobj has to be set before the call. The points start from 0 here and not in endPursuit, and
// the offender's first child stays switched on until the pursuit ends.
void PoliceSystem::IWorkPolice() {
    sum = 0;
    AIVehicle* a = aiOf(Paxnoxobj.get());
    if (a) a->paxa = true;
    milicaashxatel = true;
    if (Paxnoxobj && !Paxnoxobj->transform().children().empty())
        Paxnoxobj->transform().children().front()->object().setActive(true);
    if (PoliceObject* m = PoliceObject::manager.get()) {
        m->IWorkPolice = true;
        m->PoliceJobApp = false;
        m->WorkPolice();
    }
    siren(object(), true);
}

// Undoes what IWorkPolice and the spotting step set, for either outcome; caught only decides
// whether the loss is reported. The flags are cleared before the panel calls.
void PoliceSystem::endPursuit(bool caught) {
    if (Paxnoxobj) {
        if (!Paxnoxobj->transform().children().empty())
            Paxnoxobj->transform().children().front()->object().setActive(false);
        if (AIVehicle* a = aiOf(Paxnoxobj.get())) {
            a->forwardSpeed = 1;
            a->paxa = false;
        }
    }
    ind = false;
    PoliceObject* m = PoliceObject::manager.get();
    if (m) m->IWorkPolice = false;
    milicaashxatel = false;
    if (!caught && m) m->PaxavMilicuc();
    // Still at the wheel of the patrol: the job is offered again, to be taken anew, once the outcome's
    // notice has gone with its settlement.
    if (activeImage && m) m->WorkPolicePanelactive();
    siren(object(), false);
}

void PoliceSystem::YouHold() { endPursuit(true); }
void PoliceSystem::IStopWorkPolice() { endPursuit(false); }

// ai_ is left out, since start looks it up again.
void PoliceSystem::describe(platform::TypeBuilder<PoliceSystem>& b) {
    b.field("layerPaxnelu", &PoliceSystem::layerPaxnelu)
        .field("layerBrnelu", &PoliceSystem::layerBrnelu)
        .field("collis", &PoliceSystem::collis)
        .field("polices", &PoliceSystem::polices)
        .field("pol", &PoliceSystem::pol)
        .field("orinaxaxt", &PoliceSystem::orinaxaxt)
        .field("milicagal", &PoliceSystem::milicagal)
        .field("milicaashxatel", &PoliceSystem::milicaashxatel)
        .field("activeImage", &PoliceSystem::activeImage)
        .field("Paxnoxobj", &PoliceSystem::Paxnoxobj)
        .field("ind", &PoliceSystem::ind)
        .field("sum", &PoliceSystem::sum)
        .action("CallPolices", &PoliceSystem::CallPolices)
        .action("IWorkPolice", &PoliceSystem::IWorkPolice)
        .action("IStopWorkPolice", &PoliceSystem::IStopWorkPolice)
        .action("YouHold", &PoliceSystem::YouHold);
}

}  // namespace game
