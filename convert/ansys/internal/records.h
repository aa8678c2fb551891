// The reader's second half: the model store turned into input interface
// records of the working file (nodes, elements with their properties, unit
// vectors and eccentricities, materials, sets and loads), and the shared
// helpers of both directions for records and messages.
//
// What holds:
//  - only elements of a translated type whose nodes are all in the store
//    get records; the others are reported and skipped, and the internal
//    numbers of nodes and elements run 1, 2, 3 ... without gaps;
//  - a record that cannot be placed (a load on a node without an internal
//    number, a beam load on an element that is not a beam) is reported and
//    skipped; the others are still written;
//  - every write failure of the working file ends the step with its status.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/state.h"
#include "convert/ansys/internal/store.h"
#include "services/census.h"

namespace brx::ansys {

// The element axes of a beam (ANCTRA): the rows x (from FIRST to LAST), y =
// U x x and z = U, each of unit length; T maps global to element axes. False
// when the beam has no length or U is zero (T then holds what came of it).
bool beam_axes(const std::array<double, 3>& first, const std::array<double, 3>& last, const std::array<double, 3>& u,
               std::array<std::array<double, 3>, 3>& t);
// E in element axes turned into global axes: T transposed applied to E
// (TRINVS, then MXMULT).
std::array<double, 3> to_global(const std::array<std::array<double, 3>, 3>& t, const std::array<double, 3>& e);

// ANSERR: the converter's failure report.
void ANSERR(int code, std::string_view routine, std::string_view dtype);

// ANAMSG: the report of an allocation of ARRAY with DIMENSION entries by
// ROUTINE that returned STATUS (a blank line only for status 0).
void ANAMSG(std::string_view routine, std::string_view array, long long dimension, int status);

// A record written with PRES73 (W[0] is set to its word count). 7305 and the
// statuses in ALSO_OK count as success; another failure is reported through
// ANSERR and returned.
[[nodiscard]] int put_record(std::string_view name, std::vector<float>& w, std::initializer_list<int> also_ok = {});
// A text record (TDSECT, TDMATER, TDSETNAM): the number and its name.
[[nodiscard]] int put_name(std::string_view name, int number, std::string_view text);

// The element type entry of KARVO type CODE; nullptr when not translated.
const ElementTypeEntry* element_entry(int code);
// ANELTY: the entry for a shape class and an ANSYS search type.
const ElementTypeEntry* find_entry(int shape, int ansys_type);
// The shape class of an element of ANSYS type T (EBSHAP), 0 when unknown.
int shape_of(int t, const Element& e);

// The centroid of beam section SET (kinds 500 to 505, values as SECDATA
// gives them) from the point its offsets are measured from; false when the
// shape has no area.
[[nodiscard]] bool section_centroid(const RealSet& set, std::array<double, 3>& c);

// ANRFEM: READ ANSYS after its dialogue: the main file open on UNIT and the
// loadstep files the state asks for into superelement type SETYPE of the
// selected working file. 0, or the status of the failed step (reported).
[[nodiscard]] int ANRFEM(int unit, int setype);
// ANPFEM: WRITE ANSYS after its dialogue, with the default answers: the
// selected superelement into the main file on MAIN and its load cases into
// the loadcase file on SIDE. 0, or the failing step's status (reported).
[[nodiscard]] int ANPFEM(int main, int side);

// A parsed model of neither an element nor a point mass, or whose elements
// are none of a type this converter translates (and that has no point
// mass), is refused: the reason is given (severity 2) and -1 returned; 0
// otherwise. Nothing is written.
[[nodiscard]] int check_translated(const ModelStore& store, const AnsysState& st);

// Counts the nodes and elements of the parsed model in the account of the
// READ as read (those a later row gave again too).
void account_read(const ModelStore& store, const AnsysState& st);

// The interface records of the parsed model (ANINUM, then ANWIFD with loads
// only false). 0, or the failing step's status (reported).
[[nodiscard]] int write_model_records(ModelStore& store, AnsysState& st);

// The census rules of what READ ANSYS writes (services/census.h), in the
// units of its account.
CensusRules read_census_rules();
// The lines of the READ's account that are printed also when nothing of
// them is met (the loads by kind).
void account_lines();

}  // namespace brx::ansys
