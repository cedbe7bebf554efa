#pragma once

#include <QByteArray>
#include <QString>

namespace arx {

// A dynamically loaded library, unloaded when this object ends. Handle is
// null when the library could not be loaded. Movable, not copyable, so the
// library is unloaded exactly once.
class TDll {
public:
    // Loads FileName by the system's library search. An empty name loads
    // nothing.
    explicit TDll(const QString& FileName);
    ~TDll();
    TDll(const TDll&) = delete;
    TDll& operator=(const TDll&) = delete;
    TDll(TDll&& Other) noexcept;
    TDll& operator=(TDll&& Other) noexcept;

    void* Handle = nullptr;

    operator void*() const { return Handle; }
    // The address of the exported entry Name; null when the library was not
    // loaded or has no such entry.
    void* GetProcAddress(const QByteArray& Name) const;
};

} // namespace arx
