// The file drivers' own files: created or opened by name, written through a
// buffer, closed with the status of the first failure (see
// internal/file_output.h).
#include "graphics/drivers/internal/file_output.h"

#include <charconv>
#include <cmath>
#include <span>

#include "base/fixed_text.h"
#include "base/runenv.h"
#include "platform/recio.h"

namespace brx::graphics {

// The name from the device's text option wins; the prompt is used only when that option is empty.
// Trailing blanks are cut from either one, so a name of blanks alone ends up empty and returns
// false without a question.
bool DriverFile::take_name(std::string_view prompt) {
    const DeviceOptions& options = GETDOP();
    name_ = options.texts[0];
    if (name_.empty()) {
        std::string asked;
        if (!ask_file_name(prompt, asked)) return false;
        name_ = std::move(asked);
    }
    while (!name_.empty() && name_.back() == ' ') name_.pop_back();
    return !name_.empty();
}

void report_open_failure(std::string_view name, int iostat) {
    auto say = [](std::string_view text) {
        std::string line = " ";
        line += text;
        (void)recio::write_line(standard_output_unit(), line);
    };
    say("Error when opening file");
    if (name.empty()) {
        say("(no file name given)");
    } else {
        say(std::string(name) + ": " + std::string(trim_right(recio::io_status_text(iostat))));
    }
}

int DriverFile::create(std::string_view prompt) {
    return open_named(prompt, [](const std::string& name, StreamHandle& s) { return traw_open_file("", name, "", s); });
}

// Shares open_named() with create(); the two differ only in the opener passed in, so the prompt,
// the messages and the status codes are the same for files and ports.
int DriverFile::open_device(std::string_view prompt) {
    return open_named(prompt, [](const std::string& name, StreamHandle& s) { return traw_open_device(name, s); });
}

int DriverFile::open_named(std::string_view prompt, int (*opener)(const std::string&, StreamHandle&)) {
    if (is_open()) (void)close();
    buffer_.clear();
    if (!take_name(prompt)) {
        report_open_failure("", recio::kFileNameError);
        return kErrDeviceUnusable;
    }
    StreamHandle s = 0;
    const int iostat = opener(name_, s);
    // A zero handle counts as a failure even with status 0, because stream_ == 0 means closed
    // throughout this class.
    if (iostat != 0 || s == 0) {
        report_open_failure(name_, iostat != 0 ? iostat : recio::kOpenFailure);
        return kErrDeviceUnusable;
    }
    stream_ = s;
    return 0;
}

void DriverFile::flush() {
    if (buffer_.empty()) return;
    // The result of the write is dropped here; failed() and close() ask the stream for its status
    // instead. Without an open stream the buffered text is discarded.
    if (stream_ != 0) (void)traw_putbytes(stream_, std::string_view(buffer_));
    buffer_.clear();
}

bool DriverFile::failed() const {
    return stream_ != 0 && traw_stream_status(stream_) != 0;
}

int DriverFile::close() {
    if (stream_ == 0) {
        buffer_.clear();
        return 0;
    }
    flush();
    const int status = traw_close(stream_);
    stream_ = 0;
    return status;
}

void append_integer(std::string& out, std::int64_t v) {
    // 24 characters hold the sign and 19 digits of the longest 64-bit value, so the conversion
    // cannot run out of room.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

std::string integer_text(std::int64_t v) {
    std::string s;
    append_integer(s, v);
    return s;
}

std::string hpgl_real(double v, int d) {
    if (!std::isfinite(v)) v = 0.0;
    std::int64_t scale = 1;
    for (int i = 0; i < d; ++i) scale *= 10;
    const bool negative = v < 0.0;
    const double magnitude = std::fabs(v);
    const auto scaled = static_cast<std::int64_t>(std::floor(magnitude * static_cast<double>(scale) + 0.5));
    const std::int64_t whole = scaled / scale;
    std::int64_t fraction = scaled % scale;
    std::string s;
    if (negative && scaled != 0) s.push_back('-');
    if (whole != 0) append_integer(s, whole);
    s.push_back('.');
    // Decimals without their trailing zeros, at least one.
    int kept = d;
    while (kept > 1 && fraction % 10 == 0) {
        fraction /= 10;
        --kept;
    }
    std::string f = integer_text(fraction);
    // Puts back the zeros that the integer form of the fraction lost: 5 with two decimals kept
    // becomes "05".
    s.append(static_cast<std::size_t>(kept) - f.size(), '0');
    s += f;
    return s;
}

}  // namespace brx::graphics
