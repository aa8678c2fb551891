// The definitions that the result records of a merged file name, brought
// into the working file with them (MERGE).
//
// A result record says what its values mean by numbers: the definition of
// its components (RDSTRESS, RDSTRAIN, RDFORCES, RDELNFOR for element
// results in word 5, RDNODRES, RDNODREA and RDNODBOC for nodal results in
// words 4 and 5) and, for element results, its point alternative in word 4
// (the RDPOINTS records of that alternative, one an element, whose word 4
// names the point coordinates RDIELCOR). The numbers are the file's own:
// the working file may hold another definition under the same number, or
// none.
//
// What holds:
//  - every definition that a merged record names (and every reaction and
//    boundary condition definition) reaches the working file's
//    superelement, or is found there already: under its own number when
//    the working file holds the same definition there or none, else under
//    the number of an equal one of the working file, else under a new
//    number past every number in use;
//  - a point alternative is the same when every point record of it in the
//    merged file equals the working file's of that alternative and element
//    (a missing one is added); of an alternative only the point records of
//    the elements that come with it are taken: those a merged result record
//    names under it, and those the working file holds (a point record of an
//    element neither has would name an element that is not there);
//  - a definition nothing merged names is not merged (said as ever);
//  - the merged records are renumbered accordingly (result records' words 4
//    and 5, point records' word 4), so that no merged value stands under
//    another definition's components;
//  - a number that a merged record names and the merged file does not
//    define stays as it is (the working file's, or none: what a record
//    names is checked where every command's records are), and no new
//    number takes it.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brx::commands {

// The kinds of definitions with one reference value (word 2): RDIELCOR
// first, the point records' coordinates.
inline constexpr std::size_t kDefinitionKinds = 8;

// How the numbers of the merged file's definitions are found in the working
// file.
struct DefinitionNumbers {
    std::array<std::map<int, int>, kDefinitionKinds> number;
    std::map<int, int> alternative;

    // The reference words of record NAME (REC, NW words) given the working
    // file's numbers.
    void renumber(std::string_view name, std::vector<double>& rec, int nw) const;
    // Whether the definition record REC of NAME came into the working file
    // (or was found there).
    [[nodiscard]] bool merged(std::string_view name, std::span<const double> rec) const;
};

class MergedDefinitions {
public:
    // Whether records of NAME are definitions (taken by take(), never merged
    // as records of their own).
    [[nodiscard]] static bool holds(std::string_view name);

    // The definition record REC of NAME kept (WIDE: it was read in double
    // precision); false when it is too short for its reference values.
    [[nodiscard]] bool take(std::string_view name, std::span<const double> rec, bool wide);
    // The definition numbers a record of NAME of the merged file names.
    void note_references(std::string_view name, std::span<const double> rec);

    // Into the selected superelement of the working file (the input and
    // the output) what its definitions lack, NUMBERS filled. 0, or the
    // failing status of the result data routines.
    [[nodiscard]] int bring_across(DefinitionNumbers& numbers) const;

private:
    struct Def {
        std::vector<double> words;
        bool wide = false;
    };
    [[nodiscard]] int bring_kind(std::size_t k, const std::set<int>& named, DefinitionNumbers& numbers) const;
    using Points = std::map<int, std::map<int, Def>>;  // alternative -> element -> record
    // The point records that come: of the alternatives merged records
    // name, those of the elements a merged record names under that
    // alternative or the working file holds. 0, or the failing status.
    [[nodiscard]] int points_that_come(Points& points) const;
    [[nodiscard]] int bring_points(const Points& points, DefinitionNumbers& numbers) const;

    std::array<std::map<int, Def>, kDefinitionKinds> defs_;
    Points points_;
    std::array<std::set<int>, kDefinitionKinds> named_;
    std::set<int> alternatives_named_;
    std::map<int, std::set<int>> elements_named_;  // alternative -> the elements merged records name
};

}  // namespace brx::commands
