/*
 * Checks that arx::TDll leaves a null handle for a missing or empty library name, looks up
 * exported symbols, and unloads its library once the last moved-to owner is destroyed.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <utility>

#include "arx/Arxclasses.h"

namespace {

// A library the tests do not otherwise load, so whether it is still loaded
// shows whether TDll unloaded it.
constexpr const char* kLibrary = "libuuid.so.1";

// RTLD_NOLOAD returns a handle only for a library already in memory and loads nothing; the dlclose
// drops the reference that this probe added.
bool StillLoaded()
{
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(TDll, AMissingOrEmptyNameLoadsNothing)
{
    for (const char* name : {"no-such-library.so", ""}) {
        arx::TDll dll{QString::fromLatin1(name)};
        EXPECT_EQ(dll.Handle, nullptr) << name;
        EXPECT_EQ(static_cast<void*>(dll), nullptr);
        EXPECT_EQ(dll.GetProcAddress("uuid_generate"), nullptr);
    }
}

TEST(TDll, FindsEntriesAndUnloadsExactlyOnce)
{
    if (StillLoaded()) {
        GTEST_SKIP() << kLibrary << " is loaded by something else";
    }
    {
        arx::TDll first{QString::fromLatin1(kLibrary)};
        ASSERT_NE(first.Handle, nullptr) << dlerror();
        EXPECT_NE(first.GetProcAddress("uuid_generate"), nullptr);
        EXPECT_EQ(first.GetProcAddress("no_such_entry"), nullptr);
        EXPECT_EQ(first.GetProcAddress(""), nullptr);

        // Moving hands the handle over and nulls the source, so only the innermost owner unloads
        // the library when it leaves scope.
        arx::TDll second = std::move(first);
        EXPECT_EQ(first.Handle, nullptr);
        {
            arx::TDll moved = std::move(second);
            EXPECT_TRUE(StillLoaded());
        }
        EXPECT_FALSE(StillLoaded());
    }
    EXPECT_FALSE(StillLoaded());
}

} // namespace
