// Scheme 60: skipping as the plain skip scheme, with the factory mark
// described by a mark table at spare words 0, 5 and a configured word.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

const u32 kTableEntries = 32;  // the last one ends the table

class BBMgr_Skip_BBMark : public PlainSkipCopy {
public:
    explicit BBMgr_Skip_BBMark(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark(nullptr) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BBMark>(params); }

    void Initialize() override;
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    // The table stays with the host until the job ends.
    ~BBMgr_Skip_BBMark() noexcept(false) override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

private:
    u16* m_pSpecialBBmark;
};

void BBMgr_Skip_BBMark::Initialize() {
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark) return;

    u32 offset = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, __FILE__);
    u32 masks = 0;
    if (!m_api_p->SFValueGet("Bad Block Mark Masks", &masks)) masks = 0;
    // An offset on or past the end entry would end the table early or
    // write beyond it.
    if (offset >= kTableEntries - 1) ThrowError(553, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    u16 kind = 0;
    if (m_dev_word_size == 1) {
        kind = 3;
    } else if (m_dev_word_size == 2) {
        static const u16 kKindOfMasks[] = {1, 3, 5};  // whole word, low byte, high byte
        kind = masks < 3 ? kKindOfMasks[masks] : 0;
    } else {
        BusWidthError(__LINE__, __FILE__);
    }

    // Without host memory the scheme goes on without a table.
    m_pSpecialBBmark = MarkTableGet(kTableEntries);
    if (!m_pSpecialBBmark) return;
    m_pSpecialBBmark[kTableEntries - 1] = 15;
    m_pSpecialBBmark[0] = m_pSpecialBBmark[5] = m_pSpecialBBmark[offset] = kind;
}

}  // namespace

BB_SCHEME_REGISTRATION(60, "Skip with Specail Bad Block Mark", BBMgr_Skip_BBMark::Construct);
