// Scheme 139: plain skipping; in the program step a blank image page is not
// programmed, so the MLC device's page stays erased (it is still verified
// against its blank image data).
#include <cstring>

#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

class BBMgr_Skip_MLC3 : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS), m_blank_p(nullptr) {
        // The whole page is compared: on a 16-bit bus the page has twice as
        // many bytes as words, and a page blank only in its first half is
        // not blank.
        m_blank_p = new u8[m_page_sz_bytes];
        std::memset(m_blank_p, 0xFF, m_page_sz_bytes);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MLC3>(params); }

    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~BBMgr_Skip_MLC3() noexcept(false) override {
        dbgprintf("BBMgr_Skip_MLC3: dtor\n");
        delete[] m_blank_p;
    }

private:
    u8* m_blank_p;
};

void BBMgr_Skip_MLC3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    const u32* step = m_api_p->JobStepGet();
    if (!step || *step != 3 || std::memcmp(data[0], m_blank_p, m_page_sz_bytes) != 0) return;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}

}  // namespace

BB_SCHEME_REGISTRATION(139, "Skip bad blocks MLC3", BBMgr_Skip_MLC3::Construct);
