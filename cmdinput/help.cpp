// The HELP command and its topics.
//
// What holds:
//  - at most kMaxHelpTopics topics of kHelpTopicWidth characters; a topic
//    that does not fit is refused with its messages, never cut or written
//    past the table;
//  - the SUPPORT topic lists every library version routine registered under
//    VERSION_1 to VERSION_15, skipping the numbers that are not registered.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/message.h"
#include "base/registry.h"
#include "base/runenv.h"
#include "cmdinput/cmdinput.h"
#include "cmdinput/internal/routines.h"
#include "cmdinput/internal/help_topics.h"
#include "cmdinput/internal/state.h"
#include "platform/shell.h"

namespace brx {
namespace {

CommandInputState& st() { return command_input_state(); }

// Builds the registry key under which HLPINS registers a topic and HLPEXE runs it, so both must go
// through here. "support" and "SUPPORT" both give "HELP MENU SUPPORT".
std::string routine_name(std::string_view topic) { return "HELP MENU " + upper_text(topic); }

// A name counts as registered only when FNDRTN returns a routine and also leaves the status at 0.
bool registered(std::string_view name) {
    int istat = 0;
    return FNDRTN(name, istat) != nullptr && istat == 0;
}

void blank_message() {
    MSGPUT(" ");
    MSGUSE(0);
}

// The block on the program itself appears only when VERSION_0 is registered; the library table
// after it does not depend on that.
void help_support() {
    MSGPUT("For support, contact the support office of the KARVO suite at");
    MSGPUT("your site, and give the program name, version and the steps");
    MSGPUT("that lead to the problem, with the journal file of the run.");
    MSGUSE(0);
    if (registered("VERSION_0")) {
        FixedText name(20), title(255), version(20), update(20), notes(100), date(20);
        // The six texts go by position, so a version routine must take them in this order. Title
        // and notes are received but not shown.
        EXENM6("VERSION_0", name, title, version, update, notes, date);
        FixedText today(11), now(8);
        DATSTP(today);
        TIMSTP(now);
        MSGPUT("Please enclose the following information at a");
        MSGATX(1, "support request:");
        MSGPUT(" ");
        MSGPUT("Program          :");
        MSGATX(1, name.trimmed());
        MSGATX(1, version.trimmed());
        MSGPUT("Impl. update     :");
        // A blank update is spelled out as "None" here, while the library table below does the
        // reverse and shows "None" as a blank.
        MSGATX(1, update.is_blank() ? std::string_view("None") : update.trimmed());
        MSGPUT("Program date     :");
        MSGATX(1, date.trimmed());
        MSGPUT("Access time      :");
        MSGATX(1, today.trimmed());
        MSGATX(1, now.trimmed());
        MSGUSE(0);
        FixedText inst(80), proc(80), ostxt(80);
        int cpuid = 0;
        bool lcase = false;
        INSTIN(inst, proc, ostxt, cpuid, lcase);
        MSGPUT("Installation     :");
        MSGATX(1, inst.trimmed());
        MSGPUT("Operating system :");
        MSGATX(1, ostxt.trimmed());
        MSGPUT("Computer         :");
        MSGATX(1, proc.trimmed());
        MSGPUT("CPU id           :");
        MSGAIN(1, cpuid);
        MSGPUT(" ");
        MSGUSE(0);
    }
    // The heading waits for the first registered library, so a program with none gets no empty
    // table.
    bool first = true;
    for (int k = 1; k <= 15; ++k) {
        const std::string key = "VERSION_" + std::to_string(k);
        if (!registered(key)) continue;
        FixedText name(20), title(255), version(20), update(20), notes(100), date(20);
        EXENM6(key, name, title, version, update, notes, date);
        if (first) {
            // The heading is put together from two pieces. The count 0 joins them without a blank,
            // so "I" and "mplementation update" read as one word.
            MSGPUT("Library      Version      Date               I");
            MSGATX(0, "mplementation update");
            first = false;
        }
        const std::string_view u = update.trimmed();
        const bool none = u.empty() || u == "None" || u == "none" || u == "NONE";
        // The four MSGFTX calls fill the four runs of $ from left to right. A library without an
        // update still passes a blank, so that the calls match the fields.
        MSGPUT("$$$$$$$$$$   $$$$$$$$$    $$$$$$$$$$$$$$$$$  $$$$$$$$$$$$$$$$$$$$$$$");
        MSGFTX(name.trimmed());
        MSGFTX(version.trimmed());
        MSGFTX(date.trimmed());
        MSGFTX(none ? std::string_view(" ") : u);
        MSGUSE(0);
    }
    blank_message();
}

void help_general_syntax() {
    MSGPUT("--------------------");
    MSGATX(1, "Selection between alternatives");
    MSGATX(1, "--------------------");
    MSGUSE(0);
    blank_message();
    MSGPUT("Matching is case insensitive and the alternative");
    MSGATX(1, "can be abbreviated up to each hyphen (-) as long");
    MSGATX(1, "as the abbreviation is unique.");
    MSGUSE(0);
    blank_message();
    MSGPUT("COMMAND-INPUT-FILE may eg. be abbreviated");
    MSGATX(1, "as C-I-F or COMM or co-i");
    MSGUSE(0);
    blank_message();
    MSGPUT("------------------------------");
    MSGATX(1, "Text input");
    MSGATX(1, "------------------------------");
    MSGUSE(0);
    blank_message();
    MSGPUT("Text must be given in single quotes ('') if it");
    MSGATX(1, "contains blanks or special keys (");
    MSGATX(1, "$");
    MSGATX(1, "..");
    MSGATX(1, ";");
    MSGATX(1, ").");
    MSGATX(1, "To insert a quote in a text, type it twice.");
    MSGUSE(0);
    blank_message();
    // This paragraph depends on the session: it is shown only while standing_case is 1.
    if (st().standing_case == 1) {
        MSGPUT("In most or all cases, text input will be");
        MSGATX(1, "converted to upper case.");
        MSGUSE(0);
        blank_message();
    }
    MSGPUT("----------------------");
    MSGATX(1, "See also HELP SPECIAL-KEYS");
    MSGATX(1, "----------------------");
    MSGUSE(0);
    blank_message();
}

void help_special_keys() {
    // Two blanks, two places for the key and five more blanks put the description at column 10,
    // under "Function" in the heading. A key longer than ".." would need a wider first field.
    const std::string field = "  $$     " + std::string(42, '$');
    MSGPUT(" ");
    MSGPUT("KEY(S)   Function");
    MSGPUT("------   ------------------------------------------");
    MSGUSE(0);
    static constexpr std::string_view kKeys[6][2] = {{"?", "Give short help text"},
                                                    {"!", "Prefix operating system command"},
                                                    {";", "Accept as many defaults as possible"},
                                                    {",", "Accept one default"},
                                                    {"..", "Abort the command"},
                                                    {"$", "Abort input on command line"}};
    for (int k = 0; k < 6; ++k) {
        MSGPUT(field);
        MSGFTX(kKeys[k][0]);
        MSGFTX(kKeys[k][1]);
        // Rows are flushed three at a time, after k = 2 and k = 5. These indexes and the loop
        // bound follow the six rows of kKeys.
        if (k == 2 || k == 5) MSGUSE(0);
    }
    blank_message();
}

// Any non-zero status from StartStatusList gives the same warning. HLPEXE offers this topic only
// when VERSION_0 is registered.
void help_status_list() {
    bool graphics = false;
    PICACT(graphics);
    int istat = 0;
    StartStatusList(istat);
    if (istat != 0) {
        MSGPUT("The status list program of the suite was not found.");
        MSGUSE(1);
    }
}

// A built-in topic's routine: runs BODY only when called with its own name.
HelpTopicRoutine only_for(std::string topic, void (*body)()) {
    // The closure keeps its own copy of the topic because it outlives this call. Only the incoming
    // name is upper-cased, so the topic must be given in upper case or the body would not run.
    return [topic = std::move(topic), body](std::string_view name) {
        if (upper_text(name) == topic) body();
    };
}

// Ends the message that HLPINS has begun: the caller puts the reason first, and the flush with
// severity 1 here sends it all.
void cannot_install(std::string_view name) {
    MSGPUT("Cannot install");
    MSGATX(1, name);
    MSGATX(1, "in HELP menu");
    MSGUSE(1);
}

}  // namespace

void install_builtin_help_topics() {
    // Emptying the list first keeps a repeated call from being refused as duplicates. It also
    // drops topics added by others, so those must be installed afterwards.
    st().help_topics.clear();
    // HLPINS reports a topic it cannot install; the others go in all the same.
    static_cast<void>(HLPINS("SUPPORT", only_for("SUPPORT", help_support)));
    // The order of these calls is the menu order, since HLPINS appends and HLPEXE walks the list
    // from the front.
    static_cast<void>(HLPINS("GENERAL-SYNTAX", only_for("GENERAL-SYNTAX", help_general_syntax)));
    static_cast<void>(HLPINS("SPECIAL-KEYS", only_for("SPECIAL-KEYS", help_special_keys)));
    static_cast<void>(HLPINS("STATUS-LIST", only_for("STATUS-LIST", help_status_list)));
}

// Returns 0 when the topic is in the menu. The checks come before the registration, so a topic
// they refuse leaves neither a routine nor a menu entry. A name that is too long returns the same
// code as a full table.
int HLPINS(std::string_view name, HelpTopicRoutine routine) {
    auto& s = st();
    const std::string topic = upper_text(name);
    if (topic.size() > static_cast<std::size_t>(kHelpTopicWidth)) {
        MSGPUT("HELP topic name longer than 60 characters:");
        cannot_install(topic);
        return kHelpTableFull;
    }
    // Both sides are in upper case, so "Support" is refused once SUPPORT is there.
    if (std::find(s.help_topics.begin(), s.help_topics.end(), topic) != s.help_topics.end()) {
        MSGPUT(topic);
        MSGATX(1, "command already exists in HELP menu");
        cannot_install(topic);
        return kHelpTopicExists;
    }
    if (static_cast<int>(s.help_topics.size()) >= kMaxHelpTopics) {
        MSGPUT("Too many commands in HELP menu. Max");
        MSGAIN(1, kMaxHelpTopics);
        MSGATX(1, "allowed");
        cannot_install(topic);
        return kHelpTableFull;
    }
    int istat = 0;
    // The adapter owns the routine and strips the padding of the fixed-width text, so the routine
    // gets the bare topic name that HLPEXE passes.
    REGRTN(RoutineText([routine = std::move(routine)](FixedText& text) { routine(text.trimmed()); }),
           routine_name(topic), istat);
    if (istat != 0) {
        MSGPUT("Cannot install command callback routine");
        cannot_install(topic);
        return kHelpNotRegistered;
    }
    // Added last, so that a failed registration never leaves a menu entry with nothing to run.
    s.help_topics.push_back(topic);
    return 0;
}

// Asks for a topic and runs its routine. NXTCOM calls this with the journal off and clears the
// accepted text afterwards.
void HLPEXE() {
    auto& s = st();
    // These are views into help_topics, so the list must not change while they are in use.
    std::vector<std::string_view> items;
    const bool main_program = registered("VERSION_0");
    for (const std::string& t : s.help_topics)
        if (main_program || t != "STATUS-LIST") items.push_back(t);
    if (items.empty()) return;
    // The default is the topic chosen last, counted from 1: if it stands at k = 2, idef is 3. If
    // it is not in the menu, the first item stays the default.
    int idef = 1;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k] == s.last_help_topic) idef = static_cast<int>(k) + 1;
    int chosen = idef;
    NXTALT(chosen, idef, "Help", items);
    // NXTALT leaves chosen untouched when the input is aborted, and it still holds idef then. The
    // range check below would let that pass and run the default topic, so this test is needed too.
    if (TRMNAT()) return;
    if (chosen < 1 || chosen > static_cast<int>(items.size())) return;
    // A copy, since the topic's routine could itself call HLPINS, and growing the list could leave
    // the views dangling.
    const std::string topic(items[static_cast<std::size_t>(chosen - 1)]);
    // Stored before the routine runs, so a topic that fails is still the next default.
    s.last_help_topic = topic;
    FixedText text(kHelpTopicWidth, topic);
    EXENM1(routine_name(topic), text);
    int status = 0;
    EXESTA(1, status);
    if (status != 0) {
        MSGPUT("Cannot execute callback routine for HELP command:");
        MSGATX(1, topic);
        MSGUSE(1);
    }
}

}  // namespace brx
