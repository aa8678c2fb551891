// The byte output of the file drivers (CGM, PostScript, HP-GL, HP-GL/2):
// the file a driver opened itself and the buffer in front of it, plus the
// number forms the drivers share.
//
// What holds:
//  - a driver writes only to a stream it opened here on a named file: the
//    name comes from the device's text option 1 or, when that is empty, is
//    asked through the kernel's hook; standard output and descriptors given
//    by a caller are never written;
//  - a plot file is created as a new file, an existing one of that name
//    first kept as NAME.bak (traw_open_file);
//  - a file that cannot be created or opened is named on the standard
//    output unit with the system's reason (" Error when opening file",
//    then " NAME: reason") before the driver answers 133;
//  - bytes reach the file in the order they were put; flush() hands the
//    buffer to the stream, and the buffer is handed over by itself when it
//    reaches its limit;
//  - the first failed write is kept by the stream: failed() is true from
//    then on and later output is dropped; close() reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/driver.h"

namespace brx::graphics {

class DriverFile {
public:
    // LIMIT: the number of bytes collected before they are handed to the
    // stream without being asked.
    explicit DriverFile(std::size_t limit = 8192) : limit_(limit) {}

    // Create the file named by the device's text option 1, or by the name
    // asked with PROMPT when the option is empty. 0 done, else the error
    // code a driver answers to 'C' (kErrDeviceUnusable), after the report
    // of report_open_failure().
    [[nodiscard]] int create(std::string_view prompt);
    // Open the existing device or file named like create() for reading and
    // writing (a plotter's port): nothing is renamed or created.
    [[nodiscard]] int open_device(std::string_view prompt);

    bool is_open() const noexcept { return stream_ != 0; }
    StreamHandle stream() const noexcept { return stream_; }
    const std::string& name() const noexcept { return name_; }

    void put(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= limit_) flush();
    }
    void put(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= limit_) flush();
    }
    std::size_t pending() const noexcept { return buffer_.size(); }
    std::size_t limit() const noexcept { return limit_; }

    // Hand the collected bytes to the stream (dropped when no file is open).
    void flush();
    // True once a write of the stream has failed.
    bool failed() const;
    // Flush and close; the I/O status of the first failure, 0 when all went
    // well or nothing was open.
    [[nodiscard]] int close();

private:
    [[nodiscard]] bool take_name(std::string_view prompt);
    [[nodiscard]] int open_named(std::string_view prompt, int (*opener)(const std::string&, StreamHandle&));

    std::size_t limit_;
    StreamHandle stream_ = 0;
    std::string name_;
    std::string buffer_;
};

// " Error when opening file" and " NAME: reason" (the text of I/O status
// IOSTAT; "(no file name given)" when NAME is empty) on the standard output
// unit: what every file driver says when its file cannot be opened.
void report_open_failure(std::string_view name, int iostat);

// Decimal digits of V, a minus sign in front when negative, full width.
void append_integer(std::string& out, std::int64_t v);
std::string integer_text(std::int64_t v);

// V with at most D decimals (D = 1..3): trailing zeros left out but one
// decimal kept, no zero before the point ("0.5" is ".5", 2 is "2.0"): the
// number form of the HP-GL drivers.
std::string hpgl_real(double v, int d = 3);

}  // namespace brx::graphics
