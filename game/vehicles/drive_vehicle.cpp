/*
 * Takes the player into and out of vehicles. While he is at a handle, update lets choose look for
 * an entry request; choose stores the vehicle's parts and raises one of three flags, which selects
 * the animated car sequence, the bike sequence or the instant seat. The animated ones are state
 * machines paced by progress. Sitting gives the camera and the vehicle's status to the player, and
 * leaving restores his parent, camera and components. On the vehicle's side, the seat component
 * holds a driver in place until its driving flag is cleared, then throws him out.
 */
#include "game/vehicles/drive_vehicle.h"

#include <algorithm>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/game_control.h"
#include "game/vehicles/vehicle_camera.h"
#include "game/vehicles/vehicle_control.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game {

using platform::Quat;
using platform::Transform;
using platform::Vec3;

namespace {

// The walking motor and its input, whichever walker the player carries.
constexpr const char* kWalkerTypes[] = {"ThirdPersonCharacter", "ThirdPersonUserControl"};

void play(const platform::Ref<platform::AudioSource>& source) {
    if (source) source->play();
}

// Shared by cars and bikes: the fields belong to SeatComponents, so each pointer is cast to the
// vehicle type T being described.
template <class T>
void describeSeat(platform::TypeBuilder<T>& b) {
    b.field("handleTrigger", static_cast<platform::Ref<Transform> T::*>(&SeatComponents::handleTrigger))
        .field("sitPoint", static_cast<platform::Ref<Transform> T::*>(&SeatComponents::sitPoint))
        .field("driver", static_cast<platform::Ref<Transform> T::*>(&SeatComponents::driver))
        .field("deathSoundClips", static_cast<std::vector<platform::AssetRef<platform::AudioClip>> T::*>(
                                      &SeatComponents::deathSoundClips))
        .field("cameraViewSetting", static_cast<CameraViewSetting T::*>(&SeatComponents::cameraViewSetting))
        .field("driving", static_cast<bool T::*>(&SeatComponents::driving));
}

}  // namespace

void CameraViewSetting::describe(platform::RecordBuilder<CameraViewSetting>& b) {
    b.field("cameraViews", &CameraViewSetting::cameraViews)
        .field("distance", &CameraViewSetting::distance)
        .field("height", &CameraViewSetting::height)
        .field("Angle", &CameraViewSetting::Angle);
}

void CharacterComponents::describe(platform::RecordBuilder<CharacterComponents>& b) {
    b.field("rigidbody", &CharacterComponents::rigidbody)
        .field("collider", &CharacterComponents::collider)
        .field("navObstacle", &CharacterComponents::navObstacle);
}

// ---------------------------------------------------------------- the vehicle's side

void SeatComponents::update() {
    // The driver reference is dropped at the end of the throw, so everything below the driving
    // branch happens once for a driver.
    Transform* body = driver.get();
    if (!body) return;
    // The driver's pose is copied from the seat every frame. DriveVehicle clears the flag when the
    // player takes the vehicle, and the next update here goes on to the throw.
    if (driving) {
        if (Transform* seat = sitPoint.get()) {
            body->setPosition(seat->position());
            body->setRotation(seat->rotation());
        }
        return;
    }
    // Thrown out: limp at the handle, one cry, gone after a while.
    if (Transform* at = handleTrigger.get()) {
        body->setPosition(at->position());
        body->setRotation(at->rotation());
    }
    platform::SceneObject& o = body->object();
    // Child bodies and colliders are included, so physics takes over the whole figure and not just
    // its root.
    for (auto* rb : o.getComponentsInChildren<platform::Rigidbody>(true)) rb->isKinematic = false;
    for (auto* c : o.getComponentsInChildren<platform::Collider>(true)) c->setEnabled(true);
    if (!deathSoundClips.empty()) {
        // The index runs over the clips, 0 to 2 for three of them; the empty list was ruled out
        // above.
        auto& clip = deathSoundClips[static_cast<size_t>(
            object().engine().random().range(0, static_cast<int>(deathSoundClips.size())))];
        if (auto* source = o.getComponent<platform::AudioSource>(); source && clip) {
            source->clip = clip;
            source->play();
        }
    }
    object().engine().destroy(o, kBodyLifetime);
    // Without a parent the body stays behind when the vehicle drives off.
    body->setParent(nullptr);
    // The body itself lives on for kBodyLifetime, but with the reference gone the next update does
    // not throw it again.
    driver.reset();
}

void CarComponents::describe(platform::TypeBuilder<CarComponents>& b) {
    describeSeat(b);
    b.field("door", &CarComponents::door).field("nitro", &CarComponents::nitro);
}

void BikeComponents::describe(platform::TypeBuilder<BikeComponents>& b) { describeSeat(b); }

// ---------------------------------------------------------------- the player's side

void DriveVehicle::start() {
    animator_ = getComponent<platform::Animator>();
    // References that are already set are kept; only the empty ones are looked up on the player.
    if (!characterComponents.rigidbody) characterComponents.rigidbody = getComponent<platform::Rigidbody>();
    if (!characterComponents.collider) {
        // The first collider that is not a trigger becomes the main one. playerComponents switches
        // it by itself and handles the other solid ones as a list.
        for (auto* c : object().getComponents<platform::Collider>())
            if (!c->isTrigger) {
                characterComponents.collider = c;
                break;
            }
    }
    if (!characterComponents.navObstacle)
        characterComponents.navObstacle = getComponent<platform::NavObstacle>();
}

void DriveVehicle::onTriggerStay(platform::Collider& other) {
    // Only the handle is remembered here; the decision waits for update. With two handles in
    // reach, the one reported last is used.
    if (other.object().compareTag("HandleTrigger") || other.object().compareTag("HandleTrigger2"))
        nearHandle_ = &other;
}

void DriveVehicle::onTriggerExit(platform::Collider& other) {
    // Leaving one handle must not clear another that has become the near one since.
    if (nearHandle_.get() != &other) return;
    nearHandle_.reset();
    if (GameControl::manager && GameControl::manager->getInVehicle)
        GameControl::manager->getInVehicle->setActive(false);
}

// Decides whether the player at this handle starts to get in. On success it fills the references
// the sequences use, raises exactly one of the three flags and sets sitbool; a refusal leaves all
// of these as they were.
void DriveVehicle::choose(platform::Collider& handle) {
    GameControl* hub = GameControl::manager.get();
    bool seated = gettingOnCar || gettingOnBike || gettingOnCar_inst;
    // The get-in button shows only while the player stands at a handle on foot.
    if (hub && hub->getInVehicle) hub->getInVehicle->setActive(!seated && !sitbool);
    // A running sequence must keep its vehicle, since new references in the middle of a step would
    // send the player to another one. Testing sitbool would not do, because the last step of
    // leaving clears it while the sequence flag is still up.
    if (seated) return;
    const EntryRequest request = GameControl::entryRequest();
    // In mode 1 the request is enough by itself; in the other modes sitbool must be clear as well.
    const bool asked = GameControl::mode() == 1 ? request.getIn : (request.getIn && !sitbool);
    if (!asked) return;
    // The handle is a part inside the vehicle's hierarchy, while the components looked for are on
    // its root.
    platform::SceneObject& root = handle.transform().root()->object();
    if (auto* car = root.getComponent<CarComponents>()) {
        carComponents = car;
        bikeComponents.reset();
        m_AIVehicle = root.getComponent<AIVehicle>();
        m_VehicleControl = root.getComponent<VehicleControl>();
        handleTrigger = car->handleTrigger;
        door = car->door;
        sitPoint = car->sitPoint;
        gettingOnBike = false;
        // The handle's tag picks the way in: HandleTrigger runs the whole door sequence, and
        // HandleTrigger2 puts the player in the seat at once.
        gettingOnCar = handle.object().compareTag("HandleTrigger");
        gettingOnCar_inst = !gettingOnCar;
    } else if (auto* bike = root.getComponent<BikeComponents>()) {
        bikeComponents = bike;
        carComponents.reset();
        m_AIVehicle = root.getComponent<AIVehicle>();
        m_BikeControl = root.getComponent<BikeControl>();
        handleTrigger = bike->handleTrigger;
        sitPoint = bike->sitPoint;
        // Clears the door left from an earlier car, as a bike has none.
        door.reset();
        gettingOnBike = true;
        gettingOnCar = gettingOnCar_inst = false;
    } else {
        return;
    }
    if (hub && hub->getInVehicle) hub->getInVehicle->setActive(false);
    sitbool = true;
    stepTime_ = 0;
}

void DriveVehicle::update() {
    // A handle whose vehicle went away, or that was switched off, is no longer near.
    if (nearHandle_ && !nearHandle_->isActiveAndEnabled()) nearHandle_.reset();
    // This comes before the sequences below, so an accepted request starts to play in the same
    // frame.
    if (platform::Collider* handle = nearHandle_.get()) choose(*handle);
    const float dt = object().engine().time().deltaTime;
    stepTime_ += dt;
    // A vehicle destroyed under the player ends the sequence where he stands.
    if ((gettingOnCar || gettingOnCar_inst) && (!carComponents || !sitPoint || !handleTrigger)) {
        gettingOnCar = gettingOnCar_inst = false;
        playerCarStatus = PlayerCarStatus::Idle;
        transform().setParent(nullptr);
        followCameraBack();
        playerComponents(true);
        standUpright();
        sitbool = false;
    }
    if (gettingOnBike && (!bikeComponents || !sitPoint || !handleTrigger)) {
        gettingOnBike = false;
        playerBikeStatus = PlayerBikeStatus::Idle;
        transform().setParent(nullptr);
        followCameraBack();
        playerComponents(true);
        standUpright();
        sitbool = false;
    }
    // The sequences use the vehicle, seat and handle without testing them, so the two checks above
    // have to stay ahead of this.
    if (gettingOnCar)
        carSequence(dt);
    else if (gettingOnBike)
        bikeSequence(dt);
    else if (gettingOnCar_inst)
        instantSeat();
}

// How far the current step has come, with 1 as its end. A usable animator with the CarStatus
// parameter gives the time of its current state; otherwise the step's own timer is divided by
// kStepSeconds and goes on past 1 until the step changes.
float DriveVehicle::progress() const {
    platform::Animator* a = animator_.get();
    if (a && a->hasParameter("CarStatus") && a->isActiveAndEnabled()) return a->normalizedTime();
    return stepTime_ / kStepSeconds;
}

// Starts both clocks again, the timer and the animation. If they kept running, the finished value
// of one step would end the next one at once. Without the animator parameter only the timer
// restarts.
void DriveVehicle::restartStep(const char* parameter, int step) {
    stepTime_ = 0;
    if (platform::Animator* a = animator_.get(); a && a->hasParameter(parameter)) {
        a->setFloat(parameter, static_cast<float>(step));
        a->play(a->currentStateName(), 0, 0);
    }
}

bool DriveVehicle::reach(Transform& target, float dt) {
    Transform& t = transform();
    t.setPosition(platform::moveTowards(t.position(), target.position(), kMoveSpeed * dt));
    t.setRotation(platform::rotateTowards(t.rotation(), target.rotation(), kTurnSpeed * dt));
    return platform::distance(t.position(), target.position()) < 1e-3f &&
           platform::angle(t.rotation(), target.rotation()) < 0.1f;
}

void DriveVehicle::turnDoor(float openDegrees, float dt) {
    Transform* d = door.get();
    if (!d) return;
    // A left door swings out to the left, a right one to the right.
    const float sign = d->localPosition.x < 0 ? -1.0f : 1.0f;
    d->localRotation =
        platform::rotateTowards(d->localRotation, platform::euler(0, sign * openDegrees, 0), kDoorSpeed * dt);
}

// Pitch and roll taken over from a leaning vehicle are dropped, while the yaw stays, so the player
// keeps his heading.
void DriveVehicle::standUpright() {
    const float yaw = transform().eulerAngles().y;
    transform().setEulerAngles({0, yaw, 0});
}

// Switches the player between walking (true) and being carried by a vehicle (false). The sequences
// call it with false on many frames in a row, so the guard matters: a second pass would store the
// body's forced kinematic state as the original one and empty the list of colliders to bring back.
void DriveVehicle::playerComponents(bool on) {
    // componentsOff_ has the opposite sense of `on`, so unequal values mean nothing is to change:
    // false while the components are off, or true while they are on.
    if (on != componentsOff_) return;  // already so
    componentsOff_ = !on;
    platform::SceneObject& self = object();
    // The walkers are found by their registered type name, so either kind is switched without its
    // header.
    for (const auto& c : self.components())
        for (const char* name : kWalkerTypes)
            if (c->type() && c->type()->name == name) c->setEnabled(on);
    if (auto* obstacle = characterComponents.navObstacle.get()) obstacle->setEnabled(on);
    GameControl::showWalkJoystick(on);
    if (auto* body = characterComponents.rigidbody.get()) {
        // Remembered so that a body that was kinematic on foot is still kinematic after the ride.
        if (!on) wasKinematic_ = body->isKinematic;
        body->isKinematic = on ? wasKinematic_ : true;
    }
    if (auto* collider = characterComponents.collider.get()) collider->setEnabled(on);
    // Any other solid part of the player (a targeting body, say) would sit inside the vehicle's own shape
    // and throw it: those go off and come back too.
    if (!on) {
        switchedOff_.clear();
        for (auto* c : self.getComponentsInChildren<platform::Collider>())
            if (c->enabled() && !c->isTrigger && c != characterComponents.collider.get()) {
                c->setEnabled(false);
                switchedOff_.push_back(c);
            }
    } else {
        for (auto& c : switchedOff_)
            if (c) c->setEnabled(true);
        switchedOff_.clear();
    }
}

// Runs on every seated frame, so it only sets states that can be set again without effect. The
// view comes from the vehicle's own seat settings. The vehicle is marked as the player's even when
// there is no manager or chase camera.
void DriveVehicle::cameraTakeOver(SeatComponents& seat) {
    AIContoller* manager = AIContoller::manager.get();
    if (manager && manager->playerCamera) manager->playerCamera->setActive(false);
    platform::SceneObject* chaseObject = manager ? manager->vehicleCamera.get() : nullptr;
    if (chaseObject) {
        chaseObject->setActive(true);
        if (auto* chase = chaseObject->getComponent<VehicleCamera>()) {
            const CameraViewSetting& views = seat.cameraViewSetting;
            chase->cameraSwitchView = views.cameraViews;
            chase->distance = views.distance;
            chase->height = views.height;
            chase->Angle = views.Angle;
            chase->clampView();
            chase->target = seat.transform();
            chase->setEnabled(true);
        }
    }
    // EffectTrail::playerDriving reads this status, so sparks depend on it.
    if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::Player;
}

// The closing steps call this on each of their frames; a repeat sets the same states again.
void DriveVehicle::followCameraBack() {
    AIContoller* manager = AIContoller::manager.get();
    if (!manager) return;
    if (manager->playerCamera) manager->playerCamera->setActive(true);
    if (platform::SceneObject* chaseObject = manager->vehicleCamera.get()) {
        if (auto* chase = chaseObject->getComponent<VehicleCamera>()) chase->setEnabled(false);
        chaseObject->setActive(false);
    }
}

// Runs the states in a ring: Idle, OpenDoor, inCar, RollDoor, Sit, OutCar, CloseDoor and back to
// Idle. The progress is read once before the switch, so a new state is first handled on the next
// frame, after restartStep has reset the clocks.
void DriveVehicle::carSequence(float dt) {
    CarComponents& car = *carComponents;
    Transform& handle = *handleTrigger;
    Transform& seat = *sitPoint;
    const float p = progress();
    switch (playerCarStatus) {
        case PlayerCarStatus::Idle:
            // As a child of the seat the player is carried along if the vehicle moves while he is
            // still on his way to the handle.
            if (transform().parent() != &seat) transform().setParent(&seat);
            playerComponents(false);
            // This step ends on arrival and not on time, so the door does not open before the
            // player stands at the handle.
            if (reach(handle, dt)) {
                restartStep("CarStatus", 1);
                if (platform::Animator* a = animator_.get()) {
                    if (a->hasParameter("DriveCar")) a->setBool("DriveCar", true);
                }
                if (m_VehicleControl) play(m_VehicleControl->carSounds.openDoor);
                playerCarStatus = PlayerCarStatus::OpenDoor;
            }
            break;
        case PlayerCarStatus::OpenDoor:
            if (p > 0.6f) turnDoor(kDoorOpen, dt);
            if (p >= 1) {
                restartStep("CarStatus", 2);
                playerCarStatus = PlayerCarStatus::inCar;
            }
            break;
        case PlayerCarStatus::inCar:
            // This makes the seat's update throw out the driver, if there is one, before the
            // player moves in at 30% of the step.
            car.driving = false;
            if (p > 0.3f)
                reach(seat, dt);
            else
                transform().localRotation =
                    platform::rotateTowards(transform().localRotation, platform::kIdentity, 500 * dt);
            // Time alone ends the step; a player who has not quite arrived is put exactly on the
            // seat by Sit.
            if (p >= 1) {
                restartStep("CarStatus", 3);
                playerCarStatus = PlayerCarStatus::RollDoor;
            }
            break;
        case PlayerCarStatus::RollDoor:
            if (p > 0.5f) turnDoor(0, dt);
            if (p >= 1) {
                restartStep("CarStatus", 4);
                if (m_VehicleControl) play(m_VehicleControl->carSounds.closeDoor);
                playerCarStatus = PlayerCarStatus::Sit;
            }
            break;
        case PlayerCarStatus::Sit:
            transform().setPosition(seat.position());
            transform().setRotation(seat.rotation());
            cameraTakeOver(car);
            // A request to get out counts only once the sitting step has run its length.
            if (p >= 1 && GameControl::entryRequest().getOut) {
                restartStep("CarStatus", 5);
                // The status changes at the start of the way out, so the vehicle no longer counts
                // as player-driven while he climbs out.
                if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
                if (m_VehicleControl) play(m_VehicleControl->carSounds.openDoor);
                playerCarStatus = PlayerCarStatus::OutCar;
            }
            break;
        case PlayerCarStatus::OutCar:
            // The later phase is tested first, since p > 0.1 also holds at 0.5: nothing happens up
            // to 10%, the door opens up to 30%, and then the player moves to the handle.
            if (p > 0.3f)
                reach(handle, dt);
            else if (p > 0.1f)
                turnDoor(kDoorOpen, dt);
            if (p >= 1) {
                restartStep("CarStatus", 6);
                playerCarStatus = PlayerCarStatus::CloseDoor;
            }
            break;
        case PlayerCarStatus::CloseDoor:
            // Cleared early, while gettingOnCar still keeps choose from starting a new entry.
            sitbool = false;
            followCameraBack();
            if (p > 0.2f && p <= 0.5f) {
                turnDoor(0, dt);
                if (platform::Animator* a = animator_.get(); a && a->hasParameter("DriveCar"))
                    a->setBool("DriveCar", false);
            }
            // The step is cut at its half. The player is set at the handle and taken off the seat
            // before his components return, so his colliders do not come on inside the vehicle.
            if (p > 0.5f) {
                gettingOnCar = false;
                transform().setPosition(handle.position());
                transform().setParent(nullptr);
                playerComponents(true);
                if (m_VehicleControl) play(m_VehicleControl->carSounds.closeDoor);
                // The door is shut when the player walks off, whatever the animation left.
                if (door) door->localRotation = platform::kIdentity;
                standUpright();
                playerCarStatus = PlayerCarStatus::Idle;
            }
            break;
    }
}

// Works like the car sequence without the door: Idle, GettingOn, Sit, GettingOff and back to Idle,
// with the same single reading of progress for a frame.
void DriveVehicle::bikeSequence(float dt) {
    BikeComponents& bike = *bikeComponents;
    Transform& handle = *handleTrigger;
    Transform& seat = *sitPoint;
    const float p = progress();
    switch (playerBikeStatus) {
        case PlayerBikeStatus::Idle:
            if (transform().parent() != &seat) transform().setParent(&seat);
            playerComponents(false);
            if (reach(handle, dt)) {
                restartStep("BikeStatus", 1);
                if (platform::Animator* a = animator_.get(); a && a->hasParameter("DriveBike"))
                    a->setBool("DriveBike", true);
                playerBikeStatus = PlayerBikeStatus::GettingOn;
            }
            break;
        case PlayerBikeStatus::GettingOn:
            // The seat's update throws out a driver at once, while the player starts to move over
            // only after 40% of the step.
            bike.driving = false;
            if (p > 0.4f) reach(seat, dt);
            if (p >= 1) {
                restartStep("BikeStatus", 2);
                playerBikeStatus = PlayerBikeStatus::Sit;
            }
            break;
        case PlayerBikeStatus::Sit:
            transform().setPosition(seat.position());
            transform().setRotation(seat.rotation());
            cameraTakeOver(bike);
            if (p >= 1 && GameControl::entryRequest().getOut) {
                restartStep("BikeStatus", 3);
                if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
                playerBikeStatus = PlayerBikeStatus::GettingOff;
            }
            break;
        case PlayerBikeStatus::GettingOff:
            sitbool = false;
            followCameraBack();
            // From 40% to 80% the player moves to the handle; after that the step ends without its
            // last fifth, and his position is set outright in case he fell short.
            if (p > 0.4f && p <= 0.8f) {
                reach(handle, dt);
                if (platform::Animator* a = animator_.get(); a && a->hasParameter("DriveBike"))
                    a->setBool("DriveBike", false);
            }
            if (p > 0.8f) {
                gettingOnBike = false;
                transform().setPosition(handle.position());
                transform().setParent(nullptr);
                playerComponents(true);
                standUpright();
                playerBikeStatus = PlayerBikeStatus::Idle;
            }
            break;
    }
}

// Has no states: every frame repeats the whole seating, and the frame that carries a request to
// get out undoes it at its end. Unlike the Sit states, it does not wait for any progress before it
// accepts that request.
void DriveVehicle::instantSeat() {
    CarComponents& car = *carComponents;
    Transform& seat = *sitPoint;
    if (transform().parent() != &seat) transform().setParent(&seat);
    playerComponents(false);
    car.driving = false;
    transform().setPosition(seat.position());
    transform().setRotation(seat.rotation());
    if (platform::Animator* a = animator_.get(); a && a->hasParameter("SitInCar"))
        a->setBool("SitInCar", true);
    cameraTakeOver(car);
    if (!GameControl::entryRequest().getOut) return;
    if (m_AIVehicle) m_AIVehicle->vehicleStatus = VehicleStatus::EmptyOn;
    if (platform::Animator* a = animator_.get(); a && a->hasParameter("SitInCar"))
        a->setBool("SitInCar", false);
    // The way out is not animated either, so the player is set at the handle in one move, before
    // his colliders come back on.
    transform().setPosition(handleTrigger->position());
    transform().setRotation(handleTrigger->rotation());
    followCameraBack();
    gettingOnCar_inst = false;
    transform().setParent(nullptr);
    playerComponents(true);
    standUpright();
    sitbool = false;
}

void DriveVehicle::describe(platform::TypeBuilder<DriveVehicle>& b) {
    // The names and numbers of both step enums are registered ahead of the two status fields that
    // use them.
    platform::defineEnum<PlayerCarStatus>({{"Idle", 0},
                                           {"OpenDoor", 1},
                                           {"inCar", 2},
                                           {"RollDoor", 3},
                                           {"Sit", 4},
                                           {"OutCar", 5},
                                           {"CloseDoor", 6}});
    platform::defineEnum<PlayerBikeStatus>({{"Idle", 0}, {"GettingOn", 1}, {"Sit", 2}, {"GettingOff", 3}});
    b.field("characterComponents", &DriveVehicle::characterComponents)
        .field("playerCarStatus", &DriveVehicle::playerCarStatus)
        .field("playerBikeStatus", &DriveVehicle::playerBikeStatus)
        .field("gettingOnCar", &DriveVehicle::gettingOnCar)
        .field("gettingOnBike", &DriveVehicle::gettingOnBike)
        .field("gettingOnCar_inst", &DriveVehicle::gettingOnCar_inst)
        .field("carComponents", &DriveVehicle::carComponents)
        .field("bikeComponents", &DriveVehicle::bikeComponents)
        .field("m_AIVehicle", &DriveVehicle::m_AIVehicle)
        .field("m_VehicleControl", &DriveVehicle::m_VehicleControl)
        .field("m_BikeControl", &DriveVehicle::m_BikeControl)
        .field("handleTrigger", &DriveVehicle::handleTrigger)
        .field("door", &DriveVehicle::door)
        .field("sitPoint", &DriveVehicle::sitPoint)
        .field("sitbool", &DriveVehicle::sitbool);
}

}  // namespace game
