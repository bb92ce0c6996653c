/*
 * Builds expected flash pages in memory, with the checksums they carry, for tests to compare byte
 * by byte. A page's fields go in first, then a CRC where the layout has one, and last the
 * spare-area codes. That order matters, because the codes are computed over the main area with the
 * CRC already in it. No function keeps state between calls, and the helpers that finish a page
 * work on their own copy and return it.
 */
#include "TablePageReference.h"

#include <algorithm>
#include <cstring>

namespace tablepages {

// The code straight from its bit table: each bit the parity of the data
// bits (offset o, bit i) that meet its condition.
u16 ReferenceCode(const u8* chunk) {
    auto parity = [chunk](auto take) {
        u32 p = 0;
        for (u32 o = 0; o < 256; ++o)
            for (u32 i = 0; i < 8; ++i)
                if (take(o, i)) p ^= (chunk[o] >> i) & 1u;
        return p;
    };
    // Bits 0 to 2 select by bit number and bits 3 to 10 by byte offset; bits 11 and 14 stay 0. If
    // only bit 0 of byte 0 is set, just the two clear-bit parities 12 and 13 come out as 1, giving
    // 0x3000, and the check bit makes it 0xB000.
    u32 code = parity([](u32, u32 i) { return i & 1; }) | parity([](u32, u32 i) { return i & 2; }) << 1 |
               parity([](u32, u32 i) { return i & 4; }) << 2;
    for (u32 j = 0; j < 8; ++j) code |= parity([j](u32 o, u32) { return (o >> j) & 1; }) << (3 + j);
    code |= parity([](u32, u32 i) { return !(i & 1); }) << 12 | parity([](u32, u32 i) { return !(i & 2); }) << 13;
    u32 check = 0;
    for (u32 b : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 13u}) check ^= (code >> b) & 1u;
    return static_cast<u16>(code | check << 15);
}

// A table page as the scheme is to lay it out: the main area, then the codes of
// its eight 256-byte chunks little-endian, the rest of the spare 0xFF.
static Bytes WithCodes(Bytes page, u32 main) {
    for (u32 m = 0; m < 8; ++m) {
        // The step of main / 8 equals the 256 bytes ReferenceCode reads only when main is 2048.
        const u16 c = ReferenceCode(&page[m * main / 8]);
        page[main + 2 * m] = static_cast<u8>(c);
        page[main + 2 * m + 1] = static_cast<u8>(c >> 8);
    }
    return page;
}
Bytes HeaderPage(u32 copy, u32 listed, u32 main, u32 spare) {
    Bytes p(main + spare, 0xFF);
    // Zeroed before the fields are set, so the gaps between them read 0 while byte 31 onwards
    // stays 0xFF.
    std::fill(p.begin(), p.begin() + 31, 0);
    std::memcpy(p.data(), "BBT", 3);
    p[8] = static_cast<u8>(copy);
    p[13] = 0x02;  // 512
    p[16] = static_cast<u8>(listed);
    p[17] = static_cast<u8>(listed >> 8);
    return WithCodes(p, main);
}
Bytes StatusPage(const std::vector<u32>& bad, u32 main, u32 spare) {
    Bytes p(main + spare, 0xFF);
    // Two bits per block, lowest pair first: block 14 clears bits 4 and 5 of byte 3, turning 0xFF
    // into 0xCF.
    for (u32 b : bad) p[b / 4] = static_cast<u8>(p[b / 4] & ~(3u << (2 * (b % 4))));
    return WithCodes(p, main);
}

// CRC-16 bit by bit: 0x8005, register 0x4F4E, most significant bit first.
u16 Crc16(const u8* data, size_t n) {
    u16 r = 0x4F4E;
    for (size_t k = 0; k < n; ++k)
        for (int b = 7; b >= 0; --b) {
            // The data bit is compared with the bit leaving the register, so no zero bits have to
            // follow the last byte. With n = 0 the start value comes back.
            const bool out = (r >> 15) != ((data[k] >> b) & 1);
            r = static_cast<u16>(r << 1);
            if (out) r ^= 0x8005;
        }
    return r;
}

// d(x) x^104 mod g(x) by long division, g given by its 105 coefficients.
Bytes BchParity(const u8* chunk) {
    // 0x1_15F9_14E0_7B0C_1387_41C5_C4FB_23, bit k = coefficient of x^k.
    const char* hex = "115F914E07B0C138741C5C4FB23";
    std::vector<int> g(105, 0);
    const size_t digits = std::strlen(hex);
    // Reads from the last digit, so the final 3 sets g[0] and g[1]. The 27 digits hold 108 bits,
    // and the bound drops the top three, which are 0.
    for (size_t d = 0; d < digits; ++d) {
        const char c = hex[digits - 1 - d];
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        for (int b = 0; b < 4; ++b)
            if (4 * d + b < 105) g[4 * d + b] = (v >> b) & 1;
    }
    std::vector<int> r(104, 0);  // r[k] = coefficient of x^k
    for (u32 bit = 0; bit < 4096; ++bit) {
        const int in = (chunk[bit / 8] >> (7 - bit % 8)) & 1;
        // Feeding the input in at the x^103 end supplies the factor x^104, so no zeros are run
        // through afterwards. The next loop goes downwards because r[k - 1] must still hold its
        // old value.
        const int top = r[103] ^ in;
        for (int k = 103; k > 0; --k) r[k] = r[k - 1] ^ (top & g[k]);
        r[0] = top & g[0];
    }
    Bytes out(13, 0);
    for (int k = 0; k < 104; ++k)
        if (r[103 - k]) out[k / 8] = static_cast<u8>(out[k / 8] | 0x80 >> (k % 8));
    return out;
}

static Bytes WithParity(Bytes page) {
    for (u32 i = 0; i < 4; ++i) {
        Bytes p = BchParity(&page[512 * i]);
        // The parities start at spare bytes 4, 18, 32 and 46; 13 bytes in steps of 14 leave one
        // 0xFF byte after each.
        std::copy(p.begin(), p.end(), page.begin() + 2048 + 4 + 14 * i);
    }
    return page;
}
Bytes ListPage(const std::vector<u32>& bad) {
    Bytes p(2112, 0xFF);
    const Bytes head = {0xBA, 0xDD, 0xB1, 0x0C, static_cast<u8>(bad.size() >> 8), static_cast<u8>(bad.size())};
    std::copy(head.begin(), head.end(), p.begin());
    size_t at = 6;
    for (u32 b : bad) {
        p[at++] = static_cast<u8>(b >> 8);
        p[at++] = static_cast<u8>(b);
    }
    // The CRC directly follows the last entry, so its place moves with the list: bytes 6 and 7 for
    // none, 10 and 11 for two. It is stored low byte first, unlike the count and the entries.
    const u16 crc = Crc16(p.data(), at);
    p[at] = static_cast<u8>(crc);
    p[at + 1] = static_cast<u8>(crc >> 8);
    return WithParity(p);
}
Bytes StatPage(u32 n) {
    Bytes p(2112, 0xFF);
    const Bytes head = {'S', 'T', 'A', 'T', static_cast<u8>(n >> 8), static_cast<u8>(n), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(head.begin(), head.end(), p.begin());
    std::fill(p.begin() + 1266, p.begin() + 1270, 0);
    // Covers the 0xFF filler and the four zeroed bytes too, so everything below 2020 must be final
    // here.
    const u16 crc = Crc16(p.data(), 2020);
    p[2020] = static_cast<u8>(crc);
    p[2021] = static_cast<u8>(crc >> 8);
    return WithParity(p);
}

u32 ZimgCrc(const u8* data, u32 bytes) {
    if (bytes == 0 || bytes % 4) return 0xFFFFFFFF;
    u32 table[256];
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i << 24;
        for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    auto word = [data](u32 k) {
        return static_cast<u32>(data[4 * k]) << 24 | data[4 * k + 1] << 16 | data[4 * k + 2] << 8 | data[4 * k + 3];
    };
    // The first word seeds the register inverted and the last word is only XORed in, so a 4-byte
    // input returns its own word.
    u32 r = ~word(0);
    for (u32 k = 1; k < bytes / 4; ++k) {
        // The table is built by shifting left but applied from the low byte shifting right. The
        // results depend on this mix.
        for (int step = 0; step < 4; ++step) r = table[r & 0xFF] ^ (r >> 8);
        r ^= word(k);
    }
    return ~r;
}

Bytes ZimgTable(const std::vector<u32>& bad) {
    Bytes t(2048, 0xFF);
    for (u32 b : bad) t[b / 4] = static_cast<u8>(t[b / 4] & ~(3u << (2 * (b % 4))));
    // Taken before the exchange, since ZimgCrc reads each word high byte first. Block 0 turns byte
    // 0 into 0xFC, which the exchange then moves to byte 3.
    const u32 crc = ZimgCrc(t.data(), 2044);
    for (u32 g = 0; g < 2044; g += 4) {
        std::swap(t[g], t[g + 3]);
        std::swap(t[g + 1], t[g + 2]);
    }
    for (int k = 0; k < 4; ++k) t[2044 + k] = static_cast<u8>(crc >> (8 * k));
    return t;
}

// Bits 7..0 of code bytes 0, 1, 2: the parity of the bits whose byte
// offset o or bit number i has the named bit set (1) or clear (0).
static void ZimgHamming(const u8* chunk, u8* code) {
    auto parity = [chunk](bool byOffset, u32 bit, u32 value) {
        u32 p = 0;
        for (u32 o = 0; o < 512; ++o)
            for (u32 i = 0; i < 8; ++i)
                if ((((byOffset ? o : i) >> bit) & 1u) == value) p ^= (chunk[o] >> i) & 1u;
        return p;
    };
    for (u32 n = 0; n < 2; ++n) {
        u32 v = 0;
        // Each offset bit gives a pair of parities, the clear one on the even code bit and the set
        // one above it.
        for (u32 k = 0; k < 4; ++k) v |= parity(true, 4 * n + k, 0) << (2 * k) | parity(true, 4 * n + k, 1) << (2 * k + 1);
        code[n] = static_cast<u8>(v);
    }
    u32 v = parity(true, 8, 0) | parity(true, 8, 1) << 1;
    for (u32 k = 0; k < 3; ++k) v |= parity(false, k, 0) << (2 + 2 * k) | parity(false, k, 1) << (3 + 2 * k);
    code[2] = static_cast<u8>(v);
}

Bytes ZimgPage(const Bytes& main, u32 spare, const char* signature) {
    Bytes p(main);
    p.resize(main.size() + spare, 0xFF);
    // main must hold at least one 512-byte chunk, or this divides by zero. A 64-byte spare over
    // four chunks gives groups of 16.
    const u32 chunks = static_cast<u32>(main.size() / 512), group = spare / chunks;
    for (u32 k = 0; k < chunks; ++k) {
        u8* g = &p[main.size() + group * k];
        ZimgHamming(&p[512 * k], g);
        std::memcpy(g + 3, "AFM", 3);
        u32 lo = 0, hi = 0;
        // XORing the bytes of each half keeps the parity of all its bits, so one parity call per
        // half is enough.
        for (u32 o = 0; o < 256; ++o) lo ^= p[512 * k + o], hi ^= p[512 * k + 256 + o];
        g[6] = static_cast<u8>((__builtin_parity(lo) ? 1 : 0) | (__builtin_parity(hi) ? 2 : 0));
    }
    if (signature) {
        std::memcpy(&p[main.size() + 8], signature, 4);
        p[main.size() + 12] = 1;
    }
    return p;
}

}  // namespace tablepages
