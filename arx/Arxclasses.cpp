/*
 * Wraps a library loaded through dlopen. dlsym finds its entries and dlclose unloads it. A move
 * passes the handle on and nulls the source, so each library is closed once.
 */
#include "arx/Arxclasses.h"

#include <QFile>
#include <dlfcn.h>
#include <utility>

namespace arx {

TDll::TDll(const QString& FileName)
{
    // An empty name would give this program itself, which no caller means.
    if (!FileName.isEmpty()) {
        // RTLD_NOW binds every symbol at load time, so an unresolvable one fails the load and
        // leaves Handle null.
        Handle = dlopen(QFile::encodeName(FileName).constData(), RTLD_NOW | RTLD_LOCAL);
    }
}

TDll::~TDll()
{
    if (Handle) {
        dlclose(Handle);
    }
}

TDll::TDll(TDll&& Other) noexcept
    : Handle(std::exchange(Other.Handle, nullptr))
{
}

TDll& TDll::operator=(TDll&& Other) noexcept
{
    if (this != &Other) {
        if (Handle) {
            dlclose(Handle);
        }
        Handle = std::exchange(Other.Handle, nullptr);
    }
    return *this;
}

void* TDll::GetProcAddress(const QByteArray& Name) const
{
    if (!Handle) {
        return nullptr;
    }
    return dlsym(Handle, Name.constData());
}

} // namespace arx
