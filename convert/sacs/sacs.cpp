// CONVERT and the conversion driver: the dialogue (model kind, file name,
// output units, FEM file prefix, superelement number), then one conversion
// of a SACS or StruCAD model in a fixed order of steps.
//
// The driver's order, and why:
//  1. the output unit pair is checked (English and SI units are not mixed);
//  2. the model file is opened and read card by card, and the model's own
//     units settled: up to here nothing has touched an output file, so a
//     mistyped name or a refused unit leaves the last good outputs as they
//     were;
//  3. the outputs are opened under hidden temporary names, the cards
//     parsed, the model built (materials, axes, member loads, segments),
//     and the .FEM file written from IDENT to IEND, every step checked, the
//     streams too, so that a full disk is reported;
//  4. with combinations the .FEM file is read back for the .CMB file, on
//     the unit that wrote it (never reopened by name);
//  5. the outputs are put in place together (an old file kept as .bak):
//     a kill leaves all six old or all six new.
// The first failing step ends the conversion with kConversionFailed, and
// what it wrote is dropped: the outputs of the last good conversion stay.
#include <array>
#include <functional>
#include <new>
#include <string>

#include "base/files.h"
#include "base/message.h"
#include "base/text.h"
#include "cmdinput/cmdinput.h"
#include "convert/sacs/internal/model.h"
#include "convert/sacs/internal/writer.h"
#include "convert/sacs/sacs.h"
#include "platform/recio.h"
#include "services/account.h"
#include "services/services.h"

namespace brx::sacs {

void VERSION_14(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
                FixedText& date) {
    name = "SACKAR";
    title = "SACS to KARVO converter";
    version = "2.2-14";
    update = "";
    notes = "";
    date = " 6-APR-2011";
}

namespace {

using namespace detail;

constexpr std::array<std::string_view, 2> kConvertMenu = {"SACS-TO-FEM", "STRUCAD-TO-FEM"};
constexpr std::array<std::string_view, 4> kLengthMenu = {"MILLIMETER", "METER", "FEET", "INCH"};
constexpr std::array<std::string_view, 3> kForceMenu = {"NEWTON", "KILONEWTON", "KIP"};

// The output factors of the two choices; false for a pair that mixes
// English and SI units.
bool output_factors(int length_choice, int force_choice, OutputFactors& f) {
    static constexpr std::array<std::string_view, 4> kLengthCodes = {"MM", "ME", "FT", "IN"};
    static constexpr std::array<double, 4> kLength = {1.0, 0.001, 0.0032808399, 0.03937008};
    static constexpr std::array<std::string_view, 3> kForceCodes = {"NE", "KN", "KI"};
    static constexpr std::array<double, 3> kForce = {1.0, 0.001, 0.00022480902};
    const std::size_t l = length_choice >= 1 && length_choice <= 4 ? static_cast<std::size_t>(length_choice - 1) : 0;
    const std::size_t k = force_choice >= 1 && force_choice <= 3 ? static_cast<std::size_t>(force_choice - 1) : 0;
    f.length_code = kLengthCodes[l];
    f.force_code = kForceCodes[k];
    f.length = kLength[l];
    f.force = kForce[k];
    const bool si_force = k <= 1, si_length = l <= 1;
    if (si_force != si_length) return false;
    // The density factors (t/mm3 to the consistent mass per volume).
    if (k == 0)
        f.density = l == 0 ? 1.0 : 1.0e12;
    else if (k == 1)
        f.density = l == 0 ? 0.001 : 1.0e9;
    else
        f.density = l == 2 ? 1936300.0 : 93.631;
    f.gravity = 9810.0 * f.length;
    return true;
}

// The converter's files of one conversion. The outputs (.FEM and the side
// files) are written under hidden temporary names and put in place only by
// keep_outputs() at the end of a complete conversion; a conversion that
// stops drops them, so the outputs of the last good conversion stay as they
// were. The .FEM file is read back for the combinations on its own unit,
// still under its temporary name.
class Files {
public:
    explicit Files(const Units& u) : u_(u) {}
    ~Files() {
        // A failed conversion has reported already; what it wrote goes.
        (void)CLOSEF(u_.model);
        for (int unit : {u_.fem, u_.chk, u_.usf, u_.jnl, u_.ros, u_.cmb}) (void)CLSDEL(unit);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Closes every file and puts the outputs in place as one set (the .FEM
    // file first): a kill leaves every output old or every one new
    // (recio::close_together). The first failure's status; the outputs then
    // stay as they were.
    [[nodiscard]] int keep_outputs() {
        if (const int s = CLOSEF(u_.model); s != 0) return s;
        const std::array<int, 6> outputs = {u_.fem, u_.chk, u_.usf, u_.jnl, u_.ros, u_.cmb};
        return recio::close_together(outputs);
    }

private:
    Units u_;
};

// Message 1 with the I/O status and, when one file is the cause, its name.
int io_failed(int ios, std::string_view file = {}) {
    SACMSG(1, 0, " ");
    MSGPUT("$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$");
    MSGFTX(recio::io_status_text(ios));
    if (!file.empty()) {
        MSGPUT("FILE NAME =");
        MSGATX(1, file);
    }
    MSGUSE(2);
    return kConversionFailed;
}

// T<superelement>: the name of the .FEM file behind its prefix.
std::string fem_name(int superelement) {
    FixedText digits(9);
    int used = 0;
    STRFMI(superelement, "Left", digits, 9, used);
    return "T" + std::string(digits.trimmed());
}

// The name of the output on UNIT as the user knows it: the file it becomes
// when it is put in place.
std::string output_name(const ConvertRequest& rq, const Units& u, int unit) {
    if (unit == u.fem) return file_name_of(rq.fem_prefix, fem_name(rq.superelement), ".FEM");
    const std::string_view ext = unit == u.chk   ? ".CHK"
                                 : unit == u.usf ? ".USF"
                                 : unit == u.jnl ? ".JNL"
                                 : unit == u.ros ? ".ROS"
                                                 : ".CMB";
    return file_name_of("", rq.model, ext);
}

// A write to the output on UNIT failed with IOS: reported naming the file.
int write_failed(const ConvertRequest& rq, const Units& u, int unit, int ios) {
    MSGPUT(" ERROR - Writing an output of the conversion failed: " + recio::io_status_text(ios));
    MSGPUT("         FILE NAME =");
    MSGATX(1, output_name(rq, u, unit));
    MSGUSE(2);
    return kConversionFailed;
}

// The first write error of the outputs, found by a flush, reported.
int check_writes(const ConvertRequest& rq, const Units& u) {
    for (int unit : {u.fem, u.chk, u.usf, u.jnl, u.ros, u.cmb}) {
        if (!recio::is_open(unit)) continue;
        if (const int s = recio::flush(unit); s != 0) return write_failed(rq, u, unit, s);
    }
    return kConversionDone;
}

// A value a writer refused, since a reader of its file would refuse it:
// reported naming the file, the record or line, and the value.
int value_refused(const ConvertRequest& rq, const Units& u, const Refusal& r) {
    MSGPUT(" ERROR - Value its reader refuses: $$$$$$$$$$$$$$$$");
    MSGFTX(r.value);
    MSGPUT("         in");
    MSGATX(1, r.where + " of " + output_name(rq, u, r.unit));
    MSGUSE(2);
    return kConversionFailed;
}

// An output that would take the place of a file this session holds open is
// refused before any output is opened: a model named after the session's
// journal would otherwise put its member list (.JNL) where the journal is.
int outputs_clash(const ConvertRequest& rq, const Units& u) {
    for (int unit : {u.fem, u.chk, u.usf, u.jnl, u.ros, u.cmb}) {
        const std::string name = output_name(rq, u, unit);
        const int holder = recio::unit_of_file(name);
        if (holder == 0) continue;
        const CommandLoopState& s = command_loop_state();
        if (s.journal_open != 0 && holder == s.journal_unit)
            MSGPUT(" ERROR - An output of this model clashes with the session journal:");
        else
            MSGPUT(" ERROR - An output of this model is a file this session has open:");
        MSGPUT("         FILE NAME =");
        MSGATX(1, name);
        MSGPUT("         give the model another name, or the session another journal (/NAME).");
        MSGUSE(2);
        return kConversionFailed;
    }
    return kConversionDone;
}

// Opens the .FEM file and the side files as outputs.
int open_outputs(const ConvertRequest& rq, const Units& u) {
    struct Out {
        int unit;
        std::string prefix, name, ext;
    };
    const Out outs[] = {{u.fem, rq.fem_prefix, fem_name(rq.superelement), ".FEM"},
                        {u.chk, "", rq.model, ".CHK"},
                        {u.usf, "", rq.model, ".USF"},
                        {u.jnl, "", rq.model, ".JNL"},
                        {u.ros, "", rq.model, ".ROS"},
                        {u.cmb, "", rq.model, ".CMB"}};
    for (const Out& o : outs) {
        int ios = 0;
        OPNFIL(o.unit, o.prefix, o.name, o.ext, "NEW", "FORMATTED", ios);
        if (ios != 0) return io_failed(ios, recio::refused_file(file_name_of(o.prefix, o.name, o.ext), ios));
    }
    return kConversionDone;
}

// Builds the model from the parsed tables: materials, member axes, member
// loads, divided members.
int build_model(Model& m, const Units& u) {
    SACMSG(m.dialect == Dialect::kStrucad ? 203 : 103, 0, " ");
    SACMSG(3, 0, " ");
    if (MATSRT(m) != kStepDone) return kConversionFailed;
    SACMSG(4, 0, " ");
    if (MEMAXS(m, u) != kStepDone) return kConversionFailed;
    SACMSG(5, 0, " ");
    if (revload(m, u) != kStepDone) return kConversionFailed;
    SACMSG(6, 0, " ");
    if (SEGMEM(m, u) != kStepDone) return kConversionFailed;
    return kConversionDone;
}

// The .FEM file from IDENT to IEND, with the side-file lines of its steps.
int write_fem(Model& m, const ConvertRequest& rq, const Units& u, const OutputFactors& f, FileLedger& ledger) {
    Writer w{u.fem, f};
    w.ledger = &ledger;
    w.record("IDENT", {1.0, static_cast<double>(rq.superelement), 0.0, 0.0});
    int nrec = 1;
    int ios = 0;
    WDATRC(u.fem, 1, rq.program_name, rq.program_version, rq.program_date, nrec, ios);
    if (ios != 0) return write_failed(rq, u, u.fem, ios);
    FixedText vt[6] = {FixedText(10), FixedText(100), FixedText(10), FixedText(10), FixedText(100), FixedText(11)};
    VERSION_14(vt[0], vt[1], vt[2], vt[3], vt[4], vt[5]);
    WDATRC(u.fem, 1, vt[0].trimmed(), vt[2].trimmed(), vt[5].view(), nrec, ios);
    if (ios != 0) return write_failed(rq, u, u.fem, ios);

    const double water = m.options.water_density * f.density;
    struct Step {
        int message;
        std::function<int()> run;
    };
    const Step steps[] = {
        {8, [&] { return WRITJNT(m, w); }},
        {9, [&] { return WRITMEM(m, u, w, rq.superelement, rq.fem_prefix, water); }},
        {10, [&] { return WRITUNV(m, w); }},
        {11, [&] { return WRITSECT(m, u, w, rq.superelement); }},
        {12, [&] { return WRITTHK(m, w); }},
        {13, [&] { return WRITMAT(m, u, w); }},
        {14, [&] { return WRITECC(m, w); }},
        {15, [&] { return WRITREL(m, w); }},
        {16, [&] { return WRITBND(m, w); }},
        {72, [&] { return WRITSET(m, w); }},
        {17, [&] { return WRITLOD(m, u, w); }},
    };
    for (const Step& s : steps) {
        if (s.message == 16 && m.supports.empty()) continue;
        SACMSG(s.message, 0, " ");
        if (s.run() != kStepDone) return kConversionFailed;
        if (w.refused()) return value_refused(rq, u, w.refusal());
        if (check_writes(rq, u) != kConversionDone) return kConversionFailed;
    }
    w.record("IEND", {0.0, 0.0, 0.0, 0.0});
    return kConversionDone;
}

// The .CMB file from the load records of the complete .FEM file.
int write_combinations(const Model& m, const ConvertRequest& rq, const Units& u, const OutputFactors& f) {
    // The .FEM is read back on its own unit, from the file this run wrote:
    // by name it could be another session's, or missing while that session
    // puts its own in place.
    if (const int e = recio::flush(u.fem); e != 0) return write_failed(rq, u, u.fem, e);
    if (const int e = recio::rewind(u.fem); e != 0) return io_failed(e);
    SACMSG(18, 0, " ");
    Writer cmb{u.cmb, f};
    if (REDLOD_WRITCMB(m, u, cmb) != kStepDone) return kConversionFailed;
    if (cmb.refused()) return value_refused(rq, u, cmb.refusal());
    SACMSG(19, 0, " ");
    return kConversionDone;
}

int run(ConvertRequest& rq, const Units& u) {
    const bool strucad = rq.dialect == Dialect::kStrucad;
    OutputFactors f;
    if (!output_factors(rq.length_choice, rq.force_choice, f)) {
        SACMSG(2, 0, " ");
        return kConversionFailed;
    }
    Files files(u);
    // The model file as typed when it exists, else with its kind's
    // extension; the side files are named from it without that extension.
    const std::string_view ext = strucad ? ".S3D" : ".INP";
    std::string model;
    if (!input_file_name("", rq.model, ext, model)) {
        rq.model.clear();
        return kConversionFailed;
    }
    rq.model = without_extension(model, ext);
    int ios = 0;
    OPNFIL(u.model, "", model, "", "READ", "FORMATTED", ios);
    if (ios != 0) {
        SACMSG(strucad ? 201 : 101, 0, " ");
        rq.model.clear();
        return kConversionFailed;
    }
    note_file_read(model);
    SACMSG(strucad ? 202 : 102, 0, " ");
    Model m;
    m.dialect = rq.dialect;
    m.capacity = static_cast<std::size_t>(std::max(0, rq.work_size));
    Scan scan;
    if (read_cards(m, u.model, scan) != kStepDone) return kConversionFailed;
    if (settle_units(m, scan) != kStepDone) return kConversionFailed;

    if (outputs_clash(rq, u) != kConversionDone) return kConversionFailed;
    if (open_outputs(rq, u) != kConversionDone) return kConversionFailed;
    for (const std::string& line : scan.chk) chk(u, line);
    if (parse_model(m, u, scan) != kStepDone) return kConversionFailed;
    for (CardList& cards : scan.family) cards.clear();  // the tables hold what the cards said
    if (build_model(m, u) != kConversionDone) return kConversionFailed;
    // The .FEM file is counted as its records are written.
    FileLedger fem(fem_census_rules());
    if (write_fem(m, rq, u, f, fem) != kConversionDone) return kConversionFailed;
    if (m.has_combinations && write_combinations(m, rq, u, f) != kConversionDone) return kConversionFailed;
    if (check_writes(rq, u) != kConversionDone) return kConversionFailed;
    // What the outputs hold, for the account to be checked against.
    if (const int e = census_of_outputs(u, fem); e != 0) return io_failed(e);
    if (const int e = files.keep_outputs(); e != 0) return io_failed(e);
    SACMSG(20, 0, " ");
    SACMSG(21, 0, " ");
    return kConversionDone;
}

int entry(Dialect d, FixedText& file, std::string_view fem_prefix, int isuper, int ilen, int iforce,
          std::string_view name, std::string_view version, std::string_view date) {
    ConvertRequest rq;
    rq.dialect = d;
    rq.model = std::string(file.trimmed());
    rq.fem_prefix = std::string(fem_prefix);
    rq.superelement = isuper;
    rq.length_choice = ilen;
    rq.force_choice = iforce;
    rq.program_name = std::string(name);
    rq.program_version = std::string(version);
    rq.program_date = std::string(date);
    const int status = convert_model(rq);
    if (rq.model.empty()) file = "";
    return status;
}

void convert_command(CommandLoopState& s) {
    int chosen = s.convert_choice;
    NXTALT(chosen, s.convert_choice, "CONVERT", kConvertMenu);
    if (TRMNAT()) return;
    s.convert_choice = chosen;
    const bool strucad = chosen == 2;
    FixedText file(260);
    int nchar = 0;
    NXTFIL(file, nchar, s.file_name.view(), strucad ? "STRUCAD FILE NAME" : "SACS FILE NAME");
    if (TRMNAT()) return;
    s.file_name = file.view();
    int length = s.length_unit;
    NXTALT(length, s.length_unit, "OUTPUT UNIT LENGTH", kLengthMenu);
    if (TRMNAT()) return;
    s.length_unit = length;
    int force = s.force_unit;
    NXTALT(force, s.force_unit, "OUTPUT UNIT FORCE", kForceMenu);
    if (TRMNAT()) return;
    s.force_unit = force;
    FixedText prefix(260);
    NXTFIL(prefix, nchar, s.fem_prefix.view(), "FEM FILE PREFIX");
    if (TRMNAT()) return;
    s.fem_prefix = prefix.view();
    int isuper = 1;
    for (;;) {
        NXTINT(isuper, 1, "SUPERELEMENT NUMBER");
        if (TRMNAT()) return;
        if (isuper >= 1 && isuper <= 100000) break;
        MSGPUT("Value must be in the range 1 - 100000");
        MSGUSE(2);
        NEWTRY(1);
    }
    const ProgramIdentity& id = program_identity();
    const int status =
        strucad ? S3DFEM(s.file_name, s.fem_prefix.trimmed(), isuper, length, force, id.name, id.version, id.date)
                : SACFEM(s.file_name, s.fem_prefix.trimmed(), isuper, length, force, id.name, id.version, id.date);
    if (status != kConversionDone) mark_run_failed();
}

}  // namespace

int convert_model(ConvertRequest& request) {
    const Units u;
    // The account of the conversion (services/account.h), printed as its
    // last lines; its verdict marks the run.
    ConversionAccount& a =
        open_account(request.dialect == Dialect::kStrucad ? "CONVERT STRUCAD" : "CONVERT SACS", kHarmless);
    // A line for every kind, with zeros when a model has none of it.
    const std::pair<AccountKind, std::string_view> kLines[] = {
        {AccountKind::kNodes, label::kJoints},           {AccountKind::kElements, label::kMembers},
        {AccountKind::kElements, label::kPlates},        {AccountKind::kProperties, label::kSections},
        {AccountKind::kProperties, label::kPlateGroups}, {AccountKind::kMaterials, label::kMaterials},
        {AccountKind::kLoads, label::kLoadCases},        {AccountKind::kLoads, label::kJointLoads},
        {AccountKind::kLoads, label::kMemberLoads},      {AccountKind::kLoads, label::kDeadLoads},
        {AccountKind::kLoads, label::kCurrents},         {AccountKind::kLoads, label::kWaves},
        {AccountKind::kLoads, label::kSupports},         {AccountKind::kSets, label::kGroups},
        {AccountKind::kCards, label::kModelCards},
    };
    for (const auto& [kind, name] : kLines) a.line(kind, name);
    int status = kConversionFailed;
    try {
        status = run(request, u);
    } catch (const std::bad_alloc&) {
        // The tables of a large model did not fit: reported like a file that
        // could not be opened; the files are closed by then.
        SACMSG(1, 0, " ");
        MSGPUT(" Not enough memory for the tables of the model.");
        MSGUSE(2);
    }
    static_cast<void>(close_account(status == kConversionDone));  // the verdict has marked the run
    return status;
}

int SACFEM(FixedText& file, std::string_view fem_prefix, int isuper, int ilen, int iforce, std::string_view name,
           std::string_view version, std::string_view date) {
    return entry(Dialect::kSacs, file, fem_prefix, isuper, ilen, iforce, name, version, date);
}

int S3DFEM(FixedText& file, std::string_view fem_prefix, int isuper, int ilen, int iforce, std::string_view name,
           std::string_view version, std::string_view date) {
    return entry(Dialect::kStrucad, file, fem_prefix, isuper, ilen, iforce, name, version, date);
}

void register_commands() { register_command("CONVERT", convert_command); }

}  // namespace brx::sacs
