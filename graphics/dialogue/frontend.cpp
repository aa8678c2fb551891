// The program's front end on the graphic dialogue: the steps of start-up at
// which the dialogue comes in, and the line reader and the graphics test of
// the command input library. Message boxes, the message window and the
// abort test stay the line interface's until the shell takes them.
#include <array>
#include <memory>
#include <string>

#include "graphics/dialogue/dialogue.h"
#include "graphics/graphics.h"
#include "platform/shell.h"

namespace brx::graphics {
namespace {

class DialogueFrontend final : public Frontend {
public:
    DialogueFrontend(std::string_view name, std::string_view version) : name_(name), version_(version) {}

    void start_graphics() override { start_dialogue(name_, version_); }
    void dialogue_on() override { PICSWI(1); }
    int read_graphic_line(int unit, std::string& line) override {
        int status = 0;
        graphics::PICINP(unit, line, status);
        return status;
    }
    bool graphics_window_in_use() override {
        bool on = false;
        graphics::PICACT(on);
        return on;
    }

private:
    std::string name_, version_;
};

}  // namespace

void start_dialogue(std::string_view name, std::string_view version) {
    TRAW();
    SETFNU(66, 67);
    PWDTIT(name, version);
    static constexpr std::array<float, 3> kEyes = {1.0f, 0.5f, 0.5f};
    static constexpr std::array<int, 25> kColours = {8, 19, 11, 17, 19, 19, 2, 11, 8, 5, 5, 5};
    std::array<int, 10> options{};
    options.fill(1);
    static constexpr std::array<float, 25> kDrawing = {4.0f, 7.5f, 20.0f, 10.0f, 4.0f, 10.0f, 0.0f, 4.0f};
    const std::array<int, 1> up = {3};
    PICNIT(72, kEyes, kColours, options, up, kDrawing, 1);
}

void install_dialogue_frontend(std::string_view name, std::string_view version) {
    install_frontend(std::make_unique<DialogueFrontend>(name, version));
}

}  // namespace brx::graphics
