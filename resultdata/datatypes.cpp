// The interface data type table and KIFTYP.
#include "resultdata/toolkit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/message.h"
#include "resultdata/internal/state.h"

namespace brx {
namespace {

// A field triple; an empty kind stands for four NUL characters.
struct FieldTriple {
    // Kept as a view of the literal in the table below, which lives as long as the program.
    // Several kinds may stand at different words of one record: GNODE has NODE at word 3 and again
    // at word 2.
    std::string_view kind;
    // The word of the record the field stands in, word 1 being the count. A value of -1 marks a
    // field without a fixed word (a list, or one placed by the record's counts), and 0 goes with
    // an empty kind. field_words takes up only positions 1 to 31; KIFTYP hands out the value as it
    // stands.
    int pos;
    // Handed out by KIFTYP unchanged; nothing in the look-up by name or in field_words depends on
    // it.
    int code;
};

// One slot; an empty name marks an empty slot.
struct InterfaceDataType {
    // At most 8 characters and written without padding. Comparisons therefore strip trailing
    // blanks from the caller's name, and the hashed table pads this one.
    std::string_view name;
    // Exactly 4 characters for a named slot, which table_consistent checks; empty only in an empty
    // slot, where KIFTYP answers four NULs.
    std::string_view cls;
    // At most 50 characters, the width KIFTYP fills with NULs for an empty slot.
    std::string_view descr;
    // Passed on to the caller of KIFTYP as they stand; no branch here tests them.
    int flag1, flag2, flag3;
    // N1 stands before N2 in the initializers, but the fields in ID stand the other way round.
    // HIERARCH has N1 = 1 and N2 = 1: id[0] (HIER, word 2) is its reference value and id[1] (SUPE,
    // word 3) the further one. MISOSEL has N1 = 1 and N2 = 0, so its id[0] is a further field
    // already.
    int n1;  // further identifier fields
    int n2;  // reference value fields
    // The number of entries of REF in use. The entries past it are value-initialised filler, with
    // an empty kind and position 0, and no loop reaches them.
    int n3;  // reference fields
    std::array<FieldTriple, kMaxIdentifierFields> id;  // the N2 reference value fields, then the N1 others
    std::array<FieldTriple, kMaxReferenceFields> ref;
};

// clang-format off
constexpr std::array<InterfaceDataType, kInterfaceDataTypeSlots> kDataTypes = {{
    {"IDENT", "GENE", "Superelement - identification", 0, 0, 0, 1, 0, 0, {{{"SUPE", 3, 2}}}, {}},  // 1
    {"TEXT", "GENE", "Text - free text lines", 0, 1, 1, 0, 0, 0, {}, {}},  // 2
    {"DATE", "GENE", "Text - date and program identification", 0, 1, 1, 0, 0, 0, {}, {}},  // 3
    {"TDSUPNAM", "HIER", "Superelement - name and desciption", 1, 1, 0, 1, 1, 0, {{{"HIER", 2, 1}, {"NAME", 5, 2}}}, {}},  // 4
    {"HIERARCH", "HIER", "Superelement - hierarchy", 0, 0, 0, 1, 1, 3, {{{"HIER", 2, 1}, {"SUPE", 3, 2}}}, {{{"HTRN", 6, 1}, {"HIER", 7, 1}, {"HIER", -1, 1}}}},  // 5
    {"HSUPTRAN", "HIER", "Superelement - transformation", 0, 0, 0, 0, 1, 0, {{{"HTRN", 2, 1}}}, {}},  // 6
    {"HSUPSTAT", "HIER", "Superelement - statistics", 0, 0, 0, 0, 1, 0, {{{"HTRN", 2, 1}}}, {}},  // 7
    {"TDMATER", "MODL", "Material - name and description", 1, 1, 0, 1, 1, 0, {{{"MATE", 2, 2}, {"NAME", 5, 2}}}, {}},  // 8
    {"MISOSEL", "MODL", "Material - isotropic, linear elastic", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 9
    {"MISOPL", "MODL", "Material - isotropic, plastic", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 10
    {"MISOHL", "MODL", "Material - isotropic, heat conduction, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 11
    {"MISOHNL", "MODL", "Material - isotropic, heat conduction, nonlinear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 12
    {"MISOEML", "MODL", "Material - isotropic, electromagnetic, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 13
    {"MISOAL", "MODL", "Material - isotropic, acoustic, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 14
    {"MORSMEL", "MODL", "Material - anisotropic, membrane, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 15
    {"MORSSEL", "MODL", "Material - orthotropic, shell, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 16
    {"MORSSOL", "MODL", "Material - anisotropic, solid, linear", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 17
    {"MAXSPR", "MODL", "Material - axial spring", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 18
    {"MAXDMP", "MODL", "Material - axial damper", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 19
    {"MGSPRNG", "MODL", "Material - spring to ground", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 20
    {"MGDAMP", "MODL", "Material - damper to ground", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 21
    {"MSHGLSP", "MODL", "Material - general two-node spring", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 22
    {"MGLMASS", "MODL", "Material - general two-node mass", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 23
    {"MGLDAMP", "MODL", "Material - general two-node damper", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 24
    {"MGMASS", "MODL", "Material - one-node mass", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 25
    {"MISTEL", "MODL", "Material - isotropic, elastic-plastic", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 26
    {"MTENOL", "MODL", "Material - tension or compression only", 0, 0, 0, 1, 0, 0, {{{"MATE", 2, 2}}}, {}},  // 27
    {"TDSECT", "MODL", "Section - name and description", 1, 1, 0, 1, 1, 0, {{{"SECT", 2, 1}, {"NAME", 5, 2}}}, {}},  // 28
    {"GELTH", "MODL", "Section - thickness of shells and membranes", 0, 0, 0, 0, 1, 0, {{{"SECT", 2, 1}}}, {}},  // 29
    {"GBEAMG", "MODL", "Section - general beam properties", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 30
    {"GIORH", "MODL", "Section - I or H beam", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 31
    {"GUSYI", "MODL", "Section - unsymmetrical I beam", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 32
    {"GCHAN", "MODL", "Section - channel beam", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 33
    {"GBOX", "MODL", "Section - box beam", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 34
    {"GPIPE", "MODL", "Section - pipe", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 35
    {"GBARM", "MODL", "Section - massive bar", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 36
    {"GTONP", "MODL", "Section - T on plate", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 37
    {"GDOBO", "MODL", "Section - double bottom", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 38
    {"GLSEC", "MODL", "Section - L section", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 39
    {"GIORHR", "MODL", "Section - I or H beam with rounded corners", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 40
    {"GCHANR", "MODL", "Section - channel beam with rounded corners", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 41
    {"GLSECR", "MODL", "Section - L section with rounded corners", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 42
    {"TSLAYER", "MODL", "Section - layer name and description", 1, 1, 0, 1, 1, 0, {{{"SECT", 2, 1}, {"NAME", 5, 2}}}, {}},  // 43
    {"GSLAYER", "MODL", "Section - layered shell layers", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 44
    {"GSLPLATE", "MODL", "Section - stiffened plate", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 45
    {"GSLSTIFF", "MODL", "Section - plate stiffener", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 46
    {"GSEPSPEC", "MODL", "Section - specified section properties", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 47
    {"GECC", "MODL", "Section - eccentricity", 0, 0, 0, 1, 0, 0, {{{"SECT", 2, 1}}}, {}},  // 48
    {"TDSCONC", "MODL", "Concept - name and description", 1, 1, 0, 1, 1, 0, {{{"ICON", 2, 1}, {"NAME", 5, 2}}}, {}},  // 49
    {"SCONCEPT", "MODL", "Concept - structure concept", 1, 0, 0, 1, 0, 0, {{{"ICON", 3, 1}}}, {}},  // 50
    {"SCONMESH", "MODL", "Concept - mesh of a structure concept", 1, 0, 0, 1, 0, 0, {{{"ICON", 3, 1}}}, {}},  // 51
    {"SCONPLIS", "MODL", "Concept - list of structure concepts", 1, 0, 0, 1, 0, 0, {{{"ICON", 3, 1}}}, {}},  // 52
    {},  // 53: empty
    {"SPROSELE", "MODL", "Concept - property selection", 1, 0, 0, 1, 0, 0, {{{"ISEL", 3, 1}}}, {}},  // 54
    {"SPROSECT", "MODL", "Concept - section property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 55
    {"SPROMATR", "MODL", "Concept - material property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 56
    {"SPROSEGM", "MODL", "Concept - segment property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 57
    {"SPROHYDR", "MODL", "Concept - hydrodynamic property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 58
    {"SPROCODE", "MODL", "Concept - code check property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 59
    {"SPROORIE", "MODL", "Concept - orientation property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 60
    {"SPROECCE", "MODL", "Concept - eccentricity property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 61
    {"SPROPILE", "MODL", "Concept - pile property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 62
    {"SPROSOIL", "MODL", "Concept - soil property", 1, 0, 0, 1, 0, 0, {{{"IVAL", 3, 1}}}, {}},  // 63
    {"BNTRCOS", "MODL", "Node - transformation by direction cosines", 0, 0, 0, 0, 1, 0, {{{"TRAN", 2, 1}}}, {}},  // 64
    {"GUNIVEC", "MODL", "Element - unit vector of beam local axes", 0, 0, 0, 0, 1, 0, {{{"TRAN", 2, 1}}}, {}},  // 65
    {"GECCEN", "MODL", "Element - eccentricity vector", 0, 0, 0, 0, 1, 0, {{{"ECCE", 2, 1}}}, {}},  // 66
    {"GELINT", "MODL", "Element - integration points", 0, 0, 0, 0, 1, 0, {{{"ECCE", 2, 1}}}, {}},  // 67
    {"BELFIX", "MODL", "Element - fixation of element ends", 0, 0, 0, 0, 1, 0, {{{"FIXA", 2, 1}}}, {}},  // 68
    {"MTEMP", "MODL", "Material - temperature dependence", 0, 0, 0, 0, 1, 0, {{{"OTHE", 2, 1}}}, {}},  // 69
    {"TDNODE", "MODL", "Node - name and description", 1, 1, 0, 1, 1, 0, {{{"NODE", 2, 1}, {"NAME", 5, 2}}}, {}},  // 70
    {"GNODE", "MODL", "Node - internal and external number", 0, 0, 0, 1, 1, 0, {{{"NODE", 3, 1}, {"NODE", 2, 2}}}, {}},  // 71
    {"GCOORD", "MODL", "Node - coordinates", 0, 0, 0, 0, 1, 0, {{{"NODE", 2, 1}}}, {}},  // 72
    {"BNBCD", "MODL", "Node - boundary conditions", 0, 0, 0, 0, 1, 0, {{{"NODE", 2, 1}}}, {}},  // 73
    {"BNIEQ", "MODL", "Node - linear dependence on one node", 0, 0, 0, 1, 0, 1, {{{"NODE", 2, 1}}}, {{{"NODE", 3, 1}}}},  // 74
    {"BLDEP", "MODL", "Node - linear dependence", 0, 0, 0, 1, 0, 1, {{{"NODE", 2, 1}}}, {{{"NODE", -1, 1}}}},  // 75
    {"BQDP", "MODL", "Node - simple linear dependence", 0, 0, 0, 0, 1, 1, {{{"NODE", 2, 1}}}, {{{"NODE", -1, 1}}}},  // 76
    {"BNDOF", "MODL", "Node - degrees of freedom in local system", 0, 0, 0, 0, 1, 1, {{{"NODE", 2, 1}}}, {{{"TRAN", -1, 1}}}},  // 77
    {"BNMASS", "MODL", "Node - nodal mass", 0, 0, 0, 0, 1, 0, {{{"NODE", 2, 1}}}, {}},  // 78
    {"TDELEM", "MODL", "Element - name and description", 1, 1, 0, 1, 1, 0, {{{"ELEM", 2, 1}, {"NAME", 5, 2}}}, {}},  // 79
    {"GELMNT1", "MODL", "Element - data and node connectivity", 0, 0, 0, 1, 1, 1, {{{"ELEM", 3, 1}, {"ELEM", 2, 2}}}, {{{"NODE", -1, 1}}}},  // 80
    {"GELMNT2", "MODL", "Element - subelement connectivity", 0, 0, 0, 1, 1, 1, {{{"ELEM", 2, 1}, {"", 0, 0}}}, {{{"NODE", -1, 1}}}},  // 81
    {"GELREF1", "MODL", "Element - references", 0, 0, 0, 0, 1, 5, {{{"ELEM", 2, 1}}}, {{{"MATE", 3, 2}, {"SECT", -1, 3}, {"TRAN", -1, 3}, {"ECCE", -1, 1}, {"FIXA", -1, 1}}}},  // 82
    {"MTRSOL", "MODL", "Matrix element - solid", 0, 0, 0, 0, 1, 0, {{{"ELEM", 2, 1}}}, {}},  // 83
    {"MTRMEL", "MODL", "Matrix element - mass", 0, 0, 0, 0, 1, 0, {{{"ELEM", 2, 1}}}, {}},  // 84
    {"MTRSEL", "MODL", "Matrix element - stiffness", 0, 0, 0, 0, 1, 0, {{{"ELEM", 2, 1}}}, {}},  // 85
    {"BEMASS1", "MODL", "Element - additional mass", 0, 0, 0, 0, 1, 0, {{{"ELEM", 3, 1}}}, {}},  // 86
    {"BEDRAG1", "MODL", "Element - drag coefficients", 0, 0, 0, 0, 1, 0, {{{"ELEM", 3, 1}}}, {}},  // 87
    {"TDSETNAM", "MODL", "Set - name and description", 1, 1, 0, 1, 1, 0, {{{"GSET", 2, 1}, {"NAME", 5, 2}}}, {}},  // 88
    {"GSETMEMB", "MODL", "Set - members", 1, 0, 1, 0, 3, 2, {{{"GSET", 2, 1}, {"GSET", 3, 1}, {"GSET", 4, 1}}}, {{{"NODE", -1, 1}, {"ELEM", -1, 1}}}},  // 89
    {"TDLOAD", "LOAD", "Load - name and description", 1, 1, 0, 1, 1, 0, {{{"LOAD", 2, 1}, {"NAME", 5, 2}}}, {}},  // 90
    {"BGRAV", "LOAD", "Load - gravity", 0, 0, 1, 0, 1, 0, {{{"LOAD", 2, 1}}}, {}},  // 91
    {"BNLOAD", "LOAD", "Load - node force", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},  // 92
    {"BNDISPL", "LOAD", "Load - node prescribed displacement", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},  // 93
    {"BRIGAC", "LOAD", "Load - rigid body acceleration", 0, 0, 0, 0, 1, 0, {{{"LOAD", 2, 1}}}, {}},  // 94
    {"BRIGVE", "LOAD", "Load - rigid body velocity", 0, 0, 0, 0, 1, 0, {{{"LOAD", 2, 1}}}, {}},  // 95
    {"BRIGDI", "LOAD", "Load - rigid body displacement", 0, 0, 0, 0, 1, 0, {{{"LOAD", 2, 1}}}, {}},  // 96
    {"BNTEMP", "LOAD", "Load - node temperature", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},  // 97
    {"BNACCLO", "LOAD", "Load - node acceleration", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},  // 98
    {"BNWALO", "LOAD", "Load - node wave load", 0, 0, 0, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 3, 1}}}, {}},  // 99
    {"BNLOAX", "LOAD", "Load - node load in local system", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},  // 100
    {"BEUSLO", "LOAD", "Load - element surface load", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 101
    {"BEUVLO", "LOAD", "Load - element volume load", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 102
    {"BELLO2", "LOAD", "Load - element line load", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 103
    {"BELOAD1", "LOAD", "Load - beam element load", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 104
    {"BEWALO1", "LOAD", "Load - element wave load", 0, 0, 0, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 3, 1}}}, {}},  // 105
    {"BELLAX", "LOAD", "Load - element line load in local system", 0, 0, 0, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 106
    {"BEISTE", "LOAD", "Load - element initial strain", 0, 0, 1, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 107
    {"BSELL", "LOAD", "Load - subelement load combination", 0, 0, 0, 0, 2, 1, {{{"LOAD", 2, 1}, {"ELEM", 3, 1}}}, {{{"LOAD", -1, 1}}}},  // 108
    {"BNINCO", "LOAD", "Load - node initial condition", 0, 0, 0, 0, 2, 0, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},  // 109
    {"TDRESREF", "RESU", "Result - name and description", 1, 1, 0, 1, 1, 0, {{{"IRES", 2, 1}, {"NAME", 5, 2}}}, {}},  // 110
    {"RDRESREF", "RESU", "Result - result case reference", 0, 0, 0, 1, 1, 0, {{{"IRES", 2, 1}, {"ERES", -1, 2}}}, {}},  // 111
    {"RDRESCMB", "RESU", "Result - result case combination", 0, 0, 0, 0, 1, 1, {{{"IRES", 2, 1}}}, {{{"IRES", -1, 1}}}},  // 112
    {"RBLODCMB", "RESU", "Result - load combination", 0, 0, 0, 0, 1, 1, {{{"IRES", 2, 1}}}, {{{"LOAD", -1, 1}}}},  // 113
    {"RDMLFACT", "RESU", "Result - modal load factors", 0, 0, 0, 0, 1, 1, {{{"IRES", 2, 1}}}, {{{"CDVA", 3, 1}}}},  // 114
    {"RDNODRES", "RESU", "Result - node result definition", 1, 0, 0, 0, 1, 0, {{{"CDVA", 2, 1}}}, {}},  // 115
    {"RDNODREA", "RESU", "Result - node reaction definition", 1, 0, 0, 0, 1, 0, {{{"CDVA", 2, 1}}}, {}},  // 116
    {"RDNODBOC", "RESU", "Result - boundary condition definition", 1, 0, 0, 0, 1, 0, {{{"BCON", 2, 1}}}, {}},  // 117
    {"RDSTRESS", "RESU", "Result - stress definition", 1, 0, 0, 0, 1, 0, {{{"CSTR", 2, 1}}}, {}},  // 118
    {"RDSTRAIN", "RESU", "Result - strain definition", 1, 0, 0, 0, 1, 0, {{{"CSTN", 2, 1}}}, {}},  // 119
    {"RDFORCES", "RESU", "Result - section force definition", 1, 0, 0, 0, 1, 0, {{{"CFOR", 2, 1}}}, {}},  // 120
    {"RDELNFOR", "RESU", "Result - element node force definition", 1, 0, 0, 0, 1, 0, {{{"CEFR", 2, 1}}}, {}},  // 121
    {"RDPOINTS", "RESU", "Result - result points of an element", 0, 0, 0, 0, 2, 1, {{{"IRPA", 2, 1}, {"ELEM", 3, 1}}}, {{{"ICOR", 4, 1}}}},  // 122
    {"RDIELCOR", "RESU", "Result - element result point coordinates", 0, 0, 0, 0, 1, 0, {{{"ICOR", 2, 1}}}, {}},  // 123
    {"RSUPTRAN", "RESU", "Result - superelement transformation", 0, 0, 0, 0, 1, 0, {{{"RTRN", 2, 1}}}, {}},  // 124
    {"RVNODDIS", "RESU", "Result - node displacements", 0, 0, 0, 0, 2, 1, {{{"IRES", 2, 1}, {"NODE", 3, 1}}}, {{{"CDVA", 4, 1}}}},  // 125
    {"RVNODVEL", "RESU", "Result - node velocities", 0, 0, 0, 0, 2, 1, {{{"IRES", 2, 1}, {"NODE", 3, 1}}}, {{{"CDVA", 4, 1}}}},  // 126
    {"RVNODACC", "RESU", "Result - node accelerations", 0, 0, 0, 0, 2, 1, {{{"IRES", 2, 1}, {"NODE", 3, 1}}}, {{{"CDVA", 4, 1}}}},  // 127
    {"RVNODREA", "RESU", "Result - node reactions", 0, 0, 0, 0, 2, 2, {{{"IRES", 2, 1}, {"NODE", 3, 1}}}, {{{"CDVA", 4, 1}, {"BCON", 5, 1}}}},  // 128
    {"RVSTRESS", "RESU", "Result - element stresses", 0, 0, 0, 0, 2, 2, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {{{"IRPA", 4, 1}, {"CSTR", 5, 1}}}},  // 129
    {"RVSTRAIN", "RESU", "Result - element strains", 0, 0, 0, 0, 2, 2, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {{{"IRPA", 4, 1}, {"CSTN", 5, 1}}}},  // 130
    {"RVFORCES", "RESU", "Result - element section forces", 0, 0, 0, 0, 2, 2, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {{{"IRPA", 4, 1}, {"CFOR", 5, 1}}}},  // 131
    {"RVELNFOR", "RESU", "Result - element node forces", 0, 0, 0, 0, 2, 2, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {{{"IRPA", 4, 1}, {"CEFR", 5, 1}}}},  // 132
    {"RVFATDAM", "RESU", "Result - element fatigue damage", 0, 0, 0, 0, 2, 0, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {}},  // 133
    {"TDSERIES", "SERI", "Series - name and description", 1, 1, 0, 1, 1, 0, {{{"ISER", 2, 1}, {"NAME", 5, 2}}}, {}},  // 134
    {"RSUMLOAD", "RESU", "Result - sum of loads", 0, 0, 0, 0, 1, 1, {{{"IRES", 2, 1}}}, {{{"", 0, 0}}}},  // 135
    {"RSUMREAC", "RESU", "Result - sum of reactions", 0, 0, 0, 0, 1, 1, {{{"IRES", 2, 1}}}, {{{"", 0, 0}}}},  // 136
    {"RSUMMASS", "RESU", "Result - sum of masses", 0, 0, 0, 0, 0, 0, {}, {}},  // 137
    {"RDSERIES", "SERI", "Series - result series definition", 1, 0, 0, 0, 1, 5, {{{"ISER", 2, 1}}}, {{{"IRES", 3, 1}, {"ELEM", -1, 1}, {"NODE", -1, 1}, {"IABS", -1, 1}, {"IORD", -1, 1}}}},  // 138
    {"RVORDINA", "SERI", "Series - ordinate values", 1, 0, 0, 0, 2, 0, {{{"IORD", 2, 1}, {"IDXO", 3, 1}}}, {}},  // 139
    {"RVABSCIS", "SERI", "Series - abscissa values", 1, 0, 0, 0, 2, 0, {{{"IABS", 2, 1}, {"IDXA", 3, 1}}}, {}},  // 140
    {"W1EXFORC", "WHYD", "Hydrodynamics - first order exciting forces", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 141
    {"W1MOTION", "WHYD", "Hydrodynamics - first order motions", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 142
    {"W1VELOCI", "WHYD", "Hydrodynamics - first order velocities", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 143
    {"W1ACCELE", "WHYD", "Hydrodynamics - first order accelerations", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 144
    {"W1SFORCE", "WHYD", "Hydrodynamics - first order section forces", 1, 0, 0, 0, 3, 0, {{{"BCON", 2, 1}, {"WSEC", 3, 1}, {"WRES", 4, 1}}}, {}},  // 145
    {"W2EXFDIF", "WHYD", "Hydrodynamics - second order difference forces", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 146
    {"W2EXFSUM", "WHYD", "Hydrodynamics - second order sum forces", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 147
    {"W2FLUDIF", "WHYD", "Hydrodynamics - second order difference kinematics", 1, 0, 0, 0, 2, 0, {{{"WRES", 2, 1}, {"FKPN", 3, 1}}}, {}},  // 148
    {"W2FLUSUM", "WHYD", "Hydrodynamics - second order sum kinematics", 1, 0, 0, 0, 2, 0, {{{"WRES", 2, 1}, {"FKPN", 3, 1}}}, {}},  // 149
    {"W2HDRIFT", "WHYD", "Hydrodynamics - horizontal drift forces", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 150
    {"W2MDRIFT", "WHYD", "Hydrodynamics - mean drift forces", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 151
    {"WBODY", "WHYD", "Hydrodynamics - body definition", 1, 0, 0, 0, 1, 0, {{{"BCON", 2, 1}}}, {}},  // 152
    {"WDRESREF", "WHYD", "Hydrodynamics - result reference", 1, 0, 0, 0, 1, 0, {{{"WRES", 2, 1}}}, {}},  // 153
    {"WFKPOINT", "WHYD", "Hydrodynamics - fluid kinematics point", 1, 0, 0, 0, 1, 0, {{{"FKPN", 2, 1}}}, {}},  // 154
    {"WFLUIDKN", "WHYD", "Hydrodynamics - fluid kinematics", 1, 0, 0, 0, 2, 0, {{{"WRES", 2, 1}, {"FKPN", 3, 1}}}, {}},  // 155
    {"WGLOBDEF", "WHYD", "Hydrodynamics - global definitions", 1, 0, 0, 0, 0, 0, {}, {}},  // 156
    {"WGRESPON", "WHYD", "Hydrodynamics - global response", 1, 0, 0, 0, 3, 0, {{{"BCON", 2, 1}, {"GRES", 3, 1}, {"WRES", 4, 1}}}, {}},  // 157
    {"WSECTION", "WHYD", "Hydrodynamics - section definition", 1, 0, 0, 0, 2, 0, {{{"BODY", 2, 2}, {"WSEC", 3, 1}}}, {}},  // 158
    {"TDBODNAM", "WHYD", "Hydrodynamics - body name and description", 1, 1, 0, 1, 1, 0, {{{"BODY", 2, 2}, {"", 0, 0}}}, {}},  // 159
    {"TDRSPNAM", "WHYD", "Hydrodynamics - response name and description", 1, 1, 0, 1, 1, 0, {{{"WRES", 2, 1}, {"", 0, 0}}}, {}},  // 160
    {"TDSCATTE", "WHYD", "Hydrodynamics - scatter diagram name", 1, 1, 0, 1, 1, 0, {{{"SCAT", 2, 1}, {"", 0, 0}}}, {}},  // 161
    {"WBODCON", "WHYD", "Hydrodynamics - body connection", 1, 0, 0, 0, 1, 1, {{{"BCON", 2, 1}}}, {{{"BODY", 3, 2}}}},  // 162
    {"WSCATTER", "WHYD", "Hydrodynamics - wave scatter diagram", 1, 0, 0, 0, 2, 1, {{{"SCAT", 2, 2}, {"NDEX", 3, 1}}}, {{{"WRES", 4, 1}}}},  // 163
    {"W1MATRIX", "WHYD", "Hydrodynamics - first order matrices", 1, 0, 0, 0, 1, 2, {{{"WMAT", 2, 1}}}, {{{"BCON", 3, 1}, {"CBCO", 4, 1}}}},  // 164
    {"W1PANPRE", "WHYD", "Hydrodynamics - first order panel pressures", 1, 0, 0, 0, 3, 1, {{{"BCON", 2, 1}, {"WRES", 3, 1}, {"WSEC", 4, 1}}}, {{{"", 0, 0}}}},  // 165
    {"W1PANEL", "WHYD", "Hydrodynamics - panel definition", 1, 0, 0, 0, 2, 1, {{{"BCON", 2, 1}, {"WSEC", 3, 1}}}, {{{"", 0, 0}}}},  // 166
    {"AMATRIX", "MELE", "Matrix element - definition", 1, 0, 0, 1, 0, 1, {{{"MATE", 2, 2}}}, {{{"MATR", 10, 1}}}},  // 167
    {"AMDACCL", "MELE", "Matrix element - accelerations", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"LOAD", 4, 1}}}, {}},  // 168
    {"AMDDAMP", "MELE", "Matrix element - damping matrix", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"NODE", 4, 1}}}, {}},  // 169
    {"AMDDISP", "MELE", "Matrix element - displacements", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"LOAD", 4, 1}}}, {}},  // 170
    {"AMDFREQ", "MELE", "Matrix element - frequencies", 1, 0, 0, 0, 1, 0, {{{"MATR", 2, 1}}}, {}},  // 171
    {"AMDLOAD", "MELE", "Matrix element - loads", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"LOAD", 4, 1}}}, {}},  // 172
    {"AMDMASS", "MELE", "Matrix element - mass matrix", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"NODE", 4, 1}}}, {}},  // 173
    {"AMDSTIFF", "MELE", "Matrix element - stiffness matrix", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"NODE", 4, 1}}}, {}},  // 174
    {"AMDVELO", "MELE", "Matrix element - velocities", 1, 0, 0, 0, 3, 0, {{{"MATR", 2, 1}, {"NODE", 3, 1}, {"LOAD", 4, 1}}}, {}},  // 175
    {"W2MOTDIF", "WHYD", "Hydrodynamics - second order difference motions", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 176
    {"W2MOTSUM", "WHYD", "Hydrodynamics - second order sum motions", 1, 0, 0, 0, 2, 0, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},  // 177
    {"IEND", "GENE", "Superelement - end of file", 0, 0, 0, 0, 0, 0, {}, {}},  // 178
    {},  // 179: empty
    {},  // 180: empty
}};
// clang-format on

constexpr int kLastSlot = 178;  // IEND

// Run by the compiler alone, through the static_assert below, so a bad edit of the table stops the
// build and costs nothing at run time. The loops of field_words and KIFTYP rely on these limits
// and make no range checks of their own.
constexpr bool table_consistent() {
    for (const InterfaceDataType& t : kDataTypes) {
        // The counts are used as loop ends over ID and REF, so a count too large would read past
        // the arrays. The widest entries, GELREF1 and RDSERIES, have N3 = 5, just at the limit.
        if (t.n1 + t.n2 > kMaxIdentifierFields || t.n3 > 5) return false;
        // A name longer than 8 characters could not be told apart by its 8-byte key. The class is
        // checked only where there is a name, as an empty slot has none.
        if (t.name.size() > 8 || (!t.name.empty() && t.cls.size() != 4) || t.descr.size() > 50) return false;
    }
    // Slots are counted from 1 and the array from 0, so index 52 is slot 53, and 178 and 179 are
    // slots 179 and 180. Pinning IEND and the empty slots catches a row put in or taken out in the
    // middle, which would shift the slot numbers after it and make the walk of KIFTYP report its
    // last entry at the wrong place.
    return kDataTypes[kLastSlot - 1].name == "IEND" && kDataTypes[52].name.empty() && kDataTypes[178].name.empty() &&
           kDataTypes[179].name.empty();
}
// A new data type must take an empty slot or come with a change of this check and of kLastSlot.
static_assert(table_consistent());

// ---- The words that hold numbers ------------------------------------------------

// A data type's name (blank-padded, its 8 bytes as one number, the first
// the highest) and the words its fields at a fixed word name (bit k for
// word k). They stand in a table hashed by the name, as the look-up is
// asked once a record read; a name of 0 marks an empty slot (no name of
// the table is 8 NULs).
struct NumberWords {
    // Must be built in the same byte order by name_key when the table is filled and by
    // number_words when it is asked; otherwise equal names would give different keys.
    std::uint64_t name = 0;
    // Bit 0 is not used, as words count from 1. The value may be 0 for a real data type, such as
    // TEXT, which has no fields at all.
    std::uint32_t words = 0;
};

// Builds the bit mask of one data type from its identifier and reference fields. RVNODDIS has
// IRES, NODE and CDVA at words 2, 3 and 4, which gives 4 + 8 + 16 = 28. TDNODE has NODE at word 2
// and NAME at word 5; the name is left out and the mask is 4.
constexpr std::uint32_t field_words(const InterfaceDataType& t) {
    std::uint32_t m = 0;
    // The lower limit drops both the lists (-1) and the unnamed fields (0); the upper one keeps
    // the shift inside the 32 bits of the mask, as a shift by 32 or more is undefined. A word
    // named by two fields sets its bit once.
    const auto add = [&m](const FieldTriple& f) {
        // A name field holds text; a list (-1) stands where the record's counts say.
        if (f.pos >= 1 && f.pos < 32 && !f.kind.empty() && f.kind != "NAME") m |= std::uint32_t{1} << f.pos;
    };
    // N1 and N2 are taken together because ID holds both groups without a gap, and the order of
    // bits set does not matter.
    for (int i = 0; i < t.n1 + t.n2; ++i) add(t.id[static_cast<std::size_t>(i)]);
    // References with a fixed word count too. In GELREF1 only MATE (word 3) adds a bit to that of
    // ELEM (word 2), giving 4 + 8 = 12; its other four references stand at -1.
    for (int i = 0; i < t.n3; ++i) add(t.ref[static_cast<std::size_t>(i)]);
    return m;
}

// A power of two, past twice the data types: a name's slot, or the first
// empty one after it, is found in a step or two.
constexpr std::size_t kNumberSlots = 512;
// With no more than half of the slots filled there is an empty one left for each probe to end at.
// Both the filling below and number_words loop without a counter and depend on that.
static_assert(kNumberSlots >= 2 * kInterfaceDataTypeSlots);
// The start of the probe for a key. Filling and look-up must both use it, as a name is found only
// along the path on which it was put.
constexpr std::size_t number_slot(std::uint64_t key) {
    // The product wraps modulo 2^64, as unsigned arithmetic does, and the shift by 55 leaves 64 -
    // 55 = 9 bits, 0 to 511. With 512 slots the remainder changes nothing. A larger kNumberSlots
    // needs a smaller shift too, or no probe would start in the slots from 512 on.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 55) % kNumberSlots;  // the top 9 bits
}

// Filled by the compiler from kDataTypes, so the two cannot drift apart, and there is no set-up at
// run time whose order would matter.
constexpr auto kNumberWords = [] {
    std::array<NumberWords, kNumberSlots> out{};
    for (const InterfaceDataType& t : kDataTypes) {
        // Empty slots have no name to be asked for, and as they would all share one key they could
        // not be entered side by side.
        if (t.name.empty()) continue;
        const std::uint64_t key = name_key(t.name);
        std::size_t at = number_slot(key);
        // Goes from the name's own slot to the first empty one, going on from slot 511 to slot 0.
        // A throw reached while the compiler evaluates a constant is a compile error, so two data
        // types of one name stop the build instead of one hiding the other.
        for (; out[at].name != 0; at = (at + 1) % kNumberSlots)
            if (out[at].name == key) throw "a data type named twice";
        // Entries are only added and not taken out again, so there is no gap between a name's
        // start slot and the place it got. That is why a look-up may give up at the first empty
        // slot.
        out[at] = {key, field_words(t)};
    }
    return out;
}();

// The length is given by hand because a view made from the literal alone would end at its first
// NUL and be empty.
constexpr std::string_view kNul8{"\0\0\0\0\0\0\0\0", 8};
// The name KIFTYP answers when a walk has no entry to give; it differs from the name of an empty
// slot, which is eight NULs.
constexpr std::string_view kNoEntry = "????????";

// Text of a slot column: an empty text of an empty slot is WIDTH NULs.
void put_text(FixedText& out, std::string_view text, std::size_t width) {
    // A text that is there is assigned whole; WIDTH matters only for an empty one.
    if (!text.empty()) {
        out = text;
        return;
    }
    // Blanks go in first so that what lies beyond WIDTH holds no rest of an earlier call. The loop
    // then stops at the narrower of WIDTH and the text's own room: an empty class put into a text
    // 8 wide gives four NULs and four blanks.
    out.blank();
    for (std::size_t i = 0; i < std::min(width, out.width()); ++i) out[i] = '\0';
}

// The name without trailing blanks (NULs kept: they are not blanks here).
std::string_view strip_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The result is a view into the caller's characters, good only while those stay unchanged. A
    // name all blank comes out empty.
    return s;
}

// Used by the search and the walk alike, so an empty slot carries the same name in both. As this
// is never an empty view, a blank name asked for matches no slot.
std::string_view slot_name(const InterfaceDataType& t) { return t.name.empty() ? kNul8 : t.name; }

}  // namespace

// Hands out the table entry by OPTION: 0 looks up NAME, 1 gives the first slot, 2 the next one,
// above 2 forgets the position, and a negative one gives the current entry again. Between calls
// the current entry and the walk position are kept in kiftyp_state, so all callers share them. The
// paths that find an entry meet at the copying below; the others return early with the remaining
// outputs as the caller left them.
void KIFTYP(int option, FixedText& name, FixedText& cls, FixedText& descr, int& flag1, int& flag2, int& flag3,
            int& n1, int& n2, int& n3, std::span<FixedText> idkind, std::span<int> idpos, std::span<int> idcode,
            std::span<FixedText> rfkind, std::span<int> rfpos, std::span<int> rfcode, int& istat) {
    // The copying at the end writes these spans without checks. The room asked for is that of the
    // largest entry the table may hold, whatever entry is wanted, so a caller's arrays do not pass
    // for one data type and fail for another.
    if (idkind.size() < kMaxIdentifierFields || idpos.size() < kMaxIdentifierFields ||
        idcode.size() < kMaxIdentifierFields || rfkind.size() < kMaxReferenceFields ||
        rfpos.size() < kMaxReferenceFields || rfcode.size() < kMaxReferenceFields) {
        MSGSYS("KIFTYP");
    }
    // Taken by reference: what is set here is what the next call goes on from.
    KiftypState& st = kiftyp_state();
    // Slots run from 1 and are turned into an index by subtracting 1. The -1 of a cleared state
    // and the position one past the table both fall outside.
    const auto in_table = [](int slot) { return slot >= 1 && slot <= kInterfaceDataTypeSlots; };
    // The status of an entry found; the branches below overwrite it where they have something else
    // to say.
    istat = 0;
    if (option == 0) {
        // Trailing blanks are stripped on both sides, so a name padded to the width of NAME
        // matches the unpadded one of the table. The view points into NAME, which this branch does
        // not change.
        const std::string_view wanted = strip_blanks(name.view());
        // Cleared before the search, so after a name that is not found a call with a negative
        // option has no old entry to answer with. The walk position is left alone: a walk can go
        // on with option 2 after a look-up in between.
        st.current = -1;
        // Goes through the slots in order, as the slot number is wanted for the state and the
        // hashed table below does not hold it. A name of eight NULs finds the first empty slot,
        // 53.
        for (int s = 1; s <= kInterfaceDataTypeSlots; ++s) {
            if (strip_blanks(slot_name(kDataTypes[static_cast<std::size_t>(s - 1)])) == wanted) {
                st.current = s;
                break;
            }
        }
        if (st.current < 0) {
            // Only ISTAT tells of this; NAME and the other outputs keep what the caller had in
            // them.
            istat = dtype::kNotFound;
            return;
        }
    } else if (option == 1 || option == 2) {
        if (option == 1) {
            // Starts over from slot 1 whatever state the walk was in, also after it ended or was
            // cleared.
            st.walk = 1;
        } else if (st.walk >= 0 && st.walk <= kInterfaceDataTypeSlots) {
            // The position may go one past the last slot and no further: from there the condition
            // fails, so more calls with option 2 keep answering that there is no entry. A position
            // of -1 stays in the same way until option 1.
            ++st.walk;  // a walk ended (or ended by an option above 2) stays ended
        }
        // The walk also moves the current entry, replacing one set by option 0. This is done
        // before the range check, so once the walk is out of the table a negative option finds no
        // entry either.
        st.current = st.walk;
        if (!in_table(st.walk)) {
            // ISTAT stays 0 here, so a caller that walks past the last entry sees the end by the
            // name and not by the status.
            name = kNoEntry;
            return;
        }
        const std::string_view slot = slot_name(kDataTypes[static_cast<std::size_t>(st.walk - 1)]);
        if (strip_blanks(slot).empty()) {
            name = kNoEntry;
            istat = dtype::kBlankName;
            return;
        }
        // An empty slot is handed out like any other: slot 53 gives eight NULs as its name, then
        // NULs for class and description and counts of 0. A caller has to pass over it.
        name = slot;
        // The status comes together with IEND's own data, as the copying below still runs. A
        // further option 2 goes on to the empty slots 179 and 180 before the walk ends.
        if (st.walk == kLastSlot) istat = dtype::kLast;
    } else if (option > 2) {
        // Drops both positions. Option 0 or 1 is needed to get a current entry again, and option 1
        // to walk again.
        st.current = -1;
        st.walk = -1;
        name = kNoEntry;
        return;
    } else {
        // Set even when an entry is handed out, so this status does not mean that the outputs are
        // unset. NAME is not written on this path.
        istat = dtype::kNegativeOption;
        if (!in_table(st.current)) return;  // no current entry: nothing to answer
    }

    // On each path that gets here the current slot is inside the table, so the index is good: the
    // search found it, or the walk or the negative option checked it.
    const InterfaceDataType& t = kDataTypes[static_cast<std::size_t>(st.current - 1)];
    put_text(cls, t.cls, 4);
    put_text(descr, t.descr, 50);
    flag1 = t.flag1;
    flag2 = t.flag2;
    flag3 = t.flag3;
    n1 = t.n1;
    n2 = t.n2;
    n3 = t.n3;
    // The order is that of the table, the N2 reference value fields first and then the N1 others.
    // Only N1 + N2 elements are written, so a caller must go by the counts: what lies behind them
    // may be left from an earlier call.
    for (std::size_t i = 0; i < static_cast<std::size_t>(t.n1 + t.n2); ++i) {
        // A field without a kind inside the counted range, such as the second of GELMNT2, comes
        // out as four NULs with position 0 and code 0.
        put_text(idkind[i], t.id[i].kind, 4);
        idpos[i] = t.id[i].pos;
        idcode[i] = t.id[i].code;
    }
    // Positions of -1 are passed on as they are; it is for the caller to find such fields by the
    // counts in the record. For HIERARCH the three positions are 6, 7 and -1.
    for (std::size_t i = 0; i < static_cast<std::size_t>(t.n3); ++i) {
        put_text(rfkind[i], t.ref[i].kind, 4);
        rfpos[i] = t.ref[i].pos;
        rfcode[i] = t.ref[i].code;
    }
}

// The words of a record of data type NAME that hold numbers at fixed places, bit k for word k. The
// answer 0 covers both a name not in the table and a data type without such words, as TEXT or
// IEND, so it cannot be used to test whether a name is known. Unlike KIFTYP this touches no shared
// state.
std::uint32_t number_words(std::string_view name) {
    // A record's name comes padded to its 8 characters: those taken at once.
    std::uint64_t key = 0;
    // Of a longer text only the first 8 characters count. They are copied and not read through a
    // cast pointer, as the text may start at any address.
    if (name.size() >= 8) {
        std::memcpy(&key, name.data(), 8);
        // The table's keys have the first character highest. A little-endian machine loads it
        // lowest, so the bytes are turned there; without this the key would differ from the one
        // name_key gave for the same name.
        if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    } else {
        // A text shorter than 8 must not be read as 8 bytes; name_key pads it, so "TEXT" and
        // "TEXT" followed by four blanks give the same key.
        key = name_key(name);
    }
    // Takes the same steps as the filling of the table did, from the same start slot.
    for (std::size_t at = number_slot(key);; at = (at + 1) % kNumberSlots) {
        const NumberWords& w = kNumberWords[at];
        // Eight NULs give the key 0, which equals the mark of an empty slot; the test keeps such a
        // match from passing for a data type.
        if (w.name == key) return key != 0 ? w.words : 0;
        // An empty slot ends the search: had the name been entered, it would stand here or earlier
        // on this path.
        if (w.name == 0) return 0;
    }
}

}  // namespace brx
