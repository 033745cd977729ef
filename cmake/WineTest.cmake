# A test that runs Windows programs under Wine gets a second try when its first failed
# because Wine did not start a process, as on a loaded machine it now and then does, which
# is not the tested program's fault (tools/second-try lists how that shows; any other
# failure fails at once). A test that passes only on its second try prints a
# line starting with "FLAKY", which tools/check lists at the end of its output.
function(qv_add_wine_test name)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME ${name}
        COMMAND "${Python3_EXECUTABLE}" -B "${PROJECT_SOURCE_DIR}/tools/second-try" ${name} --
            ${ARGN})
endfunction()
