// Whatever a sync server sends (a book's record, the bookmarks, a folder's
// listing) is either refused with the reader's error or read into a record
// that writes back to itself.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "sync/SyncRecord.h"
#include "sync/WebDavClient.h"

namespace {

using fuzz::require;

template <typename Read>
void RoundTrip(const QByteArray& bytes, Read read)
{
    try {
        if (const auto record = read(bytes)) {
            require(read(syncrecord::Write(*record)) == record, "a record read back as written");
        }
    } catch (const TSyncError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RoundTrip(input, syncrecord::ReadBook);
    RoundTrip(input, syncrecord::ReadBookmarks);
    try {
        for (const auto& [name, etag] : DavListing(input)) {
            require(!name.isEmpty() && !name.contains(QLatin1Char('/')), "a listed name is one file's");
        }
    } catch (const TSyncError&) {
    }
    return 0;
}
