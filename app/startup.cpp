// File system initialisation: the libraries under the command loop started
// in their order, the program identity handed to the converters, and the
// commands of the command libraries registered in the command table.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/internal/hooks.h"
#include "app/internal/startup.h"
#include "base/cmdline.h"
#include "base/files.h"
#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "commands/commands.h"
#include "convert/ansys/ansys.h"
#include "convert/patran/patran.h"
#include "convert/sacs/sacs.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "platform/shell.h"
#include "resultdata/toolkit.h"
#include "results/results.h"
#include "services/services.h"

namespace brx::app {
namespace {

// INTERFACE=COMMAND: commands from a program, no windows.
bool command_mode() {
    FixedText value(20);
    int istat = 0;
    ARGVAL("INTERFACE", value, istat);
    STRCNV(value, "Upper");
    return istat == 0 && value.trimmed() == "COMMAND";
}

// Why the file system could not start, when its scratch folder is the
// cause: the folder (TMPDIR, else /tmp) and what it lacks, said before the
// stop. NEEDED: about what its scratch files take at the start, in bytes;
// ERR: the system error the data store met (0 when none).
void tell_scratch_folder_fault(std::int64_t needed, int err) {
    const std::string folder = std::filesystem::path(scratch_prefix()).parent_path().string();
    const std::string reason = err != 0 ? " (" + StrUpperCopy(std::strerror(err)).value_or("") + ")" : "";
    struct stat st {};
    struct statvfs fs {};
    const std::int64_t free = ::statvfs(folder.c_str(), &fs) == 0
                                  ? static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize)
                                  : -1;
    // A limit on the size of the files the run writes (ulimit -f) below
    // what the scratch files take is not the folder's fault.
    struct rlimit limit {};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         static_cast<std::int64_t>(limit.rlim_cur) < needed;
    if (limited || err == EFBIG) {
        MSGPUT(limited
                   ? "THE FILE-SIZE LIMIT OF THE RUN (ulimit -f) IS " + std::to_string(limit.rlim_cur / 1024) + " KB;"
                   : std::string("A SCRATCH FILE MET THE FILE-SIZE LIMIT OF THE RUN (ulimit -f);"));
        MSGPUT("A SCRATCH FILE NEEDS ABOUT " + std::to_string((needed + 1023) / 1024) + " KB TO START.");
        MSGPUT("RAISE THE LIMIT, OR RUN WITHOUT IT.");
        MSGUSE(2);
        return;
    }
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        MSGPUT("THE SCRATCH FOLDER (TMPDIR) IS NOT THERE, OR IS NO FOLDER:");
        MSGATX(1, folder);
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        MSGPUT("THE SCRATCH FOLDER (TMPDIR) MAY NOT BE WRITTEN (" + StrUpperCopy(std::strerror(errno)).value_or("") +
               "):");
        MSGATX(1, folder);
    } else if (err == ENOSPC || err == EDQUOT || (free >= 0 && free < needed)) {
        MSGPUT("THE SCRATCH FOLDER (TMPDIR) HAS NOT ROOM ENOUGH FOR THE SCRATCH FILES:");
        MSGATX(1, folder);
        if (!reason.empty()) MSGPUT(reason.substr(1) + ".");
        MSGPUT("THE PROGRAM NEEDS ABOUT " + std::to_string((needed + 1023) / 1024) + " KB THERE TO START" +
               (free >= 0 ? "; " + std::to_string(free / 1024) + " KB ARE FREE." : std::string(".")));
    } else {
        MSGPUT("THE SCRATCH FILES COULD NOT BE MADE IN THE SCRATCH FOLDER (TMPDIR)" + reason + ":");
        MSGATX(1, folder);
    }
    MSGPUT("SET TMPDIR TO A FOLDER WITH ROOM THAT MAY BE WRITTEN, OR MAKE ROOM THERE.");
    MSGUSE(2);
}

}  // namespace

void main_version(std::span<FixedText, 6> texts) { fill_version_texts(texts, kVersionTexts); }

bool KIFINI() {
    // What killed runs left in this folder goes first: outputs they were
    // putting in place together (a conversion's files) are finished, or
    // dropped, and hidden files no running session holds are removed.
    recio::sweep_folder("");
    NI3781();
    const FileTypeTable& t = file_type_table();

    NITINP(3, 2147482624, t.term_in, t.term_out);
    ABTNIT(4);

    int nstars = 3, mstaru = 2;
    MELDOR(t.term_out, nstars, mstaru);
    MSGJNL(1, 1);
    install_application_hooks();

    MSGPUT("... PLEASE WAIT FOR FILE SYSTEM INITIALIZATION");
    MSGUSE(0);

    Word lenext = 10000000, nwr = 4096;
    IDHS00("LENEXT", lenext, 1);
    IDHS00("NWR", nwr, 1);

    // The MD-file list with its third entry replaced by 0: no file is opened
    // for MD-file 3 at start.
    std::array<int, 9> md = t.md_units;
    md[2] = 0;
    int ncda = t.ncda;
    int istat = 0;
    KIFTOL(6, 6, ncda, t.cd_units, t.nmd, std::span<const int>(md.data(), static_cast<std::size_t>(t.nmd)), istat);
    if (istat != 0) {
        // The master file of the work arrays takes a page of index for each
        // of them at once, and each scratch file a page more. What the run
        // met outside it (the scratch folder, a limit of the run) ends it
        // in order, said.
        tell_scratch_folder_fault((static_cast<std::int64_t>(ncda) + 3) * nwr * 8,
                                  static_cast<int>(dhs_last_system_error()));
        MSGPUT("RUN ENDED BEFORE ITS FIRST COMMAND: THE FILE SYSTEM COULD NOT BE STARTED.");
        MSGPUT("EXIT CODE   1");
        MSGUSE(2);
        return false;
    }

    MSGPUT("    FILE SYSTEM INITIALIZATION COMPLETED.");
    MSGPUT(" ");
    MSGUSE(0);

    // A scratch array that cannot be had would leave a handle unset for
    // every later user: that is a failed start.
    FileTypeTable& tw = file_type_table();
    for (int k = 0; k < 10; ++k) {
        int slot = 0, st = 0;
        ASCR73("KIFINI", "DI-TEMP. FILE " + std::to_string(k + 1), slot, st);
        if (st != 0) {
            MSGPUT("NO WORK ARRAY FOR DI-TEMP. FILE $$");
            MSGFIN(k + 1);
            MSGSYS("KIFINI");
        }
        tw.scratch[static_cast<std::size_t>(k)] = slot;
    }

    std::array<FixedText, 6> v = {FixedText(10), FixedText(50), FixedText(10),
                                  FixedText(10), FixedText(100), FixedText(12)};
    main_version(v);
    set_program_identity({std::string(v[0].trimmed()), std::string(v[2].trimmed()), std::string(v[5].trimmed())});
    {
        FixedText name(12, v[0].trimmed()), version(12, v[2].trimmed()), date(12, v[5].trimmed());
        patran::VRPROG("PUT", name, version, date);
    }
    // The DATE record written in front of created interface data names this
    // program.
    set_program_identity_source([] { return program_identity(); });

    // The main menu's commands and the file types READ and WRITE reach.
    commands::register_commands();
    results::register_commands();
    sacs::register_commands();
    patran::register_file_types();
    ansys::register_file_types();

    // The graphics package and the graphic dialogue, unless the run is in
    // batch or command mode (the line interface has nothing to start).
    if (!BATCHM() && !command_mode()) frontend().start_graphics();
    return true;
}

}  // namespace brx::app
