#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable while it lives, then puts back what was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , previous_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // The session bus of a test that must not reach the desktop's own
    // keyring: nobody answers there.
    static ScopedEnv NoSessionBus() { return {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}; }

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};
