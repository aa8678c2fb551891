// The reference table of interface data, the references kept from records
// and their resolution, and the ledger of a converter's output in another
// program's format (services/references.h, services/internal/refcheck.h).
#include "services/references.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "resultdata/elemtypes.h"
#include "services/internal/refcheck.h"
#include "services/services.h"

namespace brx {

std::string_view reference_kind_name(ReferenceKind kind) {
    switch (kind) {
    case ReferenceKind::kNode: return "node";
    case ReferenceKind::kElement: return "element";
    case ReferenceKind::kMaterial: return "material";
    case ReferenceKind::kSection: return "section";
    case ReferenceKind::kEccentricity: return "eccentricity";
    case ReferenceKind::kUnitVector: return "unit vector";
    case ReferenceKind::kFixation: return "fixation";
    case ReferenceKind::kResultCase: return "result case";
    case ReferenceKind::kDefinition: return "result definition";
    case ReferenceKind::kPointAlternative: return "result point alternative";
    case ReferenceKind::kHierarchy: return "hierarchy entry";
    case ReferenceKind::kLoad: return "load";
    case ReferenceKind::kRealSet: return "real constant set";
    case ReferenceKind::kElementType: return "element type";
    case ReferenceKind::kSet: return "set";
    }
    return "item";
}

namespace refs {
namespace {

// ---- What defines the named items --------------------------------------------------

constexpr Definer kNodes[] = {{"GNODE", 3, ""}};
constexpr Definer kElements[] = {{"GELMNT1", 3, ""}};
constexpr std::string_view kStructure = "a material of structure";
constexpr std::string_view kMass = "a mass";
constexpr std::string_view kSpring = "a spring";
constexpr std::string_view kDamper = "a damper";
constexpr std::string_view kMatrix = "a matrix";
constexpr Definer kMaterials[] = {
    {"MISOSEL", 2, kStructure}, {"MISOPL", 2, kStructure},  {"MISOHL", 2, kStructure},  {"MISOHNL", 2, kStructure},
    {"MISOEML", 2, kStructure}, {"MISOAL", 2, kStructure},  {"MORSMEL", 2, kStructure}, {"MORSSEL", 2, kStructure},
    {"MORSSOL", 2, kStructure}, {"MISTEL", 2, kStructure},  {"MTENOL", 2, kStructure},  {"MAXSPR", 2, kSpring},
    {"MAXDMP", 2, kDamper},     {"MGSPRNG", 2, kSpring},    {"MGDAMP", 2, kDamper},     {"MSHGLSP", 2, kSpring},
    {"MGLMASS", 2, kMass},      {"MGLDAMP", 2, kDamper},    {"MGMASS", 2, kMass},       {"AMATRIX", 2, kMatrix},
};
constexpr std::string_view kBeam = "a beam section";
constexpr std::string_view kPlate = "a thickness or plate";
constexpr std::string_view kOtherSection = "a section of its own kind";
constexpr Definer kSections[] = {
    {"GELTH", 2, kPlate},    {"GBEAMG", 2, kBeam},   {"GIORH", 2, kBeam},   {"GUSYI", 2, kBeam},
    {"GCHAN", 2, kBeam},     {"GBOX", 2, kBeam},     {"GPIPE", 2, kBeam},   {"GBARM", 2, kBeam},
    {"GTONP", 2, kBeam},     {"GDOBO", 2, kBeam},    {"GLSEC", 2, kBeam},   {"GIORHR", 2, kBeam},
    {"GCHANR", 2, kBeam},    {"GLSECR", 2, kBeam},   {"GSLAYER", 2, kPlate}, {"GSLPLATE", 2, kPlate},
    {"GSLSTIFF", 2, kPlate}, {"GSEPSPEC", 2, kOtherSection}, {"GECC", 2, kOtherSection},
};
constexpr Definer kEccentricities[] = {{"GECCEN", 2, ""}, {"GELINT", 2, ""}};
constexpr Definer kUnitVectors[] = {{"GUNIVEC", 2, ""}, {"BNTRCOS", 2, ""}};
constexpr Definer kFixations[] = {{"BELFIX", 2, ""}};
constexpr Definer kResultCases[] = {{"RDRESREF", 2, ""}};
constexpr Definer kNodalDefinitions[] = {{"RDNODRES", 2, ""}, {"RDNODREA", 2, ""}};
constexpr Definer kBoundaryDefinitions[] = {{"RDNODBOC", 2, ""}, {"WBODY", 2, ""}};
constexpr Definer kStressDefinitions[] = {{"RDSTRESS", 2, ""}};
constexpr Definer kStrainDefinitions[] = {{"RDSTRAIN", 2, ""}};
constexpr Definer kForceDefinitions[] = {{"RDFORCES", 2, ""}};
constexpr Definer kElementForceDefinitions[] = {{"RDELNFOR", 2, ""}};
constexpr Definer kAlternatives[] = {{"RDPOINTS", 2, ""}};
constexpr Definer kCoordinates[] = {{"RDIELCOR", 2, ""}};
constexpr Definer kHierarchyEntries[] = {{"HIERARCH", 2, ""}};

using RK = ReferenceKind;
constexpr Target kTargets[] = {
    {"NODE", RK::kNode, kNodes},
    {"ELEM", RK::kElement, kElements},
    {"MATE", RK::kMaterial, kMaterials},
    {"SECT", RK::kSection, kSections},
    {"ECCE", RK::kEccentricity, kEccentricities},
    {"TRAN", RK::kUnitVector, kUnitVectors},
    {"FIXA", RK::kFixation, kFixations},
    {"IRES", RK::kResultCase, kResultCases},
    {"CDVA", RK::kDefinition, kNodalDefinitions},
    {"BCON", RK::kDefinition, kBoundaryDefinitions},
    {"CSTR", RK::kDefinition, kStressDefinitions},
    {"CSTN", RK::kDefinition, kStrainDefinitions},
    {"CFOR", RK::kDefinition, kForceDefinitions},
    {"CEFR", RK::kDefinition, kElementForceDefinitions},
    {"IRPA", RK::kPointAlternative, kAlternatives},
    {"ICOR", RK::kDefinition, kCoordinates},
    {"HIER", RK::kHierarchy, kHierarchyEntries},
};

// ---- The data types that name something --------------------------------------------

constexpr Field kElementReferences[] = {
    {"ELEM", 2, Layout::kWord, Empty::kNever},         {"MATE", 3, Layout::kWord, Empty::kByElement},
    {"SECT", 10, Layout::kPerNode, Empty::kByElement}, {"FIXA", 11, Layout::kPerNode, Empty::kAllowed},
    {"ECCE", 12, Layout::kPerNode, Empty::kAllowed},   {"TRAN", 13, Layout::kPerNode, Empty::kAllowed},
};
constexpr Field kElementNodes[] = {{"NODE", 6, Layout::kNodes, Empty::kNever}};
constexpr Field kNodeWord6[] = {{"NODE", 6, Layout::kWord, Empty::kNever}};
constexpr Field kNodeWord3[] = {{"NODE", 3, Layout::kWord, Empty::kNever}};
constexpr Field kNodeWord2[] = {{"NODE", 2, Layout::kWord, Empty::kNever}};
constexpr Field kElementWord6[] = {{"ELEM", 6, Layout::kWord, Empty::kNever}};
constexpr Field kElementWord3[] = {{"ELEM", 3, Layout::kWord, Empty::kNever}};
constexpr Field kNodalResults[] = {
    {"IRES", 2, Layout::kWord, Empty::kNever},
    {"NODE", 3, Layout::kWord, Empty::kNever},
    {"CDVA", 4, Layout::kWord, Empty::kNever},
};
constexpr Field kReactions[] = {
    {"IRES", 2, Layout::kWord, Empty::kNever},
    {"NODE", 3, Layout::kWord, Empty::kNever},
    {"CDVA", 4, Layout::kWord, Empty::kNever},
    {"BCON", 5, Layout::kWord, Empty::kAllowed},
};
constexpr Field kStresses[] = {{"IRES", 2}, {"ELEM", 3}, {"CSTR", 5}};
constexpr Field kStrains[] = {{"IRES", 2}, {"ELEM", 3}, {"CSTN", 5}};
constexpr Field kForces[] = {{"IRES", 2}, {"ELEM", 3}, {"CFOR", 5}};
constexpr Field kElementForces[] = {{"IRES", 2}, {"ELEM", 3}, {"CEFR", 5}};
constexpr Field kPoints[] = {{"ELEM", 3, Layout::kWord, Empty::kNever}, {"ICOR", 4, Layout::kWord, Empty::kAllowed}};

using AK = AccountKind;
constexpr Naming kNaming[] = {
    {"GELREF1", 2, AK::kElements, kElementReferences},
    {"GELMNT1", 3, AK::kElements, kElementNodes},
    {"BNLOAD", 2, AK::kLoads, kNodeWord6},
    {"BNDISPL", 2, AK::kLoads, kNodeWord6},
    {"BNTEMP", 2, AK::kLoads, kNodeWord6},
    {"BNACCLO", 2, AK::kLoads, kNodeWord6},
    {"BNLOAX", 2, AK::kLoads, kNodeWord6},
    {"BNWALO", 2, AK::kLoads, kNodeWord3},
    {"BNBCD", 2, AK::kLoads, kNodeWord2},
    {"BNMASS", 2, AK::kProperties, kNodeWord2},
    {"BEUSLO", 2, AK::kLoads, kElementWord6},
    {"BEUVLO", 2, AK::kLoads, kElementWord6},
    {"BELLO2", 2, AK::kLoads, kElementWord6},
    {"BELOAD1", 2, AK::kLoads, kElementWord6},
    {"BEISTE", 2, AK::kLoads, kElementWord6},
    {"BELLAX", 2, AK::kLoads, kElementWord6},
    {"BNINCO", 2, AK::kLoads, kElementWord6},
    {"BEWALO1", 2, AK::kLoads, kElementWord3},
    {"BSELL", 2, AK::kLoads, kElementWord3},
    {"RVNODDIS", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODVEL", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODACC", 2, AK::kCards, kNodalResults, 4, false},
    {"RVNODREA", 2, AK::kCards, kReactions, 4, false},
    {"RVSTRESS", 2, AK::kCards, kStresses, 5, true},
    {"RVSTRAIN", 2, AK::kCards, kStrains, 5, true},
    {"RVFORCES", 2, AK::kCards, kForces, 5, true},
    {"RVELNFOR", 2, AK::kCards, kElementForces, 5, true},
    {"RDPOINTS", 2, AK::kCards, kPoints},
    {"HIERARCH", 2, AK::kCards, {}},
};

// ---- What an element of a family may name ------------------------------------------

struct Fit {
    bool material_needed;
    std::array<std::string_view, 2> materials;  // classes; both empty: any
    bool section_allowed;
    std::array<std::string_view, 2> sections;
};

// By the element's family (resultdata/elemtypes.h); families not listed
// (others, contact elements, an element type not known) may name anything.
Fit fit_of(int family) {
    switch (family) {
    case 1:   // membranes
    case 2:   // shells
    case 7:   // axisymmetric elements
        return {true, {kStructure, {}}, true, {kPlate, kOtherSection}};
    case 3:   // sandwich shells
    case 13:  // composite shells: the layers may carry the materials
        return {false, {kStructure, {}}, true, {kPlate, kOtherSection}};
    case 4:   // transition solids
    case 5:   // solids
        return {true, {kStructure, {}}, false, {}};
    case 8:  // trusses
    case 9:  // beams
        return {true, {kStructure, {}}, true, {kBeam, kOtherSection}};
    case 10: return {false, {kMass, {}}, true, {}};
    case 11: return {false, {kSpring, {}}, true, {}};
    case 12: return {false, {kDamper, {}}, true, {}};
    case 14: return {false, {kMatrix, {}}, true, {}};
    default: return {false, {}, true, {}};
    }
}

bool class_fits(const std::array<std::string_view, 2>& allowed, std::string_view cls) {
    if (allowed[0].empty() && allowed[1].empty()) return true;
    return cls == allowed[0] || cls == allowed[1];
}

int family_of(int type) {
    if (type < 0) return -1;
    int fam = 0, st = 0;
    ELTFAM(type, fam, st);
    return st == 0 ? fam : -1;
}

// The nodes an element of TYPE has; 0 when its type is not known.
int nodes_of(int type) {
    int n = 0, st = 0;
    ELTNOD(type, n, st);
    return st == 0 ? n : 0;
}

std::string number_text(long long n) { return std::to_string(n); }

}  // namespace

std::span<const Naming> naming_types() { return kNaming; }
std::span<const Target> targets() { return kTargets; }

const Target* target(std::string_view kind) {
    for (const Target& t : kTargets)
        if (t.kind == kind) return &t;
    return nullptr;
}

const Naming* naming(std::string_view type) {
    for (const Naming& n : kNaming)
        if (n.type == type) return &n;
    return nullptr;
}

int word_number(std::span<const float> words, int word) {
    if (word < 1 || static_cast<std::size_t>(word) > words.size()) return 0;
    const double v = words[static_cast<std::size_t>(word - 1)];
    return std::fabs(v) < 2147483647.0 ? static_cast<int>(std::lround(v)) : 0;
}

void References::record(std::string_view type, std::span<const float> w) {
    const Naming* n = naming(type);
    if (n == nullptr) return;
    const int key = word_number(w, n->key_word);
    if (n->type == "HIERARCH") {
        hierarchy_.push_back(key);
        return;
    }
    const int nw = std::min(word_number(w, 1), static_cast<int>(w.size()));
    const bool gelref = n->type == "GELREF1";
    const int item = n->definition_word > 0 ? word_number(w, 3) : 0;
    const bool sized = gelref && word_number(w, 10) != 0;
    const int element = gelref ? key : 0;
    // GELREF1: the lists after word 13, one a word of -1 in 10 to 13, in order.
    int flagged = 0;
    if (gelref)
        for (int k = 10; k <= 13; ++k) flagged += word_number(w, k) == -1 ? 1 : 0;
    const int per_list = flagged > 0 ? std::max(nw - 13, 0) / flagged : 0;
    int list_at = 14;
    for (const Field& f : n->fields) {
        const auto add = [&](int number) { named_.push_back({n, &f, key, item, number, element, sized}); };
        switch (f.layout) {
        case Layout::kWord:
            add(word_number(w, f.word));
            break;
        case Layout::kPerNode:
            if (word_number(w, f.word) != -1) {
                add(word_number(w, f.word));
                break;
            }
            for (int k = 0; k < per_list; ++k) add(word_number(w, list_at + k));
            list_at += per_list;
            break;
        case Layout::kNodes: {
            // The element's type says how many nodes follow; a type not
            // known leaves them unchecked (the type is no reference).
            const int count = std::min(nodes_of(word_number(w, 4)), std::max(nw - f.word + 1, 0));
            for (int k = 0; k < count; ++k) add(word_number(w, f.word + k));
            break;
        }
        }
    }
    if (n->type == "GELMNT1") element_numbers_.push_back(word_number(w, 2));
    if (n->definition_word > 0)
        counts_.push_back({n, key, word_number(w, 2), word_number(w, 3), word_number(w, n->definition_word),
                           n->element_result ? word_number(w, 4) : 0, nw - 5});
}

void References::unread(std::string_view type, long long key, int status) {
    unread_.push_back({std::string(type), key, status});
}

namespace {

// "a" or "an" with NAME.
std::string a_name(std::string_view name) {
    // ("a unit vector": a vowel that sounds as a consonant.)
    const bool vowel = !name.empty() && std::string_view("aeio").find(name[0]) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(name);
}

std::string label_of(const Target& t) { return std::string(reference_kind_name(t.reference)) + " references"; }

// The reasons of the account, one text each way a reference fails.
std::string not_there(const Target& t) { return "names " + a_name(reference_kind_name(t.reference)) + " that is not there"; }
std::string none_named(const Target& t) {
    return "names no " + std::string(reference_kind_name(t.reference)) + " where its element needs one";
}
std::string not_fitting(const Target& t) {
    return "names " + a_name(reference_kind_name(t.reference)) + " that does not fit its element";
}

}  // namespace

void References::flush(Targets& targets, std::vector<ReferenceProblem>& out) {
    for (const Unread& u : unread_)
        out.push_back({AccountKind::kCards, "records", "does not read back",
                       u.type + " " + number_text(u.key) + " does not read back (status " + number_text(u.status) + ")"});
    // One look-up for a run of references to the same item.
    const Target* last_target = nullptr;
    long long last_number = -1;
    const std::vector<std::string_view>* last_found = nullptr;
    for (const Named& r : named_) {
        const Target* t = target(r.field->kind);
        if (t == nullptr) continue;
        // The words of a problem are made only for a problem.
        const auto problem = [&](std::string reason, std::string_view more = {}) {
            const std::string what =
                std::string(r.from->type) + " " + number_text(r.from_number) +
                (r.from->definition_word > 0
                     ? std::string(r.from->element_result ? ", element " : ", node ") + number_text(r.item)
                     : std::string()) +
                " names " + std::string(reference_kind_name(t->reference)) + " " + number_text(r.number);
            out.push_back({r.from->account, label_of(*t), std::move(reason), what + std::string(more)});
        };
        Fit fit{false, {}, true, {}};
        if (r.element != 0 && r.field->empty == Empty::kByElement) fit = fit_of(family_of(targets.element_type(r.element)));
        const bool material = t->kind == "MATE";
        if (!targets.holds_any(*t)) continue;
        if (r.number == 0) {
            // An element that names nothing at all names no more than one
            // without its references; one given its section or thickness
            // needs its material where its kind does.
            const bool allowed = r.field->empty == Empty::kAllowed ||
                                 (r.field->empty == Empty::kByElement && !(material && fit.material_needed && r.sized));
            if (!allowed) problem(r.field->empty == Empty::kByElement ? none_named(*t) : not_there(*t));
            continue;
        }
        if (!(t == last_target && r.number == last_number)) {
            last_found = &targets.definers(*t, r.number);
            last_target = t;
            last_number = r.number;
        }
        if (last_found->empty()) {
            problem(not_there(*t));
            continue;
        }
        if (r.field->empty != Empty::kByElement) continue;
        // Fits when any record of that number is of a class the element takes.
        bool fits = false;
        for (const std::string_view type : *last_found) {
            std::string_view cls;
            for (const Definer& d : t->definers)
                if (d.type == type) cls = d.cls;
            fits = fits || (material ? class_fits(fit.materials, cls) : fit.section_allowed && class_fits(fit.sections, cls));
        }
        if (!fits) problem(not_fitting(*t), " (" + std::string(last_found->front()) + ")");
    }
    for (const ValueCount& c : counts_) {
        const auto what_of = [&] {
            return std::string(c.from->type) + " " + number_text(c.result_case) + ", " +
                   (c.alternative != 0 || c.from->element_result ? "element " : "node ") + number_text(c.item);
        };
        const Target* dt = nullptr;
        for (const Field& f : c.from->fields)
            if (f.word == c.from->definition_word) dt = target(f.kind);
        const std::vector<std::string_view>* types = dt != nullptr ? &targets.definers(*dt, c.definition) : nullptr;
        const std::string_view dtype = types != nullptr && !types->empty() ? types->front() : std::string_view();
        const int codes = dtype.empty() ? -1 : targets.definition_codes(dtype, c.definition);
        if (codes < 0) continue;  // a definition not there is a problem of its own
        int points = 1;
        const Target* alternatives = target("IRPA");
        // A file that holds no result points at all (a stress of one point
        // an element) is not held against them.
        if (c.from->element_result && alternatives != nullptr && !targets.holds_any(*alternatives)) continue;
        if (c.from->element_result) {
            points = targets.alternative_points(c.alternative, c.item);
            if (points < 0) {
                out.push_back({AccountKind::kCards, "result point alternative references",
                               "names a result point alternative that is not there",
                               what_of() + " names result point alternative " + number_text(c.alternative)});
                continue;
            }
        }
        const int cplx = targets.complex_flag(c.result_case);
        if (cplx < 0) continue;  // the result case not there is a problem of its own
        const long long want = static_cast<long long>(codes) * points * (cplx == 1 ? 2 : 1);
        if (want != c.values)
            out.push_back({AccountKind::kCards, "result values", "holds a value count its definition does not give",
                           what_of() + " holds " + number_text(c.values) + " values where definition " +
                               number_text(c.definition) + " gives " + number_text(want)});
    }
    unread_.clear();
    named_.clear();
    counts_.clear();
}

std::vector<ReferenceProblem> References::resolve(Targets& targets) {
    std::vector<ReferenceProblem> out;
    flush(targets, out);
    // Element numbers: each once, and within what a 4-byte real holds exactly.
    std::vector<std::int64_t> numbers = element_numbers_;
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0 && numbers[k] == numbers[k - 1] && (k < 2 || numbers[k - 2] != numbers[k]))
            out.push_back({AccountKind::kElements, "element numbers", "is written twice under one number",
                           "element " + number_text(numbers[k]) + " is written twice"});
        if (numbers[k] < 1 || numbers[k] > kLargestExactRecordNumber)
            out.push_back({AccountKind::kElements, "element numbers", "has a number a 4-byte real does not hold exactly",
                           "element " + number_text(numbers[k]) + " lies outside 1 to " +
                               number_text(kLargestExactRecordNumber)});
    }
    for (const std::int32_t h : hierarchy_)
        if (!targets.reached_from_top(h))
            out.push_back({AccountKind::kCards, "hierarchy entries", "is not reached from the top of the hierarchy",
                           "HIERARCH " + number_text(h) + " is not reached from the top of the hierarchy"});
    return out;
}

// ---- What a file defines -------------------------------------------------------------

void FileTargets::record(std::string_view type, std::span<const float> w) {
    for (const Target& t : kTargets)
        for (const Definer& d : t.definers)
            if (d.type == type) {
                std::vector<std::string_view>& types = defined_[{t.kind, word_number(w, d.word)}];
                if (std::find(types.begin(), types.end(), d.type) == types.end()) types.push_back(d.type);
                kinds_.insert(t.kind);
            }
    if (type == "GELMNT1") element_types_.try_emplace(word_number(w, 3), word_number(w, 4));
    if (type.starts_with("RD")) codes_.try_emplace({std::string(type), word_number(w, 2)}, word_number(w, 3));
    if (type == "RDPOINTS") points_.try_emplace({word_number(w, 2), word_number(w, 3)}, result_points(w));
    if (type == "RDRESREF") complex_.try_emplace(word_number(w, 2), word_number(w, 6));
    if (type == "HIERARCH") {
        std::vector<long long>& under = under_[word_number(w, 2)];
        const int nsub = std::clamp(word_number(w, 8), 0, std::max(static_cast<int>(w.size()) - 8, 0));
        for (int k = 0; k < nsub; ++k) under.push_back(word_number(w, 9 + k));
    }
}

const std::vector<std::string_view>& FileTargets::definers(const Target& t, long long number) {
    const auto it = defined_.find({t.kind, number});
    return it == defined_.end() ? none_ : it->second;
}

bool FileTargets::holds_any(const Target& t) { return kinds_.count(t.kind) != 0; }

int FileTargets::element_type(long long number) {
    const auto it = element_types_.find(number);
    return it == element_types_.end() ? -1 : it->second;
}

int FileTargets::definition_codes(std::string_view type, long long number) {
    const auto it = codes_.find({std::string(type), number});
    return it == codes_.end() ? -1 : it->second;
}

int FileTargets::alternative_points(long long alt, long long element) {
    const auto it = points_.find({alt, element});
    return it == points_.end() ? -1 : it->second;
}

int FileTargets::complex_flag(long long number) {
    const auto it = complex_.find(number);
    return it == complex_.end() ? -1 : it->second;
}

bool FileTargets::reached_from_top(long long number) {
    if (!hierarchy_walked_) {
        hierarchy_walked_ = true;
        std::vector<long long> stack{1};
        while (!stack.empty()) {
            const long long h = stack.back();
            stack.pop_back();
            const auto it = under_.find(h);
            if (it == under_.end() || !reached_.insert(h).second) continue;
            stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
    }
    return reached_.count(number) != 0;
}

}  // namespace refs

// ---- The ledger -------------------------------------------------------------------

namespace {
std::uint64_t ledger_key(ReferenceKind kind, long long number) {
    return (static_cast<std::uint64_t>(kind) << 56) ^ (static_cast<std::uint64_t>(number) & ((1ULL << 56) - 1));
}
AccountKind account_of(ReferenceKind from) {
    switch (from) {
    case ReferenceKind::kNode: return AccountKind::kNodes;
    case ReferenceKind::kElement: return AccountKind::kElements;
    case ReferenceKind::kMaterial: return AccountKind::kMaterials;
    case ReferenceKind::kSection: return AccountKind::kProperties;
    case ReferenceKind::kLoad: return AccountKind::kLoads;
    case ReferenceKind::kSet: return AccountKind::kSets;
    default: return AccountKind::kCards;
    }
}
}  // namespace

std::uint16_t ReferenceLedger::class_id(std::string_view cls) {
    if (cls.empty()) return 0;
    for (std::size_t k = 1; k < classes_.size(); ++k)
        if (classes_[k] == cls) return static_cast<std::uint16_t>(k);
    if (classes_.size() >= 0xFFFF) return 0;
    classes_.emplace_back(cls);
    return static_cast<std::uint16_t>(classes_.size() - 1);
}

void ReferenceLedger::defined(ReferenceKind kind, long long number, std::string_view cls) {
    if ((kind == ReferenceKind::kElement || kind == ReferenceKind::kNode) && !record_number_fits(number) ) {
        out_of_range_.push_back({kind, number});
        return;
    }
    if ((kind == ReferenceKind::kElement || kind == ReferenceKind::kNode) && number < 1) {
        out_of_range_.push_back({kind, number});
        return;
    }
    const auto [at, fresh] = defined_.try_emplace(ledger_key(kind, number), class_id(cls));
    static_cast<void>(at);
    if (!fresh && (kind == ReferenceKind::kElement || kind == ReferenceKind::kNode)) duplicates_.push_back({kind, number});
}

void ReferenceLedger::refers(ReferenceKind from, long long from_number, ReferenceKind kind, long long number,
                             std::string_view need, bool empty_allowed) {
    references_.push_back({from, kind, empty_allowed, class_id(need), from_number, number});
}

std::vector<ReferenceProblem> ReferenceLedger::problems() const {
    std::vector<ReferenceProblem> out;
    const auto name = [](ReferenceKind k) { return std::string(reference_kind_name(k)); };
    for (const auto& [kind, number] : duplicates_)
        out.push_back({account_of(kind), name(kind) + " numbers", "is written twice under one number",
                       name(kind) + " " + std::to_string(number) + " is written twice"});
    for (const auto& [kind, number] : out_of_range_)
        out.push_back({account_of(kind), name(kind) + " numbers", "has a number a 4-byte real does not hold exactly",
                       name(kind) + " " + std::to_string(number) + " lies outside 1 to " +
                           std::to_string(kLargestExactRecordNumber)});
    for (const Reference& r : references_) {
        const std::string what = name(r.from) + " " + std::to_string(r.from_number) + " names " + name(r.kind) + " " +
                                 std::to_string(r.number);
        const std::string label = name(r.kind) + " references";
        if (r.number == 0 && r.empty_allowed) continue;
        const auto it = defined_.find(ledger_key(r.kind, r.number));
        if (it == defined_.end()) {
            out.push_back({account_of(r.from), label, "names " + refs::a_name(reference_kind_name(r.kind)) + " that was not written", what});
            continue;
        }
        if (r.need != 0 && it->second != r.need)
            out.push_back({account_of(r.from), label, "names " + refs::a_name(reference_kind_name(r.kind)) + " that does not fit it",
                           what + " (" + classes_[it->second] + " where " + classes_[r.need] + " is needed)"});
    }
    return out;
}

void ReferenceLedger::settle(OutputCensus& census) const {
    for (const ReferenceProblem& p : problems()) census.unresolved(p.account, p.label, p.reason, p.what);
}

}  // namespace brx
