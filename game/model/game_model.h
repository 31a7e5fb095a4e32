// The owner of the game's facts: every change goes through it, is written to its preference key at once and
// flushed at the end of the frame, so a buy, a fine or a reward cannot forget to persist.
#pragma once

#include <string>

#include "game/model/facts.h"
#include "platform/core/engine.h"

namespace game {

// The on-screen answer to a balance change (coin sound, "plus"/"minus" on the labels); the scene's economy
// store gives it.
class BalanceFeedback {
  public:
    virtual ~BalanceFeedback() = default;
    virtual void gained(bool money, bool gems) = 0;
    virtual void lost(bool money, bool gems) = 0;
};

class GameModel : public platform::EngineSystem {
  public:
    GameModel() = default;
    explicit GameModel(platform::Engine&) {}

    const Facts& facts() const { return facts_; }

    // --- any fact by its key (the component views use these)
    int get(Key k) const;
    const std::string& text(Key k) const;
    void set(Key k, int value);
    void set(Key k, const std::string& value);

    // --- economy. Balances saturate at the largest int and a fine never takes them below 0.
    void earn(int money, int gems);
    // earn, then the "plus" feedback on each balance that rose.
    void reward(int money, int gems);
    // Takes up to the balance (a larger loss leaves 0), then the "minus" feedback.
    void fine(int money, int gems);
    // Charges `price` when the balance covers it, with the "minus" feedback; false and nothing charged else.
    bool buy(int price);
    // buy, and slot `slot` is owned from then on.
    bool buyVehicle(int slot, int price);

    // --- ownership, missions, story
    bool owns(int slot) const;
    void own(int slot);
    bool finished(int mission) const;
    // Nothing for a mission that keeps no result.
    void finishMission(int mission);

    // Wipes money, gems, vehicles, missions and the wardrobe (top and shoes worn); the level, the licence,
    // the reward date and the nickname stay.
    void resetProgress();

    // Reads every key again, as a scene's store does when it is created. An absent wardrobe key keeps
    // `look`'s value (the scene's starting look), or the value held now when there is none.
    void reload(const Wardrobe* look = nullptr);

    // The newest economy store; null when it goes.
    void setFeedback(BalanceFeedback* f) { feedback_ = f; }
    BalanceFeedback* feedback() const { return feedback_; }

    // Flushes what changed this frame; nothing when nothing did.
    void endFrame() override;

  private:
    Facts facts_;
    BalanceFeedback* feedback_ = nullptr;
};

// The running engine's model.
GameModel& model();

}  // namespace game
