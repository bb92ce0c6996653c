// Initialisation once per job: host buffers, the hardware object, the
// special features in their fixed order, the state machine and pins, and
// the bad-block scheme built through the registry.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand.h"
#include "stdnand_internal.h"

#ifndef ALGO_BUILD_DATE
#define ALGO_BUILD_DATE "January 1 1970 00:00:00"
#endif

namespace {

const u32 kMaxErrBitsPerPage = 14;  // the 4-bit per-socket counters of the FPGA

bool Feature(FlashProgAPI* host, const char* name, u32* value) { return host->SFValueGet(name, value); }

}  // namespace

u32 StdNand::Dies() const { return NandDies(OptC()); }

void StdNand::InitAPIParams(NAND_API_PARMS* out) {
    std::memset(out, 0, sizeof *out);
    out->page_size = m_PageWords;
    u32 cycles = NandAddrCycles(m_AleStyle);
    if (!cycles) {
        NAND_ERROR(552, "m_AleStyle invalid");
        return;
    }
    out->num_addr_bytes = cycles;
    out->two_byte_read_cmd = IsTwoByteRead() ? 1 : 0;
    out->data_width = m_DataWidth;
    out->wait_states = m_SMWaitStates;
    out->busy_poll_delay = m_uSdelayBusyPoll;
}

bool StdNand::TakeHostBuffer(u8*& buffer, u32 bytes, const char* missing) {
    if (!buffer) buffer = static_cast<u8*>(m_pFlashAPI->MemBufGet(bytes));
    if (buffer) return true;
    NAND_ERROR(553, missing);
    return false;
}

void StdNand::SetUpHardware() {
    if (m_pNandAPI->SpeedUpInstalled()) {
        NAND_API_PARMS apiParms;
        InitAPIParams(&apiParms);
        m_pNandAPI->SetFPGADefaults();
        m_pNandAPI->SM_InitNandParameters(&apiParms);
    }
    m_pNandAPI->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

void StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", ALGO_BUILD_DATE);
    FlashProgAPI* host = m_pFlashAPI;

    if (!TakeHostBuffer(m_PrimaryBadBlockInfo_p, m_DevBlocks, "No enough memory m_PrimaryBadBlockInfo_p")) return;
    if (!TakeHostBuffer(m_SecondaryBadBlockInfo_p, m_DevBlocks, "No enough memory m_SecondaryBadBlockInfo_p"))
        return;

    KVAlgorithm::Initialize();

    if (!m_pNandAPI) m_pNandAPI = NANDHardwareAPI::CreateObj();
    if (!m_pNandAPI || m_pNandAPI->Initialize(host, m_bLegacyNand) != 0) {
        NAND_ERROR(552, "NandAPI initialize failed");
        return;
    }

    u32 value = 0;
    if (Feature(host, "BB: max allowed", &value) && value < m_DevBlocks) m_BlkBadMax = value;

    bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
    if (Feature(host, "BB: mark position", &value) && value < m_SpareWords) {
        m_BadBlkmarkOffset = value;
        if (smallPage16 && value < 32) {
            for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = 0;
            default_BBmark_16bitsmallpage[32] = 15;
            default_BBmark_16bitsmallpage[value] = 2;
            s_bDefaultMarkTableByPosition = true;
        } else if (smallPage16) {
            // Beyond the table's reach the mark is read at its position.
            stdnand_detail::DefaultMarkTableReset();
        }
    }

    m_BBMarkCompMask = m_DefaultMarkMask;
    if (Feature(host, "BB: mark mask", &value) && value != 0xFFFF && m_DataWidth > 8 &&
        !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<u16>(value);
        if (smallPage16) {
            int base = m_BBMarkCompMask == 0 ? 1 : m_BBMarkCompMask == 0xFF00 ? 3 : m_BBMarkCompMask == 0x00FF ? 5 : 0;
            if (base)
                for (auto& kind : default_BBmark_16bitsmallpage) {
                    if (kind == 2 || kind == 4 || kind == 6) kind = static_cast<u16>(base + 1);
                    else if (kind == 1 || kind == 3 || kind == 5) kind = static_cast<u16>(base);
                }
        }
    }

    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
              static_cast<int>(m_BadBlkmarkOffset), m_BBMarkCompMask);

    m_uSdelayBusyPoll = NandBusyPollDelayUs(OptB());
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

    SetUpHardware();

    BadBlockMgr::GetAllBBSchemes();

    if (!m_bb_mgr_p) {
        BadBlockMgr::BB_SCHEME_PARAMS params;
        params.dev_blocks = m_DevBlocks;
        params.img_blocks = m_ImgBlocks;
        params.pages_per_blk = m_PagesPerBlk;
        params.blk_bad_max = m_BlkBadMax;
        params.mainarea_sz = m_MainWords;
        params.spare_sz = m_SpareWords;
        params.flashapi_p = host;
        params.data_width = m_pDevParms->data_width;
        params.die_avail_beg = static_cast<u32>(m_DieAvailBeg);
        params.die_img_beg = static_cast<u32>(m_DieImgBeg);
        params.die_avail_end = static_cast<u32>(m_DieAvailEnd);
        params.die_img_end = static_cast<u32>(m_DieImgEnd);
        params.whole_avail_bytes = static_cast<u32>(m_WholeAvailBytes);
        m_bb_mgr_p = BadBlockMgr::Construct(&params, m_BBMFeatureName);
        if (m_bb_mgr_p) {
            u32 offset = m_bb_mgr_p->GetBadBlockMarkOffset();
            if (offset) m_BadBlkmarkOffset = offset & 0xFF;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bSchemeReady = true;
        }
    }
    if (!m_bSchemeReady) {
        NAND_ERROR(553, "Initialization failed");
        return;
    }

    InitializeFeatures();
}

void StdNand::InitializeFeatures() {
    FlashProgAPI* host = m_pFlashAPI;
    char line[160];
    u32 value = 0;

    m_bCheckImageBBMark = !(Feature(host, "Check BB Marker In DataFile", &value) && value == 0);

    m_ErrBitsPerPage[0] = m_ErrBitsPerPage[1] = 0;
    if (Feature(host, "Error bits allowed in one page", &value)) {
        m_ErrBitsPerPage[0] = m_ErrBitsPerPage[1] = value;
        snprintf(line, sizeof line, "Error bits allowed in one page=%d", static_cast<int>(value));
        Post(line);
        if (value > kMaxErrBitsPerPage) {
            NAND_ERROR(553, "Error bits allowed in one page exceeds maximum of 14");
            return;
        }
    }

    m_bForceOTPBlankCheck = Feature(host, "Force OTP Blank Check", &value) && value != 0;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    m_BBHandlingType = Feature(host, "Bad block handling type", &value) ? value : 1;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    if (Feature(host, "Fill00 to Initial BB", &value) && value != 0) {
        if (host->JobTypeGet() != 1) {
            NAND_ERROR(553, "\"Fill00 to Initial BB\" can only be used in Program Job");
            return;
        }
        m_bFill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }

    for (int i = 0; i < 4; ++i) m_pExtReg[i] = host->RegAddrGet(13 + i);

    m_ReadyMask = NandReadyMask(OptA());
    if (OptA() & NOA_READY_BIT_SET) dbgprintf("Ready Bit status is 0x%X\n", m_ReadyMask);

    static const char kVerifyAfter[] = "Verify After Programming";
    m_bVerifyAfterProg = false;
    if (Feature(host, kVerifyAfter, &value)) {
        snprintf(line, sizeof line, "%s=%d", kVerifyAfter, static_cast<int>(value));
        Post(line);
        if (value > 1) {
            snprintf(line, sizeof line, "Unexpected setting for %s", kVerifyAfter);
            NAND_ERROR(553, line);
            return;
        }
        m_bVerifyAfterProg = value == 1;
    }

    static const char kVerifyLevel[] = "Verify Level";
    m_VerifyLevelDiv = 1;
    if (Feature(host, kVerifyLevel, &value)) {
        snprintf(line, sizeof line, "%s=%d", kVerifyLevel, static_cast<int>(value));
        Post(line);
        switch (value) {
            case 10: m_VerifyLevelDiv = 10; break;
            case 25: m_VerifyLevelDiv = 4; break;
            case 50: m_VerifyLevelDiv = 2; break;
            case 100: m_VerifyLevelDiv = 1; break;
            default:
                snprintf(line, sizeof line, "Unexpected setting for %s", kVerifyLevel);
                NAND_ERROR(553, line);
                return;
        }
    }

    if (!TakeHostBuffer(m_pFFPage, m_PageBytes, "No enough memory m_pFFPage")) return;
    std::memset(m_pFFPage, 0xFF, m_PageBytes);

    m_bSkipFreePages = Feature(host, "Skip Free Pages", &value) && value != 0;
    m_bSkipLastFreeSpace = Feature(host, "Skip Last Free Space", &value) && value != 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        if (m_bSkipFreePages)
            dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
        if (m_bSkipLastFreeSpace)
            dbgprintf(
                "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
                "programming\n");
        if (!m_pPageFreeStatus) {
            u32 bytes = m_ImgBlocks * m_PagesPerBlk / 8;
            if (!TakeHostBuffer(m_pPageFreeStatus, bytes, "No enough space for m_pPageFreeStatus")) return;
            std::memset(m_pPageFreeStatus, 0, bytes);
        }
        if (!m_pBlockLastFreeSpaceBgnPage) {
            if (!TakeHostBuffer(m_pBlockLastFreeSpaceBgnPage, 2 * m_ImgBlocks,
                                "No enough space for m_pBlockLastFreeSpaceBgnPage"))
                return;
            std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, 2 * m_ImgBlocks);
        }
    }

    m_BBDetection = Feature(host, "bad block detection", &value) ? value : 0;
    if (m_BBDetection) {
        m_BBMarkStyle = static_cast<u32>(m_bb_mgr_p->BB_QueryStyle());
        Post("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
        Post("Please NOT put on programmed chips and blank chips together!\n");
        switch (m_BBMarkStyle) {
            case BadBlockMgr::BBMARK_DEFAULT:
                Post("BBM Use BBMARK_DEFAULT BB mark style\n");
                if (OptC() & NOC_BBMARK_ZERO_MEANS_BAD)
                    Post("value 0x00 of BB mark means bad block, otherwise good block\n");
                break;
            case BadBlockMgr::BBMARK_PAGECHECK:
                Post("BBM Use BBMARK_PAGECHECK BB mark style\n");
                break;
            case BadBlockMgr::BBMARK_TABLE:
                Post("BBM Use BBMARK_TABLE BB mark style\n");
                break;
            default:
                NAND_ERROR(553, "Error: Unknown BB MARK STYLE");
                return;
        }
    }

    if (!m_pDieInfo) {
        if (Dies() > 1) {
            NAND_ERROR(553, "Error: No die info while die numbers > 1");
            return;
        }
        if (!m_pOwnDieInfo) m_pOwnDieInfo = new NandDieInfo{m_pDevParms->dev_id, m_pinCE, 0, m_DevBlocks - 1, {}};
        m_pDieInfo = m_pOwnDieInfo;
    }

    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(Dies()));
    if (OptC() & SUBTRACT_STARTBLK) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (OptC() & NOC_FORCE_STD_MODE) dbgprintf("Force QKII to use std mode\n");
    if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf(
            "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
            "supportted!\n");

    int preProg = m_bb_mgr_p->GetNumBlocksPreProg();
    if (preProg > 0) {
        FreeHostBuffer(m_pPreProgStatus);
        m_pPreProgStatus = static_cast<u8*>(host->MemBufGet(static_cast<u32>(preProg) + 5));
        if (m_pPreProgStatus) std::memset(m_pPreProgStatus, 0, static_cast<u32>(preProg) + 5);
        dbgprintf("#%d blocks needs to be pre-programmed!\n", preProg);
    }

    Post("While an addressed error report, The address is formatted as:\n");
    Post("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    if (Feature(host, "forcely close safety ID check", &value) && value != 0) {
        m_bSafetyIDCheckOff = true;
        Post("safety ID check(what is designed to make sure the chip is properly working while detect BB) had "
             "been forcely closed, NOT recommend!\n");
    }

    m_bHardwareECC = Feature(host, "Hardware ECC", &value) && value == 1;

    InitializeVelocast();
    InitializeExtraIds();
}

void StdNand::InitializeVelocast() {
    FlashProgAPI* host = m_pFlashAPI;
    u32 value = 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        bDisable_VC = 1;
        Post("Disable VC as Skip Free Pages enabled.\n");
    }
    u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
    for (u32 b = 0; b < blocks; ++b) {
        if (host->BlockEnableGet(1, b + m_HostBlkOffset) && QueryExpOnChipECCState(static_cast<int>(b))) {
            bDisable_VC = 1;
            Post("Disable VC as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (Dies() > 1) {
        bDisable_VC = 1;
        Post("Disable VC as Multi-Dies not supported yet\n");
    }
    if (Feature(host, "Disable Velocast", &value) && value != 0) {
        bDisable_VC = 1;
        Post("Disable VC as special feature disabled it\n");
    }
    if (IsSupported(ALG_SUPPORT_VELOCAST, nullptr)) {
        Post("WARNNING: Velocast can't fully support checking BB mark within data file\n");
        Post("Velocast can be disabled via speical feature [Disable Velocast]\n");
    }
}

void StdNand::InitializeExtraIds() {
    FlashProgAPI* host = m_pFlashAPI;
    u32 value = 0;
    m_ExtraIDCount = 0;
    if (Feature(host, "extra ID: check extra IDs", &value) && value >= 1 && value <= 10) m_ExtraIDCount = value;
    if (!m_ExtraIDCount) return;
    char line[200];
    int len = snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_ExtraIDCount));
    for (u32 i = 1; i <= m_ExtraIDCount; ++i) {
        char name[40];
        snprintf(name, sizeof name, "extra ID: %dth ID value", static_cast<int>(i));
        m_ExtraID[i - 1] = Feature(host, name, &value) ? static_cast<u16>(value) : 0xFFFF;
        len += snprintf(line + len, sizeof line - static_cast<size_t>(len), "_0x%X", m_ExtraID[i - 1]);
    }
    Post(line);
}
