// Components, records and statics registered by name with their fields and actions, so that scene files, UI
// bindings, scheduled calls and scripts reach them by the game's own names.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/scene_object.h"
#include "platform/math/math.h"

namespace platform {

using Json = nlohmann::json;

// A value as text for a message. A file or script may hold bytes that are not UTF-8, where dump() throws:
// they show as U+FFFD instead.
inline std::string jsonText(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A value in a file or script that does not fit the field it is meant for.
class FieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A number from a file or script as a T. Values beyond T's range are refused, never wrapped, truncated or
// (for a float beyond a whole number's range) left to undefined behaviour; fractions are dropped.
template <class T>
T wholeNumber(const Json& j) {
    using Limits = std::numeric_limits<T>;
    bool fits;
    if (j.is_number_unsigned())
        fits = j.get<unsigned long long>() <= static_cast<unsigned long long>(Limits::max());
    else if (j.is_number_integer())  // negative here
        fits = Limits::is_signed && j.get<long long>() >= static_cast<long long>(Limits::min());
    else if (j.is_number_float())
        // Both bounds are powers of two, exact as doubles; NaN fails both.
        fits = j.get<double>() > static_cast<double>(Limits::min()) - 1.0 &&
               j.get<double>() < static_cast<double>(Limits::max() / 2 + 1) * 2.0;
    else
        throw FieldError("expected a whole number, got " + j.dump());
    if (!fits)
        throw FieldError(j.dump() + " is out of range (" + std::to_string(Limits::min()) + " to " +
                         std::to_string(Limits::max()) + ")");
    if (j.is_number_float()) return static_cast<T>(j.get<double>());
    return j.is_number_unsigned() ? static_cast<T>(j.get<unsigned long long>())
                                  : static_cast<T>(j.get<long long>());
}

// A number from a file or script as a float: a finite value beyond a float's range is refused.
float floatNumber(const Json& j);

// Turns references written in files or scripts into live objects.
class ResolveContext {
  public:
    virtual ~ResolveContext() = default;
    // A SceneObject when `component` is null, else that object's component of the type. Null: not found.
    // Every context understands the live handle form "&index.generation" that saving a Ref writes.
    virtual Object* resolve(const std::string& ref, const TypeInfo* component) const;
    static std::string liveHandle(const Object* o);
};

struct LayerMask {
    uint32_t value = 0xFFFFFFFFu;
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    bool operator==(const LayerMask&) const = default;
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vector,
    Quaternion,
    Color,
    Enum,
    LayerMask,
    Ref,
    Asset,
    List,
    Record
};

// Names of an enumeration's values as files write them.
template <class E>
struct EnumNames {
    static std::vector<std::pair<std::string, int>>& table() {
        static std::vector<std::pair<std::string, int>> t;
        return t;
    }
};
template <class E>
void defineEnum(std::initializer_list<std::pair<const char*, int>> values) {
    auto& t = EnumNames<E>::table();
    t.clear();
    for (auto& [n, v] : values) t.emplace_back(n, v);
}

template <class R>
class RecordBuilder;
const TypeInfo* typeOf(std::type_index t);

template <class T>
concept Record = requires(RecordBuilder<T>& b) {
    T::describe(b);
};

template <class T, class = void>
struct Codec;

// Shared plumbing of one named field: how to save, load and follow it.
struct FieldAccess {
    FieldKind kind;
    std::function<Json(const void* self)> save;
    std::function<void(void* self, const Json&, const ResolveContext&)> load;
    std::function<Object*(const void* self)> follow;  // reference fields only
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static Json save(const T& v) { return v; }
    static void load(T& v, const Json& j, const ResolveContext&) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number())
            v = j.get<double>() != 0;
        else
            throw FieldError("expected true or false, got " + j.dump());
    }
};
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = FieldKind::Int;
    static Json save(const T& v) { return v; }
    static void load(T& v, const Json& j, const ResolveContext&) {
        if (j.is_number())
            v = wholeNumber<T>(j);
        else if (j.is_boolean())
            v = j.get<bool>() ? 1 : 0;
        else
            throw FieldError("expected a whole number, got " + j.dump());
    }
};
template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr FieldKind kind = FieldKind::Float;
    static Json save(const T& v) { return v; }
    static void load(T& v, const Json& j, const ResolveContext&) {
        if (!j.is_number()) throw FieldError("expected a number, got " + j.dump());
        if constexpr (std::is_same_v<T, float>)
            v = floatNumber(j);
        else
            v = j.get<double>();
    }
};
template <>
struct Codec<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
    static Json save(const std::string& v) { return v; }
    static void load(std::string& v, const Json& j, const ResolveContext&) {
        if (j.is_string())
            v = j.get<std::string>();
        else if (j.is_number())
            v = j.dump();
        else
            throw FieldError("expected a string, got " + j.dump());
    }
};

void loadFloats(float* out, int n, const Json& j, const char* what);

template <class T>
struct Codec<
    T, std::enable_if_t<std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4>>> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static constexpr int n = T::length();
    static Json save(const T& v) {
        Json a = Json::array();
        for (int i = 0; i < n; ++i) a.push_back(v[i]);
        return a;
    }
    static void load(T& v, const Json& j, const ResolveContext&) { loadFloats(&v[0], n, j, "vector"); }
};
template <>
struct Codec<Quat> {
    static constexpr FieldKind kind = FieldKind::Quaternion;
    static Json save(const Quat& q);
    static void load(Quat& q, const Json& j, const ResolveContext&);
};
template <>
struct Codec<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static Json save(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void load(Color& c, const Json& j, const ResolveContext&);
};
template <>
struct Codec<LayerMask> {
    static constexpr FieldKind kind = FieldKind::LayerMask;
    static Json save(const LayerMask& m) { return m.value; }
    static void load(LayerMask& m, const Json& j, const ResolveContext&);
};
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static Json save(const E& v) {
        for (auto& [n, x] : EnumNames<E>::table())
            if (x == static_cast<int>(v)) return n;
        return static_cast<int>(v);
    }
    static void load(E& v, const Json& j, const ResolveContext&) {
        if (j.is_number_integer()) {
            v = static_cast<E>(wholeNumber<int>(j));
            return;
        }
        if (j.is_string())
            for (auto& [n, x] : EnumNames<E>::table())
                if (n == j.get<std::string>()) {
                    v = static_cast<E>(x);
                    return;
                }
        throw FieldError("not a value of this enumeration: " + j.dump());
    }
};

template <class T>
struct Codec<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::Ref;
    static Json save(const Ref<T>& r) {
        return r ? Json(ResolveContext::liveHandle(r.get())) : Json(nullptr);
    }
    static void load(Ref<T>& r, const Json& j, const ResolveContext& ctx) {
        if (j.is_null()) {
            r.reset();
            return;
        }
        if (!j.is_string()) throw FieldError("expected a reference like \"#id\", got " + j.dump());
        const TypeInfo* want = nullptr;
        if constexpr (!std::is_same_v<T, SceneObject>) {
            want = typeOf(typeid(T));
            if (!want) throw FieldError("references to unregistered component types are not allowed");
        }
        Object* o = ctx.resolve(j.get<std::string>(), want);
        if (!o) throw FieldError("nothing found for reference " + j.dump());
        if constexpr (std::is_same_v<T, SceneObject>) {
            r = static_cast<SceneObject*>(o);
        } else {
            T* t = dynamic_cast<T*>(static_cast<Component*>(o));
            if (!t) throw FieldError("reference " + j.dump() + " is not of the wanted type");
            r = t;
        }
    }
    static Object* follow(const Ref<T>& r) { return r.get(); }
};

template <class T>
struct Codec<AssetRef<T>> {
    static constexpr FieldKind kind = FieldKind::Asset;
    static Json save(const AssetRef<T>& a) { return a ? Json(a.key()) : Json(nullptr); }
    static void load(AssetRef<T>& a, const Json& j, const ResolveContext&) {
        if (j.is_null()) {
            a = {};
            return;
        }
        if (!j.is_string()) throw FieldError("expected an asset like \"" + std::string(T::kKind) + ":name\"");
        a = AssetRef<T>::load(j.get<std::string>());
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr FieldKind kind = FieldKind::List;
    static Json save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& x : v) a.push_back(Codec<T>::save(x));
        return a;
    }
    static void load(std::vector<T>& v, const Json& j, const ResolveContext& ctx) {
        if (!j.is_array()) throw FieldError("expected a list, got " + j.dump());
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<T>::load(out[i], j[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        v = std::move(out);
    }
};
template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static constexpr FieldKind kind = FieldKind::List;
    static Json save(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const T& x : v) a.push_back(Codec<T>::save(x));
        return a;
    }
    static void load(std::array<T, N>& v, const Json& j, const ResolveContext& ctx) {
        if (!j.is_array() || j.size() > N)
            throw FieldError("expected a list of at most " + std::to_string(N) + ", got " + j.dump());
        for (size_t i = 0; i < j.size(); ++i) Codec<T>::load(v[i], j[i], ctx);
    }
};

// The named fields of a nested record (a struct with `static void describe(RecordBuilder<T>&)`).
template <class R>
struct RecordInfo {
    std::vector<std::pair<std::string, FieldAccess>> fields;
    static const RecordInfo& get() {
        static const RecordInfo info = [] {
            RecordInfo i;
            RecordBuilder<R> b(i);
            R::describe(b);
            return i;
        }();
        return info;
    }
};

template <class R>
class RecordBuilder {
  public:
    explicit RecordBuilder(RecordInfo<R>& info) : info_(info) {}
    template <class V>
    RecordBuilder& field(const std::string& name, V R::*member);

  private:
    RecordInfo<R>& info_;
};

template <class R>
requires Record<R>
struct Codec<R> {
    static constexpr FieldKind kind = FieldKind::Record;
    static Json save(const R& r) {
        Json o = Json::object();
        for (auto& [n, f] : RecordInfo<R>::get().fields) o[n] = f.save(&r);
        return o;
    }
    static void load(R& r, const Json& j, const ResolveContext& ctx) {
        if (!j.is_object()) throw FieldError("expected an object, got " + j.dump());
        auto& fields = RecordInfo<R>::get().fields;
        for (auto& [key, value] : j.items()) {
            auto it = std::find_if(fields.begin(), fields.end(), [&](auto& f) { return f.first == key; });
            if (it == fields.end()) throw FieldError("unknown field \"" + key + "\"");
            try {
                it->second.load(&r, value, ctx);
            } catch (const FieldError& e) {
                throw FieldError(key + ": " + e.what());
            }
        }
    }
};

template <class V, class Owner>
FieldAccess memberAccess(V Owner::*member) {
    FieldAccess a;
    a.kind = Codec<V>::kind;
    a.save = [member](const void* self) { return Codec<V>::save(static_cast<const Owner*>(self)->*member); };
    a.load = [member](void* self, const Json& j, const ResolveContext& ctx) {
        Codec<V>::load(static_cast<Owner*>(self)->*member, j, ctx);
    };
    if constexpr (Codec<V>::kind == FieldKind::Ref)
        a.follow = [member](const void* self) {
            return Codec<V>::follow(static_cast<const Owner*>(self)->*member);
        };
    return a;
}

template <class R>
template <class V>
RecordBuilder<R>& RecordBuilder<R>::field(const std::string& name, V R::*member) {
    info_.fields.emplace_back(name, memberAccess(member));
    return *this;
}

enum class ArgKind { None, Int, Float, Bool, String, Object };

struct FieldInfo {
    std::string name;
    FieldAccess access;  // `self` is the component
};

struct ActionInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Json& arg, const ResolveContext&)> call;
};

struct StaticFieldInfo {
    std::string name;
    FieldAccess access;  // `self` is ignored
};

class TypeInfo {
  public:
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for abstract bases
    std::vector<FieldInfo> fields;
    std::vector<ActionInfo> actions;
    std::vector<StaticFieldInfo> statics;

    const FieldInfo* field(const std::string& n) const;
    const ActionInfo* action(const std::string& n) const;
    const StaticFieldInfo* staticField(const std::string& n) const;
    bool isA(const TypeInfo* other) const;
};

// Converts an action argument from its written form.
template <class A>
A actionArg(const Json& j, const ResolveContext& ctx);

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class V>
    TypeBuilder& field(const std::string& name, V T::*member) {
        info_.fields.push_back({name, memberAccess(member)});
        return *this;
    }
    // A field read and written through functions, for values the component must react to.
    template <class V>
    TypeBuilder& property(const std::string& name, std::function<V(const T&)> get,
                          std::function<void(T&, V)> set) {
        FieldAccess a;
        a.kind = Codec<V>::kind;
        a.save = [get](const void* self) { return Codec<V>::save(get(*static_cast<const T*>(self))); };
        a.load = [get, set](void* self, const Json& j, const ResolveContext& ctx) {
            V v = get(*static_cast<const T*>(self));
            Codec<V>::load(v, j, ctx);
            set(*static_cast<T*>(self), std::move(v));
        };
        if constexpr (Codec<V>::kind == FieldKind::Ref)
            a.follow = [get](const void* self) {
                return Codec<V>::follow(get(*static_cast<const T*>(self)));
            };
        info_.fields.push_back({name, std::move(a)});
        return *this;
    }
    TypeBuilder& action(const std::string& name, void (T::*fn)()) {
        info_.actions.push_back({name, ArgKind::None, [fn](Component& c, const Json&, const ResolveContext&) {
                                     (static_cast<T&>(c).*fn)();
                                 }});
        return *this;
    }
    template <class A>
    TypeBuilder& action(const std::string& name, void (T::*fn)(A)) {
        using Plain = std::remove_cvref_t<A>;
        ArgKind kind = std::is_same_v<Plain, bool>          ? ArgKind::Bool
                       : std::is_integral_v<Plain>          ? ArgKind::Int
                       : std::is_floating_point_v<Plain>    ? ArgKind::Float
                       : std::is_same_v<Plain, std::string> ? ArgKind::String
                                                            : ArgKind::Object;
        info_.actions.push_back({name, kind, [fn](Component& c, const Json& j, const ResolveContext& ctx) {
                                     (static_cast<T&>(c).*fn)(actionArg<Plain>(j, ctx));
                                 }});
        return *this;
    }
    template <class V>
    TypeBuilder& staticField(const std::string& name, V* variable) {
        FieldAccess a;
        a.kind = Codec<V>::kind;
        a.save = [variable](const void*) { return Codec<V>::save(*variable); };
        a.load = [variable](void*, const Json& j, const ResolveContext& ctx) {
            Codec<V>::load(*variable, j, ctx);
        };
        if constexpr (Codec<V>::kind == FieldKind::Ref)
            a.follow = [variable](const void*) { return Codec<V>::follow(*variable); };
        info_.statics.push_back({name, std::move(a)});
        return *this;
    }

  private:
    TypeInfo& info_;
};

class Registry {
  public:
    static Registry& instance();

    // Registers T under `name`, inheriting what Base registered; T::describe(TypeBuilder<T>&) adds the rest.
    // Registering the same type again is a no-op, so every entry point may register what it needs.
    template <class T, class Base = Component>
    TypeInfo& add(const std::string& name) {
        if (TypeInfo* existing = findMutable(name)) {
            if (existing->cppType != typeid(T)) throw std::logic_error("type name registered twice: " + name);
            return *existing;
        }
        const TypeInfo* base = find(typeid(Base));
        if (!base) throw std::logic_error("register the base of " + name + " first");
        auto info = std::make_unique<TypeInfo>(*base);
        info->name = name;
        info->base = base;
        info->cppType = typeid(T);
        info->statics.clear();
        if constexpr (std::is_abstract_v<T>)
            info->create = nullptr;
        else
            info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        TypeBuilder<T> b(*info);
        if constexpr (requires { T::describe(b); }) T::describe(b);
        return insert(std::move(info));
    }
    // Statics of a class that is not a component (the engine's Time, the listener volume).
    TypeInfo& staticClass(const std::string& name);

    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    void addResetHook(std::function<void()> hook) { resetHooks_.push_back(std::move(hook)); }
    // Puts every registered static back to its start value (between tests, between runs).
    void resetStatics();

  private:
    Registry();
    TypeInfo* findMutable(const std::string& name);
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::vector<std::function<void()>> resetHooks_;
};

inline const TypeInfo* typeOf(std::type_index t) { return Registry::instance().find(t); }

template <class A>
A actionArg(const Json& j, const ResolveContext& ctx) {
    if constexpr (std::is_same_v<A, SceneObject*> || std::is_same_v<A, SceneObject>) {
        if (j.is_null()) return nullptr;
        if (!j.is_string()) throw FieldError("expected an object reference, got " + j.dump());
        return static_cast<SceneObject*>(ctx.resolve(j.get<std::string>(), nullptr));
    } else if constexpr (std::is_pointer_v<A>) {
        using C = std::remove_cv_t<std::remove_pointer_t<A>>;
        if (j.is_null()) return nullptr;
        if (!j.is_string()) throw FieldError("expected a component reference, got " + j.dump());
        return dynamic_cast<A>(static_cast<Component*>(ctx.resolve(j.get<std::string>(), typeOf(typeid(C)))));
    } else {
        A v{};
        if (!j.is_null()) Codec<A>::load(v, j, ctx);
        return v;
    }
}

// Runs a registered action of a component by name; false when the type has no such action.
bool invokeAction(Component& c, const std::string& action, const Json& arg, const ResolveContext& ctx);

}  // namespace platform

namespace platform {

// A UI or file binding: an action of a component, or SetActive on an object, with an argument.
//   {"target": "#phone:mask", "action": "BuyCar", "arg": 0}
struct Binding {
    Ref<SceneObject> object;
    Ref<Component> component;
    std::string action;
    Json arg;

    bool valid() const { return (object || component) && !action.empty(); }
    // Runs the action with the bound argument, or `argOverride` when given (a toggle passes its state).
    void invoke(const Json* argOverride = nullptr) const;
};

template <>
struct Codec<Binding> {
    static constexpr FieldKind kind = FieldKind::Record;
    static Json save(const Binding& b);
    static void load(Binding& b, const Json& j, const ResolveContext& ctx);
};

// A registered static, by class and field name ("GameControl.driving", "Time.timeScale").
const StaticFieldInfo* findStatic(const std::string& className, const std::string& field);

// Runs an argument-free action on the component a registered static refers to (a scene-wide instance), by
// names, as a binding would: code reaches a component of a layer above it without including it. False when
// the static is empty or has no such action.
bool invokeOnStatic(const std::string& className, const std::string& field, const std::string& action);

// Adds a static read and written through functions (values that live in the engine, not in a variable).
template <class V>
void addStaticProperty(TypeInfo& info, const std::string& name, std::function<V()> get,
                       std::function<void(V)> set) {
    FieldAccess a;
    a.kind = Codec<V>::kind;
    a.save = [get](const void*) { return Codec<V>::save(get()); };
    a.load = [get, set](void*, const Json& j, const ResolveContext& ctx) {
        if (!set) throw FieldError("read-only");
        V v = get();
        Codec<V>::load(v, j, ctx);
        set(v);
    };
    info.statics.push_back({name, std::move(a)});
}

}  // namespace platform
