// Arbitrary bytes read as a time-series table: the check of the whole table
// and the step-by-step reading of it. Whatever the bytes, the reader answers
// with a status: no crash, no hang, no access outside its step buffer, and
// a step handed out holds no value that is not a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/internal/tseries.h"

namespace {

// The lines of the input, as the table file's unit would give them.
brx::commands::TableLineSource lines_of(std::string_view text) {
    return [text, pos = std::size_t{0}](std::string& line) mutable {
        if (pos >= text.size()) return brx::commands::kTableEndOfLines;
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        line.assign(text.substr(pos, end - pos));
        pos = end + 1;
        return 0;
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)brx::commands::check_timeseries_table(lines_of(text), {});
    brx::commands::TimeseriesReader reader(lines_of(text), [](std::string_view) {});
    brx::commands::TimeStep step;
    while (reader.next(step) == brx::commands::kTableStep) {
        if (step.nlines < 1 || step.nlines > brx::commands::kStepLines) __builtin_trap();
        // A step handed out holds numbers only (the oracle).
        if (!std::isfinite(step.time)) __builtin_trap();
        for (int l = 0; l < step.nlines; ++l)
            for (const float v : step.values[static_cast<std::size_t>(l)])
                if (!std::isfinite(v)) __builtin_trap();
    }
    return 0;
}
