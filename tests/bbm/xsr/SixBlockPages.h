// The six-block layouts' pages as the formats give them: the partition-info
// and EPIA pages, the block maps of several sectors, and the composite pages
// of the GBBM v2.2 placement with the sector codes in their groups.
#pragma once
#include <string>

#include "XsrPages.h"

namespace xsrtest {

struct Partition {
    u32 id, attribute, start, length;
};

// "XSRPARTI" (or another signature), the version, the count and the
// entries; the rest 0xFF.
inline Bytes PartitionPage(const PageShape& s, u32 version, const std::vector<Partition>& entries,
                           const char* signature = "XSRPARTI") {
    Bytes p = s.Blank();
    std::fill(p.begin(), p.begin() + 8, 0x00);
    std::memcpy(p.data(), signature, std::strlen(signature));
    PutLE32(p, 8, version);
    PutLE32(p, 12, static_cast<u32>(entries.size()));
    for (size_t j = 0; j < entries.size(); ++j) {
        PutLE32(p, 16 + 16 * j, entries[j].id);
        PutLE32(p, 20 + 16 * j, entries[j].attribute);
        PutLE32(p, 24 + 16 * j, entries[j].start);
        PutLE32(p, 28 + 16 * j, entries[j].length);
    }
    return p;
}

// The EPIA page: LE32 ID, LE32 size, the two 252-byte fields.
inline Bytes EpiaPage(const PageShape& s, u32 id, u32 size, const Bytes& field1, const Bytes& field2) {
    Bytes p = s.Blank();
    PutLE32(p, 0, id);
    PutLE32(p, 4, size);
    Put(p, 8, field1);
    Put(p, 260, field2);
    return p;
}
// A text field as the host's text gives it: the text up to 252 bytes, the
// rest 0x00; a missing text leaves 0xFF.
inline Bytes EpiaField(const std::string* text) {
    if (!text) return Bytes(252, 0xFF);
    Bytes f(252, 0x00);
    std::copy(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(text->size(), 252)),
              f.begin());
    return f;
}

// A block map of `sectors` sectors of 127 entries, each sector with its
// header; only the sectors inside the main area.
inline Bytes MapSectors(const PageShape& s, u32 sectors, const std::vector<std::pair<u32, u32>>& entries,
                        u32 rbaStart) {
    Bytes p = s.Blank();
    for (u32 n = 0; n < sectors && 512 * (n + 1) <= s.mainBytes; ++n) {
        std::vector<std::pair<u32, u32>> part;
        for (size_t j = 127 * n; j < entries.size() && j < 127 * (n + 1); ++j) part.push_back(entries[j]);
        PutMap(p, 512 * n, {0xFE, 0xFC, 0x01, 0x00}, part, rbaStart);
    }
    return p;
}

// A GBBM v2.2 composite page: each sector from (page, sector n) or 0xFF
// (empty page); a PCB sector's group is its page's first group with the
// inverted Hamming code of the sector at bytes 8-10.
inline Bytes CodedComposite(const std::vector<std::pair<Bytes, u32>>& parts) {
    Bytes out(2112, 0xFF);
    for (u32 n = 0; n < 4; ++n) {
        if (parts[n].first.empty()) continue;
        Bytes sector = Sector(parts[n].first, parts[n].second);
        Put(out, 512 * n, sector);
        Bytes group = Group(parts[n].first, 0);
        EccGen3(sector.data(), true);
        Put(group, 8, {ecc_gen[0], ecc_gen[1], ecc_gen[2]});
        Put(out, 2048 + 16 * n, group);
    }
    return out;
}

}  // namespace xsrtest
