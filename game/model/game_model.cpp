/*
 * Reads and writes the facts through the kKeys table, whose accessors turn a key into a field of
 * Facts, so the generic methods need no code per field. The economy, ownership and mission methods
 * change facts through set, which updates the field and passes the value to the preferences in the
 * same call. reload runs the other way, from preferences to fields, and endFrame flushes what is
 * pending. Balance feedback is called after the new balance is stored.
 */
#include "game/model/game_model.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/log.h"
#include "platform/storage/database.h"
#include "platform/storage/preferences.h"

namespace game {

using platform::prefs;

namespace {

// Callers add in 64 bits and narrow here, so 2147483000 + 1000 gives 2147483647 instead of
// wrapping to a negative balance.
int saturate(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A loss larger than the balance leaves 0; a balance already below 0 stays where it is.
int afterLoss(int balance, int loss) {
    // Without this return the max below would lift a balance of -5 to 0. For a balance of 30 and a
    // loss of 50, the difference is -20 and the max makes it 0.
    if (balance <= 0) return balance;
    return saturate(std::max<std::int64_t>(0, std::int64_t{balance} - loss));
}

}  // namespace

GameModel& model() { return platform::engine().requireSystem<GameModel>(); }

int GameModel::get(Key k) const {
    const KeyInfo& info = keyInfo(k);
    // The accessors take a mutable Facts, hence the cast; the field is only read here. A text key
    // gives 0.
    return info.number ? info.number(const_cast<Facts&>(facts_)) : 0;
}

const std::string& GameModel::text(Key k) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string none;
    const KeyInfo& info = keyInfo(k);
    return info.text ? info.text(const_cast<Facts&>(facts_)) : none;
}

void GameModel::set(Key k, int value) {
    const KeyInfo& info = keyInfo(k);
    if (!info.number) return;
    info.number(facts_) = value;
    // The store writes only what differs from what it holds, so an unchanged value costs nothing.
    prefs().setInt(info.name, value);
}

void GameModel::set(Key k, const std::string& value) {
    const KeyInfo& info = keyInfo(k);
    if (!info.text) return;
    info.text(facts_) = value;
    prefs().setString(info.name, value);
}

void GameModel::earn(int money, int gems) {
    if (money != 0) set(Key::money, saturate(std::int64_t{facts_.wallet.money} + money));
    if (gems != 0) set(Key::gem, saturate(std::int64_t{facts_.wallet.gem} + gems));
}

void GameModel::reward(int money, int gems) {
    earn(money, gems);
    if (feedback_) feedback_->gained(money > 0, gems > 0);
}

void GameModel::fine(int money, int gems) {
    set(Key::money, afterLoss(facts_.wallet.money, money));
    set(Key::gem, afterLoss(facts_.wallet.gem, gems));
    if (feedback_) feedback_->lost(money > 0, gems > 0);
}

bool GameModel::buy(int price) {
    if (facts_.wallet.money < price) return false;
    set(Key::money, saturate(std::int64_t{facts_.wallet.money} - price));
    if (feedback_) feedback_->lost(true, false);
    return true;
}

bool GameModel::buyVehicle(int slot, int price) {
    // The slot is tested before buy, so an unknown slot costs nothing.
    if (!vehicleKey(slot) || !buy(price)) return false;
    own(slot);
    return true;
}

bool GameModel::owns(int slot) const {
    const KeyInfo* k = vehicleKey(slot);
    return k && get(k->key) == 1;
}

void GameModel::own(int slot) {
    if (const KeyInfo* k = vehicleKey(slot)) set(k->key, 1);
}

bool GameModel::finished(int mission) const {
    const KeyInfo* k = missionKey(mission);
    return k && get(k->key) == 1;
}

void GameModel::finishMission(int mission) {
    if (const KeyInfo* k = missionKey(mission)) set(k->key, 1);
}

void GameModel::resetProgress() {
    Facts fresh;
    for (const KeyInfo& k : kKeys) {
        // The two ranges rely on the order of Key: a key inserted between ind0 and ind5, or
        // between mis1 and hair_col, is wiped too and must have a number accessor.
        bool wiped = k.key == Key::money || k.key == Key::gem || (k.key >= Key::ind0 && k.key <= Key::ind5) ||
                     (k.key >= Key::mis1 && k.key <= Key::hair_col);
        if (wiped) set(k.key, k.number(fresh));
    }
}

void GameModel::reload(const Wardrobe* look) {
    platform::Preferences& p = prefs();
    Facts start;
    if (look) start.wardrobe = *look;
    for (const KeyInfo& k : kKeys) {
        if (k.text) {
            // Loading assigns the field directly instead of calling set, so nothing read is
            // written back.
            k.text(facts_) = p.getString(k.name, "");
            continue;
        }
        int fallback = k.fallback;
        if (k.keepsCurrent) fallback = look ? k.number(start) : k.number(facts_);
        k.number(facts_) = p.getInt(k.name, fallback);
    }
}

void GameModel::endFrame() {
    platform::Preferences& p = prefs();
    if (!p.dirty()) return;
    try {
        p.flush();
    } catch (const platform::StorageError& e) {
        // The changes stay pending and go with the next flush.
        platform::logWarning("preferences: flush failed: {}", e.what());
    }
}

}  // namespace game
