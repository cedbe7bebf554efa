#pragma once

#include <QtGlobal>

namespace platform {

// Asks the system to back a large buffer that has not been written yet with
// huge pages. A book is tens of megabytes of fresh memory per load, and in
// 4 KiB pages touching it costs more than decoding it (a virtual machine
// that hands free memory back to its host faults each page in anew).
// Small buffers and systems without transparent huge pages are left alone.
void adviseHugePages(void* data, qsizetype size);

// Hands the whole pages inside [data, data + size) back to the system while
// the buffer lives on: a book's bytes, once decoded, need not stay beside its
// text. The released pages read as zeros afterwards.
void releasePages(void* data, qsizetype size);

} // namespace platform
