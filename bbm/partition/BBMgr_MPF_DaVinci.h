// Schemes 284 and 257: the sixteen QMP partitions in the enable form,
// validated strictly, with partition and mapping lines in the event log.
// 284 keeps its first two partitions in place and leaves a socket's bad
// blocks below the kernel block unprogrammed; 257 names the blocks that use
// the device's on-die ECC.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class StrictPartitions : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit StrictPartitions(BB_SCHEME_CTOR_PARAMS);

    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksReadGet() override { return m_dev_blocks; }
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    // The engine scans by the marks with the scheme's table: the table
    // style would find no table pages and fail every socket.
    int BB_QueryStyle() override { return BBMARK_DEFAULT; }

    // The four maps from the current lists; answers 1 when the host refused
    // to drop a socket.
    int MapBlocks();

protected:
    // After the scheme's own features: the layout, enables, maps, table.
    void InitializeLayout();
    virtual PartitionRule RuleFor(u32 j);
    // Every listed bad block's mapping line names its entry, moved or not.
    virtual bool PostsEveryEntry() const { return false; }
    void PrintPartitionTable(int s, u32 j);
    void PrintMappedBlocks(int s);
    void Post(const char* format, ...);

    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
    u32 m_dwPartUsed;
    u32 m_dwDebugLevel;
    char m_szMsg[100];
};

class BBMgr_MPF_DaVinci : public StrictPartitions {
public:
    explicit BBMgr_MPF_DaVinci(BB_SCHEME_CTOR_PARAMS)
        : StrictPartitions(BB_SCHEME_CTOR_ARGS), m_dwKernelBlock(50), m_keptLines(this) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_DaVinci>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BBMDisturbBlankCheck() override { return 1; }

protected:
    PartitionRule RuleFor(u32 j) override;

private:
    u32 m_dwKernelBlock;
    // The lines of bad blocks the in-place partitions keep, at debug level 2.
    class KeptLines : public WalkObserver {
    public:
        explicit KeptLines(BBMgr_MPF_DaVinci* scheme) : m_scheme(scheme) {}
        void KeptInPlace(int socket, u32 partition, u32 listPos, u32 logical, u32 block) override;

    private:
        BBMgr_MPF_DaVinci* m_scheme;
    };
    KeptLines m_keptLines;
};
