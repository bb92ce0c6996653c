// Build-time records that describe a NAND device to the engine. DEVPARMS
// and the pin and sector tables are read by the host as they stand.
#pragma once
#include <cstddef>

#include "types.h"

struct DEVPARMS {
    u32 host_word0;
    u32 adapter_id;
    u16 host_half8;
    u16 mfr_id;
    u16 dev_id;
    u8 data_width;
    u8 host_byte15;
    u32 dev_size_words;
    u32 num_sectors;
    u16 supply0;
    u16 supply1;
    u16 supply2;
    u16 supply3;
    u32 host_word32;
    u32 erase_poll_cnt;
    u32 status_poll_cnt;
    u32 host_word44;
    u32 bbmark_pos;
    u32 nand_opt_a;
    u32 nand_opt_b;
    u32 nand_opt_c;
    u32 host_words64[5];
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS is read by the host");
static_assert(offsetof(DEVPARMS, num_sectors) == 20 && offsetof(DEVPARMS, bbmark_pos) == 48 &&
                  offsetof(DEVPARMS, host_words64) == 64,
              "DEVPARMS layout");

// Option word A
const u32 NOA_TWO_BYTE_READ = 0x00000011;
const u32 NOA_READ_CONFIRM = 0x00000010;
const u32 NOA_ADDR_IRQ_OFF = 0x00000100;
const u32 NOA_STATUS_EVERY_PAGE = 0x00001000;
const u32 NOA_CE_TOGGLE_AFTER_CMD = 0x00010000;
const u32 NOA_CE_TOGGLE_BBREAD = 0x00020000;
const u32 NOA_READY_BIT_POS = 0x00700000;
const u32 NOA_READY_BIT_SET = 0x00800000;
// Option word B
const u32 NOB_RESET_BEFORE_PROG = 0x00000001;
const u32 NOB_RESET_AFTER_IDCHECK = 0x00000002;
const u32 NOB_RESET_BEFORE_READ = 0x00000004;
const u32 NOB_RESET_AFTER_ERASE = 0x00000008;
const u32 NOB_RESET_AFTER_VERIFY = 0x00000010;
const u32 NOB_FF_BEFORE_SOCKET_SWITCH = 0x00000020;
const u32 NOB_CE_TOGGLE_AFTER_BBREAD = 0x00000040;
const u32 NOB_BUSY_DELAY = 0x00000F00;
// Option word C
const u32 NOC_SCHEME_ERASE = 0x00000001;
const u32 NOC_STATUS_CMD_EACH_POLL = 0x00000002;
const u32 NOC_FORCE_STD_MODE = 0x00000004;
const u32 NOC_BBMARK_LAST_PAGE = 0x00000010;
const u32 NOC_BBMARK_PAGE_MINUS2 = 0x00000020;
const u32 NOC_BBMARK_FIRST_PAGE = 0x00000040;
const u32 NOC_BBMARK_ZERO_MEANS_BAD = 0x00000080;
const u32 NOC_DIES_MINUS_1 = 0x00000F00;
const u32 SUBTRACT_STARTBLK = 0x00001000;
const u32 NOC_VERIFY_IRQ_OFF = 0x40000000;
const u32 NOC_SWAP_SUPPLY_ORDER = 0x80000000;

// Pin table: two words per entry, their meaning is the host's.
struct DEVPINS {
    u32 entry[130][2];
};
static_assert(sizeof(DEVPINS) == 1040, "DEVPINS is read by the host");

// First and last device word address of one block.
struct DEVSECTORS {
    u32 first;
    u32 last;
};

// 64-bit forms of the sector table and the parameter record.
struct DEVSECTORGROUPS {
    u64 first;
    u64 last;
};
struct DEVPARMS_64 {
    u64 dev_size_words;
    u64 num_sectors;
};

struct StdNandParams {
    u32 dev_blocks;
    u32 img_blocks;
    u32 pages_per_blk;
    u32 blk_bad_max;
    u32 mainarea_sz;
    u32 spare_sz;
    u32 ale_style;
    u32 read_timeout;
    u32 reset_timeout;
};

struct StdNandParamsPins {
    u32 dev_blocks;
    u32 img_blocks;
    u32 pages_per_blk;
    u32 blk_bad_max;
    u32 mainarea_sz;  // bus words
    u32 spare_sz;     // bus words
    u32 ale_style;
    u32 read_timeout;
    u32 reset_timeout;
    u32 pin_we;
    u32 pin_oe;
    u32 pin_ale;
    u32 pin_cle;
    u32 pin_ce;
    u32 pin_se;
    const char* bbm_feature_name;  // null: "Bad block handling type"
    u32 host_blk_offset;
    u8 sm_wait_states;
};

struct NandDieInfo {
    u32 dev_id;
    u32 pin_ce;
    u32 first_blk;
    u32 last_blk;  // inclusive
    u32 unused[4];
};

// What the engine hands to the FPGA state machine.
struct NAND_API_PARMS {
    u32 page_size;       // main + spare words
    u32 num_addr_bytes;  // address cycles of the address-cycle form
    u32 data_width;      // bits
    u32 wait_states;
    u8 two_byte_read_cmd;
    u32 busy_poll_delay;  // microseconds
};

// One OTP area of the device: where it sits in the image and on the die.
struct NAND_OTP_Item {
    u32 sector;
    u32 block;
    u32 page;
    u32 column;
};

struct NAND_OTP_Info {
    u32 count;
    u8 cmd_count;
    u8 entry_cmds[14];
    u8 flags;  // bit 0: read_cmd after a read address; bit 1: prog_cmd after program data
    u8 read_cmd;
    u8 prog_cmd;
    const NAND_OTP_Item* items;
};

// Values the option words and the address-cycle form stand for.

// Ready bit of the status byte.
inline u16 NandReadyMask(u32 nandOptA) {
    if (!(nandOptA & NOA_READY_BIT_SET)) return 0x40;
    return static_cast<u16>(1u << ((nandOptA & NOA_READY_BIT_POS) >> 20));
}

// Delay before the state machine's first busy poll, in microseconds.
inline u32 NandBusyPollDelayUs(u32 nandOptB) {
    u32 n = (nandOptB & NOB_BUSY_DELAY) >> 8;
    return 50u * ((1u << n) - 1u);
}

// Address cycles of an address-cycle form; 0 for a form the engine refuses.
inline u32 NandAddrCycles(u32 aleStyle) {
    static const u8 kCycles[8] = {3, 4, 4, 5, 4, 5, 5, 5};
    return aleStyle < 8 ? kCycles[aleStyle] : 0;
}

// Column cycles of an address-cycle form: one for forms 0 and 1, else two.
inline u32 NandColumnCycles(u32 aleStyle) { return aleStyle < 2 ? 1 : 2; }

inline u32 NandDies(u32 nandOptC) { return ((nandOptC & NOC_DIES_MINUS_1) >> 8) + 1; }
