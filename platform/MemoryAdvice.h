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

// Lets every thread allocate from one heap. By default glibc gives threads
// heaps of their own, and each keeps what was freed in it for itself: the
// workers that make a whole book's shown text leave megabytes behind that
// way, for no gain in speed with the few threads a reader runs. Call it
// before the first thread starts.
void shareOneHeap();

// Hands the pages the allocator keeps for memory freed in bulk back to the
// system, after a large passing load: a dictionary read once, or a book
// made in stretches.
void returnFreedMemory();

} // namespace platform
