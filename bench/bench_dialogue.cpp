// The graphic dialogue's speed: from a key press to the next prompt drawn,
// a menu of many items laid out and drawn, and the dialogue switched on up
// to its first prompt. The first three use an in-memory display that keeps
// the panel pictures, so they measure the dialogue's own work; the Window
// cases run the same steps on the window layer's offscreen backend with the
// real window driver, so every panel is drawn with cairo into the window's
// pixels (the whole path a person sees, less the display server).
// Targets: a key press to the next prompt under 30 ms, a menu of 200 items
// laid out and drawn under 20 ms, a paste of 8,000 characters (or as many
// keys typed ahead) taken and drawn under 50 ms, its time in proportion to
// its length.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "platform/shell.h"

namespace brx::graphics::dialogue {
namespace {

class MemoryDisplay final : public Display {
public:
    std::deque<DisplayEvent> events;
    std::size_t items = 0;
    int open(const WindowGeometry&, std::string_view, std::string&) override { return 0; }
    void close() override {}
    void size(int& w, int& h, double& mpp) override {
        w = 1200;
        h = 800;
        mpp = 0.00026;
    }
    void clear() override {}
    void place(int, int, const Rect&) override {}
    void show(const PanelPicture& p) override { items += p.frames.size() + p.texts.size() + p.picks.size(); }
    void cursor(int, int) override {}
    void pointer_moves(bool) override {}
    void window_events(bool) override {}
    DisplayEvent wait() override {
        if (events.empty()) return DisplayEvent{kEvClose, 0, 0, 0, 1, 0, 0};
        DisplayEvent e = events.front();
        events.pop_front();
        return e;
    }
    void redraw(int) override {}
};

MemoryDisplay* switch_on() {
    reset_command_input();
    dialogue_reset();
    graphic_prompt_block().terminal_unit = 5;
    install_dialogue_frontend("BRENDAX", "8.2-04");
    start_dialogue("BRENDAX", "8.2-04");
    auto display = std::make_unique<MemoryDisplay>();
    MemoryDisplay* d = display.get();
    set_display(std::move(display));
    PICSWI(1);
    return d;
}

std::vector<std::string> words(int n) {
    std::vector<std::string> w;
    for (int i = 0; i < n; ++i) w.push_back("ITEM-" + std::to_string(1000 + i));
    return w;
}

// One prompt round: the prompt and its menu of ITEMS drawn, the keys PRESS
// queues (perhaps none), and the line read into LINE; its status.
template <class Press>
int answer_prompt(std::span<const std::string_view> items, std::string& line, Press press) {
    PRMGRA("#", " ", "");
    ALTGRA(5, items, " ", -1, false, true);
    press();
    int status = 0;
    PICINP(5, line, status);
    return status;
}

// A key press: the prompt line drawn again with the character typed, then
// Enter delivers the line and the next prompt with its menu is drawn.
void BM_KeyPressToNextPrompt(benchmark::State& state) {
    MemoryDisplay* d = switch_on();
    const auto w = words(14);
    const std::vector<std::string_view> items(w.begin(), w.end());
    std::string line;
    for (auto _ : state) {
        const int status = answer_prompt(items, line, [d] {
            d->events = {DisplayEvent{kEvCharacter, 'R', 0, 0, 2, 5, 5}, DisplayEvent{kEvCharacter, 13, 0, 0, 2, 5, 5}};
        });
        benchmark::DoNotOptimize(status);
    }
    install_frontend(nullptr);
    dialogue_reset();
}
BENCHMARK(BM_KeyPressToNextPrompt)->Unit(benchmark::kMicrosecond);

// The largest menu the prompt block holds, sorted, laid out and drawn; the
// argument is the number of items drawn (drawn as often as needed to reach
// it).
void BM_MenuLaidOutAndDrawn(benchmark::State& state) {
    switch_on();
    const auto w = words(kGraphicMaxItems);
    const std::vector<std::string_view> items(w.begin(), w.end());
    PRMGRA("#", " ", "");
    ALTGRA(5, items, " ", 3, false, true);
    const int rounds = static_cast<int>(state.range(0)) / kGraphicMaxItems;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            layout_windows(1200, 800, 0.00026);
            PanelPicture p = draw_menu_panel(graphic_prompt_block());
            benchmark::DoNotOptimize(p);
        }
    }
    install_frontend(nullptr);
    dialogue_reset();
}
BENCHMARK(BM_MenuLaidOutAndDrawn)->Arg(200)->Unit(benchmark::kMicrosecond);

// Start-up of the dialogue up to its first prompt drawn.
void BM_SwitchOnToFirstPrompt(benchmark::State& state) {
    const std::vector<std::string_view> items = {"READ", "WRITE", "EXIT"};
    for (auto _ : state) {
        switch_on();
        std::string line;
        // Draws the first prompt; the empty queue closes.
        const int status = answer_prompt(items, line, [] {});
        benchmark::DoNotOptimize(status);
    }
    install_frontend(nullptr);
    dialogue_reset();
}
BENCHMARK(BM_SwitchOnToFirstPrompt)->Unit(benchmark::kMicrosecond);

// The dialogue switched on with the program's window display: the window
// driver on the offscreen backend, events only from offscreen_push.
void switch_on_window() {
    graphics_window_reset();
    graphics_reset();
    static_cast<void>(register_file_drivers());
    use_offscreen_backend("", "");
    reset_command_input();
    dialogue_reset();
    graphic_prompt_block().terminal_unit = 5;
    install_dialogue_frontend("BRENDAX", "8.2-04");
    start_dialogue("BRENDAX", "8.2-04");
    PICSWI(1);
}

void switch_off_window() {
    PICSWI(0);
    install_frontend(nullptr);
    dialogue_reset();
    graphics_window_reset();
    graphics_reset();
}

void push_key(int code) {
    WindowEventRecord e;
    e.kind = EventKind::kCharacter;
    e.window = 1;
    e.value = code;
    offscreen_push(e);
}

// A key press pushed as the window system would give it: the prompt line is
// drawn again with the character, Enter delivers the line, and the next
// prompt with its menu is drawn into the window.
void BM_WindowKeyPressToNextPrompt(benchmark::State& state) {
    switch_on_window();
    if (!dialogue_state().setup.on) {
        state.SkipWithError("the dialogue could not open its offscreen window");
        switch_off_window();
        return;
    }
    const auto w = words(14);
    const std::vector<std::string_view> items(w.begin(), w.end());
    std::string line;
    for (auto _ : state) {
        const int status = answer_prompt(items, line, [] {
            push_key('R');
            push_key(13);
        });
        if (status != 1 || line.front() != 'R') {
            state.SkipWithError("the pushed key press was not delivered as the line");
            break;
        }
    }
    switch_off_window();
}
BENCHMARK(BM_WindowKeyPressToNextPrompt)->Unit(benchmark::kMillisecond);

// A paste (Ctrl+V) of N characters into the prompt line, then Enter: the
// whole path from the window system's paste event to the delivered line,
// the prompt line drawn in the window. The time grows with N, not N x N
// (1,000, 8,000 and 100,000 characters; the line keeps its first 4,096).
void BM_WindowPasteToLine(benchmark::State& state) {
    switch_on_window();
    if (!dialogue_state().setup.on) {
        state.SkipWithError("the dialogue could not open its offscreen window");
        switch_off_window();
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + i % 26));
    offscreen_set_clipboard(text);
    const std::vector<std::string_view> items = {"READ", "WRITE", "EXIT"};
    std::string line;
    for (auto _ : state) {
        const int status = answer_prompt(items, line, [] {
            WindowEventRecord paste;
            paste.kind = EventKind::kPaste;
            paste.window = 1;
            offscreen_push(paste);
            push_key(13);
        });
        if (status != 1 || line.front() != 'A') {
            state.SkipWithError("the paste was not delivered as the line");
            break;
        }
    }
    switch_off_window();
}
BENCHMARK(BM_WindowPasteToLine)->Arg(1000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N keys typed ahead (already waiting when the dialogue looks), then Enter.
void BM_WindowKeysTypedAheadToLine(benchmark::State& state) {
    switch_on_window();
    if (!dialogue_state().setup.on) {
        state.SkipWithError("the dialogue could not open its offscreen window");
        switch_off_window();
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string_view> items = {"READ", "WRITE", "EXIT"};
    std::string line;
    for (auto _ : state) {
        const int status = answer_prompt(items, line, [n] {
            for (int i = 0; i < n; ++i) push_key('a' + i % 26);
            push_key(13);
        });
        if (status != 1 || line.front() != 'a') {
            state.SkipWithError("the keys were not delivered as the line");
            break;
        }
    }
    switch_off_window();
}
BENCHMARK(BM_WindowKeysTypedAheadToLine)->Arg(8000)->Unit(benchmark::kMillisecond);

// The largest menu the prompt block holds (100 items, sorted, in three
// columns) laid out in the window and drawn into the menu panel twice: 200
// items drawn.
void BM_WindowMenuOf200ItemsDrawn(benchmark::State& state) {
    switch_on_window();
    auto& display = dialogue_state().setup.display;
    if (!dialogue_state().setup.on || !display) {
        state.SkipWithError("the dialogue could not open its offscreen window");
        switch_off_window();
        return;
    }
    const auto w = words(kGraphicMaxItems);
    const std::vector<std::string_view> items(w.begin(), w.end());
    PRMGRA("#", " ", "");
    ALTGRA(5, items, " ", 3, false, true);
    for (auto _ : state) {
        for (int r = 0; r < 200 / kGraphicMaxItems; ++r) {
            PWDSIZ();
            display->show(draw_menu_panel(graphic_prompt_block()));
        }
    }
    switch_off_window();
}
BENCHMARK(BM_WindowMenuOf200ItemsDrawn)->Unit(benchmark::kMillisecond);

// PICSWI(1) up to the first prompt drawn in the window: the window device
// opened, the panels placed and the main prompt with its menu drawn.
void BM_WindowSwitchOnToFirstPrompt(benchmark::State& state) {
    const std::vector<std::string_view> items = {"READ", "WRITE", "EXIT"};
    for (auto _ : state) {
        switch_on_window();
        std::string line;
        const int status = answer_prompt(items, line, [] { push_key(13); });
        benchmark::DoNotOptimize(status);
        state.PauseTiming();
        switch_off_window();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowSwitchOnToFirstPrompt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brx::graphics::dialogue

BENCHMARK_MAIN();
