/*
 * A table ties each key of the model to its stored name, its kind and an accessor into Facts, so
 * code can reach a fact by key without knowing where it lives. Two lookups turn a mission number
 * or a vehicle slot into a table entry by offsetting from the first key of the group. They depend
 * on the order of the Key enumerators, and they answer null for a number that has no key.
 */
#include "game/model/facts.h"

#include <iterator>

namespace game {

// An Int row fills the first accessor and leaves the second null; the String row does the reverse,
// so the kind must be checked before calling either. The accessors return references into the
// Facts they are given, which lets one row serve both reading and writing. Missions are indexed by
// their own number, so mis7 is missions[7], while vehicles count from 0. A new row needs the array
// size raised with it.
const std::array<KeyInfo, 34> kKeys = {{
    {Key::money, "money", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.wallet.money; }, nullptr},
    {Key::gem, "gem", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.wallet.gem; }, nullptr},
    {Key::ind0, "ind0", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[0]; }, nullptr},
    {Key::ind1, "ind1", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[1]; }, nullptr},
    {Key::ind2, "ind2", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[2]; }, nullptr},
    {Key::ind3, "ind3", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[3]; }, nullptr},
    {Key::ind4, "ind4", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[4]; }, nullptr},
    {Key::ind5, "ind5", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.vehicles[5]; }, nullptr},
    {Key::lvl, "lvl", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.lvl; }, nullptr},
    {Key::mis1, "mis1", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[1]; }, nullptr},
    {Key::mis2, "mis2", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[2]; }, nullptr},
    {Key::mis3, "mis3", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[3]; }, nullptr},
    {Key::mis7, "mis7", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[7]; }, nullptr},
    {Key::mis8, "mis8", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[8]; }, nullptr},
    {Key::mis10, "mis10", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[10]; }, nullptr},
    {Key::mis11, "mis11", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[11]; }, nullptr},
    {Key::mis13, "mis13", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[13]; }, nullptr},
    {Key::mis14, "mis14", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[14]; }, nullptr},
    {Key::mis15, "mis15", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.missions[15]; }, nullptr},
    {Key::top_off, "top_off", KeyKind::Int, 1, true, [](Facts& f) -> int& { return f.wardrobe.top_off; },
     nullptr},
    {Key::shoes_off, "shoes_off", KeyKind::Int, 1, true,
     [](Facts& f) -> int& { return f.wardrobe.shoes_off; }, nullptr},
    {Key::hat_off, "hat_off", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.hat_off; },
     nullptr},
    {Key::eyes_off, "eyes_off", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.eyes_off; },
     nullptr},
    {Key::glov_off, "glov_off", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.glov_off; },
     nullptr},
    {Key::mask_off, "mask_off", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.mask_off; },
     nullptr},
    {Key::top_col, "top_col", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.top_col; },
     nullptr},
    {Key::bottom_col, "bottom_col", KeyKind::Int, 0, true,
     [](Facts& f) -> int& { return f.wardrobe.bottom_col; }, nullptr},
    {Key::shoes_col, "shoes_col", KeyKind::Int, 0, true,
     [](Facts& f) -> int& { return f.wardrobe.shoes_col; }, nullptr},
    {Key::hair_col, "hair_col", KeyKind::Int, 0, true, [](Facts& f) -> int& { return f.wardrobe.hair_col; },
     nullptr},
    {Key::testdriving, "testdriving", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.testdriving; },
     nullptr},
    {Key::day, "day", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.rewardDate.day; }, nullptr},
    {Key::month, "month", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.rewardDate.month; },
     nullptr},
    {Key::year, "year", KeyKind::Int, 0, false, [](Facts& f) -> int& { return f.rewardDate.year; }, nullptr},
    {Key::playername, "playername", KeyKind::String, 0, false, nullptr,
     [](Facts& f) -> std::string& { return f.playername; }},
}};

namespace {
// Missions 4, 5, 6, 9 and 12 keep no result: they can be played again.
constexpr int kKeptMissions[] = {1, 2, 3, 7, 8, 10, 11, 13, 14, 15};
}  // namespace

// The position in kKeptMissions is the offset from Key::mis1. Mission 7 stands at index 3, so the
// result is the entry for mis1 + 3, which is mis7. This holds only while the mission enumerators
// are consecutive and in the same order as the list; a new kept mission must be inserted at the
// same place in both.
const KeyInfo* missionKey(int n) {
    for (size_t i = 0; i < std::size(kKeptMissions); ++i)
        if (kKeptMissions[i] == n) return &keyInfo(static_cast<Key>(static_cast<size_t>(Key::mis1) + i));
    // Mission 4 ends here, as do 0 and 16: a replayable mission and a number outside the family
    // look the same to the caller, who must test for null.
    return nullptr;
}

// Slot 2 gives ind2, since the slot is added to Key::ind0; the vehicle enumerators must therefore
// stay consecutive.
const KeyInfo* vehicleKey(int slot) {
    // The range is checked before the cast, because a slot past the end would otherwise name an
    // unrelated key or none.
    if (slot < 0 || slot >= Facts::kVehicleSlots) return nullptr;
    return &keyInfo(static_cast<Key>(static_cast<int>(Key::ind0) + slot));
}

}  // namespace game
