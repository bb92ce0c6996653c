/*
 * Checks the functions that decode the device option words and the address form, first with
 * hand-made values and then with the parameters of the device in the included header.
 */
#include <gtest/gtest.h>

#include "DevParms.h"
#include "SAM_KA300U013A_FBGA137.h"

TEST(DevParms, ValuesTheOptionWordsStandFor) {
    struct Delay {
        u32 n, us;
    } delays[] = {{0, 0}, {1, 50}, {4, 750}, {15, 1638350}};
    // The count sits in bits 8 to 11, and 0xF0FF sets the other low bits to show that they are
    // ignored. The delay is 50 * (2^n - 1) us, so a count of 4 gives 50 * 15 = 750.
    for (const auto& d : delays) EXPECT_EQ(NandBusyPollDelayUs(d.n << 8 | 0xF0FF), d.us) << d.n;

    EXPECT_EQ(NandReadyMask(0), 0x40);
    EXPECT_EQ(NandReadyMask(NOA_READY_BIT_SET | 7u << 20), 0x80);
    EXPECT_EQ(NandReadyMask(NOA_READY_BIT_SET), 0x01);
    EXPECT_EQ(NandReadyMask(7u << 20), 0x40);  // the position counts only with the set bit

    const u32 cycles[8] = {3, 4, 4, 5, 4, 5, 5, 5};
    for (u32 form = 0; form < 8; ++form) {
        EXPECT_EQ(NandAddrCycles(form), cycles[form]);
        EXPECT_EQ(NandColumnCycles(form), form < 2 ? 1u : 2u);
    }
    EXPECT_EQ(NandAddrCycles(8), 0u);
    EXPECT_EQ(NandDies(0), 1u);
    EXPECT_EQ(NandDies(0x300), 4u);
}

TEST(DevParms, ThisDevice) {
    EXPECT_NE(_parms.nand_opt_a & NOA_TWO_BYTE_READ, 0u);  // either bit of the mask selects it
    EXPECT_EQ(NandReadyMask(_parms.nand_opt_a), 0x40);
    EXPECT_EQ(NandBusyPollDelayUs(_parms.nand_opt_b), 0u);
    EXPECT_EQ(NandDies(_parms.nand_opt_c), 1u);
    EXPECT_EQ(NandAddrCycles(alg_params.ale_style), 5u);
    EXPECT_EQ(_parms.bbmark_pos, 0x8000u);
    EXPECT_EQ(alg_params.mainarea_sz + alg_params.spare_sz, 1056u);
}
