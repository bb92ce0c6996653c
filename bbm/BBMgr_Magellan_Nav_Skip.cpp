// Scheme 150: skipping as the plain skip scheme, with the factory mark of
// 8-bit large-block devices at spare byte 5.
#include "PlainSkipCopy.h"
#include "dbgprintf.h"

namespace {

const u32 kTableEntries = 64;  // the last one ends the table

class BBMgr_Magellan_Nav_Skip : public PlainSkipCopy {
public:
    explicit BBMgr_Magellan_Nav_Skip(BB_SCHEME_CTOR_PARAMS) : PlainSkipCopy(BB_SCHEME_CTOR_ARGS), m_pSpecialBBmark(nullptr) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Magellan_Nav_Skip>(params); }

    void Initialize() override;
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~BBMgr_Magellan_Nav_Skip() noexcept(false) override {
        dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
        MarkTableFree(m_pSpecialBBmark);
    }

private:
    u16* m_pSpecialBBmark;
};

void BBMgr_Magellan_Nav_Skip::Initialize() {
    if (!m_pSpecialBBmark) {
        m_pSpecialBBmark = MarkTableGet(kTableEntries);
        if (m_pSpecialBBmark) {
            m_pSpecialBBmark[kTableEntries - 1] = 15;
            if (m_dev_word_size == 1)
                m_pSpecialBBmark[5] = 3;
            else
                BusWidthError(__LINE__, __FILE__);
        }
    }
    BadBlockMgr::Initialize();
}

}  // namespace

BB_SCHEME_REGISTRATION(150, "Magellan Navigation large blocks", BBMgr_Magellan_Nav_Skip::Construct);
