# Packages of the program: for Windows the executable and an NSIS installer in the build
# tree's root (target release_artefacts, part of the default build) and a .deb for Linux made by CPack (cpack -G DEB in the build tree).
# Included from the top-level CMakeLists.txt after the program's target exists.

set(QV_PKG_PRODUCT_NAME "${qv_app_config_PRODUCT_NAME}")
set(QV_PKG_NAME "${qv_app_config_PACKAGE_PACKAGE_NAME}")
set(QV_PKG_VERSION "${qv_app_config_VERSION}")
set(QV_PKG_TARGET quarvel-desktop)
if(NOT TARGET ${QV_PKG_TARGET})
    return()
endif()

foreach(icon IN LISTS qv_app_config_ICONS)
    if(icon MATCHES "\\.ico$")
        set(QV_PKG_ICO "${PROJECT_SOURCE_DIR}/${icon}")
    endif()
endforeach()

if(WIN32)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(sign "")
    if(QV_SIGNING_CONFIG)
        set(sign "${Python3_EXECUTABLE}" "${QV_SIGN_SCRIPT}" --config "${QV_SIGNING_CONFIG}")
    endif()

    # The release artefacts in the build tree's root: the executable (the finalised
    # program, then signed) and its installer.
    set(QV_RELEASE_EXE "${CMAKE_BINARY_DIR}/${QV_PKG_NAME}.exe")
    if(sign)
        set(make_release_exe ${sign} "$<TARGET_FILE:${QV_PKG_TARGET}>" --out "${QV_RELEASE_EXE}")
    else()
        set(make_release_exe "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${QV_PKG_TARGET}>"
            "${QV_RELEASE_EXE}")
    endif()
    add_custom_command(OUTPUT "${QV_RELEASE_EXE}"
        COMMAND ${make_release_exe}
        DEPENDS ${QV_PKG_TARGET} "$<TARGET_FILE:${QV_PKG_TARGET}>" ${QV_SIGNING_CONFIG}
        VERBATIM)

    # The installer's runtime check: the program's own search for the WebView2 runtime.
    add_executable(qv_runtime_check "${CMAKE_CURRENT_LIST_DIR}/windows/runtime_check.cpp")
    target_link_libraries(qv_runtime_check PRIVATE qv_win32_backend_internals qv_warnings)
    target_link_options(qv_runtime_check PRIVATE -static -municode -mwindows -s
        -Wl,--no-insert-timestamp)
    set_target_properties(qv_runtime_check PROPERTIES OUTPUT_NAME runtime-check)

    # How makensis makes the installer, for the build and for the tests that make signed
    # ones (packaging/windows/make_installer.py).
    find_program(QV_MAKENSIS makensis REQUIRED)
    set(QV_INSTALLER "${CMAKE_BINARY_DIR}/${QV_PKG_NAME}-setup.exe")
    set(QV_INSTALLER_RECIPE "${CMAKE_BINARY_DIR}/packaging/installer.json")
    set(script "${CMAKE_CURRENT_LIST_DIR}/windows/installer.nsi")
    set(make_installer "${CMAKE_CURRENT_LIST_DIR}/windows/make_installer.py")
    file(GENERATE OUTPUT "${QV_INSTALLER_RECIPE}" CONTENT "{
  \"makensis\": \"${QV_MAKENSIS}\", \"script\": \"${script}\",
  \"python\": \"${Python3_EXECUTABLE}\", \"sign\": \"${QV_SIGN_SCRIPT}\",
  \"defines\": {
    \"PRODUCT_NAME\": \"${QV_PKG_PRODUCT_NAME}\", \"VERSION\": \"${QV_PKG_VERSION}\",
    \"PACKAGE_NAME\": \"${QV_PKG_NAME}\", \"IDENTIFIER\": \"${qv_app_config_IDENTIFIER}\",
    \"ICON\": \"${QV_PKG_ICO}\", \"RUNTIME_CHECK\": \"$<TARGET_FILE:qv_runtime_check>\"
  }
}
")
    set(sign_installer "")
    if(QV_SIGNING_CONFIG)
        set(sign_installer --sign-config "${QV_SIGNING_CONFIG}")
    endif()
    add_custom_command(OUTPUT "${QV_INSTALLER}"
        COMMAND "${Python3_EXECUTABLE}" "${make_installer}" --recipe "${QV_INSTALLER_RECIPE}"
            --exe "${QV_RELEASE_EXE}" --out "${QV_INSTALLER}" ${sign_installer}
        DEPENDS "${QV_RELEASE_EXE}" "${script}" "${make_installer}" "${QV_PKG_ICO}"
            "${QV_INSTALLER_RECIPE}" qv_runtime_check ${QV_SIGNING_CONFIG}
        COMMENT "Building the installer ${QV_PKG_NAME}-setup.exe"
        VERBATIM)
    add_custom_target(release_artefacts ALL DEPENDS "${QV_RELEASE_EXE}" "${QV_INSTALLER}")
    return()
endif()

# Linux: the program, its desktop entry, its AppStream metadata and its icons in the
# hicolor theme, made into a .deb by CPack. The words below are the package's, the
# desktop entry's and the AppStream file's; the facts come from quarvel.conf.json.
include(GNUInstallDirs)
set(QV_PKG_IDENTIFIER "${qv_app_config_IDENTIFIER}")
set(QV_PKG_URL "${qv_app_config_FRONTEND_LOCATION}")
set(QV_PKG_SUMMARY "${QV_PKG_PRODUCT_NAME} web application in a desktop window")
# The description's lines fit the .deb's 80 columns; in the AppStream file they are one
# paragraph each.
set(QV_PKG_DESCRIPTION_1 "${QV_PKG_PRODUCT_NAME} desktop opens the ${QV_PKG_PRODUCT_NAME} web application in a window of
its own. It keeps the application's pages in the window and hands links to
other sites, e-mail addresses and telephone numbers to the programs the
desktop has for them.")
set(QV_PKG_DESCRIPTION_2 "It finds text in the page, prints, downloads files to the Downloads folder,
checks spelling in the languages of the desktop and shows the application's
notifications on the desktop.")
set(QV_DEB_MAINTAINER "${QV_PKG_PRODUCT_NAME} <desktop@quarvel.com>" CACHE STRING
    "The .deb's maintainer: name <e-mail address>")
set(QV_PKG_MAINTAINER "${QV_DEB_MAINTAINER}")
# Dates as of the commit (cmake/Reproducible.cmake): string(TIMESTAMP) reads the variable.
set(epoch_before "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${QV_SOURCE_DATE_EPOCH}")
string(TIMESTAMP QV_PKG_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QV_PKG_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP QV_PKG_YEAR "%Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${epoch_before}")

set(dir "${CMAKE_BINARY_DIR}/packaging")
set(desktop_file "${dir}/${QV_PKG_NAME}.desktop")
set(metainfo_file "${dir}/${QV_PKG_IDENTIFIER}.metainfo.xml")
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/quarvel-desktop.desktop.in" "${desktop_file}"
    @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/metainfo.xml.in" "${metainfo_file}" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/copyright.in" "${dir}/doc/copyright" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/changelog.in" "${dir}/doc/changelog" @ONLY)
string(TOUPPER "${QV_PKG_NAME}" QV_PKG_MAN_NAME)
configure_file("${CMAKE_CURRENT_LIST_DIR}/linux/manpage.1.in" "${dir}/man/${QV_PKG_NAME}.1"
    @ONLY)
# gzip -n: no name or time in the header, so the same text gives the same bytes.
foreach(file IN ITEMS doc/changelog "man/${QV_PKG_NAME}.1")
    execute_process(COMMAND gzip -9nc INPUT_FILE "${dir}/${file}"
        OUTPUT_FILE "${dir}/${file}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(TARGETS ${QV_PKG_TARGET} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT app)
# The backend's web-process extension, where the program looks for it (its target's
# QV_INSTALL_FOLDER, relative to the program's folder's parent).
if(TARGET qvshell-navigation-guard)
    get_target_property(extension_folder qvshell-navigation-guard QV_INSTALL_FOLDER)
    install(TARGETS qvshell-navigation-guard
        LIBRARY DESTINATION "${extension_folder}" COMPONENT app)
endif()
install(FILES "${desktop_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
    COMPONENT app)
install(FILES "${metainfo_file}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT app)
install(FILES "${dir}/doc/copyright" "${dir}/doc/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${QV_PKG_NAME}" COMPONENT app)
install(FILES "${dir}/man/${QV_PKG_NAME}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT app)
foreach(pair IN ITEMS "32x32=icons/32x32.png" "128x128=icons/128x128.png"
        "256x256=icons/128x128@2x.png")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 size)
    list(GET pair 1 file)
    install(FILES "${PROJECT_SOURCE_DIR}/${file}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
        RENAME "${QV_PKG_NAME}.png" COMPONENT app)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${QV_PKG_NAME}")
set(CPACK_PACKAGE_VERSION "${QV_PKG_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QV_PKG_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${QV_PKG_DESCRIPTION_1}\n\n${QV_PKG_DESCRIPTION_2}")
set(CPACK_PACKAGE_VENDOR "${QV_PKG_PRODUCT_NAME}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}")
set(CPACK_STRIP_FILES ON)
# Only the program's own files, whatever else of the tree has install rules.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};app;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PKG_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QV_PKG_URL}")
# Shared-library dependencies come from dpkg-shlibdeps; WebKitGTK needs glib-networking
# for TLS, which no linked library names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking")
# Spell checking finds the dictionaries of the user's languages through Enchant: one is
# recommended, any hunspell dictionary will do.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
# The same .deb from every cpack run: CPack gives its archives' members the time
# SOURCE_DATE_EPOCH names, which cpack finds in its environment unless set there already.
set(CPACK_PROJECT_CONFIG_FILE "${dir}/cpack-options.cmake")
file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "@QV_SOURCE_DATE_EPOCH@")
endif()
]] @ONLY)
include(CPack)
