/*
 * Turns the command line into a ProgramOptions in one pass from left to right, starting from the
 * struct's defaults. Options that take a value fetch it through a local helper that also moves the
 * loop forward, and numbers go through a strict parser. A repeated option overwrites its earlier
 * value, except content folders, which add up in order. Anything wrong ends the parse with a
 * UsageError, so the caller gets a complete result or none.
 */
#include "platform/app/options.h"

#include <charconv>

namespace platform {

const char* usageLine() {
    return "usage: marrowvale [--headless] [--script FILE] [--scene NAME] [--content DIR]... [--data-dir "
           "DIR] "
           "[--seed N] [--frames N] [--size WxH] [--fullscreen] [--max-fps N] [--screenshot FILE] "
           "[--services "
           "desktop|scripted] "
           "[--memory MB] [--version] [--help]";
}

std::string helpText() {
    return std::string(usageLine()) +
           "\n"
           "  --headless           run without a window (also when there is no display)\n"
           "  --script FILE        play the script FILE instead of a person, headless, then exit with its "
           "result\n"
           "  --scene NAME         start in scene NAME instead of \"ToMenu\"\n"
           "  --content DIR        add a content folder over the shipped one (repeatable; later folders "
           "win)\n"
           "  --data-dir DIR       keep preferences and saves in DIR instead of the player's data folder\n"
           "  --seed N             seed the random numbers with N (default 1), for repeatable runs\n"
           "  --frames N           play N frames, then exit\n"
           "  --size WxH           window or screen size in pixels (default 1280x720)\n"
           "  --fullscreen         open the window full screen\n"
           "  --max-fps N          in a window, play at most N frames a second (default 60; 0: vsync only)\n"
           "  --screenshot FILE    write the last frame to FILE (PNG) before exiting\n"
           "  --services KIND      desktop (default) or scripted ad, games and notification services\n"
           "  --memory MB          report MB megabytes of device memory to the game (pins the traffic "
           "limits)\n"
           "  --version            print the version and exit\n"
           "  --help               print this help and exit (also -h)\n";
}

namespace {

// Accepts the text only when from_chars consumes all of it, so "60fps", " 60" and "+60" are
// refused, as is a number too large for T. With an unsigned T a minus sign is refused too, which
// is why --seed needs no range check of its own.
template <class T>
T number(const std::string& option, const std::string& text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw UsageError(option + " expects a whole number, got \"" + text + "\"");
    return v;
}

}  // namespace

ProgramOptions parseOptions(const std::vector<std::string>& args) {
    ProgramOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current option and advances i, so the loop doesn't read it
        // again as an option. Call it once per option. A following word that begins with "--"
        // counts as a missing value: "--scene --headless" is an error, not a scene called
        // "--headless". A single dash passes, so "--frames -5" reaches the range check below.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw UsageError(a + " needs a value");
            // An empty value means nothing for any option; for --data-dir it would mean the real save folder.
            if (args[i + 1].empty()) throw UsageError(a + " needs a value, not an empty one");
            return args[++i];
        };
        if (a == "--headless")
            o.headless = true;
        else if (a == "--script")
            o.script = value();
        else if (a == "--scene")
            o.scene = value();
        else if (a == "--content")
            o.contentDirs.emplace_back(value());
        else if (a == "--data-dir")
            o.dataDir = value();
        else if (a == "--seed") {
            // a still refers to the option after value() has moved i, because it is bound to the
            // element and not to the index. Error messages therefore name the option.
            o.seed = number<uint64_t>(a, value());
            o.seedGiven = true;
        } else if (a == "--frames") {
            o.frames = number<long long>(a, value());
            // Zero is allowed and means that no frame is played in a headless run. Leaving the
            // option out sets no limit.
            if (*o.frames < 0) throw UsageError("--frames cannot be negative");
        } else if (a == "--size") {
            const std::string& s = value();
            // Splits at the first lower-case x: "1280x720" gives 1280 and 720. A second x, as in
            // "1280x720x2", stays in the height text and fails there as a number.
            auto x = s.find('x');
            if (x == std::string::npos) throw UsageError("--size expects WxH, got \"" + s + "\"");
            o.width = number<int>(a, s.substr(0, x));
            o.height = number<int>(a, s.substr(x + 1));
            if (o.width < 64 || o.height < 64 || o.width > 16384 || o.height > 16384)
                throw UsageError("--size out of range: " + s);
        } else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--max-fps") {
            o.maxFps = number<int>(a, value());
            if (o.maxFps < 0 || o.maxFps > 1000) throw UsageError("--max-fps is 0 to 1000");
        } else if (a == "--screenshot")
            o.screenshot = value();
        else if (a == "--services") {
            o.services = value();
            if (o.services != "desktop" && o.services != "scripted")
                throw UsageError("--services is desktop or scripted, got \"" + o.services + "\"");
        } else if (a == "--memory") {
            o.memoryMB = number<int>(a, value());
            if (*o.memoryMB <= 0) throw UsageError("--memory is a positive number of megabytes");
        } else if (a == "--version")
            o.version = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
            throw UsageError("unknown argument \"" + a + "\"");
    }
    // Paths are checked after the loop, once every argument has been understood, so a mistyped
    // option is reported before a missing file. The checks also apply when --help or --version is
    // given. The data folder is not checked, as it may not exist yet.
    if (o.script && !std::filesystem::is_regular_file(*o.script))
        throw UsageError("no script file " + o.script->string());
    for (auto& d : o.contentDirs)
        if (!std::filesystem::is_directory(d)) throw UsageError("no content folder " + d.string());
    return o;
}

}  // namespace platform
