#include "app/program.h"

#include "platform/recio.h"

namespace brx::app {

int run_program(std::span<char* const> args) {
    (void)args;
    recio::close_all();
    return 0;
}

}  // namespace brx::app
