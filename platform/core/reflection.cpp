/*
 * Converts values between JSON and engine types, and keeps the registry through which fields,
 * actions and static values are reached by name. A JSON value goes to the codec of its target
 * type, which checks shape and range and throws FieldError on bad input. References in it go
 * through a ResolveContext to a live Object. A Binding is checked against its target when loaded,
 * then invoke finds the target and action again at each call, since the target may have died
 * meanwhile. The registry is a single instance that starts with Component, Transform and Time, and
 * Time's accessors ask for the current engine when they are called.
 */
#include "platform/core/reflection.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/project.h"

namespace platform {

// Slot 12 in generation 3 gives "&12.3". The generation makes the text stop resolving once the
// object dies, even if its slot is reused. The pointer must not be null.
std::string ResolveContext::liveHandle(const Object* o) {
    auto h = o->handle();
    return "&" + std::to_string(h.index) + "." + std::to_string(h.generation);
}

// Reads only the live-handle form; other text gives null instead of throwing. Without a component
// type the object itself comes back, whatever its kind.
Object* ResolveContext::resolve(const std::string& ref, const TypeInfo* component) const {
    // The shortest usable handle is "&0.1", four characters, since generation 0 never names a live
    // object.
    if (ref.size() < 4 || ref[0] != '&') return nullptr;
    auto dot = ref.find('.');
    if (dot == std::string::npos) return nullptr;
    HandleTable::Handle h;
    try {
        h.index = static_cast<uint32_t>(std::stoul(ref.substr(1, dot - 1)));
        h.generation = static_cast<uint32_t>(std::stoul(ref.substr(dot + 1)));
    } catch (const std::exception&) {
        return nullptr;
    }
    Object* o = HandleTable::instance().resolve(h);
    if (!o || !component) return o;
    // A component handle must match the type itself; its sibling components are not searched. Only
    // a scene object's handle leads to the first matching component on it.
    if (auto* c = dynamic_cast<Component*>(o)) return c->type() && c->type()->isA(component) ? c : nullptr;
    auto* so = dynamic_cast<SceneObject*>(o);
    if (!so) return nullptr;
    for (auto& c : so->components())
        if (c->type() && c->type()->isA(component)) return c.get();
    return nullptr;
}

float floatNumber(const Json& j) {
    double d = j.get<double>();
    // The check is made on the double, because converting a finite value beyond float's range is
    // undefined. So 1e39 throws, while NaN and infinity pass through for the caller to judge.
    if (std::isfinite(d) && std::abs(d) > std::numeric_limits<float>::max())
        throw FieldError(jsonText(j) + " is out of range for a number (at most about 3.4e38)");
    return static_cast<float>(d);
}

// Vectors place things in the world: a component that is not a number (NaN, infinite) is refused too.
void loadFloats(float* out, int n, const Json& j, const char* what) {
    auto component = [&](const Json& v) {
        float f = floatNumber(v);
        if (!std::isfinite(f))
            throw FieldError(std::string("a ") + what + " of finite numbers, got " + jsonText(j));
        return f;
    };
    // An array must have exactly n entries, whereas an object may name just some: {"y": 2} sets
    // out[1] and leaves the others as the caller had them.
    if (j.is_array() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            if (!j[i].is_number())
                throw FieldError(std::string("expected a ") + what + " of numbers, got " + jsonText(j));
            out[i] = component(j[i]);
        }
        return;
    }
    static const char* names[] = {"x", "y", "z", "w"};
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            // Only the first n names count, so "w" is refused when n is 3. The iterator's distance
            // from names is the index: "z" writes out[2].
            auto it = std::find(names, names + n, k);
            if (it == names + n || !v.is_number())
                throw FieldError(std::string("bad ") + what + " " + jsonText(j));
            out[it - names] = component(v);
        }
        return;
    }
    throw FieldError(std::string("expected a ") + what + " of " + std::to_string(n) + " numbers, got " +
                     jsonText(j));
}

// Saved as three Euler angles, the form load reads. Many angle triples describe one rotation, so
// the numbers may differ from those first written.
Json Codec<Quat>::save(const Quat& q) {
    Vec3 e = eulerAngles(q);
    return Json::array({e.x, e.y, e.z});
}

void Codec<Quat>::load(Quat& q, const Json& j, const ResolveContext&) {
    // Read into a temporary, so a throw partway leaves q as it was.
    Vec3 e;
    loadFloats(&e[0], 3, j, "rotation (Euler degrees)");
    q = euler(e);
}

void Codec<Color>::load(Color& c, const Json& j, const ResolveContext&) {
    if (j.is_string()) {
        // "#rrggbb" or "#rrggbbaa"
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // When stoul finds no number, the empty catch drops through to the same FieldError as
            // any other bad string.
            try {
                unsigned long v = std::stoul(s.substr(1), nullptr, 16);
                // Six digits are shifted up and given full alpha, so both lengths unpack alike:
                // "#ff8800" becomes 0xff8800ff, and its green is 0x88 / 255, about 0.53.
                if (s.size() == 7) v = (v << 8) | 0xFF;
                c = {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f,
                     (v & 0xFF) / 255.0f};
                return;
            } catch (const std::exception&) {
            }
        }
        throw FieldError("expected a colour like \"#ff8800\" or [r, g, b, a], got " + jsonText(j));
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a three-number colour is opaque.
        float v[4] = {0, 0, 0, 1};
        loadFloats(v, static_cast<int>(j.size()), j, "colour");
        c = {v[0], v[1], v[2], v[3]};
        return;
    }
    throw FieldError("expected a colour like \"#ff8800\" or [r, g, b, a], got " + jsonText(j));
}

void Codec<LayerMask>::load(LayerMask& m, const Json& j, const ResolveContext&) {
    if (j.is_number_integer()) {
        // The sign picks the type to read as, since -1 does not fit uint32_t and 4294967295 does
        // not fit int32_t. Both end as a mask with all 32 bits set.
        m.value = j.get<long long>() < 0 ? static_cast<uint32_t>(wholeNumber<int32_t>(j))
                                         : wholeNumber<uint32_t>(j);
        return;
    }
    if (!j.is_array()) throw FieldError("expected a list of layer names or numbers, got " + jsonText(j));
    // Gathered apart from m, so an unknown layer leaves the old mask in place. Layers 3 and 5 give
    // 8 | 32 = 40, and an empty list gives 0.
    uint32_t v = 0;
    for (auto& e : j) {
        int layer = e.is_number_integer() ? wholeNumber<int>(e)
                    : e.is_string()       ? project().layer(e.get<std::string>())
                                          : -1;
        // An entry of the wrong kind arrives here as -1, like an unknown name. The upper bound
        // also keeps the shift below the 32 bits of the mask.
        if (layer < 0 || layer > 31) throw FieldError("unknown layer " + jsonText(e));
        v |= 1u << layer;
    }
    m.value = v;
}

Json Codec<Binding>::save(const Binding& b) {
    Json j = Json::object();
    // A Ref whose target has died tests false, so a binding to a destroyed object is saved with a
    // null target.
    if (b.component)
        j["target"] = ResolveContext::liveHandle(b.component.get());
    else if (b.object)
        j["target"] = ResolveContext::liveHandle(b.object.get());
    else
        j["target"] = nullptr;
    j["action"] = b.action;
    if (!b.arg.is_null()) j["arg"] = b.arg;
    return j;
}

void Codec<Binding>::load(Binding& b, const Json& j, const ResolveContext& ctx) {
    if (!j.is_object() || !j.contains("action") || !j["action"].is_string())
        throw FieldError("expected a binding like {\"target\": \"#id:Type\", \"action\": \"Name\"}, got " +
                         jsonText(j));
    // Refusing unknown keys makes a slip such as "args" an error instead of an argument silently
    // lost.
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "action" && k != "arg")
            throw FieldError("unknown binding key \"" + k + "\"");
    // Filled in first and assigned to b only at the end, so a FieldError leaves the old binding
    // whole.
    Binding out;
    out.action = j["action"].get<std::string>();
    out.arg = j.value("arg", Json());
    // An argument written as a reference ("#card3") names an object of the same file; it is held by its live
    // handle, which the call resolves. A string that names nothing stays the string it is.
    if (out.arg.is_string() && out.arg.get_ref<const std::string&>().size() > 1 &&
        out.arg.get_ref<const std::string&>()[0] == '#') {
        try {
            if (Object* a = ctx.resolve(out.arg.get<std::string>(), nullptr))
                out.arg = ResolveContext::liveHandle(a);
        } catch (const FieldError&) {
        }
    }
    Json target = j.value("target", Json());
    // A missing target counts as null. The action name is kept but not checked, as there is no
    // type to check it against.
    if (target.is_null()) {
        b = out;  // an unset binding does nothing, as an unset button does
        return;
    }
    if (!target.is_string()) throw FieldError("binding target must be a reference, got " + jsonText(target));
    Object* o = ctx.resolve(target.get<std::string>(), nullptr);
    if (!o) throw FieldError("nothing found for binding target " + jsonText(target));
    if (auto* c = dynamic_cast<Component*>(o)) {
        // Checked here so that a misspelt action fails at load, with the component's type named,
        // and not at the first call.
        const ActionInfo* a = c->type() ? c->type()->action(out.action) : nullptr;
        if (!a)
            throw FieldError("component " + (c->type() ? c->type()->name : std::string("?")) +
                             " has no action \"" + out.action + "\"");
        out.component = c;
    } else if (auto* so = dynamic_cast<SceneObject*>(o)) {
        if (out.action != "SetActive")
            throw FieldError("an object binding can only call SetActive, not \"" + out.action + "\"");
        out.object = so;
    }
    b = std::move(out);
}

// With the target unset or destroyed, both refs are empty and nothing happens. An override
// replaces the stored argument even when it is JSON null.
void Binding::invoke(const Json* argOverride) const {
    const Json& a = argOverride ? *argOverride : arg;
    if (Component* c = component.get()) {
        ResolveContext ctx;
        // An exception from the action is logged by guarded and goes no further, so the caller of
        // invoke carries on.
        Engine::current().guarded(*c, action.c_str(), [&] {
            if (!invokeAction(*c, action, a, ctx)) logError("no action {} on {}", action, c->object().path());
        });
    } else if (SceneObject* o = object.get()) {
        // The action name needs no look here, as load accepts only SetActive for an object.
        // Numbers switch on unless 0; a missing argument, or one neither boolean nor number, means
        // on.
        bool on = a.is_boolean() ? a.get<bool>() : a.is_number() ? a.get<double>() != 0 : true;
        o->setActive(on);
    }
}

// False means only that the type has no such action. Exceptions from the action itself pass
// through to the caller.
bool invokeAction(Component& c, const std::string& action, const Json& arg, const ResolveContext& ctx) {
    const ActionInfo* a = c.type() ? c.type()->action(action) : nullptr;
    if (!a) return false;
    a->call(c, arg, ctx);
    return true;
}

// Searches this type's own list without climbing base, unlike isA, and the first entry of a name
// wins. The action and staticField lookups work the same way.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const ActionInfo* TypeInfo::action(const std::string& n) const {
    for (auto& a : actions)
        if (a.name == n) return &a;
    return nullptr;
}

const StaticFieldInfo* TypeInfo::staticField(const std::string& n) const {
    for (auto& s : statics)
        if (s.name == n) return &s;
    return nullptr;
}

// A type counts as its own kind, and a null other gives false. Types are compared by address, so
// each must be described by one TypeInfo.
bool TypeInfo::isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

Registry& Registry::instance() {
    // Built on the first call, so code running during static initialisation can already register
    // types.
    static Registry r;
    return r;
}

Registry::Registry() {
    auto component = std::make_unique<TypeInfo>();
    component->name = "Component";
    component->cppType = typeid(Component);
    TypeBuilder<Component> cb(*component);
    // Writing "enabled" by name goes through setEnabled, the same path as a call from code.
    cb.property<bool>(
        "enabled", [](const Component& c) { return c.enabled(); },
        [](Component& c, bool on) { c.setEnabled(on); });
    insert(std::move(component));

    TypeInfo& t = add<Transform>("Transform");
    t.create = nullptr;  // every object has exactly one, made with it
    TypeBuilder<Transform> tb(t);
    // Only localPosition and localScale are bound as members; the others go through Transform's
    // getters and setters.
    tb.property<Vec3>(
          "position", [](const Transform& x) { return x.position(); },
          [](Transform& x, Vec3 v) { x.setPosition(v); })
        .property<Vec3>(
            "eulerAngles", [](const Transform& x) { return x.eulerAngles(); },
            [](Transform& x, Vec3 v) { x.setEulerAngles(v); })
        .field("localPosition", &Transform::localPosition)
        .property<Vec3>(
            "localEulerAngles", [](const Transform& x) { return x.localEulerAngles(); },
            [](Transform& x, Vec3 v) { x.setLocalEulerAngles(v); })
        .field("localScale", &Transform::localScale)
        .property<Vec3>(
            "forward", [](const Transform& x) { return x.forward(); },
            [](Transform& x, Vec3 v) { x.setForward(v); });

    TypeInfo& time = staticClass("Time");
    addStaticProperty<float>(
        time, "timeScale", [] { return Engine::current().time().timeScale; },
        [](float v) { Engine::current().time().timeScale = std::max(0.0f, v); });
    addStaticProperty<double>(time, "time", [] { return Engine::current().time().time; }, {});
    addStaticProperty<double>(time, "unscaledTime", [] { return Engine::current().time().unscaledTime; }, {});
    addStaticProperty<float>(time, "deltaTime", [] { return Engine::current().time().deltaTime; }, {});
    addStaticProperty<int64_t>(time, "frameCount", [] { return Engine::current().time().frameCount; }, {});
}

TypeInfo& Registry::staticClass(const std::string& name) {
    // Asking again for a name returns the existing entry, so statics for one class can be added
    // from several places.
    if (TypeInfo* t = findMutable(name)) return *t;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    return insert(std::move(info));
}

TypeInfo* Registry::findMutable(const std::string& name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    TypeInfo& ref = *info;
    // The maps hold plain pointers into objects owned by types_, which stay put as that vector
    // grows. A repeated name points to the newest entry, while emplace keeps the first one for a
    // C++ type.
    byName_[ref.name] = &ref;
    // Entries without a C++ type would all share the void key, so they are found by name alone.
    if (ref.cppType != typeid(void)) byType_.emplace(ref.cppType, &ref);
    types_.push_back(std::move(info));
    return ref;
}

void Registry::resetStatics() {
    // The hooks are kept after running, so statics can be reset again later.
    for (auto& h : resetHooks_) h();
}

// An unknown class and an unknown field both give null.
const StaticFieldInfo* findStatic(const std::string& className, const std::string& field) {
    const TypeInfo* t = Registry::instance().find(className);
    return t ? t->staticField(field) : nullptr;
}

// Calls an action, with a null argument, on the component a static currently refers to. False
// covers an unknown static, one that cannot be followed, one holding no component, and a missing
// action. There is no guarded here, so exceptions reach the caller.
bool invokeOnStatic(const std::string& className, const std::string& field, const std::string& action) {
    const StaticFieldInfo* s = findStatic(className, field);
    if (!s || !s->access.follow) return false;
    auto* c = dynamic_cast<Component*>(s->access.follow(nullptr));
    if (!c) return false;
    ResolveContext ctx;
    return invokeAction(*c, action, Json(), ctx);
}

}  // namespace platform
