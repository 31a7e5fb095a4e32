// The one input value of a vehicle: pedal, steering, hand brake and boost. Exactly one writer fills it each
// physics step, and the vehicle's drive model is its only reader.
#pragma once

namespace game {

// Writers' contract, by the vehicle's status:
//   - Player-driven: the player's input hub writes it from GameControl::driveInput() (steering moved toward
//   the
//     hub's target by its step, so `steer` keeps its value between steps).
//   - Traffic AI: the vehicle's own traffic AI writes its accelerator, steering and brake.
//   - Empty and switched on: all zero and false.
//   - Empty and switched off: left as it is.
// The drive model reads it once per physics step and never writes it; nothing else reads the hub for a car.
struct VehicleInput {
    float accel = 0;     // -1..1: above 0 drives forward; below 0 brakes, or reverses from rest
    float steer = 0;     // -1..1, left to right
    bool brake = false;  // hand brake held
    bool shift = false;  // boost requested
};

}  // namespace game
