// Scripted play: a .play file drives the game one command a line, as a player and a tester would.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace platform {

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ScriptToken {
    std::string text;
    bool quoted = false;
    // The token as a value: a quoted string, a JSON literal (number, true, [1, 2]), else the bare word.
    Json value() const;
};

std::vector<ScriptToken> tokenizeScriptLine(const std::string& line);

// What an address names: an object, a component, or a value read from a field (or a static).
struct ScriptTarget {
    SceneObject* object = nullptr;
    Component* component = nullptr;
    std::optional<Json> value;
    // Where the value came from, for `set`: the field, its owner, and the path inside its written form.
    const FieldAccess* field = nullptr;
    void* owner = nullptr;
    std::vector<std::string> subPath;
};

class ScriptRunner {
  public:
    using Command = std::function<void(const std::vector<ScriptToken>& args)>;
    // A condition of `expect` and `wait until`: empty when it holds, else what was found instead.
    using Check = std::function<std::optional<std::string>(const std::vector<ScriptToken>& args)>;

    // `step` runs one frame of 1/60 s (the window runner also draws it).
    ScriptRunner(Engine& engine, std::function<void()> step);

    // Commands that belong to other modules (keys, taps, preferences, services, screenshots).
    void addCommand(const std::string& name, Command c) { commands_[name] = std::move(c); }
    void addCheck(const std::string& name, Check c) { checks_[name] = std::move(c); }

    // Plays the file; returns 0 when every command passed, else prints "FILE:LINE: problem" and returns 1.
    int run(const std::filesystem::path& file);
    // One command line; throws ScriptError.
    void execute(const std::string& line);

    ScriptTarget resolve(const std::string& address) const;
    SceneObject* resolveObject(const std::string& address) const;
    // Compares as scripts do: numbers by value, vectors component-wise, ~= within 0.01.
    static bool compare(const Json& actual, const std::string& op, const Json& expected);

  private:
    void frames(long long n);
    std::optional<std::string> evaluate(const std::vector<ScriptToken>& t) const;
    void expectCommand(const std::vector<ScriptToken>& t);
    void waitCommand(const std::vector<ScriptToken>& t);
    void callCommand(const std::vector<ScriptToken>& t);
    void setCommand(const std::vector<ScriptToken>& t);

    Engine& engine_;
    std::function<void()> step_;
    std::unordered_map<std::string, Command> commands_;
    std::unordered_map<std::string, Check> checks_;
};

}  // namespace platform
