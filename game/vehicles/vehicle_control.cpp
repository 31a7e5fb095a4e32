/*
 * Simulates cars and motorbikes on wheel colliders, with a shared drive model and a subclass for
 * each kind. On waking, the subclass hands its wheel models over and a collider, skid marks and
 * smoke are built for each. Each physics step takes the input, picks the gear, brakes and grips
 * the wheels, derives the engine speed from them and then applies torque and steering. Each frame
 * turns the result into sound, status values and wheel poses. Slip, boost reserve and engine speed
 * belong to the whole vehicle, so all wheels share them.
 */
#include "game/vehicles/vehicle_control.h"

#include <algorithm>
#include <cmath>

#include "game/police/ai_vehicle.h"
#include "game/vehicles/game_control.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render_components.h"
#include "platform/scene/scene_manager.h"

namespace game {

using platform::Vec3;

namespace {

// A base-class member as a member of the record that names it.
template <class D, class V, class B>
V D::*as(V B::*p) {
    return static_cast<V D::*>(p);
}

// Cars and bikes store the same power member under different names, carPower and bikePower, so the
// caller passes the name.
template <class R>
void describeDrive(platform::RecordBuilder<R>& b, const char* powerName) {
    b.field("springs", as<R>(&DriveSetting::springs))
        .field("dampers", as<R>(&DriveSetting::dampers))
        .field(powerName, as<R>(&DriveSetting::power))
        .field("shiftPower", as<R>(&DriveSetting::shiftPower))
        .field("brakePower", as<R>(&DriveSetting::brakePower))
        .field("shiftCentre", as<R>(&DriveSetting::shiftCentre))
        .field("maxSteerAngle", as<R>(&DriveSetting::maxSteerAngle))
        .field("shiftDownRPM", as<R>(&DriveSetting::shiftDownRPM))
        .field("shiftUpRPM", as<R>(&DriveSetting::shiftUpRPM))
        .field("idleRPM", as<R>(&DriveSetting::idleRPM))
        .field("stiffness", as<R>(&DriveSetting::stiffness))
        .field("automaticGear", as<R>(&DriveSetting::automaticGear))
        .field("gears", as<R>(&DriveSetting::gears))
        .field("LimitBackwardSpeed", as<R>(&DriveSetting::LimitBackwardSpeed))
        .field("LimitForwardSpeed", as<R>(&DriveSetting::LimitForwardSpeed))
        .field("hitGround", as<R>(&DriveSetting::hitGround));
}

// Registers the state that both vehicle kinds inherit; each kind then adds its own settings.
template <class T>
void describeModel(platform::TypeBuilder<T>& b) {
    b.field("AIVScript", as<T>(&DriveModel::AIVScript))
        .field("steer", as<T>(&DriveModel::steer))
        .field("accel", as<T>(&DriveModel::accel))
        .field("brake", as<T>(&DriveModel::brake))
        .field("shift", as<T>(&DriveModel::shift))
        .field("shifmotor", as<T>(&DriveModel::shifmotor))
        .field("curTorque", as<T>(&DriveModel::curTorque))
        .field("powerShift", as<T>(&DriveModel::powerShift))
        .field("torque", as<T>(&DriveModel::torque))
        .field("speed", as<T>(&DriveModel::speed))
        .field("lastSpeed", as<T>(&DriveModel::lastSpeed))
        .field("shifting", as<T>(&DriveModel::shifting))
        .field("carOff", as<T>(&DriveModel::carOff))
        .field("efficiencyTable", as<T>(&DriveModel::efficiencyTable))
        .field("efficiencyTableStep", as<T>(&DriveModel::efficiencyTableStep))
        .field("shiftTime", as<T>(&DriveModel::shiftTime))
        .field("shiftDelay", as<T>(&DriveModel::shiftDelay))
        .field("currentGear", as<T>(&DriveModel::currentGear))
        .field("NeutralGear", as<T>(&DriveModel::NeutralGear))
        .field("motorRPM", as<T>(&DriveModel::motorRPM))
        .field("wantedRPM", as<T>(&DriveModel::wantedRPM))
        .field("slip", as<T>(&DriveModel::slip))
        .field("slip2", as<T>(&DriveModel::slip2))
        .field("Backward", as<T>(&DriveModel::Backward))
        .field("steerCurAngle", as<T>(&DriveModel::steerCurAngle))
        .field("myRigidbody", as<T>(&DriveModel::myRigidbody))
        .field("nitro_fx", as<T>(&DriveModel::nitro_fx))
        .field("Particle", as<T>(&DriveModel::Particle))
        .field("carSounds", as<T>(&DriveModel::carSounds))
        .field("carLights", as<T>(&DriveModel::carLights))
        .field("carParticles", as<T>(&DriveModel::carParticles));
}

platform::Time& clock() { return platform::engine().time(); }

}  // namespace

void CarSetting::describe(platform::RecordBuilder<CarSetting>& b) {
    b.field("carSteer", &CarSetting::carSteer);
    describeDrive(b, "carPower");
}

void BikeSetting::describe(platform::RecordBuilder<BikeSetting>& b) {
    b.field("MainBody", &BikeSetting::MainBody)
        .field("bikeSteer", &BikeSetting::bikeSteer)
        .field("maxWheelie", &BikeSetting::maxWheelie)
        .field("speedWheelie", &BikeSetting::speedWheelie)
        .field("slipBrake", &BikeSetting::slipBrake)
        .field("maxTurn", &BikeSetting::maxTurn);
    describeDrive(b, "bikePower");
}

void WheelSetting::describe(platform::RecordBuilder<WheelSetting>& b) {
    b.field("Radius", &WheelSetting::Radius)
        .field("Weight", &WheelSetting::Weight)
        .field("Distance", &WheelSetting::Distance);
}

void ConnectWheel::describe(platform::RecordBuilder<ConnectWheel>& b) {
    b.field("frontWheelDrive", &ConnectWheel::frontWheelDrive)
        .field("frontRight", &ConnectWheel::frontRight)
        .field("frontLeft", &ConnectWheel::frontLeft)
        .field("backWheelDrive", &ConnectWheel::backWheelDrive)
        .field("backRight", &ConnectWheel::backRight)
        .field("backLeft", &ConnectWheel::backLeft);
}

void CarWheels::describe(platform::RecordBuilder<CarWheels>& b) {
    b.field("wheels", &CarWheels::wheels).field("setting", &CarWheels::setting);
}

void BikeWheels::describe(platform::RecordBuilder<BikeWheels>& b) {
    b.field("wheelFront", &BikeWheels::wheelFront)
        .field("wheelBack", &BikeWheels::wheelBack)
        .field("AxleFront", &BikeWheels::AxleFront)
        .field("AxleBack", &BikeWheels::AxleBack)
        .field("setting", &BikeWheels::setting);
}

void CarSounds::describe(platform::RecordBuilder<CarSounds>& b) {
    b.field("IdleEngine", &CarSounds::IdleEngine)
        .field("crash", &CarSounds::crash)
        .field("horn", &CarSounds::horn)
        .field("nitro", &CarSounds::nitro)
        .field("closeDoor", &CarSounds::closeDoor)
        .field("openDoor", &CarSounds::openDoor);
}

void CarLights::describe(platform::RecordBuilder<CarLights>& b) {
    b.field("brakeLights", &CarLights::brakeLights).field("reverseLights", &CarLights::reverseLights);
}

void CarParticles::describe(platform::RecordBuilder<CarParticles>& b) {
    b.field("brakeParticlePerfab", &CarParticles::brakeParticlePerfab)
        .field("shiftParticle1", &CarParticles::shiftParticle1)
        .field("shiftParticle2", &CarParticles::shiftParticle2);
}

// ---------------------------------------------------------------- building

void DriveModel::buildWheels(const std::vector<std::pair<platform::Ref<platform::Transform>, bool>>& visuals,
                             int steeringCount) {
    AIVScript = getComponent<AIVehicle>();
    myRigidbody = getComponent<platform::Rigidbody>();
    const DriveSetting& s = setting();
    const WheelSetting& ws = wheelSetting();
    platform::Engine& engine = object().engine();
    // wheels and Particle are rebuilt together and must stay the same length, because
    // fixedUpdate() pairs them by index.
    wheels.clear();
    Particle.clear();
    for (size_t i = 0; i < visuals.size(); ++i) {
        platform::Transform* visual = visuals[i].first.get();
        // A missing model is skipped but still uses up its index, so a front left wheel at index 1
        // steers even if the front right one is absent.
        if (!visual) continue;
        WheelComponent w;
        w.wheel = visual;
        w.drive = visuals[i].second;
        // The first steeringCount entries steer, so the caller must list the front wheels first. A
        // zero here also marks a back wheel for the hand brake in wheelPass().
        w.maxSteer = static_cast<int>(i) < steeringCount ? s.maxSteerAngle : 0;
        w.startPos = visual->localPosition;
        platform::SceneObject& holder =
            engine.createObject(visual->object().name + "WheelCollider", &transform());
        // The ship's wheels run on a floor of their own; every other wheel sees what its vehicle sees.
        holder.setLayer(object().compareTag("Ship") ? 14 : object().layer());
        // The collider's object is the top of the suspension: half the travel above the wheel's rest spot,
        // so a loaded wheel sits about where the model shows it.
        holder.transform().setPosition(visual->position() + transform().up() * (ws.Distance * 0.5f));
        holder.transform().setRotation(transform().rotation());
        auto& c = holder.addComponent<platform::WheelCollider>();
        c.suspensionDistance = ws.Distance;
        c.spring = s.springs;
        c.damper = s.dampers;
        c.radius = ws.Radius;
        c.mass = ws.Weight;
        // Starting grip only: wheelPass() rewrites the forward curve and both stiffness values
        // each step. The sideways asymptote values are set here and left alone afterwards.
        c.forwardFriction.asymptoteValue = 5000;
        c.forwardFriction.extremumSlip = 2;
        c.forwardFriction.asymptoteSlip = 20;
        c.forwardFriction.stiffness = s.stiffness;
        c.sidewaysFriction.asymptoteValue = 7500;
        c.sidewaysFriction.asymptoteSlip = 2;
        c.sidewaysFriction.stiffness = s.stiffness;
        w.collider = &c;
        w.pos_y = holder.transform().localPosition.y;
        auto& marks = holder.addComponent<WheelSkidmarks>();
        // The mark's width follows the wheel size: a radius of 0.35 gives 0.21.
        marks.width = ws.Radius * 0.6f;
        w.skidmarks = &marks;
        // Each wheel raises its own smoke, emitted where the tyre meets the ground.
        platform::ParticleEffect* effect = nullptr;
        if (platform::SceneObject* perfab = carParticles.brakeParticlePerfab.get()) {
            platform::SceneObject& copy = platform::clone(
                *perfab, holder.transform().position(), perfab->transform().rotation(), &holder.transform());
            copy.setActive(true);
            effect = copy.getComponent<platform::ParticleEffect>();
            if (effect) effect->Stop();
        }
        // Pushed even when null, so that a wheel without smoke does not shift the entries of the
        // wheels after it.
        Particle.push_back(effect);
        wheels.push_back(w);
    }
}

// ---------------------------------------------------------------- the physics step

void DriveModel::takeInput(bool anyDrive) {
    AIVehicle* ai = AIVScript.get();
    // Without the AI component the driving values stay as they are.
    if (!ai) return;
    // One writer per status fills the vehicle's input; this model only reads it.
    switch (ai->vehicleStatus) {
        case VehicleStatus::Player:
            // A bike can refuse the player's input through takesInput(); the input record then
            // keeps its earlier content.
            if (anyDrive && takesInput()) GameControl::writePlayerInput(ai->input);
            break;
        case VehicleStatus::AI:
            ai->writeInput();
            break;
        case VehicleStatus::EmptyOn:
            // Running but unoccupied: a blank record releases the pedals, steering and brake.
            ai->input = VehicleInput{};
            break;
        case VehicleStatus::EmptyOff:
            break;
    }
    accel = ai->input.accel;
    steer = ai->input.steer;
    brake = ai->input.brake;
    shift = ai->input.shift;
    // With no driven wheel the pedal has no effect, while steering and braking still work.
    if (!anyDrive) accel = 0;
}

// Gear 0 is reverse and gear 1 the first forward gear. shiftDelay holds the clock time before
// which no further change is accepted, so repeated calls in consecutive steps move one gear at a
// time.
void DriveModel::shiftUp() {
    const auto& gears = setting().gears;
    const float now = clock().time;
    if (now < shiftDelay) return;
    if (NeutralGear) {
        // Leaving neutral uses up the shift: currentGear stays as it was, which is why gearbox()
        // sets it to 1 beforehand.
        NeutralGear = false;
    } else if (currentGear < static_cast<int>(gears.size()) - 1) {
        ++currentGear;
    } else {
        // In the top gear nothing changes and no new delay starts.
        return;
    }
    shiftTime = 1.5f;
    shiftDelay = now + 1.0f;
}

void DriveModel::shiftDown() {
    const float now = clock().time;
    if (now < shiftDelay) return;
    if (NeutralGear) {
        NeutralGear = false;
        // Down from neutral means reverse, whatever gear was set before.
        currentGear = 0;
    } else if (currentGear > 0) {
        --currentGear;
    } else {
        return;
    }
    shiftTime = 2.0f;
    // A downshift blocks the next change for 0.1 s, against 1 s after an upshift, so gears can
    // drop quickly while slowing.
    shiftDelay = now + 0.1f;
}

// Picks at most one change per step; the first matching rule wins. Manual vehicles return at once
// and shift from update() instead.
void DriveModel::gearbox(const DriveSetting& s) {
    if (!s.automaticGear) return;
    // Out of neutral the gearbox engages the gear the pedal asks for.
    if (NeutralGear) {
        if (accel > 0) {
            currentGear = 1;
            shiftUp();
        } else if (accel < 0) {
            shiftDown();
        }
        return;
    }
    // Changing between first and reverse is allowed below speed 5 only, so the pedal brakes a
    // faster vehicle instead of reversing it.
    if (currentGear == 1 && accel < 0 && speed < 5) {
        shiftDown();
    } else if (currentGear == 0 && accel > 0 && speed < 5) {
        shiftUp();
    } else if (motorRPM > s.shiftUpRPM && accel > 0 && speed > 10 && !brake) {
        // Upshifts need high engine speed, a pressed pedal, real movement and no hand brake, so
        // revving on the spot does not climb the gears.
        shiftUp();
    } else if (motorRPM < s.shiftDownRPM && currentGear > 1) {
        // Stops at gear 1; reverse is entered through the pedal rule above.
        shiftDown();
    }
}

// Besides the button, the boost needs gear 2 or higher, speed above 40 and shifmotor, which
// wheelPass() clears when the reserve is empty.
bool DriveModel::boosting() const { return shift && currentGear >= 2 && speed > 40 && shifmotor; }

// Runs once per wheel, yet slip, powerShift and boostBlend_ belong to the vehicle, so their rates
// multiply by the wheel count. Four wheels drain the reserve by 40 a second and refill it by 20;
// two wheels by 20 and 10.
void DriveModel::wheelPass(WheelComponent& w, const DriveSetting& s, float dt) {
    platform::WheelCollider& c = *w.collider;
    const bool back = w.maxSteer == 0;
    // 1. Brakes.
    w.braking = accel < 0 || (brake && back && accel >= 0);
    // A negative pedal brakes every wheel; the hand brake alone brakes the back ones. Reversing
    // does not count as braking, because fixedUpdate() has already flipped the pedal's sign by
    // now.
    if (w.braking) {
        c.brakeTorque = s.brakePower;
        // Shared by all wheels, so motorPass() also cuts the torque of any driven wheel that is
        // still turning.
        wantedRPM = 0;
        if (brake && accel > 0)
            slip = platform::lerp(slip, 5, accel * 0.01f);
        else
            slip = platform::lerp(slip, 1, speed <= 1 ? 0.02f : 0.002f);
    } else {
        // With no pedal or in neutral a light brake of 1000 lets the vehicle roll to a stop.
        c.brakeTorque = (accel == 0 || NeutralGear) ? 1000.0f : 0.0f;
        // The slip aimed at is near 0 at rest and 1.5 up to speed 100; above that it follows the
        // steering, so half steer gives 1.5 and none gives 1.
        float target = speed == 0 ? 0.01f : speed <= 100 ? 1.5f : std::abs(steer) + 1;
        slip = platform::lerp(slip, target, 0.02f);
    }
    // 2. Friction, refreshed from the slip each step.
    const float stiffness = s.stiffness / std::max(slip + slip2, kMinSlip);
    c.forwardFriction.asymptoteValue = 5000;
    c.forwardFriction.extremumSlip = 2;
    c.forwardFriction.asymptoteSlip = 20;
    // More slip means less grip: slip 1.5 with slip2 0.5 halves the set stiffness. The kMinSlip
    // floor keeps the division away from zero.
    c.forwardFriction.stiffness = stiffness;
    c.sidewaysFriction.stiffness = stiffness;
    c.sidewaysFriction.extremumSlip = std::abs(steer) + 0.3f;
    // Feeds on its own last value: at speed 100 it doubles each step, 1, 2, then 3 at the cap, and
    // below speed 50 it shrinks back to 1.
    c.sidewaysFriction.extremumValue = std::clamp(c.sidewaysFriction.extremumValue * speed / 50, 1.0f, 3.0f);
    // 3. Boost: the reserve drains while it runs and recharges otherwise.
    shifting = boosting();
    if (shifting) {
        // Once empty, the boost stays locked until the reserve has passed 20 again; otherwise it
        // would flicker on and off around zero.
        if (powerShift == 0) shifmotor = false;
        powerShift = platform::moveTowards(powerShift, 0, dt * 10);
        curTorque = powerShift > 0 ? s.shiftPower : s.power;
        // Blends over time rather than switching, because engineSounds() uses this value as the
        // nitro volume.
        boostBlend_ = platform::moveTowards(boostBlend_, 1, dt * 2);
    } else {
        if (powerShift > 20) shifmotor = true;
        powerShift = platform::moveTowards(powerShift, 100, dt * 5);
        curTorque = s.power;
        boostBlend_ = platform::moveTowards(boostBlend_, 0, dt * 2);
    }
    // 4. Visuals.
    w.rotation = std::fmod(w.rotation + dt * c.rpm() * 360 / 60, 360.0f);
    w.rotation2 = platform::lerp(w.rotation2, c.steerAngle, 0.1f);
    // 5. A wheel off the ground pushes the body down.
    if (!c.isGrounded() && myRigidbody) myRigidbody->addForce(-transform().up() * kDownForce);
}

// Must follow the engine speed update, since the torque depends on motorRPM. Steering is applied
// to undriven wheels as well: with a maximum angle of 40, speed 80 divides the steering by 2.
void DriveModel::motorPass(WheelComponent& w, const DriveSetting& s) {
    platform::WheelCollider& c = *w.collider;
    if (w.drive) {
        const float ratio =
            s.gears.empty() ? 0 : s.gears[std::clamp<size_t>(currentGear, 0, s.gears.size() - 1)];
        const bool forward = currentGear > 0;
        // No torque while braking, coasting or in neutral, nor when the wheel already turns faster
        // than wanted, such as at 500 rpm with 400 wanted.
        if (w.braking || std::abs(wantedRPM) < std::abs(c.rpm()) || brake || accel == 0 || NeutralGear) {
            c.motorTorque = 0;
        } else if ((forward && speed >= s.LimitForwardSpeed) || (!forward && speed >= s.LimitBackwardSpeed)) {
            c.motorTorque = 0;
            // At the speed limit the wheel is braked too; wheelPass() sets the brake afresh on the
            // next step.
            c.brakeTorque = 2000;
        } else {
            // Selects one of 22 efficiency entries by engine speed: with a step of 250, 3100 rpm
            // gives entry 12. The clamp keeps higher speeds on the last entry.
            const int band =
                std::clamp(static_cast<int>(motorRPM / std::max(efficiencyTableStep, 1.0f)), 0, 21);
            // Nine tenths of the last torque is kept, so it builds up: a steady term of 100 gives
            // 100, 190, 271 and approaches 1000. Tuning the factor therefore changes the final
            // pull as well as the delay.
            c.motorTorque =
                curTorque * ratio * efficiencyTable[static_cast<size_t>(band)] + 0.9f * c.motorTorque;
        }
    }
    // Steering narrows with speed; a sliding car or a held hand brake turns its wheels slowly.
    if (brake || slip2 > 2)
        c.steerAngle = platform::lerp(c.steerAngle, steer * w.maxSteer, 0.02f);
    else
        c.steerAngle = steer * w.maxSteer / std::clamp(speed / s.maxSteerAngle, 1.0f, s.maxSteerAngle);
}

// The wheels are visited twice: the first pass sets brakes, grip and boost, then the engine speed
// is worked out, and the second pass turns it into torque. Merging the passes would drive the
// wheels with the previous step's engine speed.
void DriveModel::fixedUpdate() {
    if (!myRigidbody || wheels.empty()) return;
    const DriveSetting& s = setting();
    const float dt = clock().deltaTime;
    // 1. Speed; a hard stop makes the tyres slide.
    speed = glm::length(myRigidbody->velocity()) * kSpeedScale;
    if (AIVScript) AIVScript->vehicleSpeed = speed;
    // Losing more than 10 in one step counts as a hard stop: falling from 90 to 70 sets slip to 90
    // / 15 = 6.
    if (lastSpeed - speed > 10 && slip < 10) slip = lastSpeed / 15;
    lastSpeed = speed;
    // The slide left by a collision fades by 0.1 a step, so the largest value of 10 lasts 100
    // steps.
    slip2 = platform::moveTowards(slip2, 0, 0.1f);
    // 2.
    myRigidbody->centerOfMass = s.shiftCentre;
    // 3. Inputs.
    bool anyDrive =
        std::any_of(wheels.begin(), wheels.end(), [](const WheelComponent& w) { return w.drive; });
    // Comes before the gearbox, reverse and lights, which all read the pedal values set here.
    takeInput(anyDrive);
    // 4. The steering-wheel model.
    if (platform::Transform* wheelModel = steeringModel())
        wheelModel->setLocalEulerAngles({steerCurAngle.x, steerCurAngle.y, steerCurAngle.z + steer * -120});
    // 5. Gearbox.
    gearbox(s);
    shiftTime = std::max(0.0f, shiftTime - dt);
    // 6. Reverse: from rest the reverse pedal drives backwards.
    if (speed < 1) Backward = true;
    // In reverse the pedal's sign is flipped, so a held reverse pedal drives instead of braking.
    // With gears[0] at -3 this holds below speed 30; past that the pedal brakes until the speed
    // drops under 1.
    if (currentGear == 0 && Backward) {
        const float reverseLimit = s.gears.empty() ? 0 : -10 * s.gears[0];
        if (speed < reverseLimit)
            accel = -accel;
        else
            Backward = false;
    }
    // 7.
    lights();
    // 8. Wanted engine speed.
    wantedRPM = 0.9f * wantedRPM + 0.1f * kMaxRPM * accel;
    // 11, first pass.
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelComponent& w = wheels[i];
        if (!w.collider) continue;
        wheelPass(w, s, dt);
        wheelGround(w, Particle[i].get(), s);
    }
    // Waits until every wheel has its ground kind, because one sound can serve several wheels.
    groundSounds(s);
    for (const auto& exhaust : {carParticles.shiftParticle1, carParticles.shiftParticle2})
        if (platform::ParticleEffect* e = exhaust.get(); e && e->isPlaying() != shifting)
            shifting ? e->Play() : e->Stop();
    // 9 and 10: engine speed from the driving wheels.
    float sum = 0;
    int count = 0;
    for (const WheelComponent& w : wheels)
        if (w.drive && w.collider) {
            sum += w.collider->rpm();
            ++count;
        }
    // Zero when no driving wheel has a collider, which avoids a division by zero.
    float average = count ? sum / static_cast<float>(count) : 0;
    // In neutral, or with the hand brake on in a low gear, the engine answers the pedal instead of
    // the wheels.
    if (NeutralGear || (brake && currentGear <= 1)) average = s.idleRPM * accel;
    const float ratio = s.gears.empty() ? 0 : s.gears[std::clamp<size_t>(currentGear, 0, s.gears.size() - 1)];
    // Moves 5% of the way each step: 1000 rpm with 3000 from the wheels becomes 1100.
    motorRPM = 0.95f * motorRPM + 0.05f * std::abs(average * ratio);
    // Passing the maximum drops the engine to 5200, from where it can climb again.
    if (motorRPM > kMaxRPM) motorRPM = 5200;
    // 11, second pass.
    for (WheelComponent& w : wheels)
        if (w.collider) motorPass(w, s);
    // Runs last so that a subclass can replace the centre of mass set earlier in the step.
    afterStep();
}

void DriveModel::lights() {
    // A vehicle switched off keeps its lamps as they were.
    if (AIVScript && AIVScript->vehicleStatus == VehicleStatus::EmptyOff) return;
    auto aim = [](const std::vector<platform::Ref<platform::Light>>& lamps, bool on) {
        for (const auto& ref : lamps) {
            platform::Light* l = ref.get();
            if (!l) continue;
            // Fades by 0.5 a step, and the lamp is disabled once it reaches zero.
            l->intensity = platform::moveTowards(l->intensity, on ? kLampOn : 0.0f, 0.5f);
            l->setEnabled(l->intensity > 0);
        }
    };
    // The brake lights also burn at a standstill. While reversing under power they go out, because
    // the pedal has already been flipped to positive.
    aim(carLights.brakeLights, brake || accel < 0 || speed < 1);
    aim(carLights.reverseLights, currentGear == 0 && speed > 2);
}

void DriveModel::wheelGround(WheelComponent& w, platform::ParticleEffect* effect, const DriveSetting& s) {
    platform::WheelHit hit;
    const bool onGround = w.collider->getGroundHit(hit);
    // Index into hitGround, or -1 in the air. A hit without a collider is looked up as "Untagged".
    w.ground =
        onGround ? groundKindOf(s.hitGround, hit.collider ? hit.collider->object().tag : "Untagged") : -1;
    const GroundKind* kind = w.ground >= 0 ? &s.hitGround[static_cast<size_t>(w.ground)] : nullptr;
    w.skid = kind && skidding(hit);
    if (effect) {
        if (w.skid) {
            effect->transform().setPosition(hit.point);
            effect->color = kind->brakeColor;
            // The same colour with zero alpha, so the smoke fades out without changing tint.
            effect->endColor = {kind->brakeColor.r, kind->brakeColor.g, kind->brakeColor.b, 0};
            if (!effect->isPlaying()) effect->Play();
        } else if (effect->isPlaying()) {
            effect->Stop();
        }
    }
    if (WheelSkidmarks* marks = w.skidmarks.get()) {
        // kind is not null here, since skid is set only when a kind was found.
        if (w.skid && kind->grounded)
            marks->mark(hit.point, hit.normal, kind->markColor);
        else
            marks->lift();
    }
}

void DriveModel::groundSounds(const DriveSetting& s) {
    // Kinds may share a sound (one crunch for sand's rolling and grass's skid): it plays if any use wants it.
    std::vector<platform::AudioSource*> wanted;
    // Collects the wanted sounds first and switches them afterwards; deciding kind by kind would
    // let one kind stop a sound another had just started.
    for (size_t k = 0; k < s.hitGround.size(); ++k) {
        bool rolling = false, skid = false;
        for (const WheelComponent& w : wheels)
            if (w.ground == static_cast<int>(k)) {
                rolling = true;
                skid = skid || w.skid;
            }
        if (skid) wanted.push_back(s.hitGround[k].brakeSound.get());
        // Skidding is heard at any speed, rolling only above kRollingSound.
        if (rolling && speed > kRollingSound) wanted.push_back(s.hitGround[k].groundSound.get());
    }
    for (const GroundKind& kind : s.hitGround)
        for (platform::AudioSource* sound : {kind.brakeSound.get(), kind.groundSound.get()}) {
            if (!sound) continue;
            const bool on = std::find(wanted.begin(), wanted.end(), sound) != wanted.end();
            // Acts on a change only, so a sound already playing is not restarted each step.
            if (sound->isPlaying() != on) on ? sound->play() : sound->stop();
        }
}

// ---------------------------------------------------------------- every frame

void DriveModel::engineSounds() {
    AIVehicle* ai = AIVScript.get();
    platform::AudioSource* idle = carSounds.IdleEngine.get();
    platform::AudioSource* nitro = carSounds.nitro.get();
    // carOff remembers that the sounds were muted here, so they are unmuted once on return and not
    // on every frame.
    if (ai && ai->vehicleStatus == VehicleStatus::EmptyOff) {
        if (idle) idle->mute = true;
        if (nitro) nitro->mute = true;
        carOff = true;
    } else if (carOff) {
        if (idle) idle->mute = false;
        if (nitro) nitro->mute = false;
        carOff = false;
    }
    if (idle) {
        // Pitch rises with engine speed: 0.6 at zero and 1.6 at 3500 rpm.
        idle->pitch = 0.6f + motorRPM / 3500.0f;
        if (!idle->isPlaying()) idle->play();
    }
    if (nitro) {
        nitro->volume = boostBlend_;
        // The sound starts as soon as the blend leaves zero and stops when it is back at exactly
        // zero, so it fades out instead of cutting off.
        if (boostBlend_ > 0 && !nitro->isPlaying()) nitro->play();
        if (boostBlend_ == 0 && nitro->isPlaying()) nitro->stop();
    }
}

void DriveModel::update() {
    engineSounds();
    AIVehicle* ai = AIVScript.get();
    if (ai) ai->AIActive = ai->vehicleStatus == VehicleStatus::AI;
    // Gear, engine speed and reserve are published only for the vehicle the player drives.
    if (ai && ai->vehicleStatus == VehicleStatus::Player) {
        DriveSetting& s = setting();
        ai->automaticGear = s.automaticGear;
        ai->neutralGear = NeutralGear;
        ai->currentGear = currentGear;
        ai->motorRPM = motorRPM;
        ai->powerShift = powerShift;
        if (!s.automaticGear) {
            if (platform::input().getKeyDown("page up")) shiftUp();
            if (platform::input().getKeyDown("page down")) shiftDown();
        }
    }
    // Without a nitro sound the effect follows the boost itself.
    nitro_fx = carSounds.nitro ? carSounds.nitro->isPlaying() : boostBlend_ > 0;
    // The wheel visuals follow their colliders: suspension, steering and spin.
    for (WheelComponent& w : wheels) {
        if (!w.wheel || !w.collider) continue;
        Vec3 p;
        platform::Quat r;
        // Fills p and r with the collider's pose, which is then copied to the visible wheel.
        w.collider->getWorldPose(p, r);
        w.wheel->setPosition(p);
        w.wheel->setRotation(r);
    }
}

void DriveModel::playCrash(const platform::Collision& c) {
    // Objects tagged "Box" make no crash sound.
    if (c.object && c.object->compareTag("Box")) return;
    platform::AudioSource* crash = carSounds.crash.get();
    if (!crash || crash->isPlaying() || !myRigidbody) return;
    // Uses the body's own velocity rather than the scaled speed: 5 gives volume 0.5, and slow
    // touches still give 0.1.
    crash->volume = std::clamp(glm::length(myRigidbody->velocity()) / 10, 0.1f, 1.0f);
    crash->play();
}

void DriveModel::onCollisionEnter(const platform::Collision& c) { playCrash(c); }

// ---------------------------------------------------------------- car

void VehicleControl::awake() {
    // The front pair comes first because the count of 2 at the end makes the first two entries
    // steer.
    const ConnectWheel& cw = carWheels.wheels;
    buildWheels({{cw.frontRight, cw.frontWheelDrive},
                 {cw.frontLeft, cw.frontWheelDrive},
                 {cw.backRight, cw.backWheelDrive},
                 {cw.backLeft, cw.backWheelDrive}},
                2);
}

void VehicleControl::onCollisionEnter(const platform::Collision& c) {
    playCrash(c);
    if (!c.object) return;
    auto* other = c.object->getComponent<VehicleControl>();
    if (!other) return;
    // The car that was hit slides, and its spin and bounce are damped.
    other->slip2 = std::clamp(glm::length(c.relativeVelocity), 0.0f, 10.0f);
    if (platform::Rigidbody* body = other->myRigidbody.get()) {
        body->setAngularVelocity(body->angularVelocity() * 0.5f);
        Vec3 v = body->velocity();
        body->setVelocity({v.x, v.y * 0.5f, v.z});
    }
}

// Lasting contact holds the other car's slide at 2. That lowers its grip, but motorPass() slows
// the steering only above 2, so the car can still steer.
void VehicleControl::onCollisionStay(const platform::Collision& c) {
    if (!c.object) return;
    if (auto* other = c.object->getComponent<VehicleControl>()) other->slip2 = 2;
}

platform::Transform* VehicleControl::steeringModel() { return carSetting.carSteer.get(); }

void VehicleControl::describe(platform::TypeBuilder<VehicleControl>& b) {
    describeModel(b);
    b.field("carSetting", &VehicleControl::carSetting).field("carWheels", &VehicleControl::carWheels);
}

// ---------------------------------------------------------------- motorbike

void BikeControl::awake() { buildWheels({{bikeWheels.wheelFront, false}, {bikeWheels.wheelBack, true}}, 1); }

// Refuses the player's input only when the bike has crashed and the game mode is 1.
bool BikeControl::takesInput() const { return !(crash && GameControl::mode() == 1); }

void BikeControl::afterStep() {
    platform::Rigidbody* body = myRigidbody.get();
    if (!body) return;
    bool anyGround = std::any_of(wheels.begin(), wheels.end(), [](const WheelComponent& w) {
        return w.collider && w.collider->isGrounded();
    });
    if (!anyGround) {
        grounded = false;
        // With both wheels off the ground, a raised centre of mass, angular drag and a push along
        // the bike's own down direction replace the usual balance.
        body->centerOfMass = {0, 0.2f, 0};
        body->angularDrag = 1;
        body->addForce(-transform().up() * 10000.0f);
    } else {
        grounded = true;
    }
    if (crash) {
        // Comes after the airborne case and overrides its centre of mass. Returning here skips the
        // upright correction, so a crashed bike can topple.
        body->centerOfMass = Vec3{0};
        return;
    }
    // Upright: the body keeps its heading, takes the wheelie as its pitch and the lean as its roll.
    const float yaw = transform().eulerAngles().y;
    body->moveRotation(platform::euler(-Wheelie, yaw, MotorRotation + flipRotate));
    Vec3 w = body->angularVelocity();
    // Keeps only the turn about the vertical axis; other spin would work against the pitch and
    // roll just set.
    body->setAngularVelocity({0, w.y, 0});
}

void BikeControl::update() {
    // The shared update runs even after a crash, so sounds and wheel poses go on; wheelie and lean
    // then stay at their last values.
    DriveModel::update();
    if (crash) return;
    const float dt = clock().deltaTime;
    if (shifting)
        Wheelie += bikeSetting.speedWheelie * dt / std::max(speed / 50, 0.01f);
    else
        Wheelie = platform::moveTowards(Wheelie, 0, 2.6f * bikeSetting.speedWheelie * dt);
    // The wheelie grows while boosting, at half the rate at speed 100 as at 50, and sinks 2.6
    // times as fast as the base rate. The clamp stops it at maxWheelie.
    Wheelie = std::clamp(Wheelie, 0.0f, bikeSetting.maxWheelie);
    // Lean into the turn, more with speed.
    const float lean = -steer * bikeSetting.maxTurn * std::min(speed, 60.0f) / 3;
    // Full steer with maxTurn 1.5 at speed 60 or more leans 1.5 * 60 / 3 = 30 degrees against the
    // sign of steer; the bike eases towards that angle.
    MotorRotation = platform::lerpAngle(MotorRotation, lean, dt * 5);
    const float roll = platform::repeat(MotorRotation, 360);
    // The roll is first wrapped to 0 to 360, so a lean of -30 reads as 330 and needs no flip. A
    // roll of 120 counts as upside down, and afterStep() adds 180 to it.
    flipRotate = roll > 90 && roll < 270 ? 180.0f : 0.0f;
}

platform::Transform* BikeControl::steeringModel() { return bikeSetting.bikeSteer.get(); }

void BikeControl::describe(platform::TypeBuilder<BikeControl>& b) {
    describeModel(b);
    b.field("bikeSetting", &BikeControl::bikeSetting)
        .field("bikeWheels", &BikeControl::bikeWheels)
        .field("crash", &BikeControl::crash)
        .field("grounded", &BikeControl::grounded)
        .field("Wheelie", &BikeControl::Wheelie)
        .field("MotorRotation", &BikeControl::MotorRotation);
}

}  // namespace game
