/*
 * Writes the engine's whole state as text lines, so that two runs can be compared by hash or line
 * by line. worldState puts down the frame count, then each root with its components and children,
 * depth first, then the static fields of the registered types. The order is part of the result:
 * the hash and firstDifference both work by position, so objects that only changed places count as
 * a difference.
 */
#include "platform/app/world_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {

namespace {

std::string numbers(std::initializer_list<float> values) {
    Json j = Json::array();
    for (float v : values) j.push_back(v);
    return j.dump();
}

// Component references add the type name to their object's path. A null pointer fails both casts
// and comes out as "null", as does an object of neither kind.
std::string named(const Object* o) {
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return "#" + so->path();
    if (auto* c = dynamic_cast<const Component*>(o))
        return "#" + c->object().path() + ":" + (c->type() ? c->type()->name : "?");
    return "null";
}

// The where prefix carries the path with sibling indices, such as Car[0]/Wheel[2], so children
// that share a name still get distinct lines.
void writeObject(const SceneObject& o, const std::string& where, std::vector<std::string>& out) {
    const Transform& t = o.transform();
    out.push_back(fmt::format("{} active={} layer={} tag={}", where, o.activeSelf(), o.layer(), o.tag));
    out.push_back(fmt::format(
        "{} Transform = {} {} {}", where, numbers({t.localPosition.x, t.localPosition.y, t.localPosition.z}),
        numbers({t.localRotation.x, t.localRotation.y, t.localRotation.z, t.localRotation.w}),
        numbers({t.localScale.x, t.localScale.y, t.localScale.z})));
    int index = 0;
    for (const auto& c : o.components()) {
        const TypeInfo* type = c->type();
        // The index advances for components without type information too, so the numbers match
        // positions in the list. A field line then reads like Car[0] Motor[1].speed = 3.
        std::string component = fmt::format("{} {}[{}]", where, type ? type->name : "?", index++);
        out.push_back(fmt::format("{} enabled={}", component, c->enabled()));
        if (!type) continue;
        for (const FieldInfo& f : type->fields) {
            std::string value;
            try {
                // A reference by what it names: ids depend on everything created before.
                value = f.access.follow ? named(f.access.follow(c.get())) : f.access.save(c.get()).dump();
            } catch (const std::exception& e) {
                // A field that throws becomes a line of its own, so one bad field neither ends the
                // dump nor shifts the lines after it.
                value = std::string("<unreadable: ") + e.what() + ">";
            }
            out.push_back(fmt::format("{}.{} = {}", component, f.name, value));
        }
    }
    const auto& children = t.children();
    for (size_t i = 0; i < children.size(); ++i) {
        const SceneObject& child = children[i]->object();
        writeObject(child, fmt::format("{}/{}[{}]", where, child.name, i), out);
    }
}

}  // namespace

std::vector<std::string> worldState(Engine& engine) {
    std::vector<std::string> out;
    out.push_back(fmt::format("frame = {}", engine.time().frameCount));
    std::vector<SceneObject*> roots = engine.allRoots();
    for (size_t i = 0; i < roots.size(); ++i)
        writeObject(*roots[i], fmt::format("{}[{}]", roots[i]->name, i), out);
    for (const auto& type : Registry::instance().types())
        for (const StaticFieldInfo& s : type->statics) {
            std::string value;
            try {
                // Static fields have no owner, hence the null.
                value = s.access.save(nullptr).dump();
            } catch (const std::exception& e) {
                value = std::string("<unreadable: ") + e.what() + ">";
            }
            out.push_back(fmt::format("static {}.{} = {}", type->name, s.name, value));
        }
    return out;
}

// Mixes in each byte by xor and multiply, wrapping at 64 bits. The line end is mixed in as well,
// so "ab", "c" and "a", "bc" hash differently. Bytes are taken as unsigned so that those above 127
// are not sign-extended.
std::uint64_t worldStateHash(const std::vector<std::string>& lines) {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& line : lines) {
        for (unsigned char ch : line) h = (h ^ ch) * 1099511628211ull;
        h = (h ^ '\n') * 1099511628211ull;
    }
    return h;
}

std::optional<std::string> firstDifference(const std::vector<std::string>& expected,
                                           const std::vector<std::string>& found) {
    size_t n = std::min(expected.size(), found.size());
    for (size_t i = 0; i < n; ++i)
        if (expected[i] != found[i])
            return fmt::format("line {}: expected \"{}\", found \"{}\"", i + 1, expected[i], found[i]);
    // Reached when the shared part is equal. With 3 lines expected and 5 found, n is 3 and
    // found[3] is quoted as the first extra.
    if (expected.size() != found.size())
        return fmt::format("expected {} lines, found {} (first extra: \"{}\")", expected.size(), found.size(),
                           expected.size() > n ? expected[n] : found[n]);
    return std::nullopt;
}

}  // namespace platform
