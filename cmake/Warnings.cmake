set(QV_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
    $<$<BOOL:${QV_WERROR}>:-Werror>)

if(QV_SANITIZE)
    list(JOIN QV_SANITIZE "," _qv_sanitizers)
    add_compile_options(-fsanitize=${_qv_sanitizers} -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_qv_sanitizers})
    if("undefined" IN_LIST QV_SANITIZE)
        # No vptr check: the GTK link exports the program's symbols (--export-dynamic), so
        # JavaScriptCore, built without RTTI, calls the program's instrumented copies of
        # libstdc++'s inline functions, and the check would report every object of its own.
        add_compile_options(-fno-sanitize=vptr)
    endif()
endif()
