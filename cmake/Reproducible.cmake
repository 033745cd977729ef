# Two builds of one commit give the same release files, whatever their folders and times.
#
# QV_SOURCE_DATE_EPOCH: the time the release files carry (the .deb's file times, the dates
# of its changelog and AppStream release), in seconds since 1970: SOURCE_DATE_EPOCH from
# the environment when set (https://reproducible-builds.org/specs/source-date-epoch/),
# else the commit time of the source tree's HEAD, else 0.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(_qv_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(_qv_epoch 0)
    find_package(Git QUIET)
    if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE _qv_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE _qv_git_result ERROR_QUIET)
        if(NOT _qv_git_result EQUAL 0)
            set(_qv_epoch 0)
        endif()
        # A new commit configures again, so that the time follows it.
        execute_process(COMMAND "${GIT_EXECUTABLE}" symbolic-ref -q HEAD
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE _qv_ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        foreach(_qv_name IN ITEMS HEAD ${_qv_ref} packed-refs)
            execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute
                    --git-path "${_qv_name}"
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE _qv_path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(_qv_path AND EXISTS "${_qv_path}")
                set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qv_path}")
            endif()
        endforeach()
    endif()
endif()
if(NOT _qv_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not \"${_qv_epoch}\"")
endif()
set(QV_SOURCE_DATE_EPOCH "${_qv_epoch}")

# No build folder in the files: __FILE__ and the debug information name the sources
# relative to the tree (the build tree's own files first: it may lie inside the sources).
# The instrumented presets keep full paths, for their reports.
if(NOT QV_SANITIZE AND NOT QV_FUZZ)
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()
