// Geometries, image edits and a page checker for the MTK image schemes.
// Generated pages are compared whole: the image page in device order with
// the fields each case names, then the spare as the MTK layout codes it.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "SchemeHarness.h"
#include "bytes.h"
#include "image/MtkSpareArea.h"

namespace mtktest {

using schemetest::At;
using schemetest::Expected;
using schemetest::FailureExpect;
using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

// A 512-byte page with a 16-byte spare, four pages a block: one sector,
// room for the FOTA pages.
inline schemetest::Geometry SmallPage(u8 width, u32 blocks = 64, u32 pages = 4) {
    schemetest::Geometry g;
    g.devBlocks = blocks;
    g.pagesPerBlock = pages;
    g.maxBad = 8;
    g.mainWords = width == 16 ? 256 : 512;
    g.spareWords = width == 16 ? 8 : 16;
    g.dataWidth = width;
    return g;
}
// The target's page form: 2048 main and 64 spare bytes.
inline schemetest::Geometry LargePage(u8 width, u32 blocks = 64, u32 pages = 4) {
    schemetest::Geometry g = SmallPage(width, blocks, pages);
    g.mainWords = width == 16 ? 1024 : 2048;
    g.spareWords = width == 16 ? 32 : 64;
    return g;
}

const MtkSpareFamily kWctFamily{false, false};
const MtkSpareFamily kOlderFamily{true, true};  // BBMgr_MTK and BBMgr_MTK_FDM45

// Writes bytes so that the scheme, which reads x16 images with their byte
// pairs exchanged, sees them at the offset; bytes past a shortened image
// are dropped.
inline void PutSeen(std::vector<u8>& image, size_t offset, const std::vector<u8>& bytes, bool x16) {
    for (size_t k = 0; k < bytes.size(); ++k) {
        const size_t at = (offset + k) ^ (x16 ? 1 : 0);
        if (at < image.size()) image[at] = bytes[k];
    }
}
inline std::vector<u8> BE32(u32 v) {
    return {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}
inline std::vector<u8> BE32s(const std::vector<u32>& words) {
    std::vector<u8> out;
    for (u32 w : words) {
        auto b = BE32(w);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

inline void SwapPairs(std::vector<u8>& b) {
    for (size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
}

// Which spare a generated page carries.
struct Spare {
    enum Kind { Kept, Ordinary, FileSystem } kind = Ordinary;
    bool ver2 = false;
    bool hasValue = false;
    u32 value = 0;
    MtkSpareFamily family = kWctFamily;
};

class MtkHarness : public schemetest::SchemeHarness {
protected:
    bool X16() const { return m_case.geometry.dataWidth == 16; }
    u32 MainBytes() const { return m_case.geometry.mainWords * m_case.geometry.dataWidth / 8; }
    u32 PageBytes() const { return m_case.geometry.PageBytes(); }
    u32 BlockBytes() const { return PageBytes() * m_case.geometry.pagesPerBlock; }

    // An image page as the device order of the handset sees it (x16 pairs
    // exchanged when the scheme exchanges them).
    std::vector<u8> DevicePage(u32 block, u32 page, bool exchanged = true) {
        const u8* p = ImagePagePtr(block, page);
        std::vector<u8> b(p, p + PageBytes());
        if (exchanged && X16()) SwapPairs(b);
        return b;
    }
    // The bytes a socket got for a page, in device order.
    std::vector<u8> Generated(int socket, u32 logical, u32 page, bool exchanged = true) {
        const schemetest::Placement* p = m_outcome.Find(Pass::Program, socket, logical, page);
        if (!p) {
            ADD_FAILURE() << m_case.name << ": no placement for socket " << socket << " block " << logical << " page "
                          << page;
            return {};
        }
        if (p->data.kind != PageData::Bytes) {
            ADD_FAILURE() << m_case.name << ": socket " << socket << " block " << logical << " page " << page
                          << " is " << p->data;
            return {};
        }
        std::vector<u8> b = p->data.bytes;
        if (exchanged && X16()) SwapPairs(b);
        return b;
    }
    // want is in device order: its spare is coded, then it is compared.
    void ExpectGenerated(int socket, u32 logical, u32 page, std::vector<u8> want, const Spare& spare,
                         bool exchanged = true) {
        const u32 M = MainBytes(), S = PageBytes() - MainBytes();
        if (spare.kind != Spare::Kept) {
            const bool fs = spare.kind == Spare::FileSystem;
            if (spare.ver2)
                SetSpareAreaValues_Ver2(spare.family, want.data(), M, m_case.geometry.mainWords, S, fs);
            else
                SetSpareAreaValues(spare.family, want.data(), M, m_case.geometry.mainWords, S, fs,
                                   spare.hasValue ? &spare.value : nullptr);
        }
        std::vector<u8> got = Generated(socket, logical, page, exchanged);
        ASSERT_EQ(got.size(), want.size()) << m_case.name;
        for (size_t k = 0; k < want.size(); ++k)
            if (got[k] != want[k]) {
                ADD_FAILURE() << m_case.name << ": socket " << socket << " block " << logical << " page " << page
                              << " byte " << k << " is 0x" << std::hex << int(got[k]) << ", expected 0x"
                              << int(want[k]);
                return;
            }
    }
    void ExpectImagePage(int socket, u32 logical, u32 page) {
        const schemetest::Placement* p = m_outcome.Find(Pass::Program, socket, logical, page);
        ASSERT_NE(p, nullptr) << m_case.name << " block " << logical << " page " << page;
        EXPECT_EQ(p->data, PageData::ImagePage(logical, page))
            << m_case.name << ": socket " << socket << " block " << logical << " page " << page;
    }
    // The read pass translates every block, programmed or not.
    u32 PhysicalOf(int socket, u32 logical) {
        const schemetest::Placement* p = m_outcome.Find(Pass::Read, socket, logical, 0);
        return p ? p->physical : 0xFFFFFFFF;
    }
    // The physical blocks each socket's logical blocks took, first to last.
    void ExpectBlocks(int socket, u32 firstLogical, const std::vector<u32>& physical) {
        for (size_t k = 0; k < physical.size(); ++k)
            EXPECT_EQ(PhysicalOf(socket, firstLogical + static_cast<u32>(k)), physical[k])
                << m_case.name << ": socket " << socket << " logical " << firstLogical + k;
    }
    // The scheme's own event-log lines: the log without the base's posts.
    std::vector<std::string> SchemeLines() const {
        std::vector<std::string> lines;
        for (const auto& l : EventLog())
            if (l.rfind("Bad blocking scheme = ", 0) != 0 && l.rfind("Skt", 0) != 0) lines.push_back(l);
        return lines;
    }
    bool Programmed(u32 logical) { return m_outcome.Find(Pass::Program, 0, logical, 0) != nullptr; }
};

inline void StoreLE32At(std::vector<u8>& b, size_t at, u32 v) { StoreLE32(b.data() + at, v); }

// The FOTA space page's fields as its table gives them: the count, the 14
// entries (first, last, slot end; absent ones zero), the 16-byte slot at 128
// as four words, zeros and the sum.
struct SpaceEntry {
    u32 first, last, slotEnd;
};
inline void PutSpace(std::vector<u8>& page, u32 count, const std::vector<SpaceEntry>& entries,
                     const std::vector<u32>& slot) {
    StoreLE32At(page, 4, count);
    for (u32 k = 0; k < 14; ++k) {
        const size_t at = k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10);
        const SpaceEntry e = k < entries.size() ? entries[k] : SpaceEntry{0, 0, 0};
        StoreLE32At(page, at, e.first);
        StoreLE32At(page, at + 4, e.last);
        StoreLE32At(page, at + 8, e.slotEnd);
    }
    for (u32 w = 0; w < 4; ++w) StoreLE32At(page, 128 + 4 * w, slot[w]);
    std::fill(page.begin() + 192, page.begin() + 268, 0);
    u32 sum = 0;
    for (u32 w = 0; w < 67; ++w) sum += LoadLE32(page.data() + 4 * w);
    StoreLE32At(page, 268, sum);
}
// One list record's block and tag; a null tag keeps the image's bytes.
struct ListRecord {
    u32 block;
    const char* tag;
};
inline void PutList(std::vector<u8>& page, const std::vector<ListRecord>& records) {
    for (size_t k = 0; k < records.size(); ++k) {
        StoreLE32At(page, 16 * k + 8, records[k].block);
        if (records[k].tag) std::memcpy(page.data() + 16 * k + 12, records[k].tag, 4);
    }
}
inline void PutBootBlocks(std::vector<u8>& page, const std::vector<u16>& blocks) {
    for (u32 r = 0; r < 8; ++r)
        for (u32 j = 0; j < 6; ++j) StoreLE16(page.data() + 64 * r + 50 + 2 * j, j < blocks.size() ? blocks[j] : 0);
}

}  // namespace mtktest

namespace mtktest {

// One partition of the WCT schemes' features.
struct Part {
    u32 start, size, attr, max;
};
inline std::map<std::string, u32> WctFeatures(u32 mode, const std::vector<Part>& parts,
                                              std::map<std::string, u32> more = {}) {
    std::map<std::string, u32> f = std::move(more);
    f["Feature set"] = mode;
    f["Max Partitions"] = static_cast<u32>(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string p = "MTK Partition " + std::to_string(i) + " ";
        f[p + "Start"] = parts[i].start;
        f[p + "Size"] = parts[i].size;
        f[p + "Attribute"] = parts[i].attr;
        f[p + "Max Blks"] = parts[i].max;
    }
    return f;
}

// A case of the WCT schemes whose image covers every block the engine may
// program (the device less its bad-block reserve).
inline SchemeCase WctCase(const char* name, u32 id, schemetest::Geometry g, std::map<std::string, u32> features) {
    SchemeCase c;
    c.name = name;
    c.schemeId = id;
    c.geometry = g;
    c.imageBlocks = g.devBlocks - g.maxBad;
    c.features = std::move(features);
    return c;
}

}  // namespace mtktest

namespace mtktest {

// One partition of the older schemes (numbered from 1 in their features);
// partitions not given are absent (start all ones, code flag 0).
struct OldPart {
    u32 start, size, codeFlag, flag, max;
};
inline std::map<std::string, u32> OlderFeatures(bool fdm45, const std::vector<OldPart>& parts,
                                                std::map<std::string, u32> more = {}) {
    std::map<std::string, u32> f = std::move(more);
    for (u32 k = 0; k < 16; ++k) {
        const OldPart p = k < parts.size() ? parts[k] : OldPart{0xFFFFFFFF, 0, 0, 0, 0};
        const std::string n = "MTK Partition " + std::to_string(k + 1) + " ";
        f[n + "Start"] = p.start;
        f[n + "Size"] = p.size;
        f[n + "CodeFlag"] = p.codeFlag;
        f[n + (fdm45 ? "MRFlag" : "MFlag")] = p.flag;
        if (fdm45) f[n + "Max blocks"] = p.max;
    }
    if (fdm45) {
        f.emplace("Version", 0);
        f.emplace("Feature set", 1);
    }
    return f;
}

}  // namespace mtktest

namespace mtktest {

// An FMD5 image on an x16 device of 96 blocks: a map table whose first four
// entries end page 0 of image block 60 (so the fifth follows that page's
// spare), entry i naming block i, and two file-system regions:
//   region 0 at 16: one leading block, table block 17, data 18-21 on 40-43
//     (groups 0 1 0 1), reserve from entry 6: 44/0 45/1 46/0 47/1 48/0,
//     table of 1000 bytes;
//   region 1 at 22: table block 22, data 23-35 on 50-62 (group 0), reserve
//     63/0 64/0, table of 600 bytes.
// Header words in order: leading, groups, list entries, data blocks, -,
// reserve start, -, table size.
struct Fmd5Image {
    std::vector<u32> entries;
    std::vector<u32> header0 = {1, 2, 11, 4, 0, 6, 0, 1000, 0, 0, 0, 0};
    std::vector<u32> list0 = {40 << 8, 41 << 8 | 1, 42 << 8, 43 << 8 | 1, 0, 0,
                              44 << 8, 45 << 8 | 1, 46 << 8, 47 << 8 | 1, 48 << 8};
    std::vector<u32> header1 = {0, 1, 15, 13, 0, 13, 0, 600, 0, 0, 0, 0};
    std::vector<u32> list1;
    Fmd5Image() {
        for (u32 i = 0; i < 40; ++i) entries.push_back(i);
        for (u32 b = 50; b <= 64; ++b) list1.push_back(b << 8);
    }
};
const u32 kFmd5TableBlock = 60;

inline SchemeCase Fmd5Case(const char* name, u32 id, const std::vector<Part>& parts, const Fmd5Image& img) {
    const schemetest::Geometry g = SmallPage(16, 96);
    const u32 M = 512, P = g.PageBytes(), B = P * g.pagesPerBlock;
    SchemeCase c = WctCase(name, id, g,
                           WctFeatures(1, parts,
                                       {{"FMD Version", 0x500},
                                        {"Map Table Offset", kFmd5TableBlock * 4 * M + 492},
                                        {"Ex-Header Block", 3 | (8u << 16)},
                                        {"Ex-Header Addr", 500}}));
    c.editImage = [=](std::vector<u8>& image) {
        auto bytes = BE32s(img.entries);
        const size_t first = std::min<size_t>(16, bytes.size());
        PutSeen(image, kFmd5TableBlock * B + 496, std::vector<u8>(bytes.begin(), bytes.begin() + first), true);
        PutSeen(image, kFmd5TableBlock * B + P, std::vector<u8>(bytes.begin() + first, bytes.end()), true);
        auto put = [&](size_t at, const std::vector<u32>& words) {
            if (at + 4 * words.size() <= image.size()) PutSeen(image, at, BE32s(words), true);
        };
        put(16 * B, img.header0);
        put(16 * B + 48, img.list0);
        put(22 * B, img.header1);
        put(22 * B + 48, img.list1);
    };
    return c;
}
// The FMD5 layout's partitions: boot, two code partitions, the FOTA
// partition, 3 right after it, 4 with a slot of 6 and block maps from page
// 1, a U-Image last, and the file system at 16.
inline std::vector<Part> Fmd5Parts() {
    return {{1, 2, 0, 0},  {3, 2, 0, 0},       {5, 2, 0, 0},  {7, 3, 0x01, 0}, {10, 3, 0x01 | 0x20, 6},
            {13, 2, 0x10, 0}, {16, 20, 0x04, 0}};
}

}  // namespace mtktest
