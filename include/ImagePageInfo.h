// The host's descriptor of one program, verify or read request.
#pragma once
#include "types.h"

struct ImagePageInfo {
    u8* beg_data_p;    // image bytes of this request
    u8* end_data_p;    // last valid byte
    u32 beg_addr_lo;   // image byte address of beg_data_p, low word
    u32 start_sector;  // first logical block
    u32 num_sectors;   // number of blocks
    u8 host20;
    u8 host21;
    u16 host22;
    u16 host24;
    u8 host26;
    u32 beg_addr_hi;
    u32 data_source;  // DATA_SOURCE_STREAM: the host streams into FPGA memory
    u32 host36;
    u32 stream_pos_hi;
    u32 stream_pos_lo;  // both words all ones: no stream position

    static const u32 DATA_SOURCE_BUFFER = 1;
    static const u32 DATA_SOURCE_STREAM = 4;

    u64 BegAddr() const { return (static_cast<u64>(beg_addr_hi) << 32) | beg_addr_lo; }
};
static_assert(sizeof(void*) != 4 || sizeof(ImagePageInfo) == 48, "ImagePageInfo is the host's layout");
