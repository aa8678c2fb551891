// The file-type table: the main program's fixed file conventions, filled
// once at start-up and read through the accessors.
#include <array>

#include "base/message.h"
#include "services/internal/state.h"
#include "services/services.h"

namespace brx {
namespace {

struct TypeRow {
    std::string_view name, ext, form;
};

constexpr std::array<TypeRow, kFileTypes> kTypes = {{
    {"KIN-DIRECT-ACCESS", ".KIN", "KULMEX"},
    {"KIF-FORMATTED", ".KIF", "FORMATTED"},
    {"KIU-UNFORMATTED", ".KIU", "UNFORMATTED"},
    {"RES-FORMATTED", ".RES", "FORMATTED"},
    {"RES-UNFORMATTED", ".RES", "UNFORMATTED"},
    {"FEM-FORMATTED", ".FEM", "FORMATTED"},
    {"FASTRUDL", ".FAS", "FORMATTED"},
    {"PATRAN", ".OUT", "FORMATTED"},
    {"INTERGRAPH", ".IRM", "FORMATTED"},
    {"STEP-FORMATTED", ".STEP", "FORMATTED"},
    {"IEEE-UNFORMATTED", ".KIU_IEEE", "IEEE-UNFORMATTED"},
    {"VAX-UNFORMATTED", ".KIU_VAX", "VAX-UNFORMATTED"},
    {"TIMESERIES-TABLE", ".DAT", "FORMATTED"},
    {"ANSYS", ".cdb", "FORMATTED"},
}};

FileTypeTable& table_storage() { return services_state().file_types; }

// The table as the accessors see it: filled on first use when start-up has
// not filled it yet, so an accessor never hands out an empty field.
const FileTypeTable& table() {
    if (!table_storage().filled) NI3781();
    return table_storage();
}

}  // namespace

std::string_view file_type_name(int itype) {
    if (itype < 1 || itype > kFileTypes) return {};
    return kTypes[static_cast<std::size_t>(itype - 1)].name;
}

FileTypeTable& file_type_table() {
    if (!table_storage().filled) NI3781();
    return table_storage();
}

int TSLDEF() {
    table_storage().tessolant = {1, 1, -1, 1};
    return kCommandDone;
}

void NI3781() {
    FileTypeTable& t = table_storage();
    t = FileTypeTable{};
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        t.ext[i] = FixedText(80, kTypes[i].ext);
        t.form[i] = FixedText(80, kTypes[i].form);
    }
    t.journal_ext = ".JNL";
    t.filled = true;
    if (TSLDEF() != kCommandDone) MSGSYS("NI3781");
}

void GETIOU(int& iunin, int& iunout) {
    iunin = table().term_in;
    iunout = table().term_out;
}

void GETPFX(FixedText& prefix) { prefix = table().prefix.view(); }

void GETJNU(int& iunit, FixedText& ext) {
    iunit = table().journal_unit;
    ext = table().journal_ext.view();
}

void GETCMU(int& iunit, FixedText& ext) {
    iunit = table().command_unit;
    ext = table().journal_ext.view();
}

void GETUNT(int& iurd, int& iuwr, std::span<int, 2> iumd) {
    GETUNT(iurd, iuwr);
    iumd[0] = table().md_units[0];
    iumd[1] = table().md_units[1];
}

void GETUNT(int& iurd, int& iuwr) {
    iurd = table().read_unit;
    iuwr = table().write_unit;
}

void GETANU(int& iunit) { iunit = table().ansys_unit; }

int GETWPR() { return table().words_per_real; }

void GETEXT(int itype, FixedText& ext, FixedText& form) {
    if (itype < 1 || itype > kFileTypes) {
        MSGPUT("FILE TYPE OUT OF RANGE: $$$$$$");
        MSGFIN(itype);
        MSGSYS("GETEXT");
    }
    ext = table().ext[static_cast<std::size_t>(itype - 1)].view();
    form = table().form[static_cast<std::size_t>(itype - 1)].view();
}

}  // namespace brx
