#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// Keys and what replaces them, matched longest first at a position in the
// text. Built once from a dictionary and read by any number of threads.
class TPhraseTable {
public:
    struct TMatch {
        int Length = 0; // UTF-16 units of the key; 0 when none starts here
        QStringView Value;
    };

    // The first value added for a key stays: dictionaries earlier in a
    // group take precedence.
    using TEntries = std::vector<std::pair<QString, QString>>;
    explicit TPhraseTable(const TEntries& entries = {});

    TMatch longestMatch(const char16_t* text, int length) const
    {
        const uint32_t first = FRoot[text[0]];
        if (first == kNone) {
            return {};
        }
        const TNode& node = FNodes[first];
        if (!node.HasChildren || length == 1) {
            return valueOf(node, 1);
        }
        return longestFrom(first, text, length);
    }
    bool isEmpty() const { return FNodes.size() <= 1; }
    size_t edgeCount() const { return FEdgeCount; }

private:
    static constexpr uint32_t kNone = 0;
    struct TNode {
        int32_t ValueStart = -1; // into FValues; -1 when no key ends here
        int16_t ValueLength = 0;
        bool HasChildren = false;
    };

    TMatch valueOf(const TNode& node, int length) const
    {
        if (node.ValueStart < 0) {
            return {};
        }
        return {length, QStringView(FValues.data() + node.ValueStart, node.ValueLength)};
    }

    // A key of 40 bits (node, unit) and the child's node in the low 24.
    struct TEdge {
        uint64_t Bits;
        uint64_t key() const { return Bits >> kChildBits; }
        uint32_t child() const { return uint32_t(Bits & kMaxNodes); }
    };
    static constexpr int kChildBits = 24;
    static constexpr uint64_t kMaxNodes = (uint64_t(1) << kChildBits) - 1;

    void add(QStringView key, QStringView value);
    TMatch longestFrom(uint32_t node, const char16_t* text, int length) const;
    uint32_t child(uint32_t node, char16_t unit) const;
    uint32_t addChild(uint32_t node, char16_t unit);
    void growEdges();
    static uint64_t edgeKey(uint32_t node, char16_t unit) { return (uint64_t(node) << 16) | unit; }
    static uint32_t slotOf(uint64_t key, uint64_t mask) { return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

    // The nodes of first units, which come first among the nodes.
    std::vector<uint16_t> FRoot = std::vector<uint16_t>(65536, kNone);
    std::vector<TNode> FNodes = std::vector<TNode>(1); // node 0 is the root
    // Edges below the first unit, in an open-addressed table: a miss, by far
    // the usual case in running text, ends at the first empty slot.
    std::vector<TEdge> FEdges;
    // One bit per hashed edge, small enough to stay in the cache: most
    // probes of the table above end here, without touching it.
    std::vector<uint64_t> FEdgeFilter = std::vector<uint64_t>(kFilterBits / 64);
    static constexpr uint32_t kFilterBits = 1u << 21;
    static uint32_t filterBit(uint64_t key) { return uint32_t((key * 0xC2B2AE3D27D4EB4Full) >> 43); }
    size_t FEdgeCount = 0;
    std::u16string FValues;
};
