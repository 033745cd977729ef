// What the runtime search reads from the machine, behind interfaces so that the search
// itself can be tested against made-up machines.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "qv/expected.hpp"

namespace qv::shell::win32::loader {

enum class Hive { current_user, local_machine };

// EdgeUpdate keeps its keys in the 32-bit view on 64-bit Windows; policies live in the
// process's own view.
enum class RegistryView { wow64_32, native };

class Registry {
  public:
    virtual ~Registry() = default;
    // A REG_SZ value. Empty when the key or value is missing or not a string.
    [[nodiscard]] virtual std::optional<std::wstring> read_string(Hive hive, RegistryView view,
                                                                  std::wstring_view subkey,
                                                                  std::wstring_view name) const = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    [[nodiscard]] virtual bool is_file(const std::wstring& path) const = 0;
    // The folder of the running executable, without a trailing separator.
    [[nodiscard]] virtual std::wstring program_folder() const = 0;
    // The ProductVersion text of a DLL's version resource, or the HRESULT of the failure.
    [[nodiscard]] virtual qv::expected<std::wstring, HRESULT> product_version(
        const std::wstring& path) const = 0;
};

class Environment {
  public:
    virtual ~Environment() = default;
    // A variable of the process environment; empty when unset.
    [[nodiscard]] virtual std::optional<std::wstring> variable(std::wstring_view name) const = 0;
};

// This machine's registry, files and process environment.
class SystemRegistry final : public Registry {
  public:
    [[nodiscard]] std::optional<std::wstring> read_string(Hive hive, RegistryView view,
                                                          std::wstring_view subkey,
                                                          std::wstring_view name) const override;
};

// The full path of the running program's file; empty if Windows cannot say.
[[nodiscard]] std::wstring program_path();

class SystemFileSystem final : public FileSystem {
  public:
    [[nodiscard]] bool is_file(const std::wstring& path) const override;
    [[nodiscard]] std::wstring program_folder() const override;
    [[nodiscard]] qv::expected<std::wstring, HRESULT> product_version(
        const std::wstring& path) const override;
};

class SystemEnvironment final : public Environment {
  public:
    [[nodiscard]] std::optional<std::wstring> variable(std::wstring_view name) const override;
};

}  // namespace qv::shell::win32::loader
