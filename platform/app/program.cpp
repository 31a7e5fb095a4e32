/*
 * Runs the program from command line to exit status. Options are parsed first, then content roots,
 * data folder and services are set up, types are registered, and only then is an engine built and
 * the first scene loaded. From there control goes either to a window loop or to a headless loop of
 * fixed steps, which can be driven by a script. The script commands defined here act on that same
 * engine and report failure by throwing ScriptError. Preferences are flushed last, after play has
 * ended.
 */
#include "platform/app/program.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fstream>
#include <iostream>

#include "platform/animation/register_animation.h"
#include "platform/app/options.h"
#include "platform/app/saving_notice.h"
#include "platform/app/script_runner.h"
#include "platform/app/soak_bot.h"
#include "platform/app/window_runner.h"
#include "platform/app/world_state.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/register_audio.h"
#include "platform/core/content.h"
#include "platform/core/project.h"
#include "platform/input/input.h"
#include "platform/input/register_input.h"
#include "platform/kits/register_kits.h"
#include "platform/nav/nav_system.h"
#include "platform/nav/register_nav.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register_render.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/services.h"
#include "platform/storage/data_directory.h"
#include "platform/storage/preferences.h"
#include "platform/storage/record_file.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/ui_system.h"

#ifndef MARROWVALE_CONTENT_DIR
#define MARROWVALE_CONTENT_DIR "content"
#endif

namespace platform {

namespace {

// Headless frames, script steps and the soak player all advance by this fixed step, so 60 steps
// are one second of play however long they take to compute.
constexpr float kScriptFrame = 1.0f / 60.0f;

// Looks beside the real executable, with links resolved, so starting through a symlink still finds
// the content. For /usr/bin/marrowvale it tries /usr/bin/content, then
// /usr/share/marrowvale/content. A folder counts only if it holds project.json; otherwise the path
// set at build time is used, unchecked.
std::filesystem::path shippedContent(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0);
    for (auto candidate : {exe.parent_path() / "content", exe.parent_path() / "../share/marrowvale/content"})
        if (std::filesystem::is_regular_file(candidate / "project.json")) return candidate;
    return MARROWVALE_CONTENT_DIR;
}

// Line by line, so a crash keeps the lines before it and a reader of the pipe sees each as it comes.
void echoToStdout(LogLevel level, const std::string& line) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::cout << prefix << line << std::endl;
}

// Reads a preference in the type it was stored with. A key without a kind falls into the String
// case, where hasKey turns it into JSON null, so a missing key can be told from an empty string.
Json prefValue(const std::string& key) {
    Preferences& p = prefs();
    switch (p.kind(key).value_or(PrefKind::String)) {
        case PrefKind::Int:
            return p.getInt(key);
        case PrefKind::Float:
            return p.getFloat(key);
        case PrefKind::String:
            return p.hasKey(key) ? Json(p.getString(key)) : Json();
    }
    return Json();
}

}  // namespace

// The commands keep references to the runner and the engine, so both must outlive every script
// run. Each one checks its arguments before acting and throws ScriptError with the expected form
// when they don't fit.
void addModuleCommands(ScriptRunner& runner, Engine& engine) {
    // soak SECONDS [simulated] [SCENE ...]: the random player; fails when the heap grew by 5% or more.
    runner.addCommand("soak", [&engine](const std::vector<ScriptToken>& t) {
        // With no arguments this stays null, which is not a number, so the one test below also
        // catches a bare "soak".
        Json seconds = t.empty() ? Json() : t[0].value();
        if (!seconds.is_number() || seconds.get<double>() <= 0)
            throw ScriptError("expected: soak SECONDS [simulated] [SCENE ...]");
        SoakOptions o;
        o.seconds = seconds.get<double>();
        // Reusing the engine's seed lets --seed decide the random player's choices too.
        o.seed = engine.random().seed();
        // Index of the first scene name: "soak 60 City" starts at 1, while "soak 60 simulated
        // City" skips the extra word and starts at 2.
        size_t next = 1;
        if (t.size() > 1 && t[1].text == "simulated") {
            o.simulated = true;
            ++next;
        }
        for (size_t i = next; i < t.size(); ++i) o.scenes.push_back(t[i].text);
        SoakReport r = runSoak(
            engine, [&engine] { engine.runFrame(kScriptFrame); }, o);
        engine.log().write(LogLevel::Info, r.summary());
        // A simulated run is for comparing two runs; the heap is judged by the clock's soak.
        if (!o.simulated && r.growth() >= 0.05) throw ScriptError("the heap grew: " + r.summary());
    });
    // state write FILE | state expect FILE: the world's state, to compare two runs of one play.
    runner.addCommand("state", [&engine](const std::vector<ScriptToken>& t) {
        if (t.size() != 2 || (t[0].text != "write" && t[0].text != "expect"))
            throw ScriptError("expected: state write FILE, or state expect FILE");
        // The state is taken and its hash logged before the two forms part, so even a failed
        // comparison leaves the current hash in the log.
        std::vector<std::string> now = worldState(engine);
        engine.log().write(LogLevel::Info,
                           fmt::format("state: {} lines, hash {:016x}", now.size(), worldStateHash(now)));
        if (t[0].text == "write") {
            std::ofstream out(t[1].text);
            for (const std::string& line : now) out << line << "\n";
            if (!out) throw ScriptError("cannot write " + t[1].text);
            return;
        }
        std::ifstream in(t[1].text);
        if (!in) throw ScriptError("cannot read " + t[1].text);
        std::vector<std::string> before;
        // getline drops the line break that writing added, so the lines read back match those in
        // memory one to one. This holds only while no state line contains a break itself.
        for (std::string line; std::getline(in, line);) before.push_back(line);
        if (auto d = firstDifference(before, now))
            throw ScriptError("the state differs from " + t[1].text + ": " + *d);
    });
    runner.addCommand("screenshot", [&engine](const std::vector<ScriptToken>& t) {
        if (t.size() != 1) throw ScriptError("expected: screenshot FILE.png");
        if (!takeScreenshot(engine, t[0].text))
            throw ScriptError("screenshot " + t[0].text + " failed (see the log)");
    });
    runner.addCommand("services", [](const std::vector<ScriptToken>& t) {
        std::string error;
        if (t.size() != 1) throw ScriptError("expected: services scripted|desktop");
        if (!selectServicesBackend(t[0].text, error)) throw ScriptError(error);
    });
    runner.addCommand("service", [](const std::vector<ScriptToken>& t) {
        std::string line, error;
        // Joins the words again with single spaces, since the services take the command as one
        // line.
        for (auto& tok : t) line += (line.empty() ? "" : " ") + tok.text;
        if (!applyServiceCommand(line, error)) throw ScriptError(error);
    });
    runner.addCommand("key", [&engine](const std::vector<ScriptToken>& t) {
        // The name may be several words, so only a minimum is checked: "key tap page up" presses
        // "page up".
        if (t.size() < 2) throw ScriptError("expected: key down|up|tap NAME");
        std::string name = t[1].text;
        for (size_t i = 2; i < t.size(); ++i) name += " " + t[i].text;  // "page up", "left shift"
        Input& in = engine.requireSystem<Input>();
        if (t[0].text == "down")
            in.keyDown(name);
        else if (t[0].text == "up")
            in.keyUp(name);
        else if (t[0].text == "tap")
            in.keyTap(name);
        else
            throw ScriptError("expected: key down|up|tap NAME");
    });
    runner.addCommand("axis", [&engine](const std::vector<ScriptToken>& t) {
        // A wrong argument count leaves v null, so the number test reports both a missing and a
        // non-numeric value.
        Json v = t.size() == 2 ? t[1].value() : Json();
        if (!v.is_number()) throw ScriptError("expected: axis NAME VALUE");
        engine.requireSystem<Input>().setVirtualAxis(t[0].text, v.get<float>());
    });
    for (const char* verb : {"tap", "press", "release"}) {
        // The handler captures this string by copy. It runs long after the loop has ended, when a
        // reference would point at nothing.
        std::string v = verb;
        runner.addCommand(v, [&runner, &engine, v](const std::vector<ScriptToken>& t) {
            if (t.size() != 1) throw ScriptError("expected: " + v + " PATH");
            // Looked up outside the try block, so an error from the lookup reaches the runner
            // unchanged, while errors from the UI are turned into ScriptError.
            SceneObject* o = runner.resolveObject(t[0].text);
            UiSystem& ui = engine.requireSystem<UiSystem>();
            try {
                if (v == "tap")
                    ui.tap(*o);
                else if (v == "press")
                    ui.press(*o);
                else
                    ui.release(*o);
            } catch (const std::exception& e) {
                throw ScriptError(e.what());
            }
        });
    }
    runner.addCommand("drag", [&runner, &engine](const std::vector<ScriptToken>& t) {
        // Both offsets are read only when there are exactly three arguments; otherwise they stay
        // null and fail the check below.
        Json dx = t.size() == 3 ? t[1].value() : Json(), dy = t.size() == 3 ? t[2].value() : Json();
        if (!dx.is_number() || !dy.is_number()) throw ScriptError("expected: drag PATH DX DY");
        try {
            engine.requireSystem<UiSystem>().drag(*runner.resolveObject(t[0].text),
                                                  {dx.get<float>(), dy.get<float>()});
        } catch (const std::exception& e) {
            throw ScriptError(e.what());
        }
    });
    // spawn TEMPLATE [x, y, z] [YAW] [as NAME]: a copy of a resource template placed in the world, as the
    // game places one, for a play that needs a prop where the content has none (a parked car to run into).
    runner.addCommand("spawn", [](const std::vector<ScriptToken>& t) {
        const char* form = "expected: spawn TEMPLATE [x, y, z] [YAW] [as NAME]";
        if (t.size() < 2) throw ScriptError(form);
        const Json at = t[1].value();
        // The array and its size are tested before any element is read, because indexing a const
        // JSON array past its end is undefined.
        if (!at.is_array() || at.size() != 3 || !at[0].is_number() || !at[1].is_number() ||
            !at[2].is_number())
            throw ScriptError(form);
        // Walks over the optional parts. In "spawn Car [1, 0, 5] 90 as parked" the yaw is at 2,
        // which moves next to 3, where "as" must stand with exactly one word after it: 3 + 2
        // equals the 5 arguments. Without a yaw, "as" is found at 2 directly.
        size_t next = 2;
        float yaw = 0;
        if (next < t.size() && t[next].text != "as") {
            const Json y = t[next++].value();
            if (!y.is_number()) throw ScriptError(form);
            yaw = y.get<float>();
        }
        std::string name;
        if (next < t.size()) {
            if (t[next].text != "as" || next + 2 != t.size()) throw ScriptError(form);
            name = t[next + 1].text;
        }
        try {
            SceneObject& o = instantiate(
                t[0].text, {at[0].get<float>(), at[1].get<float>(), at[2].get<float>()}, euler(0, yaw, 0));
            if (!name.empty()) o.name = name;
        } catch (const std::exception& e) {
            throw ScriptError("spawn " + t[0].text + ": " + e.what());
        }
    });
    runner.addCommand("pref", [](const std::vector<ScriptToken>& t) {
        if (t.size() != 3 || t[0].text != "set") throw ScriptError("expected: pref set KEY VALUE");
        Json v = t[2].value();
        if (!v.is_number() && !v.is_string())
            throw ScriptError("a preference is a whole number, a number or a string");
        try {
            // The integer test must come first, since is_number is true for integers as well. So 7
            // is stored as an int and 7.5 as a float, and prefValue later reads each back by that
            // kind.
            if (v.is_number_integer())
                prefs().setInt(t[1].text, wholeNumber<int>(v));
            else if (v.is_number())
                prefs().setFloat(t[1].text, floatNumber(v));
            else
                prefs().setString(t[1].text, v.get<std::string>());
        } catch (const FieldError& e) {
            throw ScriptError("preference \"" + t[1].text + "\": " + e.what());
        }
    });
    // A check returns nothing when it holds and a description of what was found when it doesn't;
    // only a malformed check throws. The three tokens are the key, the comparison and the expected
    // value.
    runner.addCheck("pref", [](const std::vector<ScriptToken>& t) -> std::optional<std::string> {
        if (t.size() != 3) throw ScriptError("expected: expect pref \"KEY\" == VALUE");
        Json actual = prefValue(t[0].text);
        if (ScriptRunner::compare(actual, t[1].text, t[2].value())) return std::nullopt;
        return "found " + (actual.is_null() ? std::string("no such key") : jsonText(actual));
    });
}

namespace {

// Returns the script's own result as the exit status, or 0 for a plain run. With a script the
// --frames limit is not consulted, as the script decides when play ends.
int runHeadless(Engine& engine, const ProgramOptions& o) {
    SceneManager::of(engine).setWaitForParses(true);
    auto step = [&engine] { engine.runFrame(kScriptFrame); };
    if (o.script) {
        ScriptRunner runner(engine, step);
        addModuleCommands(runner, engine);
        return runner.run(*o.script);
    }
    // Without a script a headless run plays the frames asked for, or until the game quits.
    for (long long i = 0; (!o.frames || i < *o.frames) && !engine.quitRequested(); ++i) step();
    return 0;
}

}  // namespace

void addEngineSystems(Engine& engine) {
    // Input is sampled before the UI routes it; scenes load before anything else of the frame runs.
    engine.requireSystem<Input>();
    engine.requireSystem<UiSystem>();
    engine.requireSystem<SceneManager>();
    engine.requireSystem<AudioSystem>();
    engine.requireSystem<Services>();
    engine.requireSystem<NavSystem>();
    engine.requireSystem<RenderSystem>();
}

// Must run before a scene is loaded, because scenes create their components through these
// registrations.
void registerEngineTypes() {
    registerAudioTypes();
    registerPhysicsTypes();
    registerRenderTypes();
    registerAnimationTypes();
    registerNavTypes();
    registerInputTypes();
    registerUiTypes();
    registerKitsTypes();
}

void useOneHeapArena() {
#ifdef __GLIBC__
    // glibc gives threads heaps of their own (the software renderer's dozen, the background parses), and
    // each keeps what was freed in it: one heap for all saves 15-20 MB of the city run, at no frame rate.
    mallopt(M_ARENA_MAX, 1);
#endif
}

// Returns 2 for a bad command line or services choice, and 1 when loading, play output or saving
// fails. Otherwise it returns what the run itself reported.
int runProgram(int argc, char** argv, const std::function<void()>& registerGame) {
    // Comes first, before any thread exists that could be given a heap of its own.
    useOneHeapArena();
    ProgramOptions o;
    try {
        o = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "marrowvale: " << e.what() << "\n" << usageLine() << "\n";
        return 2;
    }
    if (o.help) {
        std::cout << helpText();
        return 0;
    }
    if (o.version) {
        std::cout << "marrowvale " << MARROWVALE_VERSION << "\n";
        return 0;
    }
    // Order is priority here: the shipped folder goes first and those from --content follow as
    // given, so a later folder can replace files of an earlier one.
    std::vector<std::filesystem::path> roots{shippedContent(argv[0])};
    roots.insert(roots.end(), o.contentDirs.begin(), o.contentDirs.end());
    content().setRoots(roots);
    // Has to precede the cleanup and any use of preferences, or they would work on the player's
    // usual folder instead of the one asked for.
    if (o.dataDir) setDataDirectory(*o.dataDir);
    try {
        removeStaleTemporaries(dataDirectoryPath());  // left by writes that a crash or kill cut short
    } catch (const StorageError&) {
        // No data folder yet: nothing was left in it. Saving says so itself when it fails.
    }
    if (std::string error; !selectServicesBackend(o.services, error)) {
        std::cerr << "marrowvale: " << error << "\n";
        return 2;
    }
    try {
        // Needs the content roots set above. The engine's types are registered before the game's,
        // so registerGame can rely on them.
        project().load();
        registerEngineTypes();
        registerGame();
    } catch (const std::exception& e) {
        std::cerr << "marrowvale: " << e.what() << "\n";
        return 1;
    }
    Engine engine;
    addEngineSystems(engine);
    addSavingNotice(engine);
    // Seed, screen and memory are set before the scene loads, so code that runs during loading
    // already sees them and its random draws repeat with the same seed.
    engine.random().setSeed(o.seed);
    engine.device().setScreenSize(o.width, o.height);
    engine.device().setFullScreen(o.fullscreen);
    if (o.memoryMB) engine.device().setMemoryMB(*o.memoryMB);
    // A script plays simulated frames of 1/60 s, so it runs headless wherever it is started.
    bool headless = o.headless || o.script || (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"));
    // Set before the first scene loads, so that messages from loading are shown as well.
    engine.log().echo = echoToStdout;  // a terminal shows the log, as a device's log would
    try {
        SceneManager::of(engine).loadNow(o.scene);
    } catch (const std::exception& e) {
        std::cerr << "marrowvale: " << e.what() << "\n";
        return 1;
    }
    int status = 0;
    if (headless) {
        status = runHeadless(engine, o);
        // Taken even when the script failed, so the last frame can be looked at. A failed
        // screenshot turns a status of 0 into 1 but keeps an earlier failure code.
        if (o.screenshot && !takeScreenshot(engine, *o.screenshot)) {
            std::cerr << "marrowvale: no screenshot written to " << o.screenshot->string() << "\n";
            status = status ? status : 1;
        }
    } else {
        WindowOptions w;
        w.width = o.width;
        w.height = o.height;
        w.fullscreen = o.fullscreen;
        WindowLoop loop;
        loop.frames = o.frames;
        loop.screenshot = o.screenshot;
        loop.maxFps = o.maxFps;
        status = runWindowed(engine, w, loop);
    }
    try {
        // Runs after a failed play too, so preferences changed during it are still written. If
        // writing fails, an existing failure status is kept and only a success becomes 1.
        prefs().flush();
    } catch (const std::exception& e) {
        std::cerr << "marrowvale: preferences not saved: " << e.what() << "\n";
        status = status ? status : 1;
    }
    return status;
}

}  // namespace platform
