// The BRENDAX main program: from the command line through the program start
// to the command loop and back out through the program stop.
//
// Order of start-up: the main program's own routines are registered, the
// fixed option line is put in front of the user's arguments, the arguments
// are parsed, PREFIX / ARG1 may change the working folder, the program start
// prints the banner and opens the message log, the libraries' version
// routines are registered, then the command loop runs. Whatever happens in
// between, the run ends through EXITRC, which closes every unit first.
//
// An exception that escapes start-up or a command (std::bad_alloc, or any
// other) does not end the process unreported: it is reported through the
// system error stop with its walkback, after the journal got the report and
// was closed; the exit code is 1.
#include "app/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/internal/loop.h"
#include "app/internal/startup.h"
#include "base/cmdline.h"
#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "base/text.h"
#include "base/vecmat.h"
#include "cmdinput/cmdinput.h"
#include "convert/ansys/ansys.h"
#include "convert/patran/patran.h"
#include "convert/sacs/sacs.h"
#include "datastore/datastore.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/drivers/drivers.h"
#include "resultdata/toolkit.h"
#include "platform/shell.h"
#include "resultdata/dgroups.h"
#include "resultdata/elemtypes.h"
#include "services/services.h"

namespace brx::app {
namespace {

// Adapts a version routine that takes its six fields one by one.
template <auto Fn>
void six_field_version(std::span<FixedText, 6> t) {
    Fn(t[0], t[1], t[2], t[3], t[4], t[5]);
}

// The working-folder rule for a PREFIX or ARG1 value: a value that names a
// folder from the root ("/home/me/run1/" or "/home/me/run1/job.jnl") makes
// that folder the working folder; a relative value changes nothing, since
// it is already read relative to the folder the user is in.
void apply_working_folder(std::string_view value) {
    if (value.empty() || value.front() != '/') return;
    const std::size_t last = value.rfind('/');
    const std::string dir(value.substr(0, last + 1));
    Word ierrno = 0;
    Word istat = 0;
    CIOCHD(dir, ierrno, istat);
    if (istat != 1) MSGPUT("ERROR when setting Directory");
}

std::string upper_argument(std::string_view name) {
    FixedText value(20);
    int istat = 0;
    ARGVAL(name, value, istat);
    STRCNV(value, "Upper");
    return istat == 0 ? std::string(value.trimmed()) : std::string();
}

// The interface was named by the user's own arguments (the elements after
// the FIXED ones), not only by the fixed option line.
bool interface_given_by_user(int fixed) {
    for (const ArgEntry& e : stored_arguments()) {
        if (StrEqualNoCase(e.name, "INTERFACE")) return e.element >= fixed;
    }
    return false;
}

// REGAPP: the main program's version routine and the main program itself.
void register_application() {
    REGVER(main_version);
    int istat = 0;
    REGRTN(RoutineNoArgs([] {}), "AppMain", istat);
}

void register_library_versions() {
    int istat = 0;
    REGRTN(VersionRoutine(main_version), "VERSION_0", istat);
    REGRTN(VersionRoutine(VERSION_1), "VERSION_1", istat);
    REGRTN(VersionRoutine(patran::VERSION_3), "VERSION_3", istat);
    REGRTN(VersionRoutine(VERSION_5), "VERSION_5", istat);
    REGRTN(VersionRoutine(six_field_version<VERSION_6>), "VERSION_6", istat);
    REGRTN(VersionRoutine(six_field_version<VERSION_7>), "VERSION_7", istat);
    REGRTN(VersionRoutine(six_field_version<VERSION_8>), "VERSION_8", istat);
    REGRTN(VersionRoutine(six_field_version<VERSION_10>), "VERSION_10", istat);
    REGRTN(VersionRoutine(utipak_version), "VERSION_11", istat);
    REGRTN(VersionRoutine(six_field_version<VERSION_12>), "VERSION_12", istat);
    REGRTN(VersionRoutine(hoplix_version), "VERSION_13", istat);
    REGRTN(VersionRoutine(ansys::VERSION_15), "VERSION_15", istat);
    REGRTN(VersionRoutine(six_field_version<sacs::VERSION_14>), "VERSION_14", istat);
}

// Start-up and the command loop; the exit code of the loop.
[[nodiscard]] int start_and_run(std::span<char* const> args) {
    register_application();

    // The fixed options stand in front of the user's own, which may override
    // them: the picking interface unless -L, /INTERFACE=LINE or COMMAND, or
    // a batch run; without a display the dialogue falls back to the line
    // interface with a one-line notice.
    std::vector<std::string> argv = {std::string(kProgramName), "/INTERFACE=PICK", "/STATUS=UNKNOWN",
                                     "/NAME=" + std::string(kProgramName)};
    const int fixed_elements = static_cast<int>(argv.size());
    for (char* a : args) argv.emplace_back(a);
    // Parse errors never stop the run; each is a message of its own.
    static_cast<void>(ParseCmdLine(kProgramName, argv));
    // The shell decides on batch mode before any window would show.
    const std::string interface = upper_argument("INTERFACE");
    frontend().start_shell(BATCHM() || FRCEXT("") || interface == "COMMAND",
                           interface == "PICK" && interface_given_by_user(fixed_elements));

    // Working folder from PREFIX, else from ARG1.
    bool folder_chosen = false;
    for (std::string_view name : {"PREFIX", "ARG1"}) {
        int st = 0;
        const auto value = GetArgValue(name, st);
        if (st != kArgGiven || !value || value->empty()) continue;
        if (!folder_chosen) apply_working_folder(*value);
        folder_chosen = true;
    }

    FixedText header(5);
    int st = 0;
    ARGVAL("HEADER", header, st);
    STRCNV(header, "Upper");
    if (header.is_blank()) header = "SHORT";

    const int start = PRGSTA(kVersionTexts[0], kVersionTexts[1], kVersionTexts[2], kVersionTexts[3],
                             kVersionTexts[4], kVersionTexts[5], header.view());
    if ((start & 1) == 0) {
        PRGSTP(kProgramName);
        EXITRC(kExitFailed);
    }
    register_library_versions();

    if (!KIFINI()) return kExitFailed;
    return KIFMEN();
}

// What escaped start-up or a command ends the run: the report with severity
// 2 (so that it reaches the journal too), the journal closed with its
// closing lines, then the system error stop with its walkback, which closes
// the message log and every other unit and exits with code 1. A failure of
// the report itself still ends the run with every unit closed.
[[noreturn]] void stop_on_escape(std::string_view what) noexcept {
    try {
        if (!message_library_initialised()) {
            int nstars = 3, mstaru = 2;
            MELDOR(standard_output_unit(), nstars, mstaru);
        }
        MSGCLR();  // a message half built when the run broke off
        MSGPUT("UNEXPECTED ERROR, THE RUN IS STOPPED:");
        MSGPUT(" ");
        MSGATX(0, what);
        MSGUSE(2);
        PUTLOG();
        close_journal(command_loop_state());
        MSGSYS("AppMain");
    } catch (...) {
        EXITRC(kExitFailed);
    }
}

// A program started without its standard streams (a desktop launcher may
// close them) gets /dev/null in their place: otherwise the first files the
// run opens would take descriptors 0 to 2, and the journal could be read as
// the terminal or the working file written by a message.
void keep_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace

void run_program(std::span<char* const> args) {
    keep_standard_streams();
    install_abort_handler();
    // The drivers of the graphics package and the graphic dialogue as the
    // front end; nothing of them runs before start-up asks for it.
    static_cast<void>(graphics::register_file_drivers());
    graphics::install_dialogue_frontend(kVersionTexts[0], kVersionTexts[2]);
    // A file-size limit makes the write that meets it fail with a status the
    // program reports, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    int code = kExitFailed;
    try {
        code = start_and_run(args);
    } catch (const std::bad_alloc&) {
        stop_on_escape("OUT OF MEMORY");
    } catch (const std::exception& e) {
        stop_on_escape(e.what());
    } catch (...) {
        stop_on_escape("UNKNOWN EXCEPTION");
    }
    PRGSTP(kProgramName);
    EXITRC(code);
}

}  // namespace brx::app
