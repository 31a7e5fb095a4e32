// Data-directory files and child processes of the desktop backends.
#include "platform/services/desktop_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. spawnProcess passes it on, so a child starts with
// our environment variables.
extern char** environ;

namespace platform {

void writeFileAtomically(const std::filesystem::path& path, const std::string& content) {
    // Reads errno, so a caller that cleans up first must put the failing call's errno back.
    auto fail = [&](const char* what) {
        throw std::runtime_error(path.string() + ": cannot " + what + ": " + std::strerror(errno));
    };
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    // The copy sits beside the target so that rename stays within one filesystem. O_TRUNC discards
    // what an interrupted write may have left there.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("create the temporary copy");
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close and unlink may overwrite errno, which fail still has to report.
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // Flushed before the rename; otherwise a crash could leave the final name on content that
    // never reached the disk.
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        fail("flush");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        fail("replace");
    }
    // The rename itself lives in the directory.
    int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new content is in place, so a directory that cannot be opened is not reported as
    // a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all(path);
    size_t start = 0;
    // The <= lets the last entry through. With "/bin:/usr/bin" (13 characters) the entries start
    // at 0 and 5, then start becomes 14 and the loop ends.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool spawnProcess(const std::vector<std::string>& argv, std::function<void(int)> done, std::string& error) {
    if (argv.empty()) {
        error = "nothing to run";
        return false;
    }
    // These pointers borrow the strings of argv, which must stay unchanged until posix_spawnp
    // returns; the null ends the list.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child talks to nobody through our terminal, and reads nothing.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        error = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    // Reaped off the game thread; the thread owns nothing of the engine.
    std::thread([pid, done = std::move(done)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
        // gives 137.
        int code =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (done) done(code);
    }).detach();
    return true;
}

}  // namespace platform
