// The main program's hooks that the libraries call back.
#include "app/internal/hooks.h"

#include <array>
#include <iostream>
#include <string>

#include "base/message.h"
#include "base/registry.h"
#include "cmdinput/cmdinput.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/graphics.h"
#include "platform/shell.h"

namespace brx::app {

void JNLMSG(int icode, std::string_view text) { journal_message(icode, text); }

// Passes only the first word of TEXT, one character at a time, between the parameter marks: "  SET
// X" gives a blank, then S, E, T. A blank TEXT sets both marks with nothing between them.
void PUTWRD(std::string_view text) {
    mark_parameter_start();
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string_view::npos) {
        PUTCAR(' ', 0);
        for (std::size_t i = first; i < text.size() && text[i] != ' '; ++i) PUTCAR(text[i], 0);
    }
    mark_parameter_end();
}

void xchap_version(std::span<FixedText, 6> texts) {
    static constexpr std::array<std::string_view, 6> kTexts = {
        "XCHAP", "KARVO PUT/GET application routines", "7.5-03", " ", " ", " 6-APR-2011"};
    fill_version_texts(texts, kTexts);
}

// Reports on standard error in every case, and through the message library only if that is
// initialised. It ends the command input instead of exiting the process here.
void stop_after_graphics_failure(int code) {
    const std::string why = "THE GRAPHICS PACKAGE MET A FATAL ERROR (CODE " + std::to_string(code) + ")";
    if (message_library_initialised()) {
        MSGPUT(why + ": THE SESSION ENDS.");
        MSGUSE(2);
    }
    std::cerr << "BRENDAX: the graphics package met a fatal error (code " << code
              << "): the session ends; the working file and the journal are closed.\n";
    frontend().end_input(why);
}

void install_application_hooks() {
    // run_test_menu sets this same hook to a lambda that forwards to journal_message just as
    // JNLMSG does.
    set_journal_message_hook(JNLMSG);
    graphics::set_command_word_hook(PUTWRD);
    graphics::set_fatal_error_hook(stop_after_graphics_failure);
}

}  // namespace brx::app
