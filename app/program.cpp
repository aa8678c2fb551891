#include "app/program.h"

#include <string>
#include <vector>

#include "app/driver.h"
#include "base/cmdline.h"
#include "platform/recio.h"

namespace brx::app {

int run_program(std::span<char* const> args) {
    std::vector<std::string> argv{"brendax"};
    for (char* a : args) argv.emplace_back(a);
    ParseCmdLine("BRENDAX", argv);
    const int code = run_test_menu();
    recio::close_all();
    return code;
}

}  // namespace brx::app
