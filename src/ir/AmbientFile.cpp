// Car-ambient files: the header check and the entries, every block read bounded.
#include "ir/AmbientFile.h"

#include <cstring>

namespace rq {

const char* const kAmbientLoudspeakerNames[kAmbientLoudspeakers] = {
    "Loudsp.Front Left",  "Loudsp.Front Center", "Loudsp.Front Right", "Loudsp.Row 1 Right",
    "Loudsp.Row 2 Right", "Loudsp.Row 2 Left",   "Loudsp.Row 1 Left"};

const char* const kAmbientCombinedNames[6] = {
    "Left ear from Left side",   "Left ear from Right side", "Right ear from Left side",
    "Right ear from Right side", "Left ear Total",           "Right ear Total"};

namespace {

// Loudspeakers summed by the combined entries (-1 ends a list). The totals are the six side
// loudspeakers; the front centre is in none of them.
constexpr int kLeftSide[] = {0, 5, 6, -1};
constexpr int kRightSide[] = {2, 3, 4, -1};
constexpr int kBothSides[] = {0, 5, 6, 2, 3, 4, -1};

struct Combination {
    int ear;
    const int* loudspeakers;
};
constexpr Combination kCombinations[6] = {{0, kLeftSide},  {0, kRightSide}, {1, kLeftSide},
                                          {1, kRightSide}, {0, kBothSides}, {1, kBothSides}};

std::string Text8(const unsigned char* p) {
    size_t n = 0;
    while (n < 8 && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Adds block (position, ear, loudspeaker) to `sum`.
bool AddBlock(ByteSource& source, int position, int ear, int loudspeaker,
              std::vector<unsigned char>& bytes, std::vector<double>& sum) {
    const int64_t block = (int64_t{position} * 2 + ear) * kAmbientLoudspeakers + loudspeaker;
    if (!source.ReadAt(kAmbientHeaderBytes + block * kAmbientBlockBytes, bytes.data(),
                       bytes.size()))
        return false;
    for (int i = 0; i < kAmbientBlockSamples; ++i)
        sum[static_cast<size_t>(i)] += LoadLeFloat(bytes.data() + i * 4);
    return true;
}

}  // namespace

AmbientHeaderState CheckAmbientHeader(ByteSource& source, AmbientHeader& out) {
    out = AmbientHeader{};
    if (source.Size() < 0) return out.state = AmbientHeaderState::kNotFound;
    unsigned char h[kAmbientHeaderBytes];
    if (!source.ReadAt(0, h, sizeof h) || std::memcmp(h, "QSA", 3) != 0 ||
        !source.Holds(0, kAmbientFileBytes))
        return out.state = AmbientHeaderState::kWrongType;
    out.carName = Text8(h + 12);
    out.secondText = Text8(h + 20);
    return out.state = AmbientHeaderState::kValid;
}

std::string AmbientEntryName(int entry) {
    if (entry < 0 || entry >= kAmbientEntryCount) return std::string();
    if (entry < 2 * kAmbientLoudspeakers) {
        const bool right = entry >= kAmbientLoudspeakers;
        return std::string("(") + kAmbientLoudspeakerNames[entry % kAmbientLoudspeakers] +
               (right ? " - RIGHT ear)" : " - LEFT ear)");
    }
    return std::string("(") + kAmbientCombinedNames[entry - 2 * kAmbientLoudspeakers] + ")";
}

int ReadAmbientEntries(ByteSource& source, const int32_t slots[2], int position,
                       std::vector<AmbientEntry>& entries) {
    entries.clear();
    AmbientHeader header;
    if (CheckAmbientHeader(source, header) != AmbientHeaderState::kValid) return -1;
    if (position < 0 || position >= kAmbientPositions) return -1;
    std::vector<unsigned char> bytes(static_cast<size_t>(kAmbientBlockBytes));
    for (int s = 0; s < 2; ++s) {
        const int32_t entry = slots[s];
        if (entry < 0 || entry >= kAmbientEntryCount) continue;
        AmbientEntry e;
        e.entry = entry;
        e.name = AmbientEntryName(entry);
        e.samples.assign(kAmbientBlockSamples, 0.0);
        bool ok = true;
        if (entry < 2 * kAmbientLoudspeakers) {
            ok = AddBlock(source, position, entry / kAmbientLoudspeakers,
                          entry % kAmbientLoudspeakers, bytes, e.samples);
        } else {
            const Combination& k = kCombinations[entry - 2 * kAmbientLoudspeakers];
            for (const int* l = k.loudspeakers; ok && *l >= 0; ++l)
                ok = AddBlock(source, position, k.ear, *l, bytes, e.samples);
        }
        if (!ok) {
            entries.clear();
            return -1;
        }
        entries.push_back(std::move(e));
    }
    return 0;
}

int ReadAmbientFile(const std::string& path, const int32_t slots[2], int position,
                    std::vector<AmbientEntry>& entries) {
    FileSource f(path);
    return ReadAmbientEntries(f, slots, position, entries);
}

int ReadAmbientBuffer(std::span<const unsigned char> bytes, const int32_t slots[2], int position,
                      std::vector<AmbientEntry>& entries) {
    MemorySource m(bytes);
    return ReadAmbientEntries(m, slots, position, entries);
}

}  // namespace rq
