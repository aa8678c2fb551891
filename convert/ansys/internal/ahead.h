// Batches made one step ahead on a thread of their own: while the caller
// uses batch k, batch k + 1 is made into the other of two slots. MAKE(k,
// batch) fills batch k (from 0) and says whether there was one: the first
// false ends the series. MAKE runs on the helper thread alone once the
// series has started, so it may keep its own cursor between calls; what it
// reads must not change while the series runs (the caller only reads it,
// or writes nothing of it), and what it writes is its batch and its cursor.
//
// What holds:
//  - next() gives the batches in order, each whole, and nullptr after the
//    last; a batch is the caller's (to read and change) until the
//    following next() call;
//  - the helper thread is joined when the Ahead is destroyed, on every path
//    (an early return after a failed put, an exception): it is asked to
//    stop, and a MAKE under way finishes first;
//  - an exception thrown by MAKE is thrown again by the next() that wanted
//    its batch; the helper makes nothing after it;
//  - without a thread (one core, or the thread cannot be had) MAKE runs on
//    the caller's thread inside next(): the same batches in the same order.
#pragma once

#include <sched.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace brx::ansys {

// How the records passes run: with a helper thread that makes the records
// of the next batch (kAhead), or all on the program's thread (kOneThread).
// BRENDAX_RECORDS_AHEAD=0 or 1 chooses (tests compare the two roads); else
// the helper is used where the process may run on two cores at least.
enum class RecordsRoad { kOneThread, kAhead };

inline RecordsRoad records_road() {
    if (const char* v = std::getenv("BRENDAX_RECORDS_AHEAD"); v != nullptr) {
        const std::string_view s(v);
        if (s == "0") return RecordsRoad::kOneThread;
        if (s == "1") return RecordsRoad::kAhead;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return RecordsRoad::kOneThread;
    return CPU_COUNT(&set) >= 2 ? RecordsRoad::kAhead : RecordsRoad::kOneThread;
}

template <class Batch>
class Ahead {
public:
    using Make = std::function<bool(std::size_t, Batch&)>;

    Ahead(Make make, bool threaded) : make_(std::move(make)) {
        if (!threaded) return;
        try {
            thread_ = std::jthread([this](std::stop_token st) { run(st); });
        } catch (const std::system_error&) {
            // No thread to be had: the batches are made in next().
        }
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;
    // The stop is asked for under the lock, so that the helper either sees
    // it before it waits or is waiting when the notice comes.
    ~Ahead() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(m_);
            thread_.request_stop();
        }
        cv_.notify_all();
    }  // joined here (thread_ is the last member)

    Batch* next() {
        if (!thread_.joinable()) {
            if (ended_) return nullptr;
            if (!make_(taken_, slots_[0].batch)) {
                ended_ = true;
                return nullptr;
            }
            ++taken_;
            return &slots_[0].batch;
        }
        std::unique_lock<std::mutex> lock(m_);
        // The batch given last is done with: its slot is free again.
        if (taken_ > 0) {
            slots_[(taken_ - 1) % 2].state = State::kFree;
            cv_.notify_all();
        }
        Slot& s = slots_[taken_ % 2];
        cv_.wait(lock, [&] { return s.state != State::kFree; });
        switch (s.state) {
        case State::kFailed: std::rethrow_exception(failure_);
        case State::kEnd: return nullptr;
        default: break;
        }
        ++taken_;
        return &s.batch;
    }

private:
    enum class State { kFree, kMade, kEnd, kFailed };
    struct Slot {
        Batch batch;
        State state = State::kFree;
    };

    void run(const std::stop_token& st) {
        for (std::size_t k = 0;; ++k) {
            Slot& s = slots_[k % 2];
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [&] { return st.stop_requested() || s.state == State::kFree; });
                if (st.stop_requested()) return;
            }
            // The slot is the helper's alone until it is marked made.
            State made = State::kMade;
            try {
                if (!make_(k, s.batch)) made = State::kEnd;
            } catch (...) {
                failure_ = std::current_exception();
                made = State::kFailed;
            }
            {
                const std::lock_guard<std::mutex> lock(m_);
                s.state = made;
            }
            cv_.notify_all();
            if (made != State::kMade) return;
        }
    }

    Make make_;
    std::array<Slot, 2> slots_{};
    std::size_t taken_ = 0;  // batches given by next()
    bool ended_ = false;     // without a thread: MAKE said there is no more
    std::exception_ptr failure_;
    std::mutex m_;
    std::condition_variable cv_;
    std::jthread thread_;  // last: started when the rest is set up, joined first
};

}  // namespace brx::ansys
