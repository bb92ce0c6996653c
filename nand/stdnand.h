// The NAND algorithm the host drives: the engine that powers, scans and
// operates up to four devices in gang through the programmer's FPGA, with
// the chosen bad-block scheme consulted for every block and page.
#pragma once
#include <cstddef>

#include "BadBlockMgr.h"
#include "FlashAlg64"
#include "PinTypes.h"

class NANDHardwareAPI;

// Once set, the streamed-data mode stays off for the module's life.
extern u8 bDisable_VC;

class StdNand : public FlashAlg64 {
public:
    static const u8 READ_MAIN_ARRAY = 0x00;
    static const u8 READ_SPARE_AREA = 0x50;
    static const u8 READ_CONFIRM = 0x30;
    static const u8 READ_ID = 0x90;
    static const u8 READ_STATUS = 0x70;
    static const u8 PAGE_PROGRAM = 0x80;
    static const u8 PAGE_PROGRAM_CONFIRM = 0x10;
    static const u8 NAND_RESET = 0xFF;

    // Every form takes the object's room from the aligned object buffer.
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                              bool use8BitBadBlockMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes,
                              bool use8BitBadBlockMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd,
                              u32 wholeAvailBytes, bool use8BitBadBlockMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, u32 dieAvailBeg, u32 dieImgBeg,
                              u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes, bool use8BitBadBlockMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type,
                              u64 dieAvailBeg, u64 dieImgBeg, u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes,
                              bool use8BitBadBlockMarking);

    // Module state the operating system sets up when it loads the module.
    static void LoadTimeInit();

    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void* p) { ::operator delete(p); }

    // Host operations.
    void Initialize() override;
    u32 AlgoTypeGet() override { return m_AlgoType & 0xFFFF; }
    int PowerUp() override;
    int PowerDown() override;
    int IDCheck() override;
    int Protect() override;

    // CPU-driven program, verify, erase, blank check, read, OTP
    int BlankCheck() override;
    int Erase() override;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int Read(ImagePageInfo& info) override;
    int Program_Std(ImagePageInfo& info);
    int Verify_Std(ImagePageInfo& info);
    int BlankCheck_Std();
    int EraseFullDevice();
    int EraseUsingBBM();
    int PageVerifyGang(u32 block, u32 page, u8* data, u32 words);
    int PageVerifySet(u32 block, u32 page, u8** data, u32 words);
    u16 ProcessVerifyBitFail(u32 block, u32 page, u16 bits, int* counts);
    u8 CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8** data);
    void CheckImageBadBlkmark(u32 words, u8** data, BadBlockMgr::DATA_MODE_E mode, u32 block, u32 page,
                              const u16* markTable);
    void GetDutsValue(u16* values);
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();

    // The image-request part, in slot order.
    ~StdNand() noexcept(false) override;
    int VerifySecProt() override;
    int IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;

    // The engine's own operations, in slot order; a derived device
    // algorithm may replace any of them.
    virtual void SetUpPrePowerUp();
    // 0, or 1 after an error the host returned from.
    virtual int SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(u32 block, u32* blkInDie, u32 page);
    virtual int EraseBlock(u32 block, u32* blkInDie, u32* phys);
    virtual int ProgramBlock_Std(ImagePageInfo& info, u32 block, u32* blkInDie);
    virtual int ProgramBlock_SM(ImagePageInfo& info, u32 block, u32* blkInDie);
    virtual int VerifyBlock_Std(ImagePageInfo& info, u32 block, u32* blkInDie);
    virtual int VerifyBlock_SM(ImagePageInfo& info, u32 block, u32* blkInDie);
    virtual int PreProgVeriBlocks();
    virtual void PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& info);
    virtual int VerifyOTP(ImagePageInfo& info);
    virtual int ReadOTP(ImagePageInfo& info);
    virtual int BlockNumTranslate(u32 log, u32* phys, u32* blkInDie, u32* dieOf);
    virtual int MisCompare(DEV_OP_E op, u8 dutBits, u32 address, u16 expected);
    virtual int CheckDieExist(u32 die, u32* dieOf);
    virtual int SwitchToDie(u32 die, u32* dieOf);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    using FlashAlg64::EraseBlock;

    // Addressing, sockets and device control.
    static u32 DeviceAddrCompute(u32 block, u32 page) { return page | block << 12; }
    static u16 GetSocketEnumFromWord(u16 n) { return n <= 4 ? n : 0; }
    int BlkAddSet(u8 cmd, bool waitAfter, u32 log, u32* blkInDie, u32 page, u32 polls, bool rowOnly);
    int BlkAddSet(u8 cmd, bool waitAfter, u32 log, u32 page, u32 polls, bool rowOnly);
    bool SetDutsState(u32 dutBits);
    void EnableDutsExcept(int skip, bool* enable);
    int ResetDevice();
    int ResetDie();
    int BusyWait(int polls, DEV_OP_E op, u32 address, bool report = true);
    void _FLUSH_CACHE(const void* address, u32 bytes);

    // Power-up preparation and ID checks.
    int IDCheckLoop(int count);

    // Bad-block scan.
    int BadBlockMemUpdate(u8* info);
    u16 SpecialBBmarkCompare(const u16* table);
    void AddNewBadBlocksToTable(u8* info);
    int IsBlockBad(u32 socket, u32 block);

    // Free pages and on-chip ECC.
    int CheckBlockFreePages(ImagePageInfo& info, u32 block);
    bool SkipPageAsFree(u32 block, u32 page);
    int CheckPageFree(const u8* data, u32 block, u32 page, u16 words);
    u8 QueryExpOnChipECCState(int block);
    static int GetNum512bPages(int bytes) { return bytes / 512 + (bytes % 512 ? 1 : 0); }

    // Page data writers and single-socket programming.
    void PageProgramGang(const u8* data, u32 words);
    void PageProgramSet(u8** data, u32 words);
    int PageProgramDut(int socket, u32 block, u32* blkInDie, u32 page, const u8* data, u32 words);
    int DisableAllDutsExcept(int socket, bool* disabled);

    // state machine and streamed paths
    int Program_SM(ImagePageInfo& info);
    int Verify_SM(ImagePageInfo& info);
    int BlankCheck_SM();
    void GenerateDevAddr(u32* blkInDie, u32 page, u32* words);
    int PV_VC(ImagePageInfo& info, DEV_OP_E op);
    int VC_Seek(u64 position, int& loaded, int& required, int& sectors, u32& bufferAddress);
    int CreatePseudoImagePageInfo(ImagePageInfo& info, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& info);
    // Steps of a programmed page before its data go out: free-page skip,
    // page data, the sockets taking part (0: the page is skipped) and the
    // image's bad-block marks.
    u8 ProgramPageSetup(ImagePageInfo& info, u32 block, u32 page, u32& words, BadBlockMgr::DATA_MODE_E& mode,
                        u8** data);
    // A per-socket page through the processor's cycles between pages of the
    // FPGA: true when it went out and every socket is ready again. Its
    // status is then checked for pass or fail, a failure reported at
    // reportPage; 0, or 6 when the host refuses.
    bool PerSocketPageWrite(u32 block, u32* blkInDie, u32 page, u8** data, u32 words);
    int PerSocketPageStatus(u32 block, u32 reportPage);
    // The sockets a state-machine result names: bit i, or bit i + 4 (a
    // failure no budget excuses), is socket i.
    static u8 SmResultSockets(u32 bits);
    // Collects the machine's compare of comparedPage; 0, or 11 on a refusal.
    int SmVerifyCollect(u32 block, u32 comparedPage, u32 tracePage);
    // Every socket's block budget from the scheme, before a block.
    void LoadBlockBudgets(u32 block);
    // The blank check's page loop on the state machine; 0, or 3.
    int BlankCheckPages_SM(u32 block, u32* blkInDie);
    // One streamed run's accounting, and its steps.
    struct VcRun;
    void VcTopUp(VcRun& run, const char* assertText);
    // Takes the pages up to toPage (counted from the request's first block)
    // through the ring without a page operation.
    void VcPullPages(ImagePageInfo& info, VcRun& run, u32 toPage, const char* assertText);
    // Collects the machine's result of a streamed page and reports it to
    // the host; 0, or the run's failure code on a refusal.
    int VcCollect(DEV_OP_E op, u32 block, u32 page, bool final, int failCode);

    // The engine's default mark table for 16-bit devices with small pages.
    static const int kDefaultMarkTableSize = 33;
    static u16 default_BBmark_16bitsmallpage[kDefaultMarkTableSize];
    // Set once "BB: mark position" has rewritten the table: its entries then
    // count from the first spare word, not from the mark position.
    static bool s_bDefaultMarkTableByPosition;

protected:
    // The forms' constructors, for derived device algorithms.
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8BitBadBlockMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes,
            bool use8BitBadBlockMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type, u64 dieAvailBeg, u64 dieImgBeg,
            u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes, bool use8BitBadBlockMarking);
    void CtorInit();

    // Raises a job error through the host (before the host is registered,
    // only traced); answers the host's answer should it return.
    int ThrowError(u32 code, u16 line, const char* file, const char* msg);
    void Post(const char* text);
    void InitAPIParams(NAND_API_PARMS* out);
    // The state machine's parameters (when the FPGA has one) and the pins.
    void SetUpHardware();
    // The ID command, twice where the device wants it so.
    void IdCommand();
    // Sockets whose maker ID mismatches, or when all match, whose device ID
    // does; expected is the byte compared last.
    u8 IdMismatch(u16& expected);
    u32 Dies() const;
    // A device cycle needs what a successful Initialize leaves behind.
    bool Initialized() const { return m_bSchemeReady && m_pNandAPI && m_pFFPage && m_pDieInfo; }
    bool AdapterHasPin179() const;

    // Bus cycles on every socket at once.
    void CmdLatch(u8 cmd);
    void AddrLatch(u8 addr);
    void GangWrite(u16 value);
    u16 GangRead();
    void CompDataSet(u16 value);
    void CompMaskSet(u16 value);
    u16 CompMaskGet();
    void PinSet(u32 pin, u32 level);
    void ChipEnablePulse();
    // The address cycles of a column and one row per socket, each socket's
    // bytes on its own lane.
    void SendAddress(u32 column, const u32* rows, bool rowOnly);

    // Pieces of the scan.
    int ScanIdCheck(u32 block, u32& hits);
    int PageReadForScan(u32 block, u32* blkInDie, u32 page, bool table);
    int ScanTable(u8* info);
    int ScanPageCheck(u8* info);
    int ScanDefault(u8* info, u16 swapped);
    void PostSocketList(const char* prefix, u8 bits);

    // CPU-driven program, verify, erase, blank check, read, OTP
    // Every cycle from the processor: forced, or no state machine to hand to.
    bool UseCpuDrivenPath() const;
    u16 CompDataGet();
    // Reads the status of every socket until none mismatches the compare
    // registers or the polls run out; the mismatching sockets.
    u16 StatusPoll(int polls, bool commandEachPoll, u32 idleTurns);
    void SetStatusCompare();
    // Command 0x00 with the page address, and on two-step devices 0x30 and
    // the wait for the page; nonzero when a socket stayed busy.
    int ReadSetUp(u32 block, u32* blkInDie, u32 page, bool irqOff, bool confirmAgain);
    bool IsMarkPage(u32 block, u32 page);
    const u16* ImageMarkTable(u32 words);
    // The range end of a verify request, and the budgets of one block.
    u32 VerifyRangeEnd(const ImagePageInfo& info);
    void LoadPageBudget(u32 block);
    u32 EccExcludedWords(u32 block);
    // ProcessVerifyBitFail for counts of which `charged` were already taken
    // from the block budgets.
    u16 VerifyBitFailCharged(u32 block, u32 page, u16 bits, const int* counts, const int* charged);
    // The block walk both blank-check paths share; the page loop is the path's.
    typedef int (StdNand::*BlankCheckPages)(u32 block, u32* blkInDie);
    int BlankCheckBlocks(ImagePageInfo* pseudo, bool hostOffset, BlankCheckPages pages);
    int BlankCheckPages_Std(u32 block, u32* blkInDie);
    // The pseudo request of a scheme that disturbs the blank check; false
    // (and the job's error) when the host has no memory for it.
    bool BlankCheckPseudoBegin(ImagePageInfo& pseudo);
    void BlankCheckPseudoEnd(ImagePageInfo& pseudo);
    // First bus word and size in bus words of a sector of the device tables.
    bool SectorRange(u32 index, u64* first, u64* words);
    enum OtpOp { OTP_PROGRAM, OTP_VERIFY, OTP_READ, OTP_BLANKCHECK };
    int OtpRun(OtpOp op, ImagePageInfo* info);
    int OtpItem(OtpOp op, u32 index, u8* data, u64 words);
    void OtpAddress(u8 command, const u32* rows, u32 column);
    // Every page below `pages` of each block the scan found bad, on each
    // socket where it is bad, alone.
    void ProgramBadBlocksAlone(const u8* data, u32 pages, bool eraseFirst, bool pulseAfterPage);
    // The page's words and data from the scheme, and the sockets that take
    // part (0: none, 0x0F: all).
    u8 PageDataAndSockets(ImagePageInfo& info, u32 block, u32 page, u32& words, BadBlockMgr::DATA_MODE_E& mode,
                          u8** data);
    // The block translated and handed to `op` on each die that holds it for
    // some socket; the first nonzero answer ends it.
    template <typename Op>
    int OnEachDie(u32 block, Op op) {
        u32 phys[MAX_SOCKET_NUM], blkInDie[MAX_SOCKET_NUM], dieOf[MAX_SOCKET_NUM];
        BlockNumTranslate(block, phys, blkInDie, dieOf);
        for (u32 die = 0; die < Dies(); ++die) {
            if (!CheckDieExist(die, dieOf) || !SwitchToDie(die, dieOf)) continue;
            if (int r = op(blkInDie, phys)) return r;
        }
        return 0;
    }
    // The sockets' read registers, asked from the host on first use.
    u32 m_DutReadRegs[4] = {};
    bool m_bDutReadRegsKnown = false;

    bool IsTwoByteRead() const { return (m_pDevParms->nand_opt_a & NOA_TWO_BYTE_READ) != 0; }
    u32 OptA() const { return m_pDevParms->nand_opt_a; }
    u32 OptB() const { return m_pDevParms->nand_opt_b; }
    u32 OptC() const { return m_pDevParms->nand_opt_c; }

    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_pNandAPI;
    u32 m_AleStyle;
    u32 m_DevBlocks, m_ImgBlocks;
    u32 m_BlkBadMax;
    u64 m_DieAvailBeg, m_DieImgBeg, m_WholeAvailBytes, m_DieAvailEnd, m_DieImgEnd;
    u32 m_HostBlkOffset;
    u64 m_StreamPos;
    NAND_OTP_Info* m_pOTPInfo;
    u32 m_PagesPerBlk, m_MainWords, m_SpareWords;
    u32 m_PageWords, m_PageBytes;
    u32 m_read_timeout, m_reset_timeout;
    u32 m_SMWaitStates;
    u32 m_ErrBitsPerPage[2];
    u32 m_BlockErrBitsLeft[4];
    PIN_NAME_E m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE, m_pinSE;
    const char* m_BBMFeatureName;
    u16 m_DefaultMarkMask;
    u16 m_ReadyMask;
    u8 m_DataWidth;
    u32 m_BadBlkmarkOffset;
    u16 m_BBMarkCompMask;
    u8 m_VerifyLevelDiv;
    bool m_bUse8BitBadBlockMarking;
    bool m_bLegacyNand;
    bool m_bCheckImageBBMark, m_bSchemeReady, m_bVerifyAfterProg, m_bForceOTPBlankCheck;
    bool m_bResetBeforeProg, m_bResetBeforeRead;
    u8* m_PrimaryBadBlockInfo_p;
    u8* m_SecondaryBadBlockInfo_p;
    u32 m_pExtReg[4];
    // Blocks the scheme wants marked bad (power-up to the first program).
    int m_BBMarkResult;
    int* m_NewBadBlkCnt;
    u32** m_NewBadBlkList;
    int m_NewBadBlkPages;
    u8* m_InitBadBlockInfo_p;
    u8* m_pFFPage;
    u32 m_HeldOffDuts;
    NandDieInfo* m_pDieInfo;
    u8 m_PowerUpFlags;
    bool m_bProgPassed;
    bool m_bReadDone;
    u32 m_BBHandlingType;
    bool m_bFill00InitialBB;
    u8* m_pPageFreeStatus;
    u8* m_pBlockLastFreeSpaceBgnPage;  // u16 per image block, big-endian
    bool m_bSkipFreePages, m_bSkipLastFreeSpace;
    u32 m_uSdelayBusyPoll;
    u32 m_BBMarkStyle, m_BBDetection;
    u8* m_pPreProgStatus;
    bool m_bHardwareECC, m_bSafetyIDCheckOff;
    u32 m_ExtraIDCount;
    u16 m_ExtraID[10];

private:
    void InitFromParams(const StdNandParamsPins& p, NAND_OTP_Info* otp, NandDieInfo* dies, u64 dieAvailBeg,
                        u64 dieImgBeg, u64 dieAvailEnd, u64 dieImgEnd, u64 wholeAvailBytes,
                        bool use8BitBadBlockMarking);
    void AdapterCheck();
    void InitializeFeatures();
    void InitializeVelocast();
    void InitializeExtraIds();
    void FreeHostBuffer(u8*& buffer);
    // Takes a host buffer unless one is held; false (and the job's error)
    // when the host has none.
    bool TakeHostBuffer(u8*& buffer, u32 bytes, const char* missing);

    NandDieInfo* m_pOwnDieInfo;  // the default entry, when the device has no die table
};
