// The census of a conversion's outputs: what the .FEM file and the
// wave-load input (.ROS) hold, for the account to set its carried figures
// against (services/account.h).
//
// What holds:
//  - the .FEM file is counted as it is written: its writer hands each
//    record to the services' ledger of an interface file (FileLedger), which
//    counts by the rules below: a node a GNODE record, an element
//    a GELMNT1 record (plates, of types 24 and 25, by their own label), a
//    property a GBEAMG or GELTH record, a material a MISOSEL record, a set
//    a TDSETNAM record, and loads a record each: TDLOAD (a load case's
//    name), BNLOAD (a joint load), BELOAD1 (a member load or a part of one),
//    BGRAV (a dead load), BNBCD (a support);
//  - the .ROS file is counted here: a wave a SEA card, a current point a
//    line of a CRNT block but its last (the profile's end the block adds);
//  - the references of the .FEM file are checked by the services' table
//    (services/references.h): an element's nodes, material, section or
//    thickness, unit vector, fixation and eccentricity, a load's node or
//    element; one that does not resolve is an item left out in the
//    account, lost (no reason of the converter's written list is one);
//  - the .ROS file is read on the unit that wrote it, rewound: never
//    reopened by name, which another session converting in the folder may
//    hold; fem_census counts a .FEM file open on a unit as the ledger counts
//    the written one (for a file of another run).
#include <span>
#include <string>

#include "convert/sacs/internal/model.h"
#include "platform/recio.h"
#include "services/account.h"
#include "services/census.h"

namespace brx::sacs::detail {

namespace {

bool plate_element(std::span<const float> w) { return w.size() > 3 && (w[3] == 24.0f || w[3] == 25.0f); }
long long plates(std::span<const float> w) { return plate_element(w) ? 1 : 0; }
long long not_plates(std::span<const float> w) { return plate_element(w) ? 0 : 1; }

constexpr CensusRule kFemRules[] = {
    {"GNODE", AccountKind::kNodes, ""},
    {"GELMNT1", AccountKind::kElements, label::kPlates, plates},
    {"GELMNT1", AccountKind::kElements, "", not_plates},
    {"GBEAMG", AccountKind::kProperties, ""},
    {"GELTH", AccountKind::kProperties, ""},
    {"MISOSEL", AccountKind::kMaterials, ""},
    {"TDSETNAM", AccountKind::kSets, ""},
    {"TDLOAD", AccountKind::kLoads, label::kLoadCases},
    {"BNLOAD", AccountKind::kLoads, label::kJointLoads},
    {"BELOAD1", AccountKind::kLoads, ""},
    {"BGRAV", AccountKind::kLoads, label::kDeadLoads},
    {"BNBCD", AccountKind::kLoads, label::kSupports},
};

// The waves and current points of the wave-load input on UNIT, from its
// start.
int wave_input_census(int unit, OutputCensus& census) {
    if (const int st = recio::rewind(unit); st != 0) return st;
    long long waves = 0, points = 0, block = 0;  // block: the lines of the CRNT block in hand
    std::string line;
    for (;;) {
        const int st = recio::read_line(unit, line);
        if (st == recio::kEndOfFile) break;
        if (st != 0) return st;
        if (block > 0 && line.starts_with(' ')) {
            ++block;
            continue;
        }
        if (block > 0) points += block - 1;
        block = line.starts_with("CRNT") ? 1 : 0;
        if (line.starts_with("SEA ")) ++waves;
    }
    if (block > 0) points += block - 1;
    census.add(AccountKind::kLoads, label::kWaves, waves);
    census.add(AccountKind::kLoads, label::kCurrents, points);
    return 0;
}

}  // namespace

OutputCensus fem_census(int unit, int& status) {
    return formatted_unit_census(unit, kFemRules, status, kConvertSacsReferences);
}

CensusRules fem_census_rules() { return kFemRules; }

int census_of_outputs(const Units& u, const FileLedger& fem) {
    if (const int st = recio::flush(u.ros); st != 0) return st;
    OutputCensus census = fem.census(kConvertSacsReferences);
    if (const int st = wave_input_census(u.ros, census); st != 0) return st;
    current_account().written(census);
    return 0;
}

}  // namespace brx::sacs::detail
