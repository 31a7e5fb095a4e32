// Cold start as a timed run of the real program: `marrowvale` started as a fresh install (an empty data
// folder and an empty shader cache) in a window on SDL's offscreen driver, timed from the start of the
// process to its first frame shown, for the scene a fresh install opens (the menu), an interior (the garage)
// and the city; then once more with the shader cache the first start left (a second start).
//   cold_start [RUNS [PROGRAM]]   5 runs by default (medians, min and max) of this build's program, or of
//   another build's to compare; pin it with taskset, the program inherits it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Case {
    const char* what;
    std::vector<std::string> args;
};

struct Timing {
    double firstFrame = -1, exit = -1;  // seconds from the start of the process
};

// One start of the program in `dir`: the seconds until it says its first frame is shown and until it exits.
Timing start(const std::string& program, const Case& c, const fs::path& dir) {
    int out[2];
    if (pipe(out) != 0) return {};
    std::vector<std::string> args{program,  "--data-dir", (dir / "data").string(), "--frames", "1",
                                  "--size", "1280x720"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("MESA_SHADER_CACHE_DIR", (dir / "cache").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        std::_Exit(127);
    }
    close(out[1]);
    Timing t;
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1) {
        if (ch != '\n') {
            line += ch;
            continue;
        }
        if (line == "window: first frame shown" && t.firstFrame < 0)
            t.firstFrame = std::chrono::duration<double>(Clock::now() - t0).count();
        line.clear();
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    t.exit = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.firstFrame = -1;
    return t;
}

void report(const char* what, std::vector<double> s) {
    std::sort(s.begin(), s.end());
    std::printf("  %-34s median %6.3f s  min %6.3f  max %6.3f\n", what, s[s.size() / 2], s.front(), s.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string program = argc > 2 ? argv[2] : MARROWVALE_BINARY;
    // A window on the offscreen driver: the program's windowed path (context, first frame, swap) with no
    // display server; it opens a window whenever a display is named.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DISPLAY", ":0", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    const std::vector<Case> cases = {{"fresh install: the menu", {}},
                                     {"an interior: the garage", {"--scene", "ToGarage"}},
                                     {"the city", {"--scene", "City"}}};
    const fs::path root = fs::temp_directory_path() / ("marrowvale-cold-start-" + std::to_string(getpid()));
    int failed = 0;
    for (const Case& c : cases) {
        std::vector<double> cold, coldExit, warm;
        for (int i = 0; i < runs; ++i) {
            fs::remove_all(root);
            fs::create_directories(root);
            const Timing first = start(program, c, root), second = start(program, c, root);
            if (first.firstFrame < 0 || second.firstFrame < 0) {
                std::fprintf(stderr, "%s: the program failed or showed no frame\n", c.what);
                ++failed;
                break;
            }
            cold.push_back(first.firstFrame);
            coldExit.push_back(first.exit);
            warm.push_back(second.firstFrame);
        }
        if (cold.empty()) continue;
        std::printf("%s (%d runs)\n", c.what, runs);
        report("first frame, fresh install", cold);
        report("exit after that frame", coldExit);
        report("first frame, second start", warm);
        std::fflush(stdout);
    }
    fs::remove_all(root);
    return failed ? 1 : 0;
}
