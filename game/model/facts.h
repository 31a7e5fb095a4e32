// What the game keeps between runs, as plain values, and the one table of their preference keys (name, kind,
// value when the key is absent).
#pragma once

#include <array>
#include <string>

namespace game {

struct Wallet {
    int money = 0;
    int gem = 0;
};

// The *_off switches are 1 when the piece is worn (the names are the store's own); *_col are colour indexes.
struct Wardrobe {
    int top_off = 1, shoes_off = 1;
    int hat_off = 0, eyes_off = 0, glov_off = 0, mask_off = 0;
    int top_col = 0, bottom_col = 0, shoes_col = 0, hair_col = 0;
};

// The local date of the last daily reward; all 0 when it was never claimed.
struct RewardDate {
    int day = 0, month = 0, year = 0;
};

struct Facts {
    static constexpr int kVehicleSlots = 6;
    static constexpr int kLastMission = 15;

    Wallet wallet;
    std::array<int, kVehicleSlots> vehicles{};     // "ind0" … "ind5": 1 = owned
    std::array<int, kLastMission + 1> missions{};  // by mission number: 1 = finished (only some are kept)
    int lvl = 0;          // story level: 0 new player, 1 exam passed, 2 home bought, 3 missions open
    int testdriving = 0;  // the driving licence: 1 once the exam is passed
    Wardrobe wardrobe;
    RewardDate rewardDate;
    std::string playername;
};

// Every preference key the game owns, in the order of the table below.
enum class Key : unsigned char {
    money,
    gem,
    ind0,
    ind1,
    ind2,
    ind3,
    ind4,
    ind5,
    lvl,
    mis1,
    mis2,
    mis3,
    mis7,
    mis8,
    mis10,
    mis11,
    mis13,
    mis14,
    mis15,
    top_off,
    shoes_off,
    hat_off,
    eyes_off,
    glov_off,
    mask_off,
    top_col,
    bottom_col,
    shoes_col,
    hair_col,
    testdriving,
    day,
    month,
    year,
    playername,
};

enum class KeyKind { Int, String };

struct KeyInfo {
    Key key;
    const char* name;
    KeyKind kind;
    int fallback;       // an absent int key reads as this ...
    bool keepsCurrent;  // ... or, for the wardrobe, as the value held before loading
    int& (*number)(Facts&);
    std::string& (*text)(Facts&);
};

// Indexed by Key.
extern const std::array<KeyInfo, 34> kKeys;

inline const KeyInfo& keyInfo(Key k) { return kKeys[static_cast<size_t>(k)]; }

// The mission field of mission `n`, or null for a mission that keeps no result (it can be repeated).
const KeyInfo* missionKey(int n);
// The ownership key of vehicle slot 0 … 5, or null.
const KeyInfo* vehicleKey(int slot);

}  // namespace game
