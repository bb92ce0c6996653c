// Scheme 219: the multiple-partition scheme 26 for devices whose factory
// marks sit in the main area: with "bad block detection" set the engine
// checks the configured pages and main-area positions of every block and
// this scheme keeps the sockets that showed a mark, a byte per block.
#include <cstdio>
#include <cstring>
#include <new>

#include "BBMgr_QualcommMPF.h"
#include "dbgprintf.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_spBBM(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QMP_spBBM>(params); }

    void Initialize() override;
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask) override;
    int BB_MarkAnalyzePageResult(int index, int block, u16* result) override;
    int BB_MarkGetNumPages(int block) override { return m_wBBMPages; }
    int BB_GetBadBlockInfo(u8* info) override;
    ~BBMgr_QMP_spBBM() noexcept(false) override;

private:
    // The compared word of the k-th mark position and its mask; false past
    // the last one.
    bool MarkWord(u32 k, u32& word, u16& mask) const;
    bool WidthSupported();

    u8* m_BBTable;
    u16 m_wBBMPage;
    u16 m_wBBMPages;
    u16 m_wBBMMainLoc;
    u16 m_wBBMMainBytes;
};

BB_SCHEME_REGISTRATION(219, "QMP with Special BB Mark", BBMgr_QMP_spBBM::Construct);

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_QualcommMPF(BB_SCHEME_CTOR_ARGS),
      m_BBTable(nullptr),
      m_wBBMPage(0),
      m_wBBMPages(2),
      m_wBBMMainLoc(0),
      m_wBBMMainBytes(0) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() noexcept(false) {
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
    delete[] m_BBTable;
    m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    if (!m_BBTable) {
        m_BBTable = new (std::nothrow) u8[m_dev_blocks ? m_dev_blocks : 1];
        if (!m_BBTable) {
            ThrowError(553, __LINE__, __FILE__, "Not Enough Available Memory., NULL == m_BBTable\n");
            return;
        }
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    // Each value stands only when it fits what is already settled.
    u32 value = 0;
    m_wBBMPage = 0;
    if (m_api_p->SFValueGet("BBM location Page within Block", &value) && value < m_pages_per_blk)
        m_wBBMPage = static_cast<u16>(value);
    m_wBBMPages = 2;
    if (m_api_p->SFValueGet("BBM location Pages", &value) && value <= m_pages_per_blk - m_wBBMPage)
        m_wBBMPages = static_cast<u16>(value);
    m_wBBMMainLoc = 0;
    if (m_api_p->SFValueGet("BBM location in Main Area", &value) && value < m_mainarea_sz)
        m_wBBMMainLoc = static_cast<u16>(value);
    m_wBBMMainBytes = static_cast<u16>(m_dev_word_size);
    if (m_api_p->SFValueGet("BBM bytes in Main Area", &value) &&
        static_cast<u64>(value) <= static_cast<u64>(m_mainarea_sz - m_wBBMMainLoc) * m_dev_word_size)
        m_wBBMMainBytes = static_cast<u16>(value);

    char line[128];
    m_api_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    snprintf(line, sizeof line, "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
             m_wBBMMainLoc, m_wBBMMainBytes);
    m_api_p->EvtLogPost(line);
    snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", m_wBBMPage,
             m_wBBMPage + m_wBBMPages - 1);
    m_api_p->EvtLogPost(line);
    m_api_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

bool BBMgr_QMP_spBBM::WidthSupported() {
    if (m_dev_word_size == 1 || m_dev_word_size == 2) return true;
    ThrowError(553, __LINE__, __FILE__, "DEVICE WIDTH not supported!\n");
    return false;
}

bool BBMgr_QMP_spBBM::MarkWord(u32 k, u32& word, u16& mask) const {
    if (m_dev_word_size == 1) {
        if (k >= m_wBBMMainBytes) return false;
        word = m_wBBMMainLoc + k;
        mask = 0xFF00;
        return true;
    }
    // Two bytes a word; the last word of an odd count on its low byte.
    if (2 * k >= m_wBBMMainBytes) return false;
    word = m_wBBMMainLoc + k;
    mask = 2 * k + 1 == m_wBBMMainBytes ? 0xFF00 : 0x0000;
    return true;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask) {
    page = m_wBBMPage + index;
    // The whole page the engine compares, spare words too, expects the
    // erased value and masks everything but the marks.
    for (u32 w = 0; w < m_page_sz; ++w) data[w] = mask[w] = 0xFFFF;
    if (!WidthSupported()) return 1;
    u32 word = 0;
    u16 m = 0;
    for (u32 k = 0; MarkWord(k, word, m); ++k) mask[word] = m;
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int index, int block, u16* result) {
    if (!WidthSupported()) return 0;
    u16 v = 0;
    u32 word = 0;
    u16 m = 0;
    for (u32 k = 0; MarkWord(k, word, m); ++k) v |= result[word];
    v &= 0xF;
    if (m_BBTable && static_cast<u32>(block) < m_dev_blocks) m_BBTable[block] |= static_cast<u8>(v);
    return v;
}

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* info) {
    if (!m_BBTable) return 0;
    std::memcpy(info, m_BBTable, m_dev_blocks);
    return 1;
}
