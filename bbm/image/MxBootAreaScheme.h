// What the i.MX31 and i.MX51 skip schemes share: the image laid out by the
// skip rule, the last four logical blocks (the boot area) on the four
// highest good blocks of each socket, and per-socket copies of the image's
// DPS pages whose entry blocks name that socket's physical blocks.
#pragma once
#include "BBMgr_Skip.h"

class MxBootAreaScheme : public BBMgr_Skip {
public:
    static constexpr int kEntries = 16;

    void Initialize() override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    ~MxBootAreaScheme() noexcept(false) override;

    // The page byte of a DPS structure offset: the NFC puts its chunk spare
    // bytes behind every 512 data bytes.
    u32 StructOffset(u32 x) const { return x <= 512 ? x : x + m_dwChunkSpare; }

protected:
    struct DpsEntry {
        u32 id;
        u32 block;
    };

    // copyBytes: the DPS pages a socket copy holds; chunkSpare: NFC spare
    // bytes per 512-byte chunk; copyPages: the pages of each boot-area block
    // taken from the copy.
    MxBootAreaScheme(BB_SCHEME_CTOR_PARAMS, const char* className, u32 copyBytes, u32 chunkSpare, u32 copyPages);

    // The page form the scheme serves (error 40 otherwise).
    virtual void CheckPageForm() = 0;
    // True: every block's enable is set; false: only the reserve's and the
    // boot area's.
    virtual bool SetsEveryEnable() const = 0;
    // The signature word at the template's start (error 40 on a mismatch).
    virtual void CheckSignature() = 0;
    // What follows the entries in Initialize.
    virtual void InitializeMore() {}
    // The scheme's own DPS fields and spare codes of one socket's copy.
    virtual void PatchCopy(u8* copy) {}
    virtual void AddCopyCodes(u8* copy) = 0;

    u8* Template() const { return m_pWorkSpace; }
    u8* Copy(int socket) const { return m_pWorkSpace + (socket + 1) * m_dwCopyBytes; }
    u32 Reserve() const { return m_dev_blocks - m_blk_bad_max - 4; }

    const char* m_className;
    u32 m_dwCopyBytes;
    u32 m_dwChunkSpare;
    u32 m_dwCopyPages;
    u32 m_dwMainBytes;
    u32 m_dwSpareBytes;
    u32 m_dwPageBytes;
    u32 m_dwBlockBytes;
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
    u32 m_dwScratch[MAX_SOCKET_NUM];
    DpsEntry m_Entries[kEntries];
    u8* m_pWorkSpace;
};
