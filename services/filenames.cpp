// The names of the files READ, WRITE, MERGE and CONVERT take for the names
// the user types (see "File names as typed" in services.h), and the files
// this session read its models from.
//
// What holds:
//  - a name is looked up in its folder only: the folder part is used as
//    typed, and only the letter case of the last extension is forgiven;
//  - the choice never depends on the order in which the system lists a
//    folder: two files that differ only in the case of their extension are
//    refused by name, never picked one of;
//  - nothing here opens, creates or renames a file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/message.h"
#include "base/runenv.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {
namespace {

namespace fs = std::filesystem;

bool same_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UPCHAR(a[i]) != UPCHAR(b[i])) return false;
    return true;
}

bool ends_with_nocase(std::string_view text, std::string_view tail) {
    return !tail.empty() && text.size() > tail.size() && same_nocase(text.substr(text.size() - tail.size()), tail);
}

// Where the last path component of FILE starts.
std::size_t base_start(std::string_view file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// The position of the extension's dot in the last component of FILE, or
// npos when it has none (a leading dot, as in ".x", or a dot at the end is
// no extension).
std::size_t extension_dot(std::string_view file) {
    const std::size_t b = base_start(file);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot <= b || dot + 1 >= file.size()) return std::string_view::npos;
    return dot;
}

// An existing file (anything but a folder) of that name.
bool is_file(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

// The files of FILE's folder whose names differ from FILE's only in the
// letter case of the extension, sorted; none when FILE has no extension.
std::vector<std::string> case_variants(const std::string& file) {
    std::vector<std::string> out;
    const std::size_t dot = extension_dot(file);
    if (dot == std::string::npos) return out;
    const std::size_t b = base_start(file);
    const std::string folder = file.substr(0, b);
    const std::string_view base = std::string_view(file).substr(b);
    const std::size_t stem = dot - b;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() != base.size() || entry == base) continue;
        if (std::string_view(entry).substr(0, stem) != base.substr(0, stem)) continue;
        if (!same_nocase(std::string_view(entry).substr(stem), base.substr(stem))) continue;
        if (is_file(folder + entry)) out.push_back(folder + entry);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A line of its own holding NAME, taken as a value (never as fields).
void put_name_line(std::string_view name) {
    MSGPUT(" ");
    MSGATX(6, name);
}

void refuse_blank_name() {
    MSGPUT("ERROR: THE FILE NAME IS BLANK: NO FILE IS READ OR WRITTEN.");
    MSGUSE(2);
    mark_run_failed();
}

void refuse_clash(std::string_view a, std::string_view b) {
    MSGPUT("ERROR: TWO FILES HAVE THIS NAME BUT FOR THE LETTER CASE OF THEIR EXTENSION:");
    put_name_line(a);
    put_name_line(b);
    MSGPUT("       TYPE THE NAME OF ONE OF THEM IN FULL, AS IT STANDS.");
    MSGUSE(2);
    mark_run_failed();
}

// FILE when it exists; else its only case variant. Nothing when neither is
// there, and nothing with CLASH set when two variants are.
enum class Found { Yes, No, Clash };
Found find_candidate(const std::string& file, std::string& found, std::vector<std::string>& variants) {
    variants = case_variants(file);
    if (is_file(file)) {
        found = file;
        return Found::Yes;
    }
    if (variants.size() == 1) {
        found = variants.front();
        variants.clear();
        return Found::Yes;
    }
    return variants.empty() ? Found::No : Found::Clash;
}

}  // namespace

bool input_file_name(std::string_view prefix, std::string_view name, std::string_view ext, std::string& file) {
    const std::string_view n = trim_right(name);
    const std::string_view e = trim_right(ext);
    if (n.find_first_not_of(' ') == std::string_view::npos) {
        refuse_blank_name();
        return false;
    }
    const std::string typed = file_name_of(prefix, n, "");
    const std::string built = file_name_of(prefix, n, e);
    std::vector<std::string> candidates;
    if (n.back() == '.' && n.size() > 1 && n[n.size() - 2] != '.' && n[n.size() - 2] != '/') {
        candidates = {typed.substr(0, typed.size() - 1)};
    } else if (e.empty() || ends_with_nocase(n, e)) {
        candidates = {typed};
    } else if (extension_dot(typed) != std::string::npos) {
        candidates = {typed, built};
    } else {
        candidates = {built, typed};
    }
    for (const std::string& c : candidates) {
        std::vector<std::string> variants;
        std::string found;
        switch (find_candidate(c, found, variants)) {
            case Found::Yes:
                if (!variants.empty()) {
                    MSGPUT("NOTE: TWO FILES DIFFER ONLY IN THE LETTER CASE OF THEIR EXTENSION;");
                    MSGPUT("      READ:");
                    MSGATX(5, found);
                    MSGPUT("      NOT READ:");
                    MSGATX(1, variants.front());
                    MSGUSE(1);
                }
                file = found;
                return true;
            case Found::Clash:
                refuse_clash(variants[0], variants[1]);
                return false;
            case Found::No:
                break;
        }
    }
    file = candidates.front();
    return true;
}

bool output_file_name(std::string_view prefix, std::string_view name, std::string_view ext, std::string& file) {
    const std::string_view n = trim_right(name);
    const std::string_view e = trim_right(ext);
    if (n.find_first_not_of(' ') == std::string_view::npos) {
        refuse_blank_name();
        return false;
    }
    std::string target;
    if (n.back() == '.' && n.size() > 1 && n[n.size() - 2] != '.' && n[n.size() - 2] != '/')
        target = file_name_of(prefix, n.substr(0, n.size() - 1), "");
    else if (e.empty() || ends_with_nocase(n, e))
        target = file_name_of(prefix, n, "");
    else
        target = file_name_of(prefix, n, e);
    std::vector<std::string> variants;
    std::string found;
    switch (find_candidate(target, found, variants)) {
        case Found::Yes:
            if (found != target) {
                MSGPUT("NOTE: THE EXISTING FILE");
                MSGATX(1, found);
                MSGATX(1, "IS WRITTEN: ITS NAME DIFFERS FROM");
                MSGATX(1, target);
                MSGATX(1, "ONLY IN LETTER CASE.");
                MSGUSE(1);
            }
            file = found;
            return true;
        case Found::Clash:
            refuse_clash(variants[0], variants[1]);
            return false;
        case Found::No:
            break;
    }
    file = target;
    return true;
}

std::string without_extension(std::string_view file, std::string_view ext) {
    const std::string_view e = trim_right(ext);
    const std::string_view f = trim_right(file);
    return std::string(ends_with_nocase(f, e) ? f.substr(0, f.size() - e.size()) : f);
}

namespace {

// FILE as an absolute path with "." and ".." and links resolved as far as
// it exists: two names of one file compare equal.
std::string absolute_name(std::string_view file) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(trim_right(file)), ec), ec);
    return ec ? std::string(trim_right(file)) : p.string();
}

}  // namespace

void note_file_read(std::string_view file) {
    std::vector<std::string>& read = services_state().files_read;
    const std::string abs = absolute_name(file);
    if (std::find(read.begin(), read.end(), abs) == read.end()) read.push_back(abs);
}

bool file_read_in_session(std::string_view file) {
    const std::vector<std::string>& read = services_state().files_read;
    return std::find(read.begin(), read.end(), absolute_name(file)) != read.end();
}

bool say_if_replacing_read_file(std::string_view file) {
    if (!is_file(std::string(trim_right(file)))) return false;
    if (!file_read_in_session(file)) return false;
    const std::string f(trim_right(file));
    MSGPUT("WARNING: REPLACING " + f + ", READ IN THIS SESSION (KEPT AS .bak)");
    MSGUSE(1);
    return true;
}

bool say_if_replacing_file(std::string_view file) {
    const std::string f(trim_right(file));
    if (!is_file(f)) return false;
    MSGPUT("WARNING: REPLACING " + f + " (KEPT AS .bak)");
    MSGUSE(1);
    return true;
}

}  // namespace brx
