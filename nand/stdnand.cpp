// The algorithm object: construction in all its forms, destruction, and the
// small answers to the host; the operations of the later steps of a job keep
// the class chain's "not supported" answer until they are built.
#include "stdnand.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "dbgprintf.h"
#include "stdnand_internal.h"

// Builds the NAND algorithm object, answers simple host queries and takes the object down again.
// The CreateObj forms get room from the aligned buffer and construct in place; each constructor
// runs InitFromParams to give the members known values, then CtorInit to derive the rest. The
// constructors that receive pin numbers end with an adapter check, while the one without them
// fills in fixed legacy pins. The destructor releases the bus layer, the bad-block manager and the
// buffers, and errors go to the host if there is one, otherwise to LM_Phapi. This flag is shared
// by all objects and, when set, makes the velocast query answer 0.
u8 bDisable_VC = 0;

u16 StdNand::default_BBmark_16bitsmallpage[StdNand::kDefaultMarkTableSize] = {2, 0, 0, 0, 0, 0, 15};
bool StdNand::s_bDefaultMarkTableByPosition = false;

namespace {

// Socket adapters of the programmer that need its legacy NAND mode.
const u32 kLegacyAdapters[24] = {212, 213, 214, 215, 216, 217, 218, 219, 240, 241, 242, 243,
                                 244, 245, 246, 247, 260, 261, 262, 263, 264, 265, 266, 267};
// The adapter whose spare-enable line is wired to pin 169.
const u32 kAdapterWithSpareEnable169 = 612;
const u32 kPinSpareEnable169 = 169;

// Legacy-mode pins of the form without a pin record.
const u32 kLegacyPinWE = 166, kLegacyPinOE = 167, kLegacyPinALE = 165, kLegacyPinCLE = 164;
// Serves as the chip-enable pin of the constructor whose parameter record has no pin fields.
const u32 kPinChipEnable = 8;

}  // namespace

// Static initialisers run once per program load, so a flag or table changed by one run would keep
// its value for the next unless this is called.
void StdNand::LoadTimeInit() {
    bDisable_VC = 0;
    stdnand_detail::DefaultMarkTableReset();
    stdnand_detail::MarkPagesLoadTimeInit();
    stdnand_detail::FreePagesLoadTimeInit();
    NANDHardwareAPI::LoadTimeInit();
}

// ---------------------------------------------------------------------------
// Construction

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                            bool use8BitBadBlockMarking) {
    void* room = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    // Without room no constructor runs and the caller gets nullptr, so the result must be tested
    // before use.
    if (!room) return nullptr;
    return new (room) StdNand(parms, pins, sectors, params, use8BitBadBlockMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes,
                            bool use8BitBadBlockMarking) {
    // The two nullptr arguments stand for the one-time-programmable info and the die table, which
    // this shorter form does not take.
    return CreateObj(parms, pins, sectors, params, nullptr, nullptr, dieAvailBeg, dieImgBeg, dieAvailEnd, dieImgEnd,
                     wholeAvailBytes, use8BitBadBlockMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd,
                            u32 wholeAvailBytes, bool use8BitBadBlockMarking) {
    return CreateObj(parms, pins, sectors, params, otp, nullptr, dieAvailBeg, dieImgBeg, dieAvailEnd, dieImgEnd,
                     wholeAvailBytes, use8BitBadBlockMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd,
                            u32 dieImgEnd, u32 wholeAvailBytes, bool use8BitBadBlockMarking) {
    void* room = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!room) return nullptr;
    return new (room) StdNand(parms, pins, sectors, params, otp, dies, dieAvailBeg, dieImgBeg, dieAvailEnd,
                              dieImgEnd, wholeAvailBytes, use8BitBadBlockMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type,
                            u64 dieAvailBeg, u64 dieImgBeg, u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes,
                            bool use8BitBadBlockMarking) {
    void* room = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!room) return nullptr;
    return new (room) StdNand(parms, pins, groups, params, otp, dies, parms64, type, dieAvailBeg, dieImgBeg,
                              dieAvailEnd, dieImgEnd, wholeAvailBytes, use8BitBadBlockMarking);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                 bool use8BitBadBlockMarking)
    : FlashAlg64(parms, pins, sectors, ALGO_TYPE_NAND) {
    // Value-initialised because the older record fills only some of the fields; the pins other
    // than chip enable are not set here and get their numbers below.
    StdNandParamsPins p{};
    p.dev_blocks = params->dev_blocks;
    p.img_blocks = params->img_blocks;
    p.pages_per_blk = params->pages_per_blk;
    p.blk_bad_max = params->blk_bad_max;
    p.mainarea_sz = params->mainarea_sz;
    p.spare_sz = params->spare_sz;
    p.ale_style = params->ale_style;
    p.read_timeout = params->read_timeout;
    p.reset_timeout = params->reset_timeout;
    p.pin_ce = kPinChipEnable;
    InitFromParams(p, nullptr, nullptr, 0, 0, 0, 0, 0, use8BitBadBlockMarking);
    CtorInit();
    // This test has to follow CtorInit: InitFromParams sets the flag to false and CtorInit works
    // it out from the adapter. The pin assignments must also come last, or InitFromParams would
    // overwrite them.
    if (m_bLegacyNand) {
        m_pinWE = static_cast<PIN_NAME_E>(kLegacyPinWE);
        m_pinOE = static_cast<PIN_NAME_E>(kLegacyPinOE);
        m_pinALE = static_cast<PIN_NAME_E>(kLegacyPinALE);
        m_pinCLE = static_cast<PIN_NAME_E>(kLegacyPinCLE);
        m_pinSE = static_cast<PIN_NAME_E>(kPinSpareEnable169);
    } else {
        // Outside legacy mode there are no pin numbers to fall back on, so this form raises an
        // error.
        NAND_ERROR(552, "Obsolete ctor used; please use Parameterset with Pins");
    }
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
                 NandDieInfo* dies, u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd,
                 u32 wholeAvailBytes, bool use8BitBadBlockMarking)
    : FlashAlg64(parms, pins, sectors, ALGO_TYPE_NAND) {
    // Must precede CtorInit, which reads the data width, the word counts and the 8-bit marking
    // choice stored here.
    InitFromParams(*params, otp, dies, dieAvailBeg, dieImgBeg, dieAvailEnd, dieImgEnd, wholeAvailBytes,
                   use8BitBadBlockMarking);
    CtorInit();
    // Compares the spare-enable pin stored by InitFromParams, so it cannot run earlier.
    AdapterCheck();
}

// Takes sector groups and 64-bit parameters, so the base class gets nullptr for the flat sector
// list. The caller also chooses the algorithm type, which the other constructors fix to
// ALGO_TYPE_NAND.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type, u64 dieAvailBeg,
                 u64 dieImgBeg, u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes, bool use8BitBadBlockMarking)
    : FlashAlg64(parms, pins, nullptr, type, groups, parms64) {
    InitFromParams(*params, otp, dies, dieAvailBeg, dieImgBeg, dieAvailEnd, dieImgEnd, wholeAvailBytes,
                   use8BitBadBlockMarking);
    CtorInit();
    AdapterCheck();
}

// The object is built in raw memory, so members have no dependable value until they are set here.
// The layout arguments are u64; the constructors with u32 values rely on implicit widening.
void StdNand::InitFromParams(const StdNandParamsPins& p, NAND_OTP_Info* otp, NandDieInfo* dies, u64 dieAvailBeg,
                             u64 dieImgBeg, u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes,
                             bool use8BitBadBlockMarking) {
    m_bb_mgr_p = nullptr;
    m_pNandAPI = nullptr;
    m_AleStyle = p.ale_style;
    m_DevBlocks = p.dev_blocks;
    m_ImgBlocks = p.img_blocks;
    m_BlkBadMax = p.blk_bad_max;
    m_DieAvailBeg = dieAvailBeg;
    m_DieImgBeg = dieImgBeg;
    m_WholeAvailBytes = wholeAvailBytes;
    m_DieAvailEnd = dieAvailEnd;
    m_DieImgEnd = dieImgEnd;
    m_HostBlkOffset = p.host_blk_offset;
    m_StreamPos = ~0ull;
    m_pOTPInfo = otp;
    m_PagesPerBlk = p.pages_per_blk;
    m_MainWords = p.mainarea_sz;
    m_SpareWords = p.spare_sz;
    // Both page sizes stay 0 until CtorInit computes them.
    m_PageWords = 0;
    m_PageBytes = 0;
    m_read_timeout = p.read_timeout;
    m_reset_timeout = p.reset_timeout;
    m_SMWaitStates = p.sm_wait_states;
    m_ErrBitsPerPage[0] = m_ErrBitsPerPage[1] = 0;
    // The loop variable must be a reference, or the all-ones value would go to copies and leave
    // the array unset.
    for (auto& left : m_BlockErrBitsLeft) left = ~0u;
    m_pinCE = static_cast<PIN_NAME_E>(p.pin_ce);
    m_pinWE = static_cast<PIN_NAME_E>(p.pin_we);
    m_pinOE = static_cast<PIN_NAME_E>(p.pin_oe);
    m_pinALE = static_cast<PIN_NAME_E>(p.pin_ale);
    m_pinCLE = static_cast<PIN_NAME_E>(p.pin_cle);
    m_pinSE = static_cast<PIN_NAME_E>(p.pin_se);
    m_BBMFeatureName = p.bbm_feature_name;
    m_DefaultMarkMask = 0;
    // Bit 6, the ready bit of the NAND status byte.
    m_ReadyMask = 0x40;
    // Comes from the device parameters and not from p, so the base class constructor must already
    // have stored m_pDevParms.
    m_DataWidth = m_pDevParms->data_width;
    m_BadBlkmarkOffset = 0;
    m_BBMarkCompMask = 0;
    m_VerifyLevelDiv = 1;
    m_bUse8BitBadBlockMarking = use8BitBadBlockMarking;
    m_bLegacyNand = false;
    m_bCheckImageBBMark = m_bSchemeReady = m_bVerifyAfterProg = m_bForceOTPBlankCheck = false;
    m_bResetBeforeProg = m_bResetBeforeRead = false;
    m_PrimaryBadBlockInfo_p = nullptr;
    m_SecondaryBadBlockInfo_p = nullptr;
    for (auto& r : m_pExtReg) r = 0;
    m_BBMarkResult = 0;
    m_NewBadBlkCnt = nullptr;
    m_NewBadBlkList = nullptr;
    m_NewBadBlkPages = 0;
    m_InitBadBlockInfo_p = nullptr;
    m_pFFPage = nullptr;
    m_HeldOffDuts = 0;
    // Borrowed from the caller and not deleted here; m_pOwnDieInfo is the one the destructor
    // deletes.
    m_pDieInfo = dies;
    m_PowerUpFlags = 0;
    m_bProgPassed = false;
    m_bReadDone = false;
    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_bSkipFreePages = m_bSkipLastFreeSpace = false;
    m_uSdelayBusyPoll = 0;
    m_BBMarkStyle = 0;
    m_BBDetection = 0;
    m_pPreProgStatus = nullptr;
    m_bHardwareECC = m_bSafetyIDCheckOff = false;
    m_ExtraIDCount = 0;
    for (auto& id : m_ExtraID) id = 0;
    m_pOwnDieInfo = nullptr;
}

// Run once per object, after InitFromParams: each call allocates the two new-bad-block arrays
// afresh without releasing earlier ones.
void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    // Or-ed in so that the type bits already present survive.
    m_AlgoType |= ALGO_IN_ALIGNED_BUF;

    m_BBHandlingType = 0;
    m_bFill00InitialBB = false;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = 0;
    m_BBDetection = 0;
    m_pPreProgStatus = nullptr;
    m_bSafetyIDCheckOff = false;

    u32 pos = m_pDevParms->bbmark_pos;
    // Bit 15 says the device record gives the mark offset itself, in the low 15 bits: 0x8005 gives
    // offset 5 and 0x8000 gives offset 0. With the bit clear, the rest of the value is ignored and
    // the width decides: 5 for 8-bit parts, 2 for 16-bit parts with 8-bit marking, otherwise 0.
    if (pos & 0x8000) {
        m_DefaultMarkMask = m_DataWidth == 8 ? 0xFF00 : 0;
        m_BadBlkmarkOffset = pos & 0x7FFF;
    } else if (m_DataWidth == 8) {
        m_DefaultMarkMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) {
        m_DefaultMarkMask = 0;
        m_BadBlkmarkOffset = 2;
    } else {
        m_DefaultMarkMask = 0;
        m_BadBlkmarkOffset = 0;
    }
    // Copied only after the branches above have settled the default mask; 8-bit parts get 0xFF00
    // on either path, others 0.
    m_BBMarkCompMask = m_DefaultMarkMask;

    m_bResetBeforeProg = (OptB() & NOB_RESET_BEFORE_PROG) != 0;
    m_bResetBeforeRead = (OptB() & NOB_RESET_BEFORE_READ) != 0;

    m_bLegacyNand = false;
    // The list has gaps, so it is searched entry by entry: adapter 247 turns legacy mode on, 250
    // does not.
    for (u32 a : kLegacyAdapters)
        if (m_pDevParms->adapter_id == a) m_bLegacyNand = true;

    m_BBMarkResult = 0;
    m_NewBadBlkPages = 0;
    m_InitBadBlockInfo_p = nullptr;
    // The trailing parentheses zero the counts; without them the entries would be indeterminate.
    // The pointers in the next array start as null in the same way.
    m_NewBadBlkCnt = new int[MAX_SOCKET_NUM]();
    m_NewBadBlkList = new u32*[MAX_SOCKET_NUM]();
    m_ErrBitsPerPage[0] = m_ErrBitsPerPage[1] = 0;
    m_PageWords = m_MainWords + m_SpareWords;
    // Sizes are kept in words and turned into bytes by the width: 1024 + 32 words at 16 bits give
    // 1056 * 2 = 2112 bytes, and 2048 + 64 at 8 bits give the same 2112.
    m_PageBytes = m_PageWords * (m_DataWidth / 8);
}

// Only adapter 612 is tested; with it, a spare-enable pin other than 169 raises error 552, and
// other adapters pass unexamined.
void StdNand::AdapterCheck() {
    if (m_pDevParms->adapter_id == kAdapterWithSpareEnable169 && m_pinSE != kPinSpareEnable169) {
        // The text lives on the stack and is gone once this function ends, so a handler that keeps
        // it needs a copy.
        char msg[80];
        snprintf(msg, sizeof msg, "Pin %u must be used as SE pin for adapter %u", kPinSpareEnable169,
                 static_cast<unsigned>(kAdapterWithSpareEnable169));
        NAND_ERROR(552, msg);
    }
}

// May throw, as the bus layer's destructor may. The base class is destroyed after this body, so
// m_pFlashAPI can still be used to free host buffers.
StdNand::~StdNand() noexcept(false) {
    dbgprintf("StdNand dtor\n");
    if (m_pNandAPI) {
        m_pNandAPI->DeleteObj();
        m_pNandAPI = nullptr;
    }
    if (m_bb_mgr_p) {
        m_bb_mgr_p->DeleteObj();
        m_bb_mgr_p = nullptr;
    }
    // These buffers go back through the host's MemBufFree and must not be mixed with the delete
    // calls below.
    FreeHostBuffer(m_PrimaryBadBlockInfo_p);
    FreeHostBuffer(m_SecondaryBadBlockInfo_p);
    FreeHostBuffer(m_pFFPage);
    FreeHostBuffer(m_pPageFreeStatus);
    FreeHostBuffer(m_pBlockLastFreeSpaceBgnPage);
    FreeHostBuffer(m_pPreProgStatus);
    delete[] m_NewBadBlkCnt;
    m_NewBadBlkCnt = nullptr;
    // Releases the table of pointers alone, not what its entries point to.
    delete[] m_NewBadBlkList;
    m_NewBadBlkList = nullptr;
    delete[] m_InitBadBlockInfo_p;
    m_InitBadBlockInfo_p = nullptr;
    delete m_pOwnDieInfo;
    m_pOwnDieInfo = nullptr;
}

// Takes the pointer by reference so that the member itself becomes null and a repeated call does
// nothing. With no host, nothing is freed and the pointer is only cleared.
void StdNand::FreeHostBuffer(u8*& buffer) {
    if (buffer && m_pFlashAPI) m_pFlashAPI->MemBufFree(buffer);
    buffer = nullptr;
}

// ---------------------------------------------------------------------------
// Small answers

int StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    // Cleared before the query is examined, so each return path leaves the caller with null; out
    // itself may be null.
    if (out) *out = nullptr;
    // Answered ahead of the bus check, so it works before m_pNandAPI exists.
    if (query == ALG_SUPPORT_BASIC) return 1;
    if (query != ALG_SUPPORT_VELOCAST) return 0;
    // The velocast answer depends on the hardware, so asking before the bus layer exists is an
    // error. The return covers a NAND_ERROR that comes back instead of throwing.
    if (!m_pNandAPI) {
        NAND_ERROR(552, nullptr);
        return 0;
    }
    // Tested after the null check, so a missing bus layer is reported even with velocast disabled.
    if (bDisable_VC) return 0;
    return m_pNandAPI->IsVCSupported() ? 1 : 0;
}

// Like the two methods after it, this only selects die 0 again and reports 0; no protection
// command is issued here.
int StdNand::Protect() {
    dbgprintf("StdNand::Protect()\n");
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

// Returns the handler's result, so a caller must be ready to continue if the handler does not
// throw.
int StdNand::ThrowError(u32 code, u16 line, const char* file, const char* msg) {
    if (m_pFlashAPI) return m_pFlashAPI->ExceptionThrow(code, line, file, msg);
    return LM_Phapi::ExceptionThrow(code, line, file, msg);
}

void StdNand::Post(const char* text) {
    // Without a host the text is dropped, unlike an error, which has a second route.
    if (m_pFlashAPI) m_pFlashAPI->EvtLogPost(text);
}
