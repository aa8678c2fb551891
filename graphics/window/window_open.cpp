// Which backend the window layer runs on: the offscreen backend when
// use_offscreen_backend was called, else the GTK module, loaded only now
// (so that a run that opens no window never loads GTK). The module is
// looked for next to the program (or where set_gtk_module_path says) and
// opened with RTLD_NOW | RTLD_LOCAL; it stays loaded for the rest of the
// run, as GTK cannot be unloaded safely.
//
// Every failure leaves a reason in the state's `failure` for
// window_open_failure(): no display named, the module missing or broken,
// or the module's own reason (its display could not be opened).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "graphics/window/internal/window_layer.h"

namespace brx::graphics {
namespace {

std::string module_path() {
    const std::string& set = window_layer().gtk_module_path;
    if (!set.empty()) return set;
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) return kGtkModuleName;
    exe.resize(static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + kGtkModuleName;
}

bool set_in_environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

std::unique_ptr<WindowBackend> choose_backend(std::string& reason) {
    WindowLayerState& s = window_layer();
    if (s.offscreen_requested) return make_offscreen_backend(s.offscreen_script, s.offscreen_png_dir, reason);
    if (!set_in_environment("DISPLAY") && !set_in_environment("WAYLAND_DISPLAY")) {
        reason = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return nullptr;
    }
    const std::string path = module_path();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        reason = "cannot load " + std::string(kGtkModuleName) + ": " + (why != nullptr ? why : path.c_str());
        return nullptr;
    }
    void* entry = dlsym(module, kGtkBackendEntry);
    if (entry == nullptr) {
        reason = "cannot load " + std::string(kGtkModuleName) + ": no entry " + kGtkBackendEntry;
        return nullptr;
    }
    std::string why;
    auto create = reinterpret_cast<BackendCreateEntry>(entry);
    std::unique_ptr<WindowBackend> backend(create(&why));
    if (backend == nullptr) reason = why.empty() ? std::string("the GTK module could not open a display") : why;
    return backend;
}

}  // namespace brx::graphics
