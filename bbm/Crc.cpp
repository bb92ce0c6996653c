#include "Crc.h"

#include "bytes.h"

namespace {

u32 Reflect(u32 v, int width) {
    u32 r = 0;
    for (int k = 0; k < width; ++k) r |= ((v >> k) & 1u) << (width - 1 - k);
    return r;
}

u32 WidthMask(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

}  // namespace

CrcTable CrcTableMsbFirst(u32 topAlignedPoly) {
    CrcTable t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ topAlignedPoly : r << 1;
        t[i] = r;
    }
    return t;
}

CrcTable CrcTableLsbFirst(u32 reflectedPoly) {
    CrcTable t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i;
        for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ reflectedPoly : r >> 1;
        t[i] = r;
    }
    return t;
}

Crc::Crc(int width, u32 poly, u32 init, bool reflected, u32 xorOut)
    : m_width(width), m_reflected(reflected), m_xorOut(xorOut & WidthMask(width)) {
    const u32 mask = WidthMask(width);
    if (reflected) {
        m_table = CrcTableLsbFirst(Reflect(poly & mask, width));
        m_start = Reflect(init & mask, width);
    } else {
        m_table = CrcTableMsbFirst((poly & mask) << (32 - width));
        m_start = (init & mask) << (32 - width);
    }
}

u32 Crc::Update(u32 reg, const u8* data, size_t bytes) const {
    if (m_reflected) {
        for (size_t i = 0; i < bytes; ++i) reg = (reg >> 8) ^ m_table[(reg ^ data[i]) & 0xFF];
    } else {
        for (size_t i = 0; i < bytes; ++i) reg = (reg << 8) ^ m_table[(reg >> 24) ^ data[i]];
    }
    return reg;
}

u32 Crc::Finish(u32 reg) const {
    const u32 value = m_reflected ? reg : reg >> (32 - m_width);
    return value ^ m_xorOut;
}

namespace {

const Crc& Crc16Lists() {
    static const Crc crc(16, 0x8005, 0x4F4E, false, 0);
    return crc;
}
const Crc& Crc16Mcrf() {
    static const Crc crc(16, 0x1021, 0xFFFF, true, 0);
    return crc;
}
const Crc& Mpeg2() {
    static const Crc crc(32, 0x04C11DB7, 0xFFFFFFFF, false, 0);
    return crc;
}
const CrcTable& Msb04C11DB7() {
    static const CrcTable t = CrcTableMsbFirst(0x04C11DB7);
    return t;
}
const CrcTable& Lsb04C11DB7() {
    static const CrcTable t = CrcTableLsbFirst(0xEDB88320);
    return t;
}

}  // namespace

u16 Crc16_8005_4F4E(const u8* data, size_t bytes) { return static_cast<u16>(Crc16Lists().Compute(data, bytes)); }

u16 Crc16Mcrf4xx(const u8* data, size_t bytes) { return static_cast<u16>(Crc16Mcrf().Compute(data, bytes)); }

u32 Crc32Mpeg2(const u8* data, size_t bytes) { return Mpeg2().Compute(data, bytes); }

u32 Crc32MpegAugmented(const u8* data, size_t bytes) {
    if (bytes < 4) return 0xFFFFFFFFu;
    const CrcTable& t = Msb04C11DB7();
    u32 reg = ~LoadBE32(data);
    for (size_t i = 4; i < bytes; ++i) reg = ((reg << 8) | data[i]) ^ t[reg >> 24];
    return ~reg;
}

u32 Crc32ReflectedUpdate(u32 crc, const u8* data, size_t bytes) {
    const CrcTable& t = Lsb04C11DB7();
    for (size_t i = 0; i < bytes; ++i) crc = (crc >> 8) ^ t[(crc ^ data[i]) & 0xFF];
    return crc;
}

u32 Crc32Reflected(const u8* data, size_t bytes) { return ~Crc32ReflectedUpdate(0xFFFFFFFFu, data, bytes); }

u32 Crc32ReflectedNoFinal(const u8* data, size_t bytes) { return Crc32ReflectedUpdate(0xFFFFFFFFu, data, bytes); }

u32 crc32word(const u8* data, u32 bytes) {
    if (bytes == 0 || bytes % 4 != 0) return 0xFFFFFFFFu;
    const CrcTable& t = Msb04C11DB7();
    u32 r = ~LoadBE32(data);
    for (u32 i = 4; i < bytes; i += 4) {
        for (int k = 0; k < 4; ++k) r = t[r & 0xFF] ^ (r >> 8);
        r ^= LoadBE32(data + i);
    }
    return ~r;
}
