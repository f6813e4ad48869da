// Headless Chromium for tests: opens a local page and hands back the document as the
// browser built it after the page's scripts ran (--dump-dom), or takes a screenshot of it.
// Header only; each run gets a fresh, empty browser profile that is removed afterwards.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace chromium_page {

struct Options {
    // Virtual time the page may run for (timers, animation frames) before the browser
    // reports; virtual time passes as fast as the page lets it, so this costs little.
    int virtual_time_budget_ms = 5000;
    // Wall-clock limit for the whole run; the browser is killed past it.
    int timeout_seconds = 120;
    // Window size, which is also the size of a screenshot.
    int width = 1280;
    int height = 900;
};

// The chromium program found on PATH ("chromium", then "chromium-browser"), or empty.
inline std::string FindChromium() {
    const char* path = getenv("PATH");
    if (!path)
        return {};
    for (const char* name : {"chromium", "chromium-browser"}) {
        std::string dirs = path;
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            if (!dir.empty()) {
                std::string candidate = dir + "/" + name;
                struct stat info;
                if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                    access(candidate.c_str(), X_OK) == 0) {
                    return candidate;
                }
            }
            start = end + 1;
        }
    }
    return {};
}

// The file:// address of a local path (made absolute), with every byte outside the
// unreserved set and "/" percent-encoded; `fragment` (without "#") is appended as given.
inline std::string FileUrl(const std::filesystem::path& file, const std::string& fragment = "") {
    std::string path = std::filesystem::absolute(file).lexically_normal().string();
    std::string url = "file://";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    if (!fragment.empty())
        url += "#" + fragment;
    return url;
}

namespace detail {

struct Run {
    bool started = false;
    bool timed_out = false;
    int status = -1;  // exit status when the browser exited normally
    std::string output;
};

// Runs chromium with the common headless switches, a fresh profile and `extra`, and
// collects its standard output. The browser runs in a process group of its own, so that on
// a timeout it is ended with every helper process it started.
inline Run RunChromium(const std::vector<std::string>& extra, const Options& options) {
    Run run;
    std::string chromium = FindChromium();
    if (chromium.empty())
        return run;

    char profile_template[] = "/tmp/chromium-page-XXXXXX";
    if (!mkdtemp(profile_template))
        return run;
    std::string profile = profile_template;

    std::vector<std::string> args = {
        chromium, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--hide-scrollbars",
        // number and date formats of pages stay the same everywhere
        "--lang=en-US", "--user-data-dir=" + profile,
        "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height)};
    // The browser's sandbox refuses to start as root.
    if (geteuid() == 0)
        args.push_back("--no-sandbox");
    if (options.virtual_time_budget_ms > 0) {
        args.push_back("--virtual-time-budget=" + std::to_string(options.virtual_time_budget_ms));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        std::filesystem::remove_all(profile);
        return run;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        std::filesystem::remove_all(profile);
        return run;
    }
    if (pid == 0) {
        setpgid(0, 0);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also from this side, so the group exists before any kill below
    close(out[1]);
    run.started = true;

    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    char buffer[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            run.timed_out = true;
            break;
        }
        pollfd watch = {out[0], POLLIN, 0};
        int ready = poll(&watch, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;  // a timeout is caught at the top of the loop
        ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    if (run.timed_out)
        kill(-pid, SIGKILL);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wait_status))
        run.status = WEXITSTATUS(wait_status);
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    return run;
}

}  // namespace detail

// The serialised document of `url` after its scripts ran, or nothing when the browser is
// missing, fails or runs out of time.
inline std::optional<std::string> DumpDom(const std::string& url, const Options& options = {}) {
    detail::Run run = detail::RunChromium({"--dump-dom", url}, options);
    if (!run.started || run.timed_out || run.status != 0 || run.output.empty())
        return std::nullopt;
    return run.output;
}

// Saves a PNG screenshot of `url` (options.width x options.height) to `png`; false when
// the browser is missing, fails, runs out of time or writes no picture.
inline bool Screenshot(const std::string& url, const std::filesystem::path& png,
                       const Options& options = {}) {
    std::error_code ignored;
    std::filesystem::remove(png, ignored);
    std::string target = std::filesystem::absolute(png).string();
    detail::Run run = detail::RunChromium({"--screenshot=" + target, url}, options);
    return run.started && !run.timed_out && run.status == 0 && std::filesystem::exists(png);
}

}  // namespace chromium_page
