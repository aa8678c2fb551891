// Whole runs of the program binary for the benchmarks that time a command as
// a user runs it: a command for /bin/sh run to its end, with its wall time,
// its CPU time (user and system) and its peak resident size.
//
// What holds: the commands are started by a process forked when the
// benchmark begins (start() before the benchmark takes memory), because a
// child's peak resident size counts from its parent's resident size at the
// fork; the figures are the operating system's own accounting of the
// finished child (wait4).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace brx::bench {

struct SpawnedRun {
    int status = -1;  // as wait4 gives it; -1 when the spawner failed
    long maxrss_kb = 0;
    double seconds = 0;      // wall clock
    double cpu_seconds = 0;  // user + system
};

class Spawner {
public:
    // Forks the spawner; call once, first thing in main().
    void start() {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            serve(down[0], up[1]);
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        to_ = down[1];
        from_ = up[0];
    }
    SpawnedRun run(const std::string& command) {
        SpawnedRun r;
        const auto n = static_cast<std::uint32_t>(command.size());
        if (to_ < 0 || !put(to_, &n, sizeof n) || !put(to_, command.data(), n) || !get(from_, &r, sizeof r))
            r.status = -1;
        return r;
    }
    Spawner() = default;
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;
    ~Spawner() {
        if (to_ < 0) return;
        ::close(to_);
        ::close(from_);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    static bool put(int fd, const void* p, std::size_t n) {
        for (auto* c = static_cast<const char*>(p); n > 0;) {
            const ssize_t k = ::write(fd, c, n);
            if (k <= 0) return false;
            c += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    static bool get(int fd, void* p, std::size_t n) {
        for (auto* c = static_cast<char*>(p); n > 0;) {
            const ssize_t k = ::read(fd, c, n);
            if (k <= 0) return false;
            c += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    static double seconds_of(const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    }
    static void serve(int in, int out) {
        for (std::uint32_t n = 0; get(in, &n, sizeof n);) {
            std::string command(n, '\0');
            if (!get(in, command.data(), n)) return;
            SpawnedRun r;
            const auto t0 = std::chrono::steady_clock::now();
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            rusage ru{};
            if (pid > 0 && ::wait4(pid, &r.status, 0, &ru) == pid) {
                r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                r.cpu_seconds = seconds_of(ru.ru_utime) + seconds_of(ru.ru_stime);
                r.maxrss_kb = ru.ru_maxrss;
            } else {
                r.status = -1;
            }
            if (!put(out, &r, sizeof r)) return;
        }
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

inline Spawner& spawner() {
    static Spawner s;
    return s;
}

// The program binary beside this benchmark's folder (BUILD/app/brendax).
inline std::filesystem::path program_binary() {
    std::array<char, 4096> exe{};
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    return std::filesystem::path(std::string(exe.data(), n > 0 ? static_cast<std::size_t>(n) : 0))
               .parent_path()
               .parent_path() /
           "app" / "brendax";
}

}  // namespace brx::bench
