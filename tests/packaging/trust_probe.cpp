// Asks Windows whether files carry a trusted Authenticode signature, as Explorer and
// SmartScreen ask: WinVerifyTrust with WINTRUST_ACTION_GENERIC_VERIFY_V2, no UI, no
// revocation check. Prints one line per file: the HRESULT in hex, the signer (or -) and
// the path, separated by tabs.
//
// Usage: trust_probe.exe FILE...
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The verification's state is released by a second call with WTD_STATEACTION_CLOSE.
class Verification {
  public:
    explicit Verification(const wchar_t* path) {
        file_.cbStruct = sizeof(file_);
        file_.pcwszFilePath = path;
        data_.cbStruct = sizeof(data_);
        data_.dwUIChoice = WTD_UI_NONE;
        data_.fdwRevocationChecks = WTD_REVOKE_NONE;
        data_.dwUnionChoice = WTD_CHOICE_FILE;
        data_.pFile = &file_;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        result_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    }
    ~Verification() {
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    }
    Verification(const Verification&) = delete;
    Verification& operator=(const Verification&) = delete;

    LONG result() const { return result_; }

    // The signer's name as Windows read it from the signature, when it got that far.
    std::string signer() const {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (!signer || signer->csCertChain == 0 || !signer->pasCertChain[0].pCert) {
            return {};
        }
        std::wstring name(256, L'\0');
        const DWORD size =
            CertGetNameStringW(signer->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                               nullptr, name.data(), static_cast<DWORD>(name.size()));
        name.resize(size > 0 ? size - 1 : 0);
        return utf8(name);
    }

  private:
    GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO file_{};
    WINTRUST_DATA data_{};
    LONG result_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const Verification verification(argv[i]);
        const std::string signer = verification.signer();
        std::printf("0x%08lX\t%s\t%ls\n", static_cast<unsigned long>(verification.result()),
                    signer.empty() ? "-" : signer.c_str(), argv[i]);
    }
    return 0;
}
