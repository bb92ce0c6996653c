// Pantech handset layout: three fixed partitions placed by the skip rule,
// their unused ends left unprogrammed, and block 0's first eight pages
// holding each socket's OKNFS system block (file-system label and the bad
// blocks of three drives) in 528-byte chunks with a Reed-Solomon code.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_PantechH9_Skip : public BadBlockMgr {
public:
    static const u32 kSystemBytes = 16384;  // eight 2048-byte pages of data
    static const u32 kChunkBytes = 528;
    static const u32 kPageImageBytes = 4 * kChunkBytes;
    static const u32 kSystemPages = 8;

    explicit BBMgr_PantechH9_Skip(BB_SCHEME_CTOR_PARAMS);
    ~BBMgr_PantechH9_Skip() noexcept(false) override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_PantechH9_Skip>(p); }

    void Initialize() override;
    int BadBlocksReadNotify() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;

    // The chunk's eight code bytes over its first 520 bytes.
    static void shm_gen_ecc520(const u8* chunk, u8* out);
    static u32 SwapEndian(u32 value);
    // The 2112-byte page image of data page p (2048 bytes).
    static void ChunkPage(const u8* data, u32 page, u8* out);

private:
    int BMPBufferGenerate();
    bool init_system_block(int socket);
    void fill_h9_system_parameters(int socket);
    int MapBlocks(int socket);
    bool add_bad_block(u32 drive, u32 block);
    static u32 getLogicalPartion(u32 block);
    void gen_nand_system_block_image(int socket);

    u32 m_dwData1Start;
    u32 m_dwData2Start;
    u32 m_dwFSStart;
    u32 m_dwBootSize;
    u32 m_dwData1Size;
    u32 m_dwData2Size;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u8* m_pSystemData[MAX_SOCKET_NUM];
    u8* m_pSystemImage[MAX_SOCKET_NUM];
    u8* m_pSysData;  // the system data being built
};
