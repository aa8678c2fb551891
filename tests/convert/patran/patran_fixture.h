// The fixture of the converter's tests: a fresh data store with a new
// working file as file 1 (input and output of the result data routines),
// the messages in a file of the test's folder, and helpers that read a
// neutral file given as text and get the records back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "base/runenv.h"
#include "convert/patran/patran.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"
#include "tests/support/test_support.h"

namespace brx::patran::test {

inline constexpr int kPrintUnit = 61;
inline constexpr int kMessageUnit = 62;
inline constexpr int kNeutralUnit = 41;

using Record = std::vector<float>;  // word 0 the word count

class PatranTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        ASSERT_EQ(recio::open(kPrintUnit, {.file = dir_.file("iw.txt"), .status = recio::OpenStatus::Replace}), 0);
        ASSERT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
        Word lengt = 400000, nwr = 256;
        IDHS00("LENGT", lengt, 1);
        IDHS00("NWR", nwr, 1);
        const std::vector<int> mcdfu = {10, 20}, mmdfu = {-31, -32, -33, -34};
        int ncda = 30, istat = 0;
        KIFTOL(kPrintUnit, kPrintUnit, ncda, mcdfu, 4, mmdfu, istat);
        ASSERT_EQ(istat, 0);
        set_dhs_print_unit(kPrintUnit);
        open_working_file("W");
    }
    void TearDown() override {
        (void)CLOS73(1);
        reset_all();
        (void)recio::close(kPrintUnit);
        (void)recio::close(kMessageUnit);
        (void)recio::close(kNeutralUnit);
    }
    static void reset_all() {
        reset_patran();
        reset_datastore();
        reset_resultdata();
        reset_base();
    }

    void open_working_file(const std::string& name) {
        FixedText st(11, "NEW");
        OPEN73(1, dir_.path().string() + "/", name, ".KIN", st);
        ASSERT_EQ(st.trimmed(), "EMPTY");
        both();
    }
    static void both() {
        int one = 1, ierr = 0;
        SRES73(one, "KULMEX", one, "KULMEX", 0, ierr);
    }

    // TEXT read as a neutral file into the working file.
    int read_text(const std::string& text, ReadSettings s = {}) {
        brx::test::write_file(dir_.file("in.neu"), text);
        return read_file(dir_.file("in.neu"), s);
    }
    int read_file(const std::string& path, ReadSettings s = {}) {
        EXPECT_EQ(
            recio::open(kNeutralUnit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read}),
            0);
        both();
        const int st = read_neutral_file(kNeutralUnit, s);
        EXPECT_EQ(recio::close(kNeutralUnit), 0);
        both();
        return st;
    }
    // The current superelement written as a neutral file; its text.
    int write_text(std::string& text, WriteSettings s = {}) {
        const std::string path = dir_.file("out.neu");
        std::filesystem::remove(path);
        EXPECT_EQ(recio::open(kNeutralUnit, {.file = path, .status = recio::OpenStatus::New}), 0);
        both();
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        EXPECT_EQ(ierr, 0);
        const int st = PAPFEM(kNeutralUnit, s);
        EXPECT_EQ(recio::close(kNeutralUnit), 0);
        text = brx::test::read_file(path);
        return st;
    }

    // Every record of data group NAME of superelement 1, in table order.
    std::vector<Record> records(std::string_view name) {
        both();
        int ref = 0, ierr = 0;
        CSEL73(ref, ierr);
        std::vector<Record> out;
        if (SFIR73(name, 0) != 0) return out;
        for (;;) {
            std::vector<float> v(1100, 0.0f);
            FixedText n(8);
            n = name;
            int nw = 0, maxnw = 1100;
            GREC73(n, nw, v, maxnw, ierr);
            if (ierr != 0 && ierr != rc::kMoreSameIdent && ierr != rc::kLastSameIdent) break;
            v.resize(static_cast<std::size_t>(nw));
            out.push_back(v);
        }
        return out;
    }
    std::string messages() {
        EXPECT_EQ(recio::flush(kMessageUnit), 0);
        return brx::test::read_file(dir_.file("msg.txt"));
    }
    bool said(std::string_view text) { return messages().find(text) != std::string::npos; }

    brx::test::TempDir dir_;
};

// A PatranTest whose runs are judged by their account: the session's failure
// marks start clear and are cleared again after, so one test's verdict never
// reaches the next.
class PatranAccountedTest : public PatranTest {
protected:
    void SetUp() override {
        PatranTest::SetUp();
        command_loop_state().failed = false;
        command_loop_state().conversions_with_losses = 0;
    }
    void TearDown() override {
        command_loop_state().failed = false;
        command_loop_state().conversions_failed = 0;
        command_loop_state().conversions_with_losses = 0;
        PatranTest::TearDown();
    }
    // A conversion that completed with losses its account lists: counted
    // apart, the run not marked failed (a batch run ends with 3, not 1).
    static bool losses_listed() {
        return command_loop_state().conversions_with_losses > 0 && !command_loop_state().failed;
    }
};

// A neutral file built card by card.
class Neutral {
public:
    Neutral& header(int it, int id, int iv, int kc, int n1 = 0, int n2 = 0, int n3 = 0, int n4 = 0, int n5 = 0) {
        layout::Header h;
        h.w = {it, id, iv, kc, n1, n2, n3, n4, n5};
        text_ += layout::header_card(h) + "\n";
        return *this;
    }
    Neutral& card(std::string_view c) {
        text_ += std::string(c) + "\n";
        return *this;
    }
    Neutral& reals(std::initializer_list<double> v) { return reals(std::span<const double>(v.begin(), v.size())); }
    Neutral& reals(std::span<const double> v) {
        std::string c;
        int k = 0;
        for (double x : v) {
            layout::put_real(c, x);
            if (++k % 5 == 0) {
                card(c);
                c.clear();
            }
        }
        if (!c.empty()) card(c);
        return *this;
    }
    Neutral& ints(std::initializer_list<int> v) {
        std::string c;
        int k = 0;
        for (int x : v) {
            layout::put_int(c, x);
            if (++k % 10 == 0) {
                card(c);
                c.clear();
            }
        }
        if (!c.empty()) card(c);
        return *this;
    }
    Neutral& title(std::string_view t) { return header(25, 0, 0, 1).card(t); }
    Neutral& summary(int nodes, int elements) {
        return header(26, 0, 0, 1, nodes, elements).card("18-Oct-01   17:44:54         3.0");
    }
    Neutral& node(int id, double x, double y, double z, std::string_view flags = "000000", int ndf = 6, int cid = 0) {
        header(1, id, 0, 2).reals({x, y, z});
        std::string c = "1G";
        layout::put_int(c, ndf);
        layout::put_int(c, 0);
        layout::put_int(c, cid);
        c += "  ";
        c += flags;
        return card(c);
    }
    // Material ID of TYPE: its 96 reals R (R[k] is real k + 1) on 20 cards.
    Neutral& material(int id, int type, std::span<const double> r) { return header(3, id, type, 20).reals(r); }
    Neutral& end() { return header(99, 0, 0, 1); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Card 1 of an element packet (2): node count, configuration, property id and
// a blank field, then the orientation vector's reals when given.
inline std::string element_card(int nodes, int config = 1, int pid = 0, std::span<const double> orient = {}) {
    std::string c;
    for (int v : {nodes, config, pid, 0}) layout::put_int(c, v);
    for (double v : orient) layout::put_real(c, v);
    return c;
}

// Card 1 of a load packet (6): kind, element-value and node-value flags, the
// six component flags, the eight node flags, the face number.
inline std::string load_card(int kind, int evalue, int nvalue, std::string_view comps, std::string_view nodes,
                             int face) {
    std::string c = std::to_string(kind) + std::to_string(evalue) + std::to_string(nvalue);
    c += comps;
    c += nodes;
    layout::put_int(c, face, 2);
    return c;
}

// The folder of the peer files: ../shared/data/peers/patran from the source
// folder (or one level further up, for a worktree); empty when absent.
inline std::filesystem::path peer_dir() {
    const std::filesystem::path src = brx::test::data_dir().parent_path().parent_path();
    for (const auto& p : {src.parent_path() / "shared", src.parent_path().parent_path() / "shared"}) {
        const auto d = p / "data" / "peers" / "patran";
        if (std::filesystem::is_directory(d)) return d;
    }
    return {};
}

}  // namespace brx::patran::test
