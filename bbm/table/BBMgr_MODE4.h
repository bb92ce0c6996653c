// Scheme 53: the image skipped device-wide after a table block that holds
// each socket's list of bad blocks, in the first good block of the device;
// with a "device blocks offset" the image starts further in and no table
// is written. Scheme 72 (BBMgr_MODE5) is its twin with a two-byte count.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_MODE4 : public BBMgr_Skip {
public:
    explicit BBMgr_MODE4(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MODE4>(params); }
    ~BBMgr_MODE4() noexcept(false) override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;

protected:
    // D - O - M, 0 when the offset and the reserve take the whole device.
    u32 Room() const;
    bool HasTableBlock() const { return m_dwDevBlkOffset == 0; }
    // The twin's differences: the signature, the count's width, the
    // enables of its table block.
    virtual const char* Signature() const { return "NAND128MMODE4"; }
    virtual u32 CountBytes() const { return 1; }
    virtual void EnableTableBlock() {}
    // The table page of socket s; false when the list does not fit.
    bool BuildTablePage(int s);

    u8* m_pTablePage[MAX_SOCKET_NUM];
    u32 m_dwDevBlkOffset;
    bool m_bTableBuilt[MAX_SOCKET_NUM];
    const char* m_szDtorText;
};
