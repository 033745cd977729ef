# The resources that CTest shares out among tests run in parallel (`ctest -j`). A test that
# runs a desktop of its own (an X server, a session bus, the program and its web engine's
# processes) holds a "desktop" slot for its whole run: qv_test_uses_desktop(). Such a test
# spends most of its run waiting, on the program or on the time a rule lets pass (a fifth
# of a core on average), but a program that starts or loads a page wants the cores at once,
# and a page whose loads come late fails tests that wait for it: one desktop test for every
# QV_TEST_CORES_PER_DESKTOP cores, and at least one, runs at a time. One for every core
# failed permission tests at once; one for every two (six at once on 15 cores) still
# left page loads late now and then on a loaded machine. The test presets read
# the file written here; tools/check writes its own when it runs several presets' tests side
# by side, so that together they keep to it.
set(QV_TEST_CORES_PER_DESKTOP 3 CACHE STRING "Cores for each desktop test run at once")

execute_process(COMMAND nproc OUTPUT_VARIABLE qv_cores OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE qv_nproc_failed)
if(qv_nproc_failed OR NOT qv_cores MATCHES "^[0-9]+$")
    cmake_host_system_information(RESULT qv_cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
math(EXPR qv_desktops "${qv_cores} / ${QV_TEST_CORES_PER_DESKTOP}")
if(qv_desktops LESS 1)
    set(qv_desktops 1)
endif()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/test-resources.json" CONTENT
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktop\": [{\"id\": \"0\", \"slots\": ${qv_desktops}}]}]}\n")

# qv_test_uses_desktop(<test>…): each test holds one desktop slot while it runs.
function(qv_test_uses_desktop)
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS "desktop:1")
endfunction()
