/*
 * Plays a text script against a running engine, one line at a time, and turns the first failure
 * into a message with its line number and exit code 1. A line is cut into tokens, its first word
 * picks a command, and the commands that wait advance the game through the step callback.
 * Conditions and commands that name something in the game share one address resolver, which walks
 * from an object, component or static down to a value inside a field. Errors travel as exceptions
 * up to the loop over the lines, while a condition that merely does not hold comes back as text,
 * so that a wait can try again.
 */
#include "platform/app/script_runner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>

#include "platform/core/bounded_json.h"
#include "platform/core/device.h"
#include "platform/scene/scene_manager.h"

namespace platform {

namespace {

// Waits are counted in steps of this length, so a script's seconds are simulated time, not time on
// the wall clock.
constexpr float kFrame = 1.0f / 60.0f;
// The longest wait a script may ask for: a day of simulated play.
constexpr double kMaxWaitSeconds = 86400;

// A wait's length in frames; refused unless a number of seconds in [0, kMaxWaitSeconds].
long long waitFrames(const ScriptToken& t, const char* what) {
    Json s = t.value();
    if (!s.is_number() || !(s.get<double>() >= 0 && s.get<double>() <= kMaxWaitSeconds))
        throw ScriptError(std::string(what) + " needs seconds from 0 to " +
                          std::to_string(int(kMaxWaitSeconds)) + ", got " + t.text);
    // Rounds to the nearest frame: 0.5 s is 30 frames, 0.01 s is 0.6 and becomes 1, and 0.008 s is
    // 0.48 and becomes no frame at all.
    return std::llround(s.get<double>() / kFrame);
}

// For messages only: quotes and escapes are already gone from the tokens, so the result may not
// read back as the same line.
std::string join(const std::vector<ScriptToken>& t, size_t from) {
    std::string s;
    for (size_t i = from; i < t.size(); ++i) s += (s.empty() ? "" : " ") + t[i].text;
    return s;
}

const std::vector<std::string> kOperators = {"==", "!=", "<=", ">=", "<", ">", "~="};

bool isOperator(const std::string& s) {
    return std::find(kOperators.begin(), kOperators.end(), s) != kOperators.end();
}

// "a.b[2].x" -> {"a", "b", "2", "x"}
std::vector<std::string> splitChain(const std::string& chain) {
    // Empty pieces are dropped, which is why the "]." in "b[2].x" does not leave a blank key
    // between "2" and "x".
    std::vector<std::string> out;
    std::string cur;
    for (char ch : chain) {
        if (ch == '.' || ch == '[' || ch == ']') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Goes one key down into a saved value, or gives null when there is no such part. The pointer
// leads into j, so j must outlive it.
const Json* step(const Json& j, const std::string& key) {
    if (j.is_object()) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    if (j.is_array()) {
        // Lists also answer to letters: "y" and "g" both mean index 1, "w" and "a" both mean 3.
        // The letter must still lie inside the list, so "z" on a list of two gives null.
        static const std::string axes = "xyzw", channels = "rgba";
        size_t i = 0;
        if (key.size() == 1 && axes.find(key[0]) != std::string::npos)
            i = axes.find(key[0]);
        else if (key.size() == 1 && channels.find(key[0]) != std::string::npos)
            i = channels.find(key[0]);
        else if (auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), i);
                 key.empty() || ec != std::errc{} || end != key.data() + key.size())
            return nullptr;  // not an index, or one too large for any list
        return i < j.size() ? &j[i] : nullptr;
    }
    return nullptr;
}

// The cast is sound because j itself is not const here; setCommand writes through the result.
Json* step(Json& j, const std::string& key) {
    return const_cast<Json*>(step(static_cast<const Json&>(j), key));
}

// Takes the first match in the object's component order, so with two components of one type the
// second cannot be reached this way.
Component* componentOf(SceneObject& o, const TypeInfo* type) {
    for (auto& c : o.components())
        if (c->type() && c->type()->isA(type)) return c.get();
    return nullptr;
}

// Lets a script write 1 for true and 0 for false. The caller must have checked that j is a number
// or a boolean.
double asNumber(const Json& j) { return j.is_boolean() ? (j.get<bool>() ? 1.0 : 0.0) : j.get<double>(); }

// Resolves action arguments and references written in a script by their script addresses.
class ScriptContext : public ResolveContext {
  public:
    explicit ScriptContext(const ScriptRunner& r) : runner_(r) {}
    Object* resolve(const std::string& ref, const TypeInfo* component) const override {
        // References that begin with '&' are left to the base class; the rest are read as script
        // addresses, and resolve throws if one leads nowhere.
        if (!ref.empty() && ref[0] == '&') return ResolveContext::resolve(ref, component);
        ScriptTarget t = runner_.resolve(ref);
        SceneObject* o = t.object ? t.object : t.component ? &t.component->object() : nullptr;
        // With no component type asked for, the caller wants an object, so an address that ends at
        // a component gives the object it sits on.
        if (!component) return t.object ? t.object : o;
        if (t.component && t.component->type()->isA(component)) return t.component;
        // An address of an object, or of a component of another type, still serves if the wanted
        // type sits on the same object. A plain value has no object and gives null.
        return o ? componentOf(*o, component) : nullptr;
    }

  private:
    const ScriptRunner& runner_;
};

}  // namespace

Json ScriptToken::value() const {
    // Quotes force a string: "5" in quotes stays text, while a bare 5 becomes a number and a bare
    // true a boolean.
    if (quoted) return text;
    try {
        return parseBoundedJson(text);
    } catch (const JsonDepthError& e) {
        // Nesting that is too deep is reported as an error, not taken for a bare word like other
        // text that fails to parse.
        throw ScriptError(std::string("value ") + e.what());
    } catch (const JsonError&) {
        return text;  // a bare word is a string
    }
}

std::vector<ScriptToken> tokenizeScriptLine(const std::string& line) {
    std::vector<ScriptToken> out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Seen only where a token would start, so the '#' in a#b stays part of the word.
        if (c == '#') break;  // a comment runs to the end of the line
        ScriptToken t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            while (i < line.size() && line[i] != '"') {
                // A backslash is dropped and the next character taken as it is: \" gives a quote
                // and \n gives the letter n, not a line break.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                t.text += line[i++];
            }
            if (i >= line.size()) throw ScriptError("unterminated string");
            ++i;
        } else {
            // Spaces inside square brackets do not end a token, so [1, 2, 3] arrives as one value.
            // Braces and quotes get no such care in a bare token, and a '[' left open takes the
            // rest of the line.
            int depth = 0;
            while (i < line.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(line[i])))) {
                if (line[i] == '[') ++depth;
                if (line[i] == ']') --depth;
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

ScriptRunner::ScriptRunner(Engine& engine, std::function<void()> step)
    : engine_(engine), step_(std::move(step)) {}

// Stops at the first line that throws. A quit requested by a line that did not throw ends the
// script early and still counts as passed; the line count printed is then the lines read so far.
int ScriptRunner::run(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the script\n";
        return 1;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            execute(line);
        } catch (const std::exception& e) {
            std::cerr << file.string() << ":" << number << ": " << e.what() << "\n";
            return 1;
        }
        if (engine_.quitRequested()) break;
    }
    std::cout << file.string() << ": passed (" << number << " lines, " << engine_.time().frameCount
              << " frames)\n";
    return 0;
}

// Checked before each step, so once a quit is requested no further frame runs, however many were
// asked for.
void ScriptRunner::frames(long long n) {
    for (long long i = 0; i < n && !engine_.quitRequested(); ++i) step_();
}

// Built-in names are tested first, so a registered command with one of these names would never be
// reached. Blank lines and pure comments give no tokens and do nothing.
void ScriptRunner::execute(const std::string& line) {
    std::vector<ScriptToken> t = tokenizeScriptLine(line);
    if (t.empty()) return;
    const std::string& cmd = t[0].text;
    auto need = [&](size_t n, const char* form) {
        if (t.size() != n) throw ScriptError(std::string("expected: ") + form);
    };
    if (cmd == "wait") {
        waitCommand(t);
    } else if (cmd == "frames") {
        need(2, "frames N");
        // Values that are not integers become -1, so 2.5, a word and a negative count all end in
        // the same error below.
        long long n = t[1].value().is_number_integer() ? t[1].value().get<long long>() : -1;
        if (n < 0) throw ScriptError("frames needs a whole number");
        frames(n);
    } else if (cmd == "expect") {
        expectCommand(t);
    } else if (cmd == "call") {
        callCommand(t);
    } else if (cmd == "set") {
        setCommand(t);
    } else if (cmd == "clock") {
        need(2, "clock 2026-03-05T13:45:30");
        auto when = LocalDateTime::parse(t[1].text);
        if (!when) throw ScriptError("not a date and time: " + t[1].text);
        engine_.device().setNow(*when);
    } else if (cmd == "memory") {
        need(2, "memory MB");
        const Json& mb = t[1].value();
        // The upper bound, 16777216, keeps the cast to int below in range.
        if (!mb.is_number_integer() || mb.get<long long>() <= 0 || mb.get<long long>() > 1 << 24)
            throw ScriptError("memory needs a positive whole number of megabytes");
        engine_.device().setMemoryMB(static_cast<int>(mb.get<long long>()));
    } else if (cmd == "load") {
        need(2, "load SCENE");
        SceneManager::of(engine_).loadScene(t[1].text);
    } else if (auto it = commands_.find(cmd); it != commands_.end()) {
        // A registered command gets its arguments without the command word, so its first argument
        // is at index 0.
        it->second(std::vector<ScriptToken>(t.begin() + 1, t.end()));
    } else {
        throw ScriptError("unknown command \"" + cmd + "\"");
    }
}

void ScriptRunner::waitCommand(const std::vector<ScriptToken>& t) {
    if (t.size() == 2) {
        frames(waitFrames(t[1], "wait"));
        return;
    }
    // wait until CONDITION within SECONDS
    if (t.size() < 5 || t[1].text != "until" || t[t.size() - 2].text != "within")
        throw ScriptError("expected: wait SECONDS, or wait until CONDITION within SECONDS");
    // The budget counts steps: "within 2" allows 120 of them.
    const long long budget = waitFrames(t.back(), "within");
    std::vector<ScriptToken> cond(t.begin() + 2, t.end() - 2);
    // Tested once before any step, so a condition that already holds costs no frame and can pass
    // even "within 0". Only a false condition is retried: an error in evaluate, such as an address
    // that finds nothing, leaves the loop at once.
    std::optional<std::string> miss = evaluate(cond);
    for (long long i = 0; miss && i < budget && !engine_.quitRequested(); ++i) {
        step_();
        miss = evaluate(cond);
    }
    // Also reached when a quit cuts the wait short with the condition still unmet, so the script
    // fails then.
    if (miss) throw ScriptError("not within " + t.back().text + " s: " + join(cond, 0) + " (" + *miss + ")");
}

void ScriptRunner::expectCommand(const std::vector<ScriptToken>& t) {
    std::vector<ScriptToken> cond(t.begin() + 1, t.end());
    if (auto miss = evaluate(cond)) throw ScriptError("expected " + join(cond, 0) + ", but " + *miss);
}

// Gives nothing when the condition holds and the reason when it does not; a malformed condition
// throws instead. Built-in words come first, then the registered checks, and only then is the
// first token read as an address.
std::optional<std::string> ScriptRunner::evaluate(const std::vector<ScriptToken>& t) const {
    if (t.empty()) throw ScriptError("expect what?");
    // opAt is the index of the operator, and exactly one value must follow it. For log count "x"
    // == 2 there are five tokens and opAt is 3.
    auto comparison = [&](const Json& actual, size_t opAt) -> std::optional<std::string> {
        if (t.size() != opAt + 2 || !isOperator(t[opAt].text))
            throw ScriptError("expected a comparison like == 3 after " + join(t, 0).substr(0, 40));
        if (compare(actual, t[opAt].text, t[opAt + 1].value())) return std::nullopt;
        return "found " + jsonText(actual);
    };
    const std::string& head = t[0].text;
    if (head == "scene" && !t[0].quoted) {
        return comparison(SceneManager::of(engine_).activeSceneName(), 1);
    }
    // With any other number of tokens these words fall through and are tried as a check or an
    // address.
    if ((head == "active" || head == "inactive") && t.size() == 2) {
        SceneObject* o = resolveObject(t[1].text);
        bool active = o->activeInHierarchy();
        if (active == (head == "active")) return std::nullopt;
        return t[1].text + " is " + (active ? "active" : "inactive");
    }
    if (head == "log" && t.size() >= 3) {
        const Log& log = engine_.log();
        if (t[1].text == "contains" && t.size() == 3) {
            if (log.contains(t[2].text)) return std::nullopt;
            return "the log has no line with \"" + t[2].text + "\"";
        }
        if (t[1].text == "count") return comparison(log.count(t[2].text), 3);
        throw ScriptError("expected: log contains \"TEXT\", or log count \"TEXT\" == N");
    }
    // A static address that resolves has a value, since resolve throws otherwise, so it can be
    // read here without a test.
    if (head == "static" && t.size() >= 2) return comparison(*resolve("static:" + t[1].text).value, 2);
    if (auto it = checks_.find(head); it != checks_.end())
        return it->second(std::vector<ScriptToken>(t.begin() + 1, t.end()));
    ScriptTarget target = resolve(head);
    if (!target.value) throw ScriptError(head + " names an object or component, not a value");
    return comparison(*target.value, 1);
}

// Lists are compared item by item and numbers with a tolerance; other kinds must match exactly,
// and only strings among them have an order.
bool ScriptRunner::compare(const Json& actual, const std::string& op, const Json& expected) {
    if (actual.is_array() && expected.is_array()) {
        if (op != "==" && op != "!=" && op != "~=") throw ScriptError("lists compare with ==, != or ~=");
        bool same = actual.size() == expected.size();
        // For != the items are tested with == and the outcome is turned round, so one differing
        // item is enough. Lists of different lengths are unequal before any item is read.
        for (size_t i = 0; same && i < actual.size(); ++i)
            same = compare(actual[i], op == "!=" ? "==" : op, expected[i]);
        return op == "!=" ? !same : same;
    }
    bool numeric =
        (actual.is_number() || actual.is_boolean()) && (expected.is_number() || expected.is_boolean());
    if (numeric) {
        double a = asNumber(actual), b = asNumber(expected);
        // The tolerance grows with the expected value: 1e-6 up to 1, then in proportion, so 1 at a
        // million. A 0.1 stored as a float therefore still equals 0.1.
        if (op == "==") return a == b || std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b));
        if (op == "!=") return !compare(actual, "==", expected);
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
        // A fixed 0.01 whatever the size of the numbers; the tiny extra lets a difference of
        // exactly 0.01 pass despite rounding.
        if (op == "~=") return std::abs(a - b) <= 0.01 + 1e-9;
    }
    // Outside numbers and lists, ~= means the same as ==. Different kinds are simply unequal, so a
    // string never equals a number.
    if (op == "==" || op == "~=") return actual == expected;
    if (op == "!=") return actual != expected;
    if (actual.is_string() && expected.is_string()) {
        const auto &a = actual.get_ref<const std::string&>(), &b = expected.get_ref<const std::string&>();
        // Strings are ordered character by character, so "10" comes before "9".
        if (op == "<") return a < b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b;
    }
    throw ScriptError("cannot compare " + jsonText(actual) + " " + op + " " + jsonText(expected));
}

// Does not return null: it gives an object or throws. A reference field that is set also works,
// since resolve ends at what it points to.
SceneObject* ScriptRunner::resolveObject(const std::string& address) const {
    ScriptTarget t = resolve(address);
    if (t.object) return t.object;
    if (t.component) return &t.component->object();
    throw ScriptError(address + " is a value, not an object");
}

// Walks an address from its root to its end. An end at an object or component sets just that; an
// end at a field sets the value together with the field, owner and inner path that setCommand
// needs to write it back.
ScriptTarget ScriptRunner::resolve(const std::string& address) const {
    ScriptTarget t;
    std::string rest;
    if (address.rfind("static:", 0) == 0) {
        std::string body = address.substr(7);
        auto dot = body.find('.');
        if (dot == std::string::npos) throw ScriptError("a static is written Class.field, got " + body);
        std::vector<std::string> chain = splitChain(body.substr(dot + 1));
        if (chain.empty()) throw ScriptError("a static is written Class.field, got " + body);
        const StaticFieldInfo* s = findStatic(body.substr(0, dot), chain.front());
        if (!s) throw ScriptError("no static " + body.substr(0, dot) + "." + chain.front());
        // Statics belong to no component, so they are saved with a null owner. The inner path is
        // kept apart from the field because loading works on the whole field.
        t.field = &s->access;
        t.subPath.assign(chain.begin() + 1, chain.end());
        Json v = s->access.save(nullptr);
        const Json* at = &v;
        for (auto& k : t.subPath)
            if (!(at = step(*at, k))) throw ScriptError("no \"" + k + "\" in " + body);
        t.value = *at;
        return t;
    }
    if (address.rfind("tag:", 0) == 0) {
        std::string body = address.substr(4);
        auto colon = body.find(':');
        // The tag runs to the next colon, dots included, so a component must be named as
        // tag:NAME:Type before its fields can be reached.
        std::string tag = body.substr(0, colon);
        t.object = engine_.findWithTag(tag);
        // The wider search is a fallback for when findWithTag gives nothing; if it lists several
        // objects, the last one is used.
        if (!t.object)
            for (SceneObject* o : engine_.findAllWithTag(tag)) t.object = o;
        if (!t.object) throw ScriptError("no object tagged \"" + tag + "\"");
        rest = colon == std::string::npos ? "" : body.substr(colon);
    } else if (address.rfind("type:", 0) == 0) {
        std::string body = address.substr(5);
        auto end = body.find_first_of(".:[");
        std::string typeName = body.substr(0, end);
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) throw ScriptError("unknown component type \"" + typeName + "\"");
        // Two passes: a component on an active object is preferred, and one on an inactive object
        // is taken only if there is no other. Destroyed objects are skipped in both.
        for (bool includeInactive : {false, true}) {
            for (Component* c : engine_.components())
                if (c && !c->object().destroyed() && c->type() && c->type()->isA(type) &&
                    (includeInactive || c->object().activeInHierarchy())) {
                    t.component = c;
                    break;
                }
            if (t.component) break;
        }
        if (!t.component) throw ScriptError("no live " + typeName);
        rest = end == std::string::npos ? "" : body.substr(end);
    } else {
        // The object path also ends at the first colon, so dots before it belong to the path and
        // do not start a field.
        auto colon = address.find(':');
        std::string path = address.substr(0, colon);
        t.object = engine_.find(path, true);
        if (!t.object) throw ScriptError("no object \"" + path + "\"");
        rest = colon == std::string::npos ? "" : address.substr(colon);
    }
    if (!rest.empty() && rest[0] == ':') {
        auto end = rest.find_first_of(".[");
        // One less than end because of the leading colon: in ":Label.text" the dot is at 6, so
        // five characters from index 1 give "Label".
        std::string typeName = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        const TypeInfo* type = Registry::instance().find(typeName);
        if (!type) throw ScriptError("unknown component type \"" + typeName + "\"");
        // After a type: address, a second type names a component beside it on the same object.
        SceneObject& owner = t.object ? *t.object : t.component->object();
        t.component = componentOf(owner, type);
        if (!t.component) throw ScriptError(owner.path() + " has no " + typeName);
        // From here on, one of object and component is set and the other null; the loop below uses
        // this to tell what the next segment names.
        t.object = nullptr;
        rest = end == std::string::npos ? "" : rest.substr(end);
    }
    std::vector<std::string> chain = splitChain(rest);
    for (size_t i = 0; i < chain.size(); ++i) {
        const std::string& seg = chain[i];
        if (t.object) {  // a segment after an object names one of its components
            const TypeInfo* type = Registry::instance().find(seg);
            Component* c = type ? componentOf(*t.object, type) : nullptr;
            if (!c) throw ScriptError(t.object->path() + " has no component " + seg);
            t.component = c;
            t.object = nullptr;
            continue;
        }
        const FieldInfo* f = t.component->type()->field(seg);
        if (!f) throw ScriptError(t.component->type()->name + " has no field \"" + seg + "\"");
        // A reference with more segments after it is followed, and the walk goes on from its
        // target. In target.Mover.speed, with target holding an object, Mover then picks a
        // component and speed its field.
        if (f->access.kind == FieldKind::Ref && i + 1 < chain.size()) {
            Object* next = f->access.follow(t.component);
            if (!next) throw ScriptError(t.component->type()->name + "." + seg + " is empty");
            t.object = dynamic_cast<SceneObject*>(next);
            t.component = dynamic_cast<Component*>(next);
            continue;
        }
        if (f->access.kind == FieldKind::Ref) {
            Object* target = f->access.follow(t.component);
            t.field = &f->access;
            // The owner must be noted before component is replaced by the target below, or a later
            // set would write to the wrong component.
            t.owner = t.component;
            t.value = f->access.save(t.component);
            t.object = dynamic_cast<SceneObject*>(target);
            t.component = dynamic_cast<Component*>(target);
            // An empty reference reads as null, so a script can test it with == null.
            if (!target) t.value = nullptr;
            return t;
        }
        // A plain field ends the walk, and the remaining segments lead inside its saved value: for
        // position.y the field is position and the inner path is "y".
        t.field = &f->access;
        t.owner = t.component;
        t.subPath.assign(chain.begin() + static_cast<long>(i) + 1, chain.end());
        Json v = f->access.save(t.component);
        const Json* at = &v;
        for (auto& k : t.subPath)
            if (!(at = step(*at, k))) throw ScriptError("no \"" + k + "\" in " + address);
        t.value = *at;
        // Cleared so that callCommand sees a value and not something with actions; the owner still
        // holds the component.
        t.component = nullptr;
        return t;
    }
    return t;
}

void ScriptRunner::callCommand(const std::vector<ScriptToken>& t) {
    if (t.size() < 2 || t.size() > 3) throw ScriptError("expected: call TARGET.Action [ARG]");
    const std::string& full = t[1].text;
    // The last dot splits off the action: type:Door.Open gives the target type:Door and the action
    // Open.
    auto dot = full.rfind('.');
    if (dot == std::string::npos) throw ScriptError("expected: call TARGET.Action [ARG]");
    std::string action = full.substr(dot + 1);
    ScriptTarget target = resolve(full.substr(0, dot));
    // Without an argument the action gets a null value.
    Json arg = t.size() == 3 ? t[2].value() : Json();
    ScriptContext ctx(*this);
    // A target that is a reference field acts on the component it points to, not on the one that
    // holds the field.
    if (target.component) {
        if (!invokeAction(*target.component, action, arg, ctx))
            throw ScriptError(target.component->type()->name + " has no action \"" + action + "\"");
        return;
    }
    if (!target.object) throw ScriptError(full.substr(0, dot) + " is a value");
    if (action != "SetActive" || !arg.is_boolean())
        throw ScriptError("objects have the action SetActive true|false");
    target.object->setActive(arg.get<bool>());
}

// Fields load only as a whole, so the current value is saved, one part replaced and all of it
// loaded back. Setting y to 5 in [1, 2, 3] loads [1, 5, 3].
void ScriptRunner::setCommand(const std::vector<ScriptToken>& t) {
    bool isStatic = t.size() == 4 && t[1].text == "static";
    if (t.size() != 3 && !isStatic)
        throw ScriptError("expected: set TARGET.field VALUE, or set static Class.field VALUE");
    std::string address = isStatic ? "static:" + t[2].text : t[1].text;
    ScriptTarget target = resolve(address);
    if (!target.field) throw ScriptError(t[1].text + " is not a field");
    ScriptContext ctx(*this);
    Json whole = target.field->save(target.owner);
    // With no inner path this stays on the whole value, which is then replaced entirely. Otherwise
    // each part must already exist, so set cannot add keys or lengthen a list.
    Json* at = &whole;
    for (auto& k : target.subPath)
        if (!(at = step(*at, k))) throw ScriptError("no \"" + k + "\" in " + t[1].text);
    *at = t.back().value();
    try {
        // The context lets a value that names an object or component be written as a script
        // address.
        target.field->load(target.owner, whole, ctx);
    } catch (const std::exception& e) {
        throw ScriptError(t[1].text + ": " + e.what());
    }
}

}  // namespace platform
