#include "foundation/ModuleEntry.h"

#include <dlfcn.h>

#include <string>

void* ModuleEntry::load(const void* anchor, const char* library, const char* entry, QString* problem)
{
    Dl_info self{};
    std::string path = library;
    if (dladdr(anchor, &self) && self.dli_fname) {
        const std::string own = self.dli_fname;
        path = own.substr(0, own.rfind('/') + 1) + library;
    }
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
        if (problem)
            *problem = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    void* found = dlsym(loaded, entry);
    if (!found && problem)
        *problem = QString::fromStdString(path) + QStringLiteral(" has no entry");
    return found;
}
