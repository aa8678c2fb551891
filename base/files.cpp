#include "base/files.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/runenv.h"
#include "platform/recio.h"

namespace brx {
namespace {

// What an open needs from the status and form words.
struct OpenRequest {
    recio::OpenSpec spec;
    bool backup = false;  // NEW, PRINT: keep an existing file as .bak first
};

// The status word into the open request; false for a word that is not one.
bool apply_status(std::string_view word, OpenRequest& req) {
    recio::OpenSpec& s = req.spec;
    const std::string_view w = trim_right(word);
    if (w == "OLD") {
        s.status = recio::OpenStatus::Old;
        s.action = recio::Action::Default;
    } else if (w == "READ") {
        s.status = recio::OpenStatus::Old;
        s.action = recio::Action::Read;
    } else if (w == "APPEND") {
        s.status = recio::OpenStatus::Old;
        s.position = recio::Position::Append;
    } else if (w == "NEW") {
        // An output: written aside and put in place, the old one kept as
        // .bak, only when it is complete.
        s.status = recio::OpenStatus::New;
        s.replace_when_complete = true;
        s.keep_backup = true;
    } else if (w == "PRINT") {
        s.status = recio::OpenStatus::New;
        req.backup = true;
    } else if (w == "SCRATCH") {
        s.status = recio::OpenStatus::Scratch;
    } else if (w == "UNKNOWN") {
        s.status = recio::OpenStatus::Unknown;
        s.action = recio::Action::Default;
    } else {
        return false;
    }
    return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UPCHAR(a[i]) != UPCHAR(b[i])) return false;
    return true;
}

// The form word and its record length into the open request; false when either is
// not one (the whole digit run is read: 65536 is 65536).
bool apply_form(std::string_view form, OpenRequest& req) {
    std::string_view f = trim_right(form);
    const std::size_t eq = f.find('=');
    if (eq != std::string_view::npos) {
        std::string_view digits = f.substr(eq + 1);
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        int recl = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), recl);
        if (digits.empty() || digits.front() == '-' || digits.front() == '+' || ec != std::errc{} ||
            end != digits.data() + digits.size() || recl < 1)
            return false;
        req.spec.recl = recl;
        f = trim_right(f.substr(0, eq));
    }
    if (f.empty() || equal_nocase(f, "FORMATTED")) {
        req.spec.form = recio::Form::Formatted;
    } else if (equal_nocase(f, "UNFORMATTED") || equal_nocase(f, "IEEE-UNFORMATTED")) {
        req.spec.form = recio::Form::Unformatted;
    } else {
        return false;
    }
    return true;
}

// Put text into field whole, or refuse with 43 and a blank field.
int put_whole(std::string_view text, FixedText& field) {
    if (!field.fits(text)) {
        field.blank();
        return recio::kFileNameError;
    }
    field = text;
    return 0;
}

std::string date_time_line(std::string_view head) {
    FixedText date(11), time(8);
    DATSTP(date);
    TIMSTP(time);
    std::string line(head);
    line += date.trimmed();
    line += "  ";
    line += time.trimmed();
    return line;
}

int write_log_lines(int iunit, std::string_view head) {
    for (const std::string& line : {std::string("%%"), date_time_line(head), std::string("%%")})
        if (int st = recio::write_line(iunit, line)) return st;
    return 0;
}

}  // namespace

namespace {

// OPNFIL, with the file claimed and locked for the session when LOCK is
// set (journal, message log): a file another session holds is refused (607)
// before anything is renamed, and a new one is never given to two sessions
// (recio.h); the old file of a new one is kept as .bak by the claim.
void open_file(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
               std::string_view status, std::string_view form, bool lock, int& iostat) {
    OpenRequest req;
    if (!apply_status(status, req) || !apply_form(form, req)) {
        iostat = recio::kKeywordValueError;
        return;
    }
    // An existing file is found as the user typed its name.
    req.spec.file = req.spec.status == recio::OpenStatus::Old ? existing_file_name(prefix, name, ext)
                                                              : file_name_of(prefix, name, ext);
    req.spec.lock = lock;
    if (lock && req.backup) {
        req.spec.keep_backup = true;
        req.backup = false;
    }
    if ((req.backup || req.spec.keep_backup || req.spec.replace_when_complete) && !req.spec.file.empty()) {
        // Renaming a file that another unit writes would send that unit's
        // records into the backup.
        const int other = recio::unit_of_file(req.spec.file);
        if (other != 0 && other != iunit) {
            iostat = recio::kDuplicateFile;
            return;
        }
    }
    if (req.backup && !req.spec.file.empty()) {
        // A backup that cannot be made does not stop the open: PRINT then
        // fails while the file is still there, and nothing is lost.
        static_cast<void>(RENFIL(req.spec.file, req.spec.file + ".bak"));
    }
    iostat = recio::open(iunit, req.spec);
    if (iostat == 0 && req.spec.position != recio::Position::Append) iostat = recio::rewind(iunit);
}

}  // namespace

void OPNFIL(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, int& iostat) {
    open_file(iunit, prefix, name, ext, status, form, false, iostat);
}

void OPNOLD(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, std::string_view form, int& iostat) {
    OPNFIL(iunit, prefix, name, ext, status, form, iostat);
}

void OPNRD(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
           std::string_view status, std::string_view form, int& iostat) {
    OPNFIL(iunit, prefix, name, ext, trim_right(status) == "OLD" ? "READ" : status, form, iostat);
}

void OPNPRT(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, int& iostat) {
    open_file(iunit, prefix, name, ext, trim_right(status) == "NEW" ? "PRINT" : status, "FORMATTED", true, iostat);
}

void OPNLOG(int iunit, std::string_view prefix, std::string_view name, std::string_view ext,
            std::string_view status, int& iostat) {
    // A journal is written in place from its first line: a run that breaks
    // off keeps what it journaled.
    open_file(iunit, prefix, name, ext, trim_right(status) == "NEW" ? "PRINT" : status, "FORMATTED", true, iostat);
    const std::string_view w = trim_right(status);
    if (iostat == 0 && (w == "APPEND" || w == "NEW")) iostat = write_log_lines(iunit, "%% OPENED DATE: ");
}

void CLSLOG(int iunit, int& iostat) {
    int first = 0;
    if (iostat == kCloseLogWithLines && recio::is_open(iunit)) {
        first = write_log_lines(iunit, "%% CLOSED DATE: ");
        if (!first) first = recio::endfile(iunit);
    }
    const int st = recio::close(iunit);
    iostat = first ? first : st;
}

int CLOSEF(int iunit) { return recio::close(iunit); }
int CLSFIL(int iunit) { return CLOSEF(iunit); }
int CLSDEL(int iunit) { return recio::close(iunit, false); }
int CLSUNT(int iunit) { return CLOSEF(iunit); }
int CLSUNI(int iunit) { return CLOSEF(iunit); }
void CLOSEF(int iunit, int& iostat) { iostat = CLOSEF(iunit); }
void CLSFIL(int iunit, int& iostat) { iostat = CLOSEF(iunit); }
void CLSUNT(int iunit, int& iostat) { iostat = CLOSEF(iunit); }
void CLSUNI(int iunit, int& iostat) { iostat = CLOSEF(iunit); }

std::string file_name_of(std::string_view prefix, std::string_view name, std::string_view ext) {
    std::string file(trim_right(prefix));
    file += trim_right(name);
    file += trim_right(ext);
    return file;
}

namespace {

bool exists_as_file(const std::string& file) {
    struct stat st {};
    return !file.empty() && ::stat(file.c_str(), &st) == 0;
}

// The entry of FOLDER (blank: the current folder) named STEM followed by an
// extension equal to EXT but for letter case; empty when there is none.
std::string entry_with_extension(const std::string& folder, std::string_view stem, std::string_view ext) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry(e->d_name);
        if (entry.size() != stem.size() + ext.size() || entry.substr(0, stem.size()) != stem) continue;
        if (!equal_nocase(entry.substr(stem.size()), ext)) continue;
        found.assign(entry);
        break;
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::string existing_file_name(std::string_view prefix, std::string_view name, std::string_view ext) {
    const std::string built = file_name_of(prefix, name, ext);
    const std::string_view n = trim_right(name);
    const std::string_view e = trim_right(ext);
    if (e.empty() || n.empty() || exists_as_file(built)) return built;
    // A name typed with its extension is taken as it is.
    std::string_view stem_name = n;
    if (n.size() > e.size() && equal_nocase(n.substr(n.size() - e.size()), e)) {
        const std::string typed = file_name_of(prefix, name, "");
        if (exists_as_file(typed)) return typed;
        stem_name = n.substr(0, n.size() - e.size());
    }
    // The extension in another letter case: the folder is looked through.
    const std::string stem = file_name_of(prefix, stem_name, "");
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    if (base.empty()) return built;
    const std::string entry = entry_with_extension(folder, base, e);
    return entry.empty() ? built : folder + entry;
}

int FILNAM(std::string_view prefix, std::string_view name, std::string_view ext, FixedText& file) {
    return put_whole(file_name_of(prefix, name, ext), file);
}

void FILEXI(std::string_view kind, std::string_view prefix, std::string_view name,
            std::string_view ext, bool& exists) {
    (void)kind;
    const std::string file = file_name_of(prefix, name, ext);
    struct stat st {};
    exists = !file.empty() && ::stat(file.c_str(), &st) == 0;
}

void FILIDN(std::string_view, std::string_view, std::string_view, std::string_view) {}

int RENFIL(std::string_view old_name, std::string_view new_name) {
    const std::string from(trim_right(old_name));
    const std::string to(trim_right(new_name));
    if (from.empty() || to.empty() || from.size() >= PATH_MAX || to.size() >= PATH_MAX) return kRenameBadName;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kRenameNoSource : kRenameFailed;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : kRenameFailed;
}

void RENFIL(std::string_view old_name, std::string_view new_name, int& istat) {
    istat = RENFIL(old_name, new_name);
}

std::string scratch_prefix_of(std::string_view tmpdir, std::string_view user, long pid) {
    std::string dir(trim_right(tmpdir));
    if (dir.empty()) dir = "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir != "/") dir += '/';
    std::string who;
    for (char c : user)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            who += c;
    if (who.empty()) who = "TMP";
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010ld", pid & 0x7fffffffL);
    return dir + who + (digits + 6);
}

std::string scratch_prefix() {
    FilesState& s = files_state();
    if (s.scratch_prefix.empty()) {
        FixedText tmpdir(PATH_MAX);
        ENVVAL("TMPDIR", tmpdir);
        // A folder name that filled the whole field may have been cut: not used.
        if (tmpdir.trimmed().size() >= tmpdir.width()) tmpdir.blank();
        FixedText user(256);
        USRNAM(user);
        s.scratch_prefix = scratch_prefix_of(tmpdir.trimmed(), user.trimmed(), static_cast<long>(::getpid()));
    }
    return s.scratch_prefix;
}

int SCRPFX(FixedText& prefix) { return put_whole(scratch_prefix(), prefix); }

void IOSTXT(int icode, FixedText& text) {
    const std::string t = recio::io_status_text(icode);
    constexpr std::string_view kNoText = "OPERATING SYSTEM MESSAGE NO.:";
    if (text.width() < 36 && std::string_view(t).substr(0, kNoText.size()) == kNoText)
        text = kNoText;
    else
        text = t;
}

void ERRTXT(int errnum, FixedText& text) {
    const std::string_view msg = std::strerror(errnum);
    text.blank();
    const std::size_t n = std::min(msg.size(), text.width());
    for (std::size_t i = 0; i < text.width(); ++i) text[i] = i < n ? msg[i] : '\0';
}

void put_report_line(int unit, std::string_view line) { static_cast<void>(recio::write_line(unit, line)); }

}  // namespace brx
