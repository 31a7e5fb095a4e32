// A component field that is a view of one fact of the model: scenes, scripts and code keep the field's name,
// while reading and writing go to the model, so every write is persisted.
#pragma once

#include <cstdint>
#include <ostream>

#include "game/model/game_model.h"

namespace game {

class FactField {
  public:
    explicit FactField(Key k) : key_(k) {}
    FactField(const FactField&) = delete;

    Key key() const { return key_; }
    int value() const { return model().get(key_); }
    operator int() const { return value(); }

    FactField& operator=(int v) {
        model().set(key_, v);
        return *this;
    }
    FactField& operator=(const FactField& o) { return *this = o.value(); }
    // Saturating, like every balance change of the model.
    FactField& operator+=(int d) { return *this = clamp(std::int64_t{value()} + d); }
    FactField& operator-=(int d) { return *this = clamp(std::int64_t{value()} - d); }
    FactField& operator++() { return *this += 1; }
    FactField& operator--() { return *this -= 1; }

    friend std::ostream& operator<<(std::ostream& os, const FactField& f) { return os << f.value(); }

  private:
    static int clamp(std::int64_t v) {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
    }
    Key key_;
};

}  // namespace game
