// SPDX-License-Identifier: GPL-2.0-or-later
// Running a built tool in the tests (header only): the program in a child
// process (CPU-time limited, sanitizer reports as their own exit statuses), a
// working copy of the build's sample data made of links, and the files of a
// directory with their bytes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tool_run {

namespace fs = std::filesystem;

// Exit statuses of a sanitizer report, apart from the tool's own 0 and 1.
constexpr int ASAN_STATUS = 86, UBSAN_STATUS = 87;

struct result {
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;
    std::string output;  // standard output and error
};

// The program in a child process in `cwd`, standard output and error into one
// file, at most cpu_seconds of CPU time.
inline result run(const std::string& program, const std::string& cwd, const std::vector<std::string>& args,
                  rlim_t cpu_seconds = 120, const std::vector<std::pair<std::string, std::string>>& env = {})
{
    const std::string log = cwd + "/.tool-output";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(120);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        if (fd < 0 || null < 0) _exit(121);
        dup2(null, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        const rlimit cpu{cpu_seconds, cpu_seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char* old = std::getenv(name);
            const int code = std::strcmp(name, "ASAN_OPTIONS") == 0 ? ASAN_STATUS : UBSAN_STATUS;
            const std::string value = std::string(old != nullptr ? old : "") + (old != nullptr ? ":" : "") +
                                      "exitcode=" + std::to_string(code);
            setenv(name, value.c_str(), 1);
        }
        setenv("SDL_VIDEO_DRIVER", "dummy", 1);
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> copies = args;
        std::string path = program;
        std::vector<char*> argv{path.data()};
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(122);
    }
    result r;
    int wstatus = 0;
    if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return r;
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    if (std::FILE* f = std::fopen(log.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.output.append(buf, n);
        std::fclose(f);
    }
    std::remove(log.c_str());
    return r;
}

// Every file of the sample data directory linked into `dir` (the tool writes
// its output beside them; a test that damages a file replaces its link).
inline bool link_sample_data(const std::string& sample_dir, const std::string& dir)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sample_dir, ec)) {
        if (!e.is_regular_file()) continue;
        fs::create_symlink(e.path(), fs::path(dir) / e.path().filename(), ec);
        if (ec) return false;
    }
    return !ec;
}

inline std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// Every regular file under a directory (links followed) with its bytes.
inline std::map<std::string, std::vector<uint8_t>> snapshot(const fs::path& root)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        files[fs::relative(e.path(), root).string()] = read_bytes(e.path());
    }
    return files;
}

} // namespace tool_run
