// Scheme 261: the multiple-partition scheme 26 for boot loaders that find
// logical blocks 1 to 32 through a table in page 0 of logical block 0:
// each socket gets its own copy of that page, the table of its blocks put
// in and the page's eight 256-byte chunks coded in the spare area.
#include <cstring>

#include "BBMgr_Qualcomm.h"
#include "HammingEcc.h"
#include "PartitionScheme.h"
#include "SkipVariantHelpers.h"
#include "dbgprintf.h"

class BBMgr_Skip_ECC_BL : public PartitionScheme<BBMgr_Qualcomm, 16> {
public:
    explicit BBMgr_Skip_ECC_BL(BB_SCHEME_CTOR_PARAMS)
        : PartitionScheme(BB_SCHEME_CTOR_ARGS),
          m_pbBlockTable(),
          m_pbBootPage(),
          m_szPartLengthName(),
          m_szPartStartName(),
          m_szPartEndName() {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_ECC_BL>(params); }

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    int BadBlocksReadNotify() override;
    // The table is built but kept from the engine.
    int HasSpecialBBmark() override { return BBMgr_Qualcomm::HasSpecialBBmark(); }
    u16* GetSpecialBBmark() override { return BBMgr_Qualcomm::GetSpecialBBmark(); }
    ~BBMgr_Skip_ECC_BL() noexcept(false) override;

    int MapBlocks() { return MapAll(OneRule(kShortMessage)); }
    // Each socket's block table from its map.
    int mapblock();

private:
    static constexpr const char* kShortMessage = "Not enough blocks in partition %d on SKT %d \n";
    static const u32 kTableBytes = 34;
    static const u32 kTableAt = 8;       // main-area byte of logical block 1's entry
    static const u32 kTableBlocks = 32;  // logical blocks 1 .. 32
    static const u32 kChunks = 8;        // 256-byte chunks coded

    u8* m_pbBlockTable[MAX_SOCKET_NUM];
    u8* m_pbBootPage[MAX_SOCKET_NUM];
    const char* m_szPartLengthName[16];
    const char* m_szPartStartName[16];
    const char* m_szPartEndName[16];
};

BB_SCHEME_REGISTRATION(261, "Skip ECC BL", BBMgr_Skip_ECC_BL::Construct);

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() noexcept(false) {
    dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_pbBlockTable[s]) m_api_p->MemBufFree(m_pbBlockTable[s]);
        if (m_pbBootPage[s]) m_api_p->MemBufFree(m_pbBootPage[s]);
        m_pbBlockTable[s] = m_pbBootPage[s] = nullptr;
    }
}

void BBMgr_Skip_ECC_BL::Initialize() {
    FillQmpNames(m_szPartLengthName, m_szPartStartName, m_szPartEndName);
    GapFormLayout(PartitionNames::Tables(m_szPartStartName, m_szPartEndName, m_szPartLengthName));
    // Other main areas have no table length; the table is never handed out.
    BuildFamilyMarkTable(SpareMarkEntries(MainBytes(), m_spare_sz * m_dev_word_size));
    // The boot page is eight 256-byte chunks of an 8-bit main area with
    // their codes in the first 32 spare bytes.
    if (m_dev_word_size != 1) {
        ThrowError(553, __LINE__, __FILE__, "Boot page block table needs an 8-bit device.");
        return;
    }
    if (m_mainarea_sz_bytes < kChunks * 256) {
        ThrowError(553, __LINE__, __FILE__, "Boot page block table needs a main area of 2048 bytes or more.");
        return;
    }
    if (m_spare_sz_bytes < 4 * kChunks) {
        ThrowError(553, __LINE__, __FILE__, "Boot page block table needs a spare area of 32 bytes or more.");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pbBlockTable[s]) {
            m_pbBlockTable[s] = static_cast<u8*>(
                SchemeMemBufGet(m_api_p, kTableBytes, "Allocation of boot block tables Failed.", __LINE__, __FILE__));
            if (!m_pbBlockTable[s]) return;
            std::memset(m_pbBlockTable[s], 0xFF, kTableBytes);
        }
        if (!m_pbBootPage[s]) {
            m_pbBootPage[s] = static_cast<u8*>(SchemeMemBufGet(m_api_p, m_full_page_sz_bytes + 100,
                                                               "Allocation of boot pages Failed.", __LINE__, __FILE__));
            if (!m_pbBootPage[s]) return;
            std::memset(m_pbBootPage[s], 0xFF, m_full_page_sz_bytes + 100);
        }
    }
}

int BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    result = MapBlocks();
    mapblock();
    return result;
}

int BBMgr_Skip_ECC_BL::mapblock() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pbBlockTable[s] || !m_pdwBlockMap[s]) continue;
        // Blocks past the device keep 0xFF.
        for (u32 k = 1; k <= kTableBlocks && k < m_dev_blocks; ++k)
            m_pbBlockTable[s][k - 1] = static_cast<u8>(m_pdwBlockMap[s][k] & 0xFF);
    }
    return 1;
}

void BBMgr_Skip_ECC_BL::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_COMMON;
    if (block != 0 || page != 0 || !data[0]) return;
    const u8* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        u8* out = m_pbBootPage[s];
        if (!out || !m_pbBlockTable[s]) {
            data[s] = nullptr;
            continue;
        }
        std::memset(out, 0xFF, m_full_page_sz_bytes);
        std::memcpy(out, image, m_mainarea_sz_bytes);
        std::memcpy(out + kTableAt, m_pbBlockTable[s], kTableBlocks);
        u8* spare = out + m_mainarea_sz_bytes;
        for (u32 c = 0; c < kChunks; ++c) {
            u8 ecc0 = 0, ecc1 = 0, ecc2 = 0;
            SmartMediaEcc21(out + 256 * c, &ecc0, &ecc1, &ecc2);
            spare[4 * c] = ecc1;
            spare[4 * c + 1] = ecc0;
            spare[4 * c + 2] = ecc2;
        }
        data[s] = out;
    }
}
