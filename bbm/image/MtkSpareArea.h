// The spare area that the MTK handset driver expects on every page an MTK
// scheme builds: a Hamming code per 512-byte sector and, on ordinary pages,
// a 16-bit sum. The schemes of the family differ only in the row below.
#pragma once
#include "types.h"

// One scheme's row of the family.
struct MtkSpareFamily {
    // A small page (one sector) is one whose main words, or main bytes, are
    // other than 2048.
    bool smallTestOnWords;
    // File-system pages of large pages code sectors 0 and 1 only.
    bool fsFirstTwoSectors;
};

// Spare bytes the layout needs: the codes, the value word and the sum.
u32 MtkSpareBytesNeeded(const MtkSpareFamily& family, u32 mainBytes, u32 mainWords, bool ver2);

// The 4-byte code of a 512-byte sector, not inverted.
void GetECCVal(const u8* sector, u8* code);
// The inverted 3-byte code of 256 bytes and the inverted 2-byte code of 8.
void make_ecc_256_ECC2(u8* code, const u8* data);
void make_ecc_8_ECC2(u8* code, const u8* data);

// The spare of a page of mainBytes main bytes followed by spareBytes spare
// bytes, coded as the page stands (device order). value: the word that
// file-system pages carry, or null for none. Spare bytes that the layout
// does not name keep what the page holds.
void SetSpareAreaValues(const MtkSpareFamily& family, u8* page, u32 mainBytes, u32 mainWords, u32 spareBytes,
                        bool fsPage, const u32* value);
void SetSpareAreaValues_Ver2(const MtkSpareFamily& family, u8* page, u32 mainBytes, u32 mainWords, u32 spareBytes,
                             bool fsPage);
