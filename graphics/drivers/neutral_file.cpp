// The neutral command file driver DRVNEU and the reader of its files.
//
// The file: a sequential unformatted file of records of 280 32-bit words
// (little-endian, framed by 4-byte byte counts of 1120 before and after).
// Word 1 of every record is the tag "WART"; words 2-280 carry the
// instruction stream, each instruction its command word followed by its
// parameters as the kernel sent them; an instruction may continue in the
// next record. Points (class 5) lose their third parameter and get bit 10
// (1024) in their command word unless integer device option 3 is 1. The
// stream ends at the first command word 0: the last record is filled up
// with zero words.
//
// States: operation 1 (record set up) --'@' (file opened by name, NEW with
// the .bak rule)--> open --instructions--> operation 3 (last record written
// zero-padded, file closed).
// What holds:
//  - the file's name comes from text option 1 of the device or from the
//    main program's file-name hook; standard input is never read;
//  - a name that cannot be created answers 133 to the next 'C', after
//    " Error when opening file" and the reason on the standard output unit;
//  - a failed record write answers instruction status -1 and leaves the fill
//    position as it was before the instruction.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/runenv.h"
#include "graphics/drivers/drivers.h"
#include "graphics/drivers/internal/file_output.h"
#include "graphics/drivers/internal/state.h"
#include "platform/recio.h"

namespace brx::graphics {
namespace {

constexpr std::int32_t kTag = 'W' | ('A' << 8) | ('R' << 16) | ('T' << 24);
constexpr int kFirstUnit = 8;
constexpr std::string_view kPrompt = "Name of file where TRAW-F commands are to be stored:";

NeutralFileState& neu() { return drivers_state().neutral; }

void say(std::string_view text) {
    std::string line = " ";
    line += text;
    (void)recio::write_line(standard_output_unit(), line);
}

// A unit no other part of the program holds.
int free_unit() {
    for (int u = kFirstUnit; u < 100; ++u) {
        if (u == 5 || u == 6) continue;
        if (!recio::is_open(u)) return u;
    }
    return 0;
}

int write_record() {
    NeutralFileState& n = neu();
    std::array<std::byte, kNeutralRecordWords * 4> bytes{};
    for (int i = 0; i < kNeutralRecordWords; ++i) {
        const std::uint32_t w = static_cast<std::uint32_t>(n.record[static_cast<std::size_t>(i)]);
        for (int b = 0; b < 4; ++b) {
            bytes[static_cast<std::size_t>(4 * i + b)] = static_cast<std::byte>((w >> (8 * b)) & 0xff);
        }
    }
    return recio::write_record(n.unit, bytes);
}

void open_file() {
    NeutralFileState& n = neu();
    DriverControl& c = driver_control();
    c.arg(5) = 9;
    if (c.arg(8) == 1) n.two_d = false;
    n.file_name = GETDOP().texts[0];
    if (n.file_name.empty() && !ask_file_name(kPrompt, n.file_name)) n.file_name.clear();
    n.open_status = 0;
    n.unit = free_unit();
    int iostat = recio::kFileNameError;
    if (!n.file_name.empty() && n.unit != 0) {
        OPNFIL(n.unit, "", n.file_name, "", "NEW", "UNFORMATTED", iostat);
    }
    if (iostat != 0) {
        report_open_failure(n.file_name, iostat);
        n.open_status = kErrDeviceUnusable;
        n.unit = 0;
    }
}

void append() {
    NeutralFileState& n = neu();
    DriverInstruction& in = driver_instruction();
    if (n.unit == 0) {
        in.status = kInstrWriteFailed;
        return;
    }
    int count = in.word_count;
    std::int32_t command = in.command();
    if (n.two_d && command_class(command) == kClsPoint && (command & kPtFlagZ) == 0) {
        count -= 1;
        command |= kPtFlagZ;
    }
    const int before = n.fill;
    const std::array<std::int32_t, kNeutralRecordWords> record_before = n.record;
    for (int j = 1; j <= count; ++j) {
        n.fill += 1;
        n.record[static_cast<std::size_t>(n.fill - 1)] = j == 1 ? command : in.word(j);
        if (n.fill == kNeutralRecordWords) {
            if (write_record() != 0) {
                n.fill = before;
                n.record = record_before;
                in.status = kInstrWriteFailed;
                return;
            }
            n.fill = 1;
        }
    }
}

void terminate() {
    NeutralFileState& n = neu();
    if (n.unit == 0) return;
    // No word of an earlier record stays behind the stream's end.
    for (int i = n.fill; i < kNeutralRecordWords; ++i) n.record[static_cast<std::size_t>(i)] = 0;
    const int status = write_record();
    const int closed = CLOSEF(n.unit);
    if (status != 0 || closed != 0) {
        say("Error when writing file");
        say(n.file_name + ": " + std::string(trim_right(recio::io_status_text(status != 0 ? status : closed))));
    }
    n.unit = 0;
}

}  // namespace

void DRVNEU(int operation) {
    NeutralFileState& n = neu();
    switch (operation) {
        case kOpOpen:
            n.record.fill(0);
            n.record[0] = kTag;
            n.fill = 1;
            n.two_d = true;
            break;
        case kOpExecute:
            append();
            break;
        case kOpControl: {
            DriverControl& c = driver_control();
            DriverInstruction& in = driver_instruction();
            if (c.code() == kCtlOpen) {
                open_file();
            } else if (c.code() == kCtlDescribe) {
                static constexpr float kReals[6] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0019565641f, 0.001f};
                const int nr = std::min(c.arg(2), 6);
                for (int i = 0; i < nr; ++i) in.set_transfer_real(i + 1, kReals[i]);
            } else if (c.code() == kCtlStatus) {
                c.answer = n.open_status;
                n.open_status = 0;
            }
            break;
        }
        default:
            terminate();
            break;
    }
}

int neutral_instruction_words(std::int32_t command) {
    const int cls = command_class(command);
    const int sub = command_sub_code(command);
    const int count = command_count(command);
    switch (cls) {
        case 0:
            return 0;
        case kClsPoint:
            return (command & kPtFlagZ) != 0 ? 3 : 4;
        case kClsDeviceWindow: {
            static constexpr int kParams[16] = {2, 0, 0, 0, 1, 0, 1, 4, 3, 2, 0, 0, 0, 0, 0, 0};
            return 1 + kParams[sub];
        }
        case kClsText:
            return count < 0 ? 0 : 1 + (count + 1) / 2;
        case 1: case kClsGeometry: case kClsMoveKept: case kClsColour:
            return count < 0 ? 0 : 1 + count;
        case kClsHighlight: case kClsPriority:
            return 2;
        default:
            return 1;
    }
}

int read_neutral_file(std::span<const std::byte> file, std::vector<std::vector<std::int32_t>>& instructions) {
    instructions.clear();
    constexpr std::size_t kRecordBytes = kNeutralRecordWords * 4;
    const auto word_at = [&](std::size_t at) {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(file[at + static_cast<std::size_t>(b)]) << (8 * b);
        return static_cast<std::int32_t>(w);
    };
    std::vector<std::int32_t> stream;
    std::size_t at = 0;
    int status = kNeutralRead;
    while (at < file.size()) {
        if (file.size() - at < kRecordBytes + 8 || word_at(at) != static_cast<std::int32_t>(kRecordBytes) ||
            word_at(at + 4 + kRecordBytes) != static_cast<std::int32_t>(kRecordBytes)) {
            status = kNeutralBadRecord;
            break;
        }
        if (word_at(at + 4) != kTag) {
            status = kNeutralBadTag;
            break;
        }
        for (int i = 1; i < kNeutralRecordWords; ++i) stream.push_back(word_at(at + 4 + 4 * static_cast<std::size_t>(i)));
        at += kRecordBytes + 8;
    }
    std::size_t i = 0;
    while (i < stream.size()) {
        const int n = neutral_instruction_words(stream[i]);
        if (n <= 0 || n > kInstructionWords || i + static_cast<std::size_t>(n) > stream.size()) break;
        instructions.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(i),
                                  stream.begin() + static_cast<std::ptrdiff_t>(i) + n);
        i += static_cast<std::size_t>(n);
    }
    return status;
}

}  // namespace brx::graphics
