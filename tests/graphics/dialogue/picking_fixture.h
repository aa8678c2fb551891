// The picking interface on the test display: the dialogue set up as the
// program sets it up (start values, PICSWI) with a FakeDisplay, and the
// helpers the input loop's tests share (keys, a menu, a click on a drawn
// button).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/cmdinput.h"
#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "platform/shell.h"
#include "tests/graphics/dialogue/fake_display.h"

namespace brx::graphics::dialogue::test {

inline std::string trimmed(const std::string& s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

class PickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_command_input();
        dialogue_reset();
        graphic_prompt_block().terminal_unit = 5;
        install_dialogue_frontend("BRENDAX", "8.2-04");
        start_dialogue("BRENDAX", "8.2-04");
        set_display(std::make_unique<FakeDisplay>(log));
        PICSWI(1);
    }
    void TearDown() override {
        install_frontend(nullptr);
        dialogue_reset();
        graphics_window_reset();
        graphics_reset();
    }
    void keys(std::string_view text) {
        for (char c : text) log->events.push_back(key(static_cast<unsigned char>(c)));
    }
    int read(std::string& line) {
        int status = 99;
        PICINP(5, line, status);
        return status;
    }
    void menu(std::vector<std::string_view> items, int idef = -1) {
        PRMGRA("#", " ", "");
        ALTGRA(5, items, " ", idef, false, true);
    }
    const PanelPicture& menu_picture() { return log->shown.at(5 * 100 + 4); }
    // A press and a release on the middle of the button named OUTER (and
    // INNER, when not 0) of the button column as it is drawn now; false
    // when the column shows no such button.
    bool click_button(int outer, int inner = 0) {
        for (const PanelPicture& p : draw_button_column(graphic_prompt_block())) {
            for (const PickArea& a : p.picks) {
                if (a.outer != outer || (inner != 0 && a.inner != inner)) continue;
                const int x = (a.r.left + a.r.right) / 2, y = (a.r.top + a.r.bottom) / 2;
                log->events.push_back(press(p.window, x, y));
                log->events.push_back(release(p.window, x, y));
                return true;
            }
        }
        return false;
    }
    std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
};

}  // namespace brx::graphics::dialogue::test
