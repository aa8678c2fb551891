/*
 * Answers questions about the machine, user and process, reads values from ini files, and finds
 * and starts other programs. System facts go through kept or CPUIDN, which query once and store
 * the answer in sysinfo_state(); INSTIN in turn draws on these. Ini lookups pass from INIVAL or
 * HomeDirectory through IniLookup, which tries the fixed places in order, to ini_value_in_file.
 * StartStatusList ties the rest together: FindExecutable locates the program,
 * status_list_arguments builds its options and SpawnQuoted starts it.
 */
#include "base/runenv.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "base/registry.h"
#include "base/text.h"

// The environment of this process, passed on unchanged to the programs that SpawnQuoted starts.
extern char** environ;

namespace brx {
namespace {

// An empty answer from a failed query is kept as well, so the query is not repeated until the
// state is reset.
const std::string& kept(std::optional<std::string>& slot, std::string (*query)()) {
    if (!slot) slot = query();
    return *slot;
}

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}



constexpr std::size_t kIniValueMax = 255;

}  // namespace

std::string ComputerNameC() {
    char buf[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that
    // fills the rest.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string UserNameC() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, and a fixed size is used then.
    std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd pw{};
    passwd* res = nullptr;
    // Looks up the effective user. The name points into buf, so it has to be copied into the
    // returned string before buf goes away.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res || !res->pw_name) return {};
    return res->pw_name;
}

std::string ProcessorTypeC() {
    utsname u{};
    if (::uname(&u) != 0) return {};
    return u.machine;
}

std::string OsVersionC() {
    utsname u{};
    if (::uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release;
}

// Turns an address of six hexadecimal groups separated by colons into a number that is not
// negative. 0 means unreadable, but can also come from a readable address whose last four groups
// are zero; AdapterIdC passes over both.
std::int32_t adapter_number(std::string_view mac) {
    unsigned a[6] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (pos >= mac.size() || mac[pos] != ':') return 0;
            ++pos;
        }
        unsigned v = 0;
        int nd = 0;
        // A group has one or two digits. A third digit ends up where the next colon is expected,
        // or in the trailing text, and makes the address unreadable.
        while (pos < mac.size() && nd < 2 && std::isxdigit(static_cast<unsigned char>(mac[pos]))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mac[pos])));
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++pos;
            ++nd;
        }
        if (nd == 0) return 0;
        a[i] = v;
    }
    if (!trim(mac.substr(pos)).empty()) return 0;
    // Only the last four groups count, in swapped pairs: 00:00:01:02:03:04 gives 0x02010403. The
    // mask on the next line clears the top bit so the result fits a signed number.
    const std::uint32_t n = (a[3] << 24) | (a[2] << 16) | (a[5] << 8) | a[4];
    return static_cast<std::int32_t>(n & 0x7fffffffu);
}

std::int32_t AdapterIdC() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> ifaces;
    for (fs::directory_iterator it("/sys/class/net", ec), end; !ec && it != end; it.increment(ec))
        ifaces.push_back(it->path());
    // Directory order is not specified, so sorting makes the same adapter win on each run while
    // the set of interfaces stays the same.
    std::sort(ifaces.begin(), ifaces.end());
    for (const auto& p : ifaces) {
        if (p.filename() == "lo") continue;
        std::ifstream in(p / "address");
        std::string mac;
        // An interface without a readable address is skipped, not treated as an error.
        if (!std::getline(in, mac)) continue;
        if (const std::int32_t n = adapter_number(mac); n != 0) return n;
    }
    return 0;
}

void COMPNM(FixedText& name) { name = kept(sysinfo_state().computer, ComputerNameC); }
void USRNAM(FixedText& name) { name = kept(sysinfo_state().user, UserNameC); }
void ACCNAM(FixedText& name) { name.blank(); }

void USRACC(FixedText& user, FixedText& account, int& ibatch) {
    USRNAM(user);
    ACCNAM(account);
    ibatch = BATCHM() ? -1 : 0;
}
void PRCTYP(FixedText& text) { text = kept(sysinfo_state().proc, ProcessorTypeC); }
void OSTEXT(FixedText& text) { text = kept(sysinfo_state().os, OsVersionC); }

int CPUIDN() {
    auto& s = sysinfo_state();
    if (!s.cpuid) {
        int id = AdapterIdC();
        // Without a usable adapter the number is made from the current date. Storing it keeps the
        // answer stable for this process, though another run may get a different one.
        if (id == 0) {
            FixedText raw(8);
            DATRAW(raw);
            id = std::atoi(std::string(raw.sub(1, 6)).c_str());
        }
        s.cpuid = id;
    }
    return *s.cpuid;
}

void ABTHOK() {}

int LOWKEY() { return -2147483647; }

std::optional<std::string> ini_value_in_file(const std::string& path, std::string_view section,
                                             std::string_view key) {
    // The first matching key wins. A section may appear several times in the file, since each
    // heading line merely switches in_section on or off.
    std::ifstream in(path);
    if (!in) return std::nullopt;
    bool in_section = false;
    for (std::string raw; std::getline(in, raw);) {
        const std::string_view line = trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // A heading without a closing bracket takes the rest of the line as its name.
            in_section = StrEqualNoCase(trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)),
                                      trim(section));
            continue;
        }
        if (!in_section) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !StrEqualNoCase(trim(line.substr(0, eq)), trim(key))) continue;
        std::string_view v = trim(line.substr(eq + 1));
        // One matching pair of quotes is removed after trimming, so blanks inside the quotes
        // survive. The cut to kIniValueMax comes afterwards and does not count the quotes.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        v = v.substr(0, kIniValueMax);
        // This word stands for an absent value and ends the search in this file, so IniLookup goes
        // on to the next place. An empty value, in contrast, counts as found and stops IniLookup.
        if (v == "notfound") return std::nullopt;
        return std::string(v);
    }
    return std::nullopt;
}

std::optional<std::string> IniLookup(std::string_view section, std::string_view key, std::string_view file) {
    const std::string_view name = trim(file);
    // A plain file name only: a folder part could point anywhere, the
    // current folder included.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    std::error_code ec;
    for (const auto& p : fixed_config_paths(name))
        if (std::filesystem::is_regular_file(p, ec))
            if (auto v = ini_value_in_file(p, section, key)) return v;
    return std::nullopt;
}

void INIVAL(std::string_view section, std::string_view key, std::string_view file, FixedText& value) {
    value.blank();
    if (auto v = IniLookup(trim_right(section), trim_right(key), trim_right(file))) value = *v;
}

std::optional<std::string> HomeDirectory() {
    if (auto v = IniLookup("General", "TORVELIN_HOME", "torvelin.ini")) return v;
    return IniLookup("Karvo", "KARVO_HOME", "karvo.ini");
}

void HOMDIR(FixedText& dir) {
    dir.blank();
    if (auto h = HomeDirectory()) dir = *h;
}

std::optional<std::string> HomeBinDir() {
    auto h = HomeDirectory();
    if (!h) return std::nullopt;
    // The separator follows the style of the home folder: "/opt/k" gives "/opt/k/bin/", and a
    // value without any slash gets backslashes.
    return *h + (h->find('/') != std::string::npos ? "/bin/" : "\\bin\\");
}

std::optional<std::string> DirOfPath(std::string_view path) {
    const auto p = path.rfind('/');
    if (p == std::string_view::npos) return std::nullopt;
    // The closing slash is kept so that callers can append a file name directly: "/usr/bin/x"
    // gives "/usr/bin/".
    return std::string(path.substr(0, p + 1));
}

bool PathAccessible(std::string_view path, std::string_view modes) {
    if (path.empty()) return false;
    // F_OK is zero, so empty modes test only that the path exists. Asking for X also demands read
    // permission, and other letters are ignored.
    int mode = F_OK;
    for (char c : modes) {
        if (c == 'R' || c == 'r') mode |= R_OK;
        if (c == 'X' || c == 'x') mode |= R_OK | X_OK;
        if (c == 'W' || c == 'w') mode |= W_OK;
    }
    const std::string p(path);
    // For a folder, execute permission means it may be searched, so access alone would accept it.
    if (::access(p.c_str(), mode) != 0) return false;
    // A folder is not a program.
    if (mode & X_OK) {
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    }
    return true;
}

std::optional<std::string> CurrentDir() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    return p.string();
}

int SetCurDir(std::string_view path) {
    if (path.empty()) return 0;
    return ::chdir(std::string(path).c_str()) == 0 ? 1 : 0;
}

std::optional<std::string> ProgramFile() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p.string();
}

std::optional<std::string> FindExecutable(int useenv, std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (useenv != 0) {
        // The variable uses the name as given, while the file searched for below is lower case:
        // STATUS_MOTIF is looked up as KARVO_STATUS_MOTIF and then as status_motif. The folder of
        // the running program comes before the home bin folder.
        const std::string var = "KARVO_" + std::string(name);
        if (const char* v = std::getenv(var.c_str()); v && PathAccessible(v, "x")) return std::string(v);
    }
    const std::string file = StrLowerCopy(name).value_or("");
    if (auto exe = ProgramFile())
        if (auto dir = DirOfPath(*exe); dir && PathAccessible(*dir + file, "x")) return *dir + file;
    if (auto bin = HomeBinDir(); bin && PathAccessible(*bin + file, "x")) return *bin + file;
    return std::nullopt;
}

int SpawnQuoted(std::string_view file, const std::vector<std::string>& args, bool nowait) {
    const std::string prog(file);
    if (prog.empty()) return kSpawnFailed;
    std::vector<char*> argv;
    // argv borrows the characters of prog and args, which must both stay unchanged until
    // posix_spawn returns. No shell is involved, so blanks and quotes in an argument arrive as
    // they are.
    argv.push_back(const_cast<char*>(prog.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return kSpawnFailed;
    // The process id is returned at once, so the result is an exit status only when nowait is
    // false.
    if (nowait) return static_cast<int>(pid);
    int status = 0;
    // A signal may interrupt the wait while the child still runs, so EINTR leads to another try.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return kSpawnFailed;
    if (WIFEXITED(status)) {
        // posix_spawn reports an exec failure as exit status 127.
        return WEXITSTATUS(status);
    }
    // Follows the shell convention: a child ended by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return kSpawnFailed;
}

int StartProgram(std::string_view title, std::string_view file, const std::vector<std::string>& args, bool nowait) {
    (void)title;
    return SpawnQuoted(file, args, nowait);
}

std::vector<std::string> status_list_arguments() {
    std::vector<std::string> args;
    const auto program = GetVersionField("VERSION_0", "PROGRAM");
    if (program && StrEqualNoCase(*program, "KARVO MANAGER")) return args;
    if (program && !program->empty()) args.push_back("/program=" + *program);
    if (auto v = GetVersionField("VERSION_0", "VERSION")) {
        std::string_view ver = trim(*v);
        // Keeps the first word without its leading V, so "V7.2 extra" becomes "/version=7.2". If a
        // D or M comes next, no version argument is passed.
        ver = ver.substr(0, ver.find(' '));
        if (!ver.empty() && ver[0] == 'V') ver.remove_prefix(1);
        if (!ver.empty() && ver[0] != 'D' && ver[0] != 'M') args.push_back("/version=" + std::string(ver));
    }
    return args;
}

void StartStatusList(int& istat) {
    auto file = FindExecutable(0, "STATUS_MOTIF");
    if (!file) file = FindExecutable(0, "status");
    if (!file) {
        istat = kStatusListNotStarted;
        return;
    }
    const int started = StartProgram("Status List", *file, status_list_arguments(), true);
    // With nowait set, 0 says only that the program was started; how it ends is not seen here.
    istat = started == kSpawnFailed ? kStatusListNotStarted : 0;
}

int PRCSID() { return static_cast<int>(static_cast<unsigned>(::getpid()) & 0x7fffffffu); }

}  // namespace brx
