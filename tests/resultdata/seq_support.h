// Shared pieces of the sequential interface file tests: units on files of a
// temporary folder, the print unit captured, a small identification table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/internal/seqrecords.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "tests/support/test_support.h"

namespace brx::seqtest {

inline constexpr int kPrintUnit = 61;
inline constexpr int kUnitA = 31;
inline constexpr int kUnitB = 32;

// The codes of the data groups the tests use (10 x type + NREF).
inline seqif::GroupType identify(std::string_view name) {
    static const std::map<std::string, int> codes = {
        {"IDENT", 20},  {"GNODE", 31},    {"GCOORD", 21},   {"GELMNT1", 31}, {"HIERARCH", 1},
        {"TEXT", 40},   {"DATE", 40},     {"TDNODE", 41},   {"BNDISPL", 52}, {"BNWALO", 22},
        {"BEWALO1", 22}, {"AMDSTIFF", 3}, {"GELREF1", 21},
    };
    const auto it = codes.find(std::string(trim_right(name)));
    if (it == codes.end()) return {7331, 0, 0};
    return {7309, it->second % 10, (it->second % 100) / 10};
}

class SeqTest : public ::testing::Test {
protected:
    brx::test::TempDir dir;
    std::string print_file = dir.file("print.txt");

    void SetUp() override {
        reset_platform();
        reset_resultdata();
        recio::OpenSpec spec;
        spec.file = print_file;
        spec.status = recio::OpenStatus::Replace;
        ASSERT_EQ(recio::open(kPrintUnit, spec), 0);
        set_dhs_print_unit(kPrintUnit);
    }
    void TearDown() override {
        reset_platform();
        reset_resultdata();
    }

    std::string printed() {
        EXPECT_EQ(recio::flush(kPrintUnit), 0);
        return brx::test::read_file(print_file);
    }

    // A slot on unit u for file path, opened for writing (new) or reading.
    ResultFileSlot open_slot(int u, const std::string& path, bool formatted, bool write) {
        recio::OpenSpec spec;
        spec.file = path;
        spec.status = write ? recio::OpenStatus::Replace : recio::OpenStatus::Old;
        spec.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
        spec.action = write ? recio::Action::ReadWrite : recio::Action::Read;
        EXPECT_EQ(recio::open(u, spec), 0) << path;
        ResultFileSlot s;
        s.IFNUM = u;
        s.CFKIND = formatted ? "FORMATTED" : "UNFORMATTED";
        s.NWIDTH = 16;
        s.IRECSZ = formatted ? 0 : 1024;
        return s;
    }

    seqif::ReaderHooks hooks() {
        seqif::ReaderHooks h;
        h.identify = identify;
        return h;
    }

    // One record written with PRES73's sequential path.
    int put(ResultFileSlot& s, std::string_view name, std::vector<float> v, int maxnw = 1024) {
        int nw = static_cast<int>(v.size());
        v.resize(std::max<std::size_t>(v.size(), static_cast<std::size_t>(maxnw)));
        return seqif::write_record(s, nullptr, 0, identify, name, nw, v, maxnw);
    }
};

// Unformatted record bytes: markers around the data.
inline std::string urec(const std::string& data) {
    std::string s;
    const auto n = static_cast<std::uint32_t>(data.size());
    s.append(reinterpret_cast<const char*>(&n), 4);
    s += data;
    s.append(reinterpret_cast<const char*>(&n), 4);
    return s;
}
inline std::string floats(std::initializer_list<float> v) {
    std::string s;
    for (float x : v) s.append(reinterpret_cast<const char*>(&x), 4);
    return s;
}
inline std::string doubles(std::initializer_list<double> v) {
    std::string s;
    for (double x : v) s.append(reinterpret_cast<const char*>(&x), 8);
    return s;
}
// TEXT as packed words appended to out (the words as 4-byte reals).
inline void packed_words(std::string_view text, std::vector<float>& out) {
    std::array<std::int32_t, 21> w{};
    const auto k = pack_text(text, w);
    for (Word j = 0; j < k; ++j) {
        float f;
        std::memcpy(&f, &w[static_cast<std::size_t>(j)], 4);
        out.push_back(f);
    }
}

}  // namespace brx::seqtest
