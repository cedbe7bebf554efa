/*
 * Builds a trie of UTF-16 keys. Each first unit has its own node, found directly through FRoot,
 * and deeper nodes are reached through an open-addressed hash table of (parent, unit) edges with a
 * bit filter in front of it. The constructor creates every first-unit node before any deeper one,
 * then add() walks or creates each key's path and stores its value in the shared FValues buffer.
 * After construction, lookups only read.
 */
#include "transform/PhraseTable.h"

#include <limits>
#include <stdexcept>

namespace {

// Marks an empty edge slot. No real edge has all bits set, since child numbers stay below
// kMaxNodes.
constexpr uint64_t kEmptyBits = ~uint64_t(0);

} // namespace

// The nodes of first units come first, next to each other: running text
// touches them at nearly every character, the deeper nodes seldom.
TPhraseTable::TPhraseTable(const TEntries& entries)
{
    for (const auto& [key, value] : entries) {
        if (!key.isEmpty() && FRoot[key[0].unicode()] == kNone) {
            FRoot[key[0].unicode()] = static_cast<uint16_t>(FNodes.size());
            FNodes.emplace_back();
        }
    }
    // FRoot holds uint16_t, so first-unit nodes are numbered at most 65535. With node 0 as the
    // root, 65536 nodes fit and one more does not.
    if (FNodes.size() > 65536) {
        throw std::length_error("too many first characters in a dictionary");
    }
    for (const auto& [key, value] : entries) {
        add(key, value);
    }
}

void TPhraseTable::add(QStringView key, QStringView value)
{
    if (key.isEmpty()) {
        return;
    }
    uint32_t node = FRoot[key[0].unicode()];
    for (qsizetype i = 1; i < key.size(); ++i) {
        node = addChild(node, key[i].unicode());
    }
    // Only the first value for a key is stored. A value longer than int16_t can hold is not
    // stored, so its key ends at a node with no value.
    if (FNodes[node].ValueStart < 0 && value.size() <= std::numeric_limits<int16_t>::max()) {
        FNodes[node].ValueStart = static_cast<int32_t>(FValues.size());
        FNodes[node].ValueLength = static_cast<int16_t>(value.size());
        FValues.append(reinterpret_cast<const char16_t*>(value.utf16()), value.size());
    }
}

TPhraseTable::TMatch TPhraseTable::longestFrom(uint32_t node, const char16_t* text, int length) const
{
    TMatch match;
    // `i` is the number of units matched so far, which is the depth of `node`. With keys "ab" and
    // "abcd" over "abcx", a value is found at i = 2; "c" has no value and "x" has no child, so the
    // match has length 2.
    int i = 1;
    for (;;) {
        const TNode& at = FNodes[node];
        if (at.ValueStart >= 0) {
            match = valueOf(at, i);
        }
        if (i >= length || !at.HasChildren) {
            return match;
        }
        node = child(node, text[i]);
        if (node == kNone) {
            return match;
        }
        ++i;
    }
}

uint32_t TPhraseTable::child(uint32_t node, char16_t unit) const
{
    const uint64_t key = edgeKey(node, unit);
    const uint32_t bit = filterBit(key);
    // A clear filter bit proves the edge is absent. A set bit may come from another key, so the
    // table is still probed.
    if ((FEdgeFilter[bit / 64] & (uint64_t(1) << (bit % 64))) == 0) {
        return kNone;
    }
    const uint64_t mask = FEdges.size() - 1;
    // The probe ends because the table is kept at most three quarters full, so an empty slot
    // always follows.
    for (uint32_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
        if (FEdges[slot].key() == key) {
            return FEdges[slot].child();
        }
        if (FEdges[slot].Bits == kEmptyBits) {
            return kNone;
        }
    }
}

uint32_t TPhraseTable::addChild(uint32_t node, char16_t unit)
{
    if (!FEdges.empty()) {
        if (const uint32_t found = child(node, unit); found != kNone) {
            return found;
        }
    }
    // At most three quarters full: a miss past the filter stays short, and
    // the table small enough to stay near the cache.
    if ((FEdgeCount + 1) * 4 > FEdges.size() * 3) {
        growEdges();
    }
    const uint32_t created = static_cast<uint32_t>(FNodes.size());
    // The largest node number is left out: its edge would read as empty.
    if (created >= kMaxNodes) {
        throw std::length_error("too many phrases in a dictionary");
    }
    // Marks the parent so that lookups stop at a leaf without probing the table.
    FNodes[node].HasChildren = true;
    FNodes.emplace_back();
    const uint64_t key = edgeKey(node, unit);
    const uint64_t mask = FEdges.size() - 1;
    uint32_t slot = slotOf(key, mask);
    while (FEdges[slot].Bits != kEmptyBits) {
        slot = (slot + 1) & mask;
    }
    FEdges[slot] = {(key << kChildBits) | created};
    ++FEdgeCount;
    const uint32_t bit = filterBit(key);
    FEdgeFilter[bit / 64] |= uint64_t(1) << (bit % 64);
    return created;
}

void TPhraseTable::growEdges()
{
    // Starts at 1024 slots and doubles, so the size stays a power of two and `mask` works. Every
    // edge is placed again because its slot depends on the mask; the filter depends only on the
    // key and stays as it is.
    std::vector<TEdge> edges(std::max<size_t>(1024, FEdges.size() * 2), TEdge{kEmptyBits});
    const uint64_t mask = edges.size() - 1;
    for (const TEdge& edge : FEdges) {
        if (edge.Bits == kEmptyBits) {
            continue;
        }
        uint32_t slot = slotOf(edge.key(), mask);
        while (edges[slot].Bits != kEmptyBits) {
            slot = (slot + 1) & mask;
        }
        edges[slot] = edge;
    }
    FEdges = std::move(edges);
}
