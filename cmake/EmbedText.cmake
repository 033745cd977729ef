# qv_embed_text(<target> NAMESPACE <ns> [VARIABLES <NAME>=<value>...] [NAMES <names>...]
#               FILES <name>=<file>...)
# Makes <target>, an interface library with a generated header "<target>.hpp" that holds
# each file's text as `inline constexpr std::string_view <name>` in namespace <ns>.
# "@NAME@" in a file is replaced by the value given under VARIABLES or by the name of a
# qv_add_names target given under NAMES; one left unreplaced is an error. The text is
# taken byte for byte otherwise.
function(qv_embed_text target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAMESPACE" "VARIABLES;NAMES;FILES")
    foreach(names IN LISTS ARG_NAMES)
        get_target_property(entries ${names} QV_NAMES)
        list(APPEND ARG_VARIABLES ${entries})
    endforeach()
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
    set(header "${out_dir}/${target}.hpp")
    set(args "-DOUT=${header}" "-DNAMESPACE=${ARG_NAMESPACE}")
    set(depends "")
    set(index 0)
    foreach(entry IN LISTS ARG_FILES)
        string(FIND "${entry}" "=" eq)
        string(SUBSTRING "${entry}" 0 ${eq} name)
        math(EXPR start "${eq} + 1")
        string(SUBSTRING "${entry}" ${start} -1 path)
        get_filename_component(path "${path}" ABSOLUTE)
        list(APPEND args "-DNAME_${index}=${name}" "-DFILE_${index}=${path}")
        list(APPEND depends "${path}")
        math(EXPR index "${index} + 1")
    endforeach()
    list(APPEND args "-DCOUNT=${index}")
    set(vindex 0)
    foreach(entry IN LISTS ARG_VARIABLES)
        list(APPEND args "-DVAR_${vindex}=${entry}")
        math(EXPR vindex "${vindex} + 1")
    endforeach()
    list(APPEND args "-DVAR_COUNT=${vindex}")
    add_custom_command(OUTPUT "${header}"
        COMMAND "${CMAKE_COMMAND}" ${args} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedTextScript.cmake"
        DEPENDS ${depends} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedTextScript.cmake"
        COMMENT "Embedding text for ${target}" VERBATIM)
    add_custom_target(${target}_generate DEPENDS "${header}")
    add_library(${target} INTERFACE)
    add_dependencies(${target} ${target}_generate)
    target_include_directories(${target} INTERFACE "${out_dir}")
endfunction()
