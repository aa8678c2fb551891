// An abort request while the rows of a block are read: the parse stops at
// the row after the request, whichever row of NBLOCK or EBLOCK it came
// with, the command's abort test takes the request and says so, and the
// parse ends as aborted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ansys/internal/parse.h"
#include "platform/shell.h"
#include "tests/cmdinput/session.h"

namespace brx::ansys {
namespace {

constexpr int kNodes = 300;
constexpr int kElements = kNodes - 3;

// The lines of a model of a strip of shells: an NBLOCK of kNodes rows and
// an EBLOCK of kElements rows. The Ctrl-C of the user (request_abort) comes
// as row AT of the block BLOCK ("NBLOCK" or "EBLOCK") is handed out.
class StripLines : public LineSource {
public:
    StripLines(std::string block, int at) : block_(std::move(block)), at_(at) {
        lines_ = {"/PREP7", "ET,1,181", "R,1,0.01", "NBLOCK,6,SOLID," + std::to_string(kNodes), "(3i9,6e21.13e3)"};
        nblock_ = lines_.size();
        char row[256];
        for (int i = 1; i <= kNodes; ++i) {
            std::snprintf(row, sizeof row, "%9d%9d%9d%21.13E%21.13E%21.13E", i, 0, 0, 0.1 * i, 0.0, 0.0);
            lines_.emplace_back(row);
        }
        lines_.insert(lines_.end(),
                      {"N,R5.3,LOC,       -1,", "EBLOCK,19,SOLID," + std::to_string(kElements), "(19i10)"});
        eblock_ = lines_.size();
        for (int e = 1; e <= kElements; ++e) {
            std::snprintf(row, sizeof row, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d", 1, 1, 1, 0,
                          0, 0, 0, 0, 4, 0, e, e, e + 1, e + 3, e + 2);
            lines_.emplace_back(row);
        }
        lines_.insert(lines_.end(), {"        -1", "FINISH"});
    }
    int next(std::string_view& line) override {
        if (pos_ == lines_.size()) return -1;
        const std::size_t first = block_ == "NBLOCK" ? nblock_ : eblock_;
        if (pos_ == first + static_cast<std::size_t>(at_) - 1) request_abort();
        line = lines_[pos_++];
        return 0;
    }
    std::string_view last() const override { return pos_ == 0 ? std::string_view() : lines_[pos_ - 1]; }

private:
    std::string block_;
    int at_;
    std::vector<std::string> lines_;
    std::size_t nblock_ = 0, eblock_ = 0, pos_ = 0;
};

// Any request left from before taken (the abort test clears it).
void clear_request() {
    int answer = 0;
    traw_win_abort(answer);
}

struct AbortCase {
    const char* block;
    int at;  // the row the request comes with
};

TEST(BlockAbort, StopsAtTheRowAfterTheRequest) {
    const AbortCase cases[] = {{"NBLOCK", 1},   {"NBLOCK", 2},   {"NBLOCK", 63},        {"NBLOCK", 64},
                               {"NBLOCK", 65},  {"NBLOCK", 200}, {"NBLOCK", kNodes - 1}, {"EBLOCK", 1},
                               {"EBLOCK", 64},  {"EBLOCK", 129}, {"EBLOCK", kElements - 1}};
    for (const AbortCase& c : cases) {
        test::CommandSession session("");
        clear_request();
        ModelStore store;
        AnsysState st;
        StripLines src(c.block, c.at);
        const int status = parse_file(src, store, st);
        const std::string where = std::string(c.block) + " row " + std::to_string(c.at);
        EXPECT_EQ(status, kParseAborted) << where;
        const bool nodes = std::string(c.block) == "NBLOCK";
        // The rows up to the one the request came with are stored, no more.
        EXPECT_EQ(store.nodes.size(), nodes ? static_cast<std::size_t>(c.at) : static_cast<std::size_t>(kNodes))
            << where;
        EXPECT_EQ(store.elements.size(), nodes ? 0u : static_cast<std::size_t>(c.at)) << where;
        // The command's abort test took the request and said so.
        EXPECT_FALSE(abort_request_pending()) << where;
        EXPECT_EQ(test::count(session.screen(), "TERMINATED BY CONTROL-C OR <SHIFT><ESC>"), 1) << where;
        clear_request();
    }
}

// Without a request every row is read.
TEST(BlockAbort, NoRequestReadsEveryRow) {
    test::CommandSession session("");
    clear_request();
    ModelStore store;
    AnsysState st;
    StripLines src("NBLOCK", 1 << 20);  // never reached
    EXPECT_EQ(parse_file(src, store, st), kParsed);
    EXPECT_EQ(store.nodes.size(), static_cast<std::size_t>(kNodes));
    EXPECT_EQ(store.elements.size(), static_cast<std::size_t>(kElements));
    EXPECT_EQ(test::count(session.screen(), "TERMINATED"), 0);
}

}  // namespace
}  // namespace brx::ansys
