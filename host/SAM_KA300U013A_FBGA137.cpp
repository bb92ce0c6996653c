// Samsung KA300U013A, 137-ball FBGA: one die of 4096 blocks of 64 pages of
// 1024 main plus 32 spare 16-bit words.
#include "SAM_KA300U013A_FBGA137.h"

#include "stdnand.h"

DEVPARMS _parms = {
    1,           // host_word0
    650,         // adapter_id
    0x6400,      // host_half8
    0xEC,        // mfr_id
    0xBC,        // dev_id
    16,          // data_width
    0,           // host_byte15
    0x10800000,  // dev_size_words
    4096,        // num_sectors
    130,         // supply0
    180,         // supply1
    800,         // supply2
    160,         // supply3
    0,           // host_word32
    3000,        // erase_poll_cnt
    500,         // status_poll_cnt
    3,           // host_word44
    0x8000,      // bbmark_pos: override on, position 0
    0x00000001,  // nand_opt_a: NOA_TWO_BYTE_READ
    0,           // nand_opt_b
    0,           // nand_opt_c
    {0, 0, 0, 0, 0},
};

StdNandParamsPins alg_params = {
    4096,     // dev_blocks
    4096,     // img_blocks
    64,       // pages_per_blk
    80,       // blk_bad_max
    1024,     // mainarea_sz
    32,       // spare_sz
    3,        // ale_style: two column and three row cycles
    70,       // read_timeout
    5000,     // reset_timeout
    10,       // pin_we
    187,      // pin_oe
    188,      // pin_ale
    189,      // pin_cle
    8,        // pin_ce
    0,        // pin_se
    nullptr,  // bbm_feature_name
    0,        // host_blk_offset
    0,        // sm_wait_states
};

namespace {
struct PinEntry {
    int index;
    u32 a, b;
};
const PinEntry kPinsSet[] = {
    {2, 187, 1},  {3, 189, 1},   {4, 1, 10},   {5, 8, 1},    {6, 10, 1},   {12, 12, 1},  {13, 188, 1},
    {14, 3, 11},  {104, 35, 4},  {105, 37, 4}, {106, 102, 4}, {107, 39, 4}, {110, 32, 4}, {111, 33, 4},
    {112, 34, 4}, {113, 98, 4},  {114, 1, 10}, {115, 38, 4},  {116, 101, 4}, {117, 103, 4}, {121, 96, 4},
    {122, 97, 4}, {123, 99, 4},  {124, 100, 4}, {125, 3, 11}, {126, 36, 4},
};

constexpr u32 kBlockWords = 0x10800;

DEVPINS MakePins() {
    DEVPINS p{};
    for (auto& e : p.entry) {
        e[0] = 31;
        e[1] = 0;
    }
    for (const auto& s : kPinsSet) {
        p.entry[s.index][0] = s.a;
        p.entry[s.index][1] = s.b;
    }
    return p;
}

struct SectorTableInit {
    SectorTableInit() {
        for (u32 b = 0; b < 4096; ++b) _sects[b] = {b * kBlockWords, b * kBlockWords + kBlockWords - 1};
    }
};
}  // namespace

DEVPINS _pins = MakePins();
DEVSECTORS _sects[4096];
static SectorTableInit s_sectTableInit;

KVAlgorithm* AlgoCreate() {
    StdNand* alg = StdNand::CreateObj(&_parms, &_pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
    return alg;
}
