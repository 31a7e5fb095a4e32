// The timeline player: plays sequence assets ("seq:NAME", content/sequences/NAME.json) of timed steps that
// activate or deactivate objects, play animator states and set animator parameters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace platform {

//   {"duration": 1.5, "steps": [
//     {"time": 0,   "target": "Door", "do": "activate"},
//     {"time": 0.2, "target": "Door", "do": "play", "state": "Open", "layer": 0},
//     {"time": 0.4, "target": "Door", "do": "setFloat", "parameter": "speed", "value": 2},
//     {"time": 1.5, "target": "Door/Light", "do": "deactivate"}]}
// A target is a path below the player's object ("" is the object itself), else a path from a scene root.
// "do" is one of activate, deactivate, play, setFloat, setInt, setBool, setTrigger. The duration defaults
// to the last step's time.
class Sequence final : public Asset {
  public:
    static constexpr const char* kKind = "seq";
    enum class Op { Activate, Deactivate, Play, SetFloat, SetInt, SetBool, SetTrigger };
    struct Step {
        float time = 0;
        std::string target;
        Op op = Op::Activate;
        std::string name;  // the state or parameter
        int layer = -1;
        float value = 0;
    };
    std::vector<Step> steps;  // by time; steps of equal time keep their file order
    float duration = 0;

    // Throws AssetError naming `source`, the JSON path and the problem.
    static std::shared_ptr<Sequence> parse(const std::string& text, const std::string& source);
    static std::shared_ptr<Sequence> loadFromContent(const std::string& name);
};

class TimelinePlayer final : public Component {
  public:
    AssetRef<Sequence> sequence;
    bool playOnAwake = false;

    static void describe(TypeBuilder<TimelinePlayer>& t);
    void start() override;
    void update() override;

    // From the start: steps due at time 0 fire at once, the rest as game time passes.
    void Play();
    void play(AssetRef<Sequence> s) {
        sequence = std::move(s);
        Play();
    }
    // Stops where it is; steps not yet reached never fire. Time goes back to 0.
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    float duration() const { return sequence ? sequence->duration : 0; }

  private:
    void fireDue();
    void fire(const Sequence::Step& s);
    SceneObject* resolve(const std::string& target) const;
    float time_ = 0;
    size_t next_ = 0;
    bool playing_ = false;
};

}  // namespace platform
