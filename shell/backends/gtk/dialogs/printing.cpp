#include "dialogs/printing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "support/file_descriptor.hpp"
#include "support/gobject_ptr.hpp"

namespace qv::shell::gtk {

namespace {

constexpr mode_t file_mode = 0666;

// The local file the user chose to print to, if they did. The print dialog puts it in
// the settings only for printing to a file.
std::optional<std::string> output_file(WebKitPrintOperation* operation) {
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    const char* uri = settings != nullptr
                          ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI)
                          : nullptr;
    if (uri == nullptr) return std::nullopt;
    GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
    if (!path) return std::nullopt;
    return std::string(path.get());
}

struct NewOutput {
    std::string path;
    mode_t mode;
};

// The file was made under this process's private umask: it gets the mode the user's own
// umask gives new files. Through a descriptor of the file itself, never a link at the path.
void on_printed(WebKitPrintOperation*, gpointer data) {
    const auto& output = *static_cast<const NewOutput*>(data);
    const FileDescriptor fd(
        ::open(output.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return;
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) (void)::fchmod(fd.get(), output.mode);
}

// Printing goes on after the dialog closes: the operation lives until it has finished.
void keep_until_finished(WebKitPrintOperation* operation, mode_t user_umask) {
    g_object_ref(operation);
    if (auto path = output_file(operation)) {
        std::error_code error;
        // A file that is already there keeps its mode: the print backend replaces it so.
        if (!std::filesystem::exists(std::filesystem::symlink_status(*path, error))) {
            auto output = std::make_unique<NewOutput>(
                NewOutput{.path = std::move(*path), .mode = file_mode & ~user_umask});
            g_signal_connect_data(
                operation, "finished", G_CALLBACK(&on_printed), output.release(),
                [](gpointer data, GClosure*) {
                    std::unique_ptr<NewOutput>(static_cast<NewOutput*>(data));
                },
                static_cast<GConnectFlags>(0));
        }
    }
    g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
}

}  // namespace

PrintDialog::PrintDialog(GtkWindow* window, mode_t user_umask)
    : window_(window), user_umask_(user_umask), open_(std::make_shared<bool>(false)) {}

void PrintDialog::run(WebKitPrintOperation* operation) const {
    if (*open_) return;
    // The dialog runs a main loop of its own, which may end the window and whatever holds
    // this object: only copies are touched once it returns.
    const auto open = open_;
    const mode_t user_umask = user_umask_;
    *open = true;
    // WebKit makes the dialog transient for the window, modal, and runs it to its end.
    const auto response = webkit_print_operation_run_dialog(operation, window_);
    *open = false;
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        keep_until_finished(operation, user_umask);
    }
}

void PrintDialog::print_page(WebKitWebView* view) const {
    if (*open_) return;
    auto operation = adopt(webkit_print_operation_new(view));
    run(operation.get());
}

}  // namespace qv::shell::gtk
