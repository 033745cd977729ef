# Domain-to-ASCII (UTS #46, Punycode) and its Unicode 18.0.0 tables. tables.cpp is generated
# by tools/gen-idna-tables/generate.mjs and committed.
target_sources(qv_url PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/domain_to_ascii.cpp
    ${CMAKE_CURRENT_LIST_DIR}/normalize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/position_set.hpp
    ${CMAKE_CURRENT_LIST_DIR}/punycode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/unicode_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uts46.cpp
)
