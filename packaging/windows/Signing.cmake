# Authenticode signing of the Windows release files (the executable, the installer and the
# uninstaller it writes), off unless a certificate is named. Each setting defaults to the
# environment variable of the same name at the first configure; none of them is a secret:
# the password or PIN comes from QV_SIGN_PASSWORD in the environment of the build, and a
# certificate or key kept in the environment is named as env:VARIABLE (tools/pe/sign_pe.py).
set(QV_SIGN_CERT "$ENV{QV_SIGN_CERT}" CACHE STRING
    "Code-signing certificate: a PKCS#12 file, a PEM file with QV_SIGN_KEY, or env:VARIABLE; empty: no signing")
set(QV_SIGN_KEY "$ENV{QV_SIGN_KEY}" CACHE STRING
    "Key of a PEM certificate: a PEM file, env:VARIABLE, or a pkcs11: URI")
set(QV_SIGN_PKCS11_MODULE "$ENV{QV_SIGN_PKCS11_MODULE}" CACHE STRING
    "PKCS#11 module of the token that holds a pkcs11: key")
set(QV_SIGN_PKCS11_ENGINE "$ENV{QV_SIGN_PKCS11_ENGINE}" CACHE STRING
    "OpenSSL's PKCS#11 engine (empty: osslsigncode's own choice)")
set(QV_SIGN_TIMESTAMP_URL "$ENV{QV_SIGN_TIMESTAMP_URL}" CACHE STRING
    "RFC 3161 time-stamp server (empty: no time stamp)")

set(QV_SIGN_SCRIPT "${PROJECT_SOURCE_DIR}/tools/pe/sign_pe.py")
set(QV_SIGNING_CONFIG "")
if(NOT QV_SIGN_CERT)
    return()
endif()

find_program(QV_OSSLSIGNCODE osslsigncode REQUIRED)
function(_qv_json_string out value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
set(json "{}")
foreach(pair IN ITEMS "osslsigncode=QV_OSSLSIGNCODE" "cert=QV_SIGN_CERT" "key=QV_SIGN_KEY"
        "pkcs11_module=QV_SIGN_PKCS11_MODULE" "pkcs11_engine=QV_SIGN_PKCS11_ENGINE"
        "timestamp_url=QV_SIGN_TIMESTAMP_URL" "description=qv_app_config_PRODUCT_NAME"
        "url=qv_app_config_FRONTEND_LOCATION")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 variable)
    _qv_json_string(value "${${variable}}")
    string(JSON json SET "${json}" "${key}" "${value}")
endforeach()
set(QV_SIGNING_CONFIG "${CMAKE_BINARY_DIR}/packaging/signing.json")
file(CONFIGURE OUTPUT "${QV_SIGNING_CONFIG}" CONTENT "${json}\n" @ONLY)
message(STATUS "Signing the Windows release files with ${QV_SIGN_CERT}")
