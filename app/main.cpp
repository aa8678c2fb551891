// The program's entry: the command-line arguments to the main program.
#include <span>

#include "app/program.h"

int main(int argc, char** argv) {
    brx::app::run_program(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
}
