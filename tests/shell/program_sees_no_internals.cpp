// Built only by the test shell.program_sees_no_internals, which expects this file not to
// compile: a program linked with the shell sees its public headers, not the core's seam.
#include "backend.hpp"
#include "qv/shell/app.hpp"

int main() {
    return 0;
}
