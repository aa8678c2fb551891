// The benchmarks that show windows on a display: a private Xvfb for the
// process with the GTK module beside the program (build/app, the benches
// being in build/bench), or the reason why not, given to the benchmark as
// its skip.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/x_session.h"

namespace brx::bench {

// The GTK module's path with DISPLAY naming SERVER, started here; empty
// (STATE skipped with the reason) without Xvfb, without the module beside
// the program, or when the server does not start.
inline std::string gtk_on_xvfb(benchmark::State& state, std::optional<test::Xvfb>& server) {
    if (!test::on_path("Xvfb")) {
        state.SkipWithError("Xvfb is not installed");
        return {};
    }
    std::error_code ec;
    const std::filesystem::path module =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "app" / "brendax-gtk.so";
    if (!std::filesystem::exists(module)) {
        state.SkipWithError("the GTK module is not built beside the program");
        return {};
    }
    server.emplace();
    if (server->display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return {};
    }
    ::setenv("DISPLAY", server->display().c_str(), 1);
    return module.string();
}

}  // namespace brx::bench
