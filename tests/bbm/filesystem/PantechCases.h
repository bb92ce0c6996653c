// The OKNFS system block as the Pantech scheme should write it, built from
// the format's table alone, for the harness and the end-to-end tests.
#pragma once
#include <cstring>
#include <map>
#include <vector>

#include "bytes.h"
#include "filesystem/BBMgr_PantechH9_Skip.h"

namespace pantechtest {

using Bytes = std::vector<u8>;

// drives[d]: the bad blocks listed in drive record d.
inline Bytes SystemData(const std::vector<u32> (&drives)[3]) {
    Bytes d(16384, 0xFF);
    const char label[] = "OKNFS_SYS_FAT_100S";
    std::memcpy(&d[0], label, sizeof label);
    std::memcpy(&d[0x3E00], label, sizeof label);
    const u32 words[][2] = {{0x200, 3},      {0x204, 13},         {0x208, 11},    {0x210, 0x00010001},
                            {0x214, 16},     {0x218, 6128},       {0x2B4, 0x00010001}, {0x2B8, 6144},
                            {0x2BC, 10240},  {0x358, 0x00010001}, {0x35C, 16384}, {0x360, 16384}};
    for (const auto& w : words) StoreLE32(&d[w[0]], w[1]);
    for (u32 k = 0; k < 3; ++k) {
        u8* rec = &d[0xA00 + 0x800 * k];
        std::memcpy(rec, "OKNFS1S0", 8);
        std::memcpy(rec + 0x7F8, "OKNFS1S0", 8);
        StoreLE32(rec + 8, static_cast<u32>(drives[k].size()));
        for (size_t i = 0; i < drives[k].size(); ++i) StoreLE32(rec + 12 + 4 * i, drives[k][i] * 16);
    }
    return d;
}

// Page p of the system block as the device holds it.
inline Bytes PageImage(const Bytes& data, u32 page) {
    Bytes out(BBMgr_PantechH9_Skip::kPageImageBytes);
    BBMgr_PantechH9_Skip::ChunkPage(&data[2048 * page], page, out.data());
    return out;
}

}  // namespace pantechtest
