// Opens the window display from its module, found beside the program (in
// the build) or in its library folder (installed). A headless or terminal
// run never loads it, nor SDL and the libraries SDL brings.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "screen/target.h"

#ifndef VANTREL_MODULE_DIR
#define VANTREL_MODULE_DIR "../lib/vantrel"
#endif

namespace {

constexpr const char* module_name = "vantrel-window.so";
using ModuleOpener = void(const DisplaySettings&, std::unique_ptr<Target>&, std::string&);

std::filesystem::path program_folder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

std::unique_ptr<Target> open_window(const DisplaySettings& settings, std::string& why)
{
    const std::filesystem::path here = program_folder();
    std::string failures;
    for (const auto& candidate : {here / module_name, here / VANTREL_MODULE_DIR / module_name}) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error))
            continue;
        // Kept loaded for the run: the target's code lives there.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            failures = dlerror();
            continue;
        }
        auto* open = reinterpret_cast<ModuleOpener*>(dlsym(module, "vantrel_open_window"));
        if (!open) {
            failures = candidate.string() + " is not the window display";
            continue;
        }
        std::unique_ptr<Target> target;
        open(settings, target, why);
        return target;
    }
    why = "the window display is not installed" + (failures.empty() ? "" : " (" + failures + ")") +
          "; use --tty or --headless";
    return nullptr;
}
