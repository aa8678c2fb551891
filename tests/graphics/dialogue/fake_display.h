// A display for the dialogue's tests: events from a queue, the panel
// pictures and placements it was given kept for the test to look at.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dialogue/internal/display.h"
#include "graphics/window/window_backend.h"

namespace brx::graphics::dialogue::test {

struct FakeLog {
    std::map<int, PanelPicture> shown;  // by window, the last picture
    std::map<int, Rect> placed;
    std::string steps;  // c clear, p place, s show: in the order they came
    int shows = 0;
    int waits = 0;
    std::size_t waiting_taken = 0;  // characters taken by waiting_characters
    bool closed = false;
    std::deque<DisplayEvent> events;
    int width = 1200, height = 800;
    double mpp = 0.00026;
    int open_status = 0;
    // The application's items under the pointer (picture, outer name), as
    // the pick service would find them.
    std::vector<std::pair<int, int>> hits;
    int memory_stores = 0;  // memory stores opened
    int back_draws = 0;
};

class FakeDisplay final : public Display {
public:
    explicit FakeDisplay(std::shared_ptr<FakeLog> log) : log_(std::move(log)) {}
    int open(const WindowGeometry&, std::string_view, std::string& reason) override {
        if (log_->open_status != 0) reason = "no display for the test";
        return log_->open_status;
    }
    void close() override { log_->closed = true; }
    void size(int& w, int& h, double& mpp) override {
        w = log_->width;
        h = log_->height;
        mpp = log_->mpp;
    }
    void clear() override {
        log_->shown.clear();
        log_->steps += 'c';
    }
    void place(int window, int, const Rect& r) override {
        log_->placed[window] = r;
        log_->steps += 'p';
    }
    void show(const PanelPicture& p) override {
        log_->shown[p.window * 100 + p.picture] = p;
        ++log_->shows;
        log_->steps += 's';
    }
    void cursor(int, int) override {}
    void pointer_moves(bool) override {}
    void window_events(bool) override {}
    DisplayEvent wait() override {
        ++log_->waits;
        // An empty queue is a closed window: a test never hangs.
        if (log_->events.empty()) return DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0};
        DisplayEvent e = log_->events.front();
        log_->events.pop_front();
        if (e.kind == kEvResize) {
            log_->width = e.x;
            log_->height = e.y;
        }
        return e;
    }
    // The printable characters at the head of the queue, as a window
    // system gives the characters of a paste or keys typed ahead (UTF-8).
    std::string waiting_characters() override {
        std::string text;
        std::size_t taken = 0;
        while (!log_->events.empty() && log_->events.front().kind == kEvCharacter) {
            const int v = log_->events.front().value;
            if (!((v >= 32 && v < 127) || v >= 160)) break;
            append_utf8(text, v);
            ++taken;
            log_->events.pop_front();
        }
        log_->waiting_taken += taken;
        return text;
    }
    void redraw(int) override {}
    bool open_memory_store() override {
        ++log_->memory_stores;
        return true;
    }
    std::vector<std::pair<int, int>> hits(int, int) override { return log_->hits; }
    void back_draw() override { ++log_->back_draws; }

private:
    std::shared_ptr<FakeLog> log_;
};

inline DisplayEvent key(int c) { return DisplayEvent{kEvCharacter, c, 0, 0, 2, 10, 10}; }
inline DisplayEvent release(int window, int x, int y) { return DisplayEvent{kEvButton, 1, 0, 0, window, x, y}; }
inline DisplayEvent press(int window, int x, int y) { return DisplayEvent{kEvButton, 1, 0, 1, window, x, y}; }

}  // namespace brx::graphics::dialogue::test
