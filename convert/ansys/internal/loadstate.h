// The loads of an ANSYS file as ANSYS keeps them while the file is read:
// a load stays until it is given again, deleted (DDELE, FDELE, LSCLEAR) or
// cleared, and every SOLVE or LSWRITE makes a load step of the loads as
// they stand. Each load step becomes a load case of the model store (the
// end of a file makes one more when loads changed after the last step, or
// when the file made none).
//
// The account of the READ (services/account.h) counts, in the units the
// census of the working file counts (the census rules of records.cpp):
//  - "F": the force vector and the moment vector of a node in a load case
//    (a BNLOAD record holds both); "D values" the same of prescribed
//    displacements (BNDISPL);
//  - "D": a constrained degree of freedom of a node (a BNBCD code): the
//    working file constrains every load case alike, so a degree of freedom
//    constrained in some load cases only is lost, and one constrained
//    again is nothing to carry;
//  - "SFE": the pressure of a shell in a load case (faces 1 and 2 make one
//    BEUSLO record); a pressure on another face, or one that varies over
//    its face, is an item of its own, lost;
//  - "SFBEAM": the line load of a beam in a load case (load keys 1 to 3
//    make one BELOAD1 or BELLO2); keys 4 and 5 items of their own, lost;
//  - "ACEL", "DOMEGA", "CGLOC": the vector of a load case (BRIGAC);
//  - a load given again before a load step used it, or deleted before one
//    did, is counted as such (harmless); a value of zero is nothing to
//    carry.
// Each load case's items are counted when the load case is formed; the
// writer counts what it carries of them.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brx::ansys {

class ModelStore;

// The account's labels of the loads.
inline constexpr std::string_view kForceLabel = "F";
inline constexpr std::string_view kConstraintLabel = "D";
inline constexpr std::string_view kDisplacementLabel = "D values";
inline constexpr std::string_view kPressureLabel = "SFE";
inline constexpr std::string_view kBeamLoadLabel = "SFBEAM";

class LoadState {
public:
    // How an F command takes a force a node already has (FCUM): replaced,
    // or added to; its values scaled by the factors.
    struct Combination {
        bool add = false;
        double real = 1.0, imaginary = 1.0;
    };
    Combination fcum;

    // Component COMP (1 to 6: FX ... MZ) of NODE given (RE, IM).
    void force(int node, int comp, double re, double im);
    // The forces of NODE, of component COMP (0: all).
    void delete_forces(int node, int comp);
    // Degree of freedom DOF (1 to 6) of NODE constrained, to (RE, IM).
    void constraint(int node, int dof, double re, double im);
    void delete_constraints(int node, int dof);
    // The four values of face FACE (1 to 6) of element ELEM.
    void pressure(int elem, int face, const std::array<double, 4>& v);
    // Load key KEY (1 to 5) of beam ELEM with its offsets.
    void beam_load(int elem, int key, const std::array<double, 4>& v, const std::array<double, 2>& offsets);
    // KIND 0 CGLOC (replaces), 1 ACEL, 2 DOMEGA (the commands of one load
    // step add up; the first after a load step replaces the vector).
    void acceleration(int kind, const std::array<double, 3>& v);
    // LSCLEAR: the loads of the finite element model (forces, constraints,
    // pressures, beam loads) and the accelerations, as asked; a load no
    // load step used is counted as deleted before use.
    void clear(bool model_loads, bool inertia);
    // A loadstep file begins: it gives the loads of its load case whole;
    // the constraints stay.
    void restart();

    // Loads were given or deleted since the last load case was formed.
    bool changed() const { return changed_; }
    // Loads were given (not only deleted or cleared) since then: a file's
    // end makes a load case of them (a deletion after the last load step
    // reaches none).
    bool given() const { return given_; }
    // The load cases formed (distinct numbers).
    int cases() const { return static_cast<int>(case_numbers_.size()); }
    // The loads as they stand made load case LC of STORE.
    void form_case(int lc, ModelStore& store);
    // The end of the READ: constraints no load case used, and those of
    // some load cases only, counted.
    void finish();

private:
    struct Entry {
        std::int64_t key = 0;  // target x 8 + component
        std::array<double, 4> v{};
        std::array<double, 2> offsets{};
        bool dirty = false;  // given since the last load case
        bool live = true;
    };
    // Entries in the order first given; a deleted one is kept dead, so
    // that the order of the others stays.
    class Entries {
    public:
        Entry* find(std::int64_t key);
        Entry& add(std::int64_t key);
        std::vector<Entry>& all() { return items_; }
        void clear() {
            items_.clear();
            at_.clear();
        }

    private:
        std::vector<Entry> items_;
        std::unordered_map<std::int64_t, std::size_t> at_;
    };
    struct Vector {
        std::array<double, 3> v{};
        bool given = false, dirty = false;
    };
    struct ConstraintUse {
        int cases = 0;      // load cases formed with it
        int last_case = 0;  // the last of them
    };
    void erase(Entries& e, std::int64_t key, std::string_view label);
    void form_forces(int lc, ModelStore& store);
    void form_constraints(int lc, ModelStore& store);
    void form_pressures(int lc, ModelStore& store);
    void form_beam_loads(int lc, ModelStore& store);
    void form_accelerations(int lc, ModelStore& store);

    Entries forces_, constraints_, pressures_, beam_loads_;
    std::array<Vector, 3> acc_{};  // CGLOC, ACEL, DOMEGA
    std::unordered_map<std::int64_t, ConstraintUse> uses_;
    std::vector<std::int64_t> use_order_;
    bool changed_ = false;
    bool given_ = false;
    std::set<int> case_numbers_;
};

}  // namespace brx::ansys
