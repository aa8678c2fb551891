// The cards read ahead by a thread against the cards the unit reads by
// itself: the same cards, statuses and line numbers for files that cross
// the thread's blocks, end in CR LF or without a line end, hold empty
// lines, a card of one column too many or a line far too long; and a unit
// used by someone else in the middle stands where the cards left it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/patran/internal/cardahead.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx::patran {
namespace {

constexpr int kUnit = 21;
constexpr std::size_t kMost = 80;

struct Read {
    int status = 0;
    std::string card;
    std::int64_t line = 0;
    bool operator==(const Read&) const = default;
};

class CardAhead_ : public ::testing::Test {
protected:
    void SetUp() override { reset_platform(); }
    void TearDown() override { reset_platform(); }
    ::brx::test::TempDir dir;
    std::string f = dir.file("model.neu");

    // Every card of the file to its end or its first refusal, by the unit
    // alone or read ahead (the line number asked for only where the unit
    // reads by itself, as the reader asks for it in a message).
    std::vector<Read> cards(bool ahead_on) {
        std::vector<Read> out;
        EXPECT_EQ(recio::open(kUnit, {.file = f, .status = recio::OpenStatus::Old}), 0);
        std::unique_ptr<CardAhead> ahead = ahead_on ? CardAhead::start(kUnit, kMost, 0) : nullptr;
        if (ahead_on) {
            EXPECT_NE(ahead, nullptr);
        }
        std::string c;
        for (;;) {
            if (ahead != nullptr) {
                if (ahead->next(c)) {
                    out.push_back({0, c, 0});
                    continue;
                }
                ahead.reset();
            }
            const int st = recio::read_line(kUnit, c, kMost);
            out.push_back({st, st == 0 ? c : std::string(), recio::line_number(kUnit)});
            if (st != 0) break;
            out.back().line = 0;
        }
        EXPECT_EQ(recio::close(kUnit), 0);
        return out;
    }
};

std::string card(long k, std::size_t width) {
    std::string s = std::to_string(k);
    s.resize(width, static_cast<char>('A' + k % 26));
    return s;
}

TEST_F(CardAhead_, GivesTheCardsTheUnitGivesAcrossBlocksAndAtEveryEnd) {
    const std::size_t past_blocks = 2 * CardAhead::kBlockBytes + 17;
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases;
    const auto lines = [&](const char* end, std::size_t width) {
        std::string t;
        for (long k = 0; t.size() < past_blocks; ++k) t += card(k, width) + end;
        return t;
    };
    cases.push_back({"LF", lines("\n", 80)});
    cases.push_back({"CR LF", lines("\r\n", 80)});
    cases.push_back({"CR LF, the last line without its end", lines("\r\n", 33) + "99 last"});
    cases.push_back({"LF, the last line a CR alone", lines("\n", 7) + "\r"});
    cases.push_back({"empty lines and blank cards", lines("\n\n   \n", 1)});
    // A card of 80 columns and a CR is read; one of 81 or 82 is refused
    // where it stands, after the cards before it.
    cases.push_back({"81 columns", lines("\n", 80) + card(1, 81) + "\n" + lines("\n", 5)});
    cases.push_back({"82 columns", lines("\n", 80) + card(2, 82) + "\n" + lines("\n", 5)});
    cases.push_back({"81 columns and CR", lines("\n", 80) + card(3, 81) + "\r\n" + lines("\n", 5)});
    cases.push_back({"80 columns and CR", lines("\n", 80) + card(4, 80) + "\r\n" + lines("\n", 5)});
    // A line longer than a whole block.
    cases.push_back({"a line past a block", lines("\n", 40) + std::string(CardAhead::kBlockBytes + 5, 'x') + "\n"});
    cases.push_back({"no line end at all", std::string(CardAhead::kBlockBytes * 2, 'y')});
    cases.push_back({"empty", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::brx::test::write_file(f, c.text);
        const std::vector<Read> alone = cards(false);
        const std::vector<Read> ahead = cards(true);
        ASSERT_EQ(alone.size(), ahead.size()) << alone.back().status << " " << alone.back().card << " "
                                               << alone.back().line;
        for (std::size_t k = 0; k < alone.size(); ++k) ASSERT_EQ(alone[k], ahead[k]) << "card " << k;
    }
}

TEST_F(CardAhead_, AUnitUsedInTheMiddleStandsAfterTheLastCardHandedOut) {
    std::string text;
    for (long k = 0; text.size() < 3 * CardAhead::kBlockBytes; ++k) text += card(k, 60) + "\n";
    ::brx::test::write_file(f, text);
    ASSERT_EQ(recio::open(kUnit, {.file = f, .status = recio::OpenStatus::Old}), 0);
    std::string c;
    {
        std::unique_ptr<CardAhead> ahead = CardAhead::start(kUnit, kMost, 0);
        ASSERT_NE(ahead, nullptr);
        for (long k = 0; k < 5000; ++k) {
            ASSERT_TRUE(ahead->next(c));
            ASSERT_EQ(c, card(k, 60));
        }
        // Someone else reads the unit: it goes on from card 5000, and the
        // reading ahead hands out nothing more.
        ASSERT_EQ(recio::read_line(kUnit, c, kMost), 0);
        EXPECT_EQ(c, card(5000, 60));
        EXPECT_EQ(recio::line_number(kUnit), 5001);
        EXPECT_FALSE(ahead->next(c));
    }
    ASSERT_EQ(recio::read_line(kUnit, c, kMost), 0);
    EXPECT_EQ(c, card(5001, 60));
    {
        // Gone in the middle of a block: the unit stands after its last card.
        std::unique_ptr<CardAhead> ahead = CardAhead::start(kUnit, kMost, 0);
        ASSERT_NE(ahead, nullptr);
        for (long k = 5002; k < 5100; ++k) ASSERT_TRUE(ahead->next(c));
    }
    ASSERT_EQ(recio::read_line(kUnit, c, kMost), 0);
    EXPECT_EQ(c, card(5100, 60));
    EXPECT_EQ(recio::line_number(kUnit), 5101);
    ASSERT_EQ(recio::close(kUnit), 0);
}

TEST_F(CardAhead_, ASmallFileOrAUnitNotOnAFileIsReadByTheUnitAlone) {
    ::brx::test::write_file(f, "25       0       0       1\n");
    ASSERT_EQ(recio::open(kUnit, {.file = f, .status = recio::OpenStatus::Old}), 0);
    EXPECT_EQ(CardAhead::start(kUnit, kMost), nullptr);  // under the size worth a thread
    EXPECT_EQ(CardAhead::start(kUnit + 1, kMost, 0), nullptr);  // no such unit
    std::string c;
    ASSERT_EQ(recio::read_line(kUnit, c, kMost), 0);
    EXPECT_EQ(c, "25       0       0       1");
    ASSERT_EQ(recio::close(kUnit), 0);
}

}  // namespace
}  // namespace brx::patran
