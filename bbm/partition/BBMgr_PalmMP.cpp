// Scheme 93: a whole-device image in three partitions at fixed physical
// starts (boot code from block 0, tokens, OS image to the device end); the
// first two end in reserves the image leaves free, into which their bad
// blocks push the rest of the partition.
#include <algorithm>
#include <cstdio>

#include "BadBlockMgr.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

class BBMgr_PalmMP : public BadBlockMgr {
public:
    explicit BBMgr_PalmMP(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
          m_dwBootCodeMaxBB(0),
          m_dwTokensMaxBB(0),
          m_dwTokensPhyStartBlock(0),
          m_dwOSImagePhyStartBlock(0) {
        dbgprintf("BBMgr_PalmMP: contruct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_PalmMP>(params); }

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BadBlocksReadNotify() override;
    ~BBMgr_PalmMP() noexcept(false) override { dbgprintf("BBMgr_PalmMP: dtor\n"); }

private:
    bool InReserve(u32 block) const;
    void Require(const char* name, u32* value, const char* missing);

    u32 m_dwBootCodeMaxBB;
    u32 m_dwTokensMaxBB;
    u32 m_dwTokensPhyStartBlock;
    u32 m_dwOSImagePhyStartBlock;
};

BB_SCHEME_REGISTRATION(93, "Palm MultiPartition", BBMgr_PalmMP::Construct);

void BBMgr_PalmMP::Require(const char* name, u32* value, const char* missing) {
    if (!m_api_p->SFValueGet(name, value)) ThrowError(553, __LINE__, __FILE__, missing);
}

void BBMgr_PalmMP::Initialize() {
    BadBlockMgr::Initialize();
    Require("PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB,
            "Missed Special Feature 'PMP: BootCode Parition MaxBB'");
    Require("PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'PMP: Tokens Parition MaxBB'");
    Require("PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
            "Missed PMP: Tokens Parition Physical Block starts'");
    Require("PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
            "Missed PMP: OS Image Parition Physical Block starts'");
    if (m_dwTokensPhyStartBlock < m_dwBootCodeMaxBB) {
        ThrowError(553, __LINE__, __FILE__, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
        return;
    }
    // Signed: an OS start at or below the tokens start fails too.
    if (static_cast<s64>(m_dwOSImagePhyStartBlock) - m_dwTokensPhyStartBlock <= static_cast<s64>(m_dwTokensMaxBB)) {
        ThrowError(553, __LINE__, __FILE__, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
        return;
    }
    if (m_dwOSImagePhyStartBlock >= m_dev_blocks) {
        ThrowError(553, __LINE__, __FILE__, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks");
        return;
    }
    for (u32 b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_api_p->BlockEnableSet(1, b, 0);
    for (u32 b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_api_p->BlockEnableSet(1, b, 0);
    m_api_p->BlockEnableCommit();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
              static_cast<int>(m_dwOSImagePhyStartBlock));
}

u32 BBMgr_PalmMP::NumBlocksProgGet() {
    const s64 room = static_cast<s64>(m_dev_blocks) - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return static_cast<u32>(std::max<s64>(0, std::min<s64>(m_img_blocks, room)));
}

bool BBMgr_PalmMP::InReserve(u32 block) const {
    return (block < m_dwTokensPhyStartBlock && block >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB) ||
           (block < m_dwOSImagePhyStartBlock && block >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB);
}

void BBMgr_PalmMP::BlockNumTranslate(u32 logical, u32* physical) {
    if (InReserve(logical)) {
        // The highest block good on all four sockets.
        auto goodOnAll = [&](u32 b) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                for (u32 k = 0; k < m_BadBlkListed[s]; ++k)
                    if (m_BadBlkTable_p[s][k].blk == b) return false;
            return true;
        };
        u32 top = m_dev_blocks;
        bool found = false;
        while (!found && top > 0) found = goodOnAll(--top);
        if (!found || top < NumBlocksProgGet()) {
            ThrowError(553, __LINE__, __FILE__, "Too many BadBlocks ERROR: Please use another chip to load!");
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = top;
        return;
    }
    const u32 start = logical < m_dwTokensPhyStartBlock    ? 0
                      : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                           : m_dwOSImagePhyStartBlock;
    // A socket dropped for too many bad blocks does not stop the others.
    const u16 active = ActiveDUTMaskGet();
    bool past = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = SkipTranslateOne(s, logical, start);
        past = past || (physical[s] >= m_dev_blocks && (active & (1u << s)));
    }
    if (past) ThrowError(40, __LINE__, __FILE__, nullptr);
}

int BBMgr_PalmMP::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    // The OS partition's spare: the device blocks the program range leaves.
    const u32 osSpare = m_dev_blocks - std::min(NumBlocksProgGet(), m_dev_blocks);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int shown = static_cast<int>(SocketNumChange(static_cast<u32>(i) + 1));
        const u32 n = m_BadBlkListed[i];
        u32 boot = 0, tokens = 0, os = 0;
        for (u32 k = 0; k < n; ++k) {
            const u32 b = m_BadBlkTable_p[i][k].blk;
            if (b <= m_dwTokensPhyStartBlock) ++boot;
            if (b > m_dwTokensPhyStartBlock && b <= m_dwOSImagePhyStartBlock) ++tokens;
            if (b >= m_dwOSImagePhyStartBlock) ++os;
        }
        char msg[100];
        if (n > m_blk_bad_max)
            snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                     static_cast<int>(n), shown, static_cast<int>(m_blk_bad_max));
        else if (boot > m_dwBootCodeMaxBB)
            snprintf(msg, sizeof msg, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                     static_cast<int>(boot), shown);
        else if (tokens > m_dwTokensMaxBB)
            snprintf(msg, sizeof msg, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                     static_cast<int>(tokens), shown);
        else if (os > osSpare)
            snprintf(msg, sizeof msg, "There are too many bad blocks#%d in OS image partition on DUT%d \n",
                     static_cast<int>(os), shown);
        else
            continue;
        result |= SocketFailReport(m_api_p, i, msg);
    }
    return result;
}
