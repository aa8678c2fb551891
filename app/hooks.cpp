// The main program's hooks that the libraries call back.
#include "app/internal/hooks.h"

#include <array>

#include "base/message.h"
#include "base/registry.h"
#include "cmdinput/cmdinput.h"

namespace brx::app {

void JNLMSG(int icode, std::string_view text) { journal_message(icode, text); }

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

void install_application_hooks() { set_journal_message_hook(JNLMSG); }

}  // namespace brx::app
