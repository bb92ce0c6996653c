// An IM image of scheme 232 and what the tests expect of it: the IM header
// on page 0, the boot-region table, the image table and the control list on
// pages 1 to 3 of block 0, the CBR count in code image 0, and one FMD5
// region per file-system image, all written in device order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SchemeHarness.h"
#include "bytes.h"

namespace v310test {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

struct Record {
    u32 start, count, flags, limit;
};
struct RegionSpec {
    u32 block;
    // leading, GroupNum, PhysicalBlkNum, DataBlknum, -, RvdBlkStartAddr, -,
    // table size, then four unused words
    std::vector<u32> header;
    std::vector<u32> list;  // block << 8 | group
};

// Boot regions 1-2 and 3-4 (slot of 3), CBR image 5 (6 blocks as read, two
// normal CBR blocks), image 9-11 with mapping pages, 12-14 rotated, a
// U-Image 15-16, a B-Image 17-18, and the file system 20-25: one region of
// one leading block, the table block 21 and data 22-25 on 40-43 (groups 0,
// 1, 0, 1) with reserves 44-51 from index 6.
struct ImFile {
    u32 pageSize = 512, blockSize = 2, ioWidth = 8;
    u32 featureSet = 0, fdmVer = 0x500, eccVer = 3, imexVer = 1;
    u32 bootAddr = 0, imageAddr = 0, ctrlAddr = 0;  // 0: pages 1, 2, 3 of block 0
    std::vector<Record> boot = {{1, 2, 0, 0}, {3, 2, 0, 3}};
    std::vector<Record> images = {{5, 6, 0, 0},     {9, 3, 0x01, 0},  {12, 3, 0x40, 0},
                                  {15, 2, 0x10, 0}, {17, 2, 0x80, 0}, {20, 6, 0x04, 0}};
    std::vector<u32> ctrl;
    u32 normalCbr = 2;
    std::vector<RegionSpec> regions;
    ImFile() {
        for (u32 b = 0; b < 38; ++b) ctrl.push_back(b);
        RegionSpec r{20, {1, 2, 14, 4, 0, 6, 0, 1000, 0, 0, 0, 0}, {}};
        for (u32 k = 0; k < 4; ++k) r.list.push_back((40 + k) << 8 | (k & 1));
        r.list.push_back(0);
        r.list.push_back(0);
        for (u32 k = 0; k < 8; ++k) r.list.push_back((44 + k) << 8 | (k < 6 ? (k & 1) : 0));
        regions.push_back(r);
    }
};

// Bytes at a device-order offset of the image (x16 images hold each pair
// exchanged); bytes past the image are dropped (offsets counted in 64 bits:
// a 32-bit size_t would wrap onto the image's start).
inline void PutDevice(std::vector<u8>& image, u64 at, const std::vector<u8>& bytes, bool x16) {
    for (size_t k = 0; k < bytes.size(); ++k) {
        const u64 i = (at + k) ^ (x16 ? 1u : 0u);
        if (i < image.size()) image[static_cast<size_t>(i)] = bytes[k];
    }
}
inline std::vector<u8> LE32s(const std::vector<u32>& words) {
    std::vector<u8> b(4 * words.size());
    for (size_t k = 0; k < words.size(); ++k) StoreLE32(b.data() + 4 * k, words[k]);
    return b;
}

inline void WriteIm(std::vector<u8>& image, const ImFile& im, u32 Q, u32 P, bool x16) {
    const u32 boot = im.bootAddr ? im.bootAddr : Q, img = im.imageAddr ? im.imageAddr : 2 * Q,
              ctrl = im.ctrlAddr ? im.ctrlAddr : 3 * Q;
    std::vector<u8> h(48, 0);
    StoreLE16(&h[0], static_cast<u16>(im.pageSize));
    StoreLE16(&h[2], static_cast<u16>(im.blockSize));
    h[8] = static_cast<u8>(im.ioWidth);
    h[9] = static_cast<u8>(im.featureSet);
    h[10] = static_cast<u8>(im.featureSet >> 8);
    h[11] = static_cast<u8>(im.featureSet >> 16);
    StoreLE16(&h[12], static_cast<u16>(im.fdmVer));
    StoreLE16(&h[14], static_cast<u16>(im.eccVer));
    StoreLE32(&h[16], im.imexVer);
    StoreLE32(&h[32], boot);
    StoreLE32(&h[36], img);
    StoreLE32(&h[40], ctrl);
    StoreLE16(&h[44], static_cast<u16>(im.boot.size()));
    StoreLE16(&h[46], static_cast<u16>(im.images.size()));
    PutDevice(image, 0, h, x16);
    auto records = [&](u32 at, const std::vector<Record>& rs) {
        std::vector<u32> w;
        for (const Record& r : rs) w.insert(w.end(), {r.start, r.count, r.flags, r.limit});
        PutDevice(image, at, LE32s(w), x16);
    };
    records(boot, im.boot);
    records(img, im.images);
    std::vector<u32> list = {static_cast<u32>(im.ctrl.size())};
    list.insert(list.end(), im.ctrl.begin(), im.ctrl.end());
    PutDevice(image, ctrl, LE32s(list), x16);
    if (!im.images.empty()) PutDevice(image, static_cast<u64>(im.images[0].start) * P * Q + 20, LE32s({im.normalCbr}), x16);
    for (const RegionSpec& r : im.regions) {
        std::vector<u32> w = r.header;
        w.insert(w.end(), r.list.begin(), r.list.end());
        PutDevice(image, static_cast<u64>(r.block) * P * Q, LE32s(w), x16);
    }
}

// 64 blocks of four pages, eight of them the bad-block reserve; small pages
// of 512 + 16 bytes, or large ones of 2048 + 64.
inline schemetest::Geometry V310Geometry(u8 width, bool large = false) {
    schemetest::Geometry g;
    g.devBlocks = 64;
    g.pagesPerBlock = 4;
    g.maxBad = 8;
    const u32 main = large ? 2048 : 512;
    g.mainWords = main * 8 / width;
    g.spareWords = main / 32 * 8 / width;
    g.dataWidth = width;
    return g;
}

inline SchemeCase V310Case(const char* name, const ImFile& im, u8 width = 8, bool large = false) {
    SchemeCase c;
    c.name = name;
    c.schemeId = 232;
    c.geometry = V310Geometry(width, large);
    c.imageBlocks = c.geometry.devBlocks - c.geometry.maxBad;
    ImFile f = im;
    const u32 M = large ? 2048 : 512;
    if (f.pageSize == 512 && large) f.pageSize = 2048, f.blockSize = 8;
    if (f.ioWidth == 8) f.ioWidth = width;
    (void)M;
    const u32 Q = c.geometry.PageBytes(), P = c.geometry.pagesPerBlock;
    const bool x16 = width == 16;
    c.editImage = [f, Q, P, x16](std::vector<u8>& image) { WriteIm(image, f, Q, P, x16); };
    return c;
}

// The sector code as an independent bit-serial division: message bits from
// byte 0 bit 0 on, x^52 m(x) mod g(x), the coefficient of x^d at bit 51 - d
// from byte 520 bit 0.
inline void BitSerialParity(const u8* sector, const std::vector<int>& g, u8* parity7) {
    const int r = static_cast<int>(g.size()) - 1;  // 52
    std::vector<int> reg(r, 0);                      // reg[i]: coefficient of x^i
    for (int i = 0; i < 520; ++i)
        for (int k = 0; k < 8; ++k) {
            const int bit = (sector[i] >> k) & 1;
            const int feedback = bit ^ reg[r - 1];
            for (int j = r - 1; j > 0; --j) reg[j] = reg[j - 1] ^ (feedback & g[j]);
            reg[0] = feedback & g[0];
        }
    std::memset(parity7, 0, 7);
    for (int d = 0; d < r; ++d)
        if (reg[d]) parity7[(r - 1 - d) / 8] |= static_cast<u8>(1u << ((r - 1 - d) % 8));
}

// The page as the scheme hands it out: 528-byte sectors of 512 main and 16
// spare bytes, the rest 0xFF.
inline std::vector<u8> Sectors(const std::vector<u8>& page, u32 M) {
    std::vector<u8> out(page.size(), 0xFF);
    for (size_t k = 0; k < page.size() / 528; ++k) {
        std::memcpy(&out[528 * k], &page[512 * k], 512);
        std::memcpy(&out[528 * k + 512], &page[M + 16 * k], 16);
    }
    return out;
}

}  // namespace v310test
