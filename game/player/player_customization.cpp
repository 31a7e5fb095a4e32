/*
 * Dresses the character from stored values and keeps those values in step with the wardrobe's
 * buttons. At start the model is read key by key: 0 or 1 hides or shows a garment through wear,
 * and a list index picks the colour that paint gives a part's renderer. Later a button goes
 * through toggle or chooseColor, which change the part first and then write the same key that the
 * start reads. A value outside these ranges changes neither the part nor the store.
 */
#include "game/player/player_customization.h"

#include <cstddef>

#include "game/model/game_model.h"
#include "platform/render/render_components.h"

namespace game {

namespace {

using platform::Ref;
using platform::SceneObject;

void show(const Ref<SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}

// An empty list rejects every index; a list of three takes 0 to 2.
bool inList(const std::vector<platform::Color>& colors, int i) {
    return i >= 0 && static_cast<size_t>(i) < colors.size();
}

// The part's own material instance takes the colour, so other users of the shared material keep theirs.
void paint(const Ref<SceneObject>& part, const platform::Color& c) {
    if (!part) return;
    if (auto* r = part->getComponent<platform::MeshRenderer>()) r->setColor(c);
}

}  // namespace

void Player_customization::start() { applyStored(); }

// A stored 1 means worn, despite the _off in the key names. Keys that are not garments, such as
// the colours, fall to the default and change nothing.
void Player_customization::wear(Key key, bool worn) {
    switch (key) {
        case Key::top_off:
            show(top, worn);
            break;
        case Key::shoes_off:
            show(shoes, worn);
            break;
        case Key::hat_off:
            show(hat, worn);
            // The hair goes the opposite way to the hat, so putting the hat on hides it and taking
            // the hat off brings it back.
            show(hair, !worn);
            break;
        case Key::eyes_off:
            show(eyes, worn);
            break;
        case Key::glov_off:
            show(gloves, worn);
            break;
        case Key::mask_off:
            show(mask, worn);
            break;
        default:
            break;
    }
}

void Player_customization::applyStored() {
    // A value other than 0 or 1 leaves the part as the scene placed it.
    for (Key k : {Key::top_off, Key::shoes_off, Key::hat_off, Key::eyes_off, Key::glov_off, Key::mask_off}) {
        const int v = model().get(k);
        if (v == 0 || v == 1) wear(k, v == 1);
    }
    // An index outside its list skips that part only; the rest still get their colours.
    const struct {
        Key key;
        const Ref<SceneObject>& part;
        const std::vector<platform::Color>& colors;
    } colored[] = {{Key::top_col, top, top_colors},
                   {Key::bottom_col, bottom, bottom_colors},
                   {Key::shoes_col, shoes, shoes_colors},
                   {Key::hair_col, hair, hair_colors}};
    // Hair hidden under a hat is painted too, so it already has its colour when the hat comes off.
    for (const auto& c : colored) {
        const int i = model().get(c.key);
        if (inList(c.colors, i)) paint(c.part, c.colors[static_cast<size_t>(i)]);
    }
}

// The stored value, not what is visible, decides the new state: a stored 1 gives 1 - 1 = 0, so the
// part is hidden and 0 is saved. With anything but 0 or 1 the button does nothing.
void Player_customization::toggle(Key key) {
    const int v = model().get(key);
    if (v != 0 && v != 1) return;
    const int worn = 1 - v;
    wear(key, worn == 1);
    model().set(key, worn);
}

// A rejected index keeps both the old colour and the old stored index. An unset part is skipped by
// paint, yet its index is still stored.
void Player_customization::chooseColor(Key key, const Ref<SceneObject>& part,
                                       const std::vector<platform::Color>& colors, int i) {
    if (!inList(colors, i)) return;
    paint(part, colors[static_cast<size_t>(i)]);
    model().set(key, i);
}

void Player_customization::Off_Top() { toggle(Key::top_off); }
void Player_customization::Off_Shoes() { toggle(Key::shoes_off); }
void Player_customization::Off_Hat() { toggle(Key::hat_off); }
void Player_customization::Off_Eyes() { toggle(Key::eyes_off); }
void Player_customization::Off_Gloves() { toggle(Key::glov_off); }
void Player_customization::Off_Mask() { toggle(Key::mask_off); }
void Player_customization::Color_Top(int i) { chooseColor(Key::top_col, top, top_colors, i); }
void Player_customization::Color_Bottom(int i) { chooseColor(Key::bottom_col, bottom, bottom_colors, i); }
void Player_customization::Color_Shoes(int i) { chooseColor(Key::shoes_col, shoes, shoes_colors, i); }
void Player_customization::Color_Hair(int i) { chooseColor(Key::hair_col, hair, hair_colors, i); }

void Player_customization::describe(platform::TypeBuilder<Player_customization>& b) {
    using P = Player_customization;
    b.field("top", &P::top)
        .field("bottom", &P::bottom)
        .field("shoes", &P::shoes)
        .field("hair", &P::hair)
        .field("hat", &P::hat)
        .field("gloves", &P::gloves)
        .field("eyes", &P::eyes)
        .field("mask", &P::mask)
        .field("top_colors", &P::top_colors)
        .field("bottom_colors", &P::bottom_colors)
        .field("shoes_colors", &P::shoes_colors)
        .field("hair_colors", &P::hair_colors);
    b.action("Off_Top", &P::Off_Top)
        .action("Off_Shoes", &P::Off_Shoes)
        .action("Off_Hat", &P::Off_Hat)
        .action("Off_Eyes", &P::Off_Eyes)
        .action("Off_Gloves", &P::Off_Gloves)
        .action("Off_Mask", &P::Off_Mask)
        .action("Color_Top", &P::Color_Top)
        .action("Color_Bottom", &P::Color_Bottom)
        .action("Color_Shoes", &P::Color_Shoes)
        .action("Color_Hair", &P::Color_Hair);
}

}  // namespace game
