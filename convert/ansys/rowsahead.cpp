// The rows of a big NBLOCK or EBLOCK read in chunks and parsed on two
// threads (see internal/rowsahead.h for what holds), and the text tests
// of a line that the block reader shares with it.
#include "convert/ansys/internal/rowsahead.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>
#include <system_error>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/shell.h"

namespace brx::ansys {
namespace {

// Bytes of a line that no ANSYS command file holds: the control bytes
// other than the tab, the form feed, a carriage return and the DOS end
// mark (Ctrl-Z).
bool is_text_byte(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return !((c < 0x20 && c != '\t' && c != '\f' && c != '\r' && c != 0x1a) || c == 0x7f);
}
bool is_text_bytes(std::string_view line) {
    for (const char c : line)
        if (!is_text_byte(c)) return false;
    return true;
}

// True when LINE holds no control byte, no DEL and no comma: it is text
// without a CR. False says nothing (the exact tests decide).
bool clean_row_bytes(std::string_view line) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(0x1f), del = _mm_set1_epi8(0x7f), comma = _mm_set1_epi8(',');
    __m128i flagged = _mm_setzero_si128();
    for (; k + 16 <= line.size(); k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + k));
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(x, del));
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(x, comma));
    }
    if (_mm_movemask_epi8(flagged) != 0) return false;
#endif
    for (; k < line.size(); ++k) {
        const auto c = static_cast<unsigned char>(line[k]);
        if (c < 0x20 || c == 0x7f || c == ',') return false;
    }
    return true;
}

// Whether the process may run on two cores or more.
bool two_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) >= 2;
}

}  // namespace

bool is_text(std::string_view line) {
    // Every byte flagged that is below 0x20 or is 0x7f (bytes of 0x80 and
    // above never are), sixteen or eight at a time; a line with a flagged
    // byte (a tab, a CR ...) is looked at byte by byte.
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i control = _mm_set1_epi8(0x1f), del = _mm_set1_epi8(0x7f);
    __m128i flagged = _mm_setzero_si128();
    for (; k + 16 <= line.size(); k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + k));
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
        flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(x, del));
    }
    if (_mm_movemask_epi8(flagged) != 0) return is_text_bytes(line);
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    std::uint64_t flags = 0;
    for (; k + 8 <= line.size(); k += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, line.data() + k, 8);
        const std::uint64_t x = w ^ (kOnes * 0x7f);
        flags |= ((w - kOnes * 0x20) & ~w & kHigh) | ((x - kOnes) & ~x & kHigh);
    }
    if (flags != 0) return is_text_bytes(line);
    return is_text_bytes(line.substr(k));
}

std::size_t first_nonblank(std::string_view line) {
    // Blanks eight at a time, as the rows of a block begin with many.
    std::size_t k = 0;
    for (; k + 8 <= line.size(); k += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, line.data() + k, 8);
        if (w != 0x2020202020202020ULL) break;
    }
    while (k < line.size() && is_blank(line[k])) ++k;
    return k;
}

RowsAhead::RowsAhead(const Sizes& sizes) : sizes_(sizes) {
    sizes_.first = std::clamp<std::size_t>(sizes_.first, 1, std::size_t{1} << 30);
    sizes_.most = std::clamp<std::size_t>(sizes_.most, sizes_.first, std::size_t{1} << 30);
    sizes_.piece = std::max<std::size_t>(sizes_.piece, 1);
    may_thread_ = sizes_.threads == Threads::kAlways || (sizes_.threads == Threads::kAuto && two_cores());
}

RowsAhead::~RowsAhead() {
    // The worker finishes a read or piece in hand, then stops; its
    // descriptor goes after it.
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
}

void RowsAhead::parse_piece(const char* bytes, std::size_t begin, std::size_t end, const LineFormat& format,
                            FixedRow& scratch, Piece& out) {
    out.entries.clear();
    out.rows = 0;
    out.whole = true;
    const auto ni = static_cast<std::size_t>(format.integers);
    const auto nr = static_cast<std::size_t>(format.reals);
    std::size_t p = begin;
    while (p < end) {
        const auto* nl = static_cast<const char*>(std::memchr(bytes + p, '\n', end - p));
        if (nl == nullptr) break;  // a piece ends with a LF: never
        const auto next = static_cast<std::size_t>(nl - bytes) + 1;
        std::string_view line(bytes + p, next - 1 - p);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!clean_row_bytes(line)) {
            // The exact tests: a CR inside the line (the unit would give
            // it in parts), no text, or a comma (a command line) end the rows.
            if (line.find('\r') != std::string_view::npos || line.find(',') != std::string_view::npos ||
                !is_text(line)) {
                out.whole = false;
                return;
            }
        }
        Entry e;
        e.begin = static_cast<std::uint32_t>(p);
        e.length = static_cast<std::uint32_t>(line.size());
        e.next = static_cast<std::uint32_t>(next);
        const std::size_t at = first_nonblank(line);
        if (at < line.size()) {
            const char c = line[at];
            int bad = 0;
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') ||
                read_fixed(line, format, scratch, bad) != kRowRead || ni == 0 || scratch.ints[0] == -1) {
                out.whole = false;
                return;
            }
            // The row's numbers at the end of the piece's arrays, grown by
            // half when full (their room stays for the next chunks).
            const std::size_t row = out.rows++;
            if (out.rows * ni > out.ints.size()) out.ints.resize(out.ints.size() / 2 * 3 + 64 * ni);
            if (out.rows * nr > out.reals.size()) out.reals.resize(out.reals.size() / 2 * 3 + 64 * nr);
            const int* si = scratch.ints.data();
            int* di = out.ints.data() + row * ni;
            for (std::size_t k = 0; k < ni; ++k) di[k] = si[k];
            const double* sr = scratch.reals.data();
            double* dr = out.reals.data() + row * nr;
            for (std::size_t k = 0; k < nr; ++k) dr[k] = sr[k];
            e.row = static_cast<std::int32_t>(row);
        }
        out.entries.push_back(e);
        p = next;
    }
}

bool RowsAhead::enter(int unit, const LineFormat& format) {
    if (active_) return true;
    if (recio::read_point(unit, start_) != 0) return false;
    // A descriptor of the unit's file of its own for the rows' reads, for
    // as long as the rows are read ahead (to leave).
    fd_ = recio::duplicate_descriptor(unit);
    if (fd_ < 0) return false;
    unit_ = unit;
    format_ = &format;
    taken_lines_ = 0;
    next_offset_ = read_offset_ = start_.offset;
    chunk_bytes_ = sizes_.first;
    last_text_ = {};
    current_ = piece_ = at_ = 0;
    piece_in_hand_ = nullptr;
    more_ = false;
    active_ = true;
    prepare(chunks_[0]);
    make_ready(chunks_[0]);
    return true;
}

void RowsAhead::prepare(Chunk& c) {
    close(c);  // nothing of what the room held is parsed or read any more
    c.offset = read_offset_;
    c.want = chunk_bytes_;
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            c.fill = Chunk::Fill::kAsked;
        }
        changed_.notify_all();
        return;
    }
    const std::size_t next = read_chunk(c);
    const std::lock_guard lock(mutex_);
    publish(c, next);
}

std::size_t RowsAhead::read_chunk(Chunk& c) const {
    c.size = c.count = 0;
    c.last = true;
    std::size_t want = c.want, got = 0, size = 0;
    for (;;) {
        if (c.bytes.size() < want) c.bytes.resize(want);
        got = 0;
        while (got < want) {
            const ssize_t r = ::pread(fd_, c.bytes.data() + got, want - got, c.offset + static_cast<std::int64_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return want;  // a read error: the unit meets it again and reports it
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (got == 0) return want;
        // The rows end at the last LF.
        size = got;
        while (size > 0 && c.bytes[size - 1] != '\n') --size;
        if (size > 0) break;
        // A line longer than the chunk is read again in a larger one, up
        // to the largest; one longer still, and the file's last line
        // without its end, are read by the unit.
        if (got < want || want >= sizes_.most) return want;
        want = std::min(want * 2, sizes_.most);
    }
    const char* b = c.bytes.data();
    c.size = size;
    c.last = got < want;
    // The pieces, cut after the first LF from sizes_.piece on.
    c.cuts.assign(1, 0);
    for (std::size_t at = 0; at < size;) {
        std::size_t cut = size;
        if (size - at > sizes_.piece) {
            const auto* nl = static_cast<const char*>(std::memchr(b + at + sizes_.piece, '\n', size - at - sizes_.piece));
            if (nl != nullptr) cut = static_cast<std::size_t>(nl - b) + 1;
        }
        c.cuts.push_back(cut);
        at = cut;
    }
    c.count = c.cuts.size() - 1;
    if (c.pieces.size() < c.count) c.pieces.resize(c.count);
    return std::min(want * 2, sizes_.most);
}

void RowsAhead::publish(Chunk& c, std::size_t next_want) {
    c.fill = Chunk::Fill::kRead;
    read_offset_ = c.offset + static_cast<std::int64_t>(c.size);
    chunk_bytes_ = next_want;
    c.taken = 0;
    c.open = c.count;
    c.done.assign(c.count, 0);
    if (!may_thread_ || c.size < sizes_.threaded_from) return;
    // The chunk in hand keeps its place before this one.
    if (offered_[0] == nullptr)
        offered_[0] = &c;
    else
        offered_[1] = &c;
}

void RowsAhead::make_ready(Chunk& c) {
    std::unique_lock lock(mutex_);
    if (c.fill == Chunk::Fill::kAsked) {
        c.fill = Chunk::Fill::kReading;
        lock.unlock();
        const std::size_t next = read_chunk(c);
        lock.lock();
        publish(c, next);
    } else {
        changed_.wait(lock, [&] { return c.fill == Chunk::Fill::kRead; });
    }
    const bool offer = offered_[0] == &c || offered_[1] == &c;
    lock.unlock();
    if (offer) changed_.notify_all();
    // The worker, on the first chunk worth it.
    if (may_thread_ && c.size >= sizes_.threaded_from && !thread_.joinable()) {
        try {
            thread_ = start_helper_thread([this](const std::stop_token& stop) { worker(stop); });
        } catch (const std::system_error&) {
            may_thread_ = false;  // no thread to be had: this thread parses every piece
            const std::lock_guard relock(mutex_);
            offered_[0] = offered_[1] = nullptr;
        }
    }
}

const RowsAhead::Piece& RowsAhead::parse_here(Chunk& c, std::size_t k) {
    std::unique_lock lock(mutex_);
    if (k < c.taken) {
        // The worker has it in hand: the pieces after it that nobody took
        // are parsed here meanwhile; when there are none left and the
        // worker is not done yet (it may wait for a core), the piece is
        // parsed here again rather than waited for, and the worker's
        // result goes unused.
        while (c.done[k] == 0 && c.taken < c.open) {
            const std::size_t j = c.taken++;
            lock.unlock();
            parse_piece(c.bytes.data(), c.cuts[j], c.cuts[j + 1], *format_, scratch_, c.pieces[j]);
            lock.lock();
            c.done[j] = 1;
        }
        if (c.done[k] != 0) return c.pieces[k];
        lock.unlock();
        parse_piece(c.bytes.data(), c.cuts[k], c.cuts[k + 1], *format_, scratch_, again_);
        return again_;
    }
    c.taken = k + 1;  // pieces are taken in order: the ones before are taken
    lock.unlock();
    parse_piece(c.bytes.data(), c.cuts[k], c.cuts[k + 1], *format_, scratch_, c.pieces[k]);
    lock.lock();
    c.done[k] = 1;
    return c.pieces[k];
}

void RowsAhead::close(Chunk& c) {
    std::unique_lock lock(mutex_);
    // A read not begun is not made; one under way is waited for.
    if (c.fill == Chunk::Fill::kAsked) {
        c.fill = Chunk::Fill::kRead;
        c.size = c.count = 0;
        c.last = true;
        c.taken = c.open = 0;
    }
    changed_.wait(lock, [&] { return c.fill == Chunk::Fill::kRead; });
    c.open = c.taken;
    changed_.wait(lock, [&] {
        for (std::size_t k = 0; k < c.taken; ++k)
            if (c.done[k] == 0) return false;
        return true;
    });
    if (offered_[0] == &c) {
        offered_[0] = offered_[1];
        offered_[1] = nullptr;
    } else if (offered_[1] == &c) {
        offered_[1] = nullptr;
    }
}

void RowsAhead::worker(const std::stop_token& stop) {
    for (;;) {
        Chunk* c = nullptr;
        Chunk* read = nullptr;
        std::size_t k = 0;
        {
            std::unique_lock lock(mutex_);
            // A chunk asked for is read first: its pieces are the work
            // that comes next.
            const auto pick = [&] {
                for (Chunk& r : chunks_)
                    if (r.fill == Chunk::Fill::kAsked) {
                        r.fill = Chunk::Fill::kReading;
                        read = &r;
                        return true;
                    }
                for (Chunk* o : offered_)
                    if (o != nullptr && o->taken < o->open) {
                        c = o;
                        k = o->taken++;
                        return true;
                    }
                return false;
            };
            if (!changed_.wait(lock, stop, pick)) return;
        }
        if (read != nullptr) {
            // The chunk's room is the worker's until it is marked read
            // (the caller waits for that before it looks at the chunk).
            const std::size_t next = read_chunk(*read);
            {
                const std::lock_guard lock(mutex_);
                publish(*read, next);
            }
            changed_.notify_all();
            continue;
        }
        // The chunk's bytes, cuts and format stay as they are until the
        // piece is marked done (close waits for it).
        parse_piece(c->bytes.data(), c->cuts[k], c->cuts[k + 1], *format_, worker_scratch_, c->pieces[k]);
        {
            const std::lock_guard lock(mutex_);
            c->done[k] = 1;
        }
        changed_.notify_all();
    }
}

bool RowsAhead::next(Row& out) {
    if (!active_) return false;
    for (;;) {
        Chunk& c = chunks_[current_];
        if (piece_ < c.count) {
            if (piece_in_hand_ == nullptr) piece_in_hand_ = &parse_here(c, piece_);
            const Piece& p = *piece_in_hand_;
            if (at_ < p.entries.size()) {
                const Entry& e = p.entries[at_++];
                out.text = std::string_view(c.bytes.data() + e.begin, e.length);
                if (e.row >= 0) {
                    const auto row = static_cast<std::size_t>(e.row);
                    out.ints = p.ints.data() + row * static_cast<std::size_t>(format_->integers);
                    out.reals = p.reals.data() + row * static_cast<std::size_t>(format_->reals);
                } else {
                    out.ints = nullptr;
                    out.reals = nullptr;
                }
                last_text_ = out.text;
                ++taken_lines_;
                next_offset_ = c.offset + e.next;
                return true;
            }
            if (!p.whole) return false;
            ++piece_;
            at_ = 0;
            piece_in_hand_ = nullptr;
            // The rows go on past the first piece: the next chunk is read
            // and offered to the worker.
            if (!more_ && !c.last) {
                prepare(chunks_[current_ ^ 1]);
                more_ = true;
            }
            continue;
        }
        if (c.last) return false;
        if (!more_) prepare(chunks_[current_ ^ 1]);
        // The chunk in hand is done: the next one taken; the room of this
        // one is used again (the last line handed out kept) once the next
        // chunk is read into it (prepare waits for a piece the worker may
        // still parse there).
        kept_.assign(last_text_);
        last_text_ = kept_;
        current_ ^= 1;
        piece_ = at_ = 0;
        piece_in_hand_ = nullptr;
        more_ = false;
        make_ready(chunks_[current_]);
    }
}

std::string_view RowsAhead::leave(bool& took) {
    took = false;
    if (!active_) return {};
    active_ = false;
    // The pieces on the worker are waited for: their room is used again.
    close(chunks_[0]);
    close(chunks_[1]);
    ::close(fd_);
    fd_ = -1;
    if (taken_lines_ == 0) return {};
    took = true;
    // The unit was not used since enter (the caller reads it only after
    // leave): its serial is the one read then, so the move is taken.
    const recio::ReadPoint at{next_offset_, start_.line_no + taken_lines_, start_.serial};
    static_cast<void>(recio::move_to(unit_, at));
    return last_text_;
}

}  // namespace brx::ansys
