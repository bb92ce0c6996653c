// Scheme 257: the strictly validated enable-form partitions of scheme 284
// with every partition skipping its bad blocks, and the device's on-die ECC
// used from a given block on.
#include "BBMgr_MPF_DaVinci.h"

class BBMgr_MPF_IECC : public StrictPartitions {
public:
    explicit BBMgr_MPF_IECC(BB_SCHEME_CTOR_PARAMS) : StrictPartitions(BB_SCHEME_CTOR_ARGS), m_dwIntEccStart(0) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_IECC>(params); }

    void Initialize() override {
        m_dwDebugLevel = 1;
        m_dwIntEccStart = 0;
        m_api_p->SFValueGet("Debug Messages in Eventlog", &m_dwDebugLevel);
        m_api_p->SFValueGet("Internal ECC Starting Block #", &m_dwIntEccStart);
        Post("BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__, __TIME__,
             static_cast<int>(m_dwIntEccStart), static_cast<int>(m_dwDebugLevel));
        InitializeLayout();
    }
    int BB_TableQueryPage(int index, int& block, int& page) override {
        if (index < 0 || index >= 4) return 0;
        block = static_cast<int>(m_dev_blocks) - 4 + index;
        page = 0;
        return 1;
    }
    int QueryExpOnChipECCState(int block) override { return static_cast<u32>(block) >= m_dwIntEccStart ? 15 : 0; }

protected:
    bool PostsEveryEntry() const override { return true; }

private:
    u32 m_dwIntEccStart;
};

BB_SCHEME_REGISTRATION(257, "MPF IECC", BBMgr_MPF_IECC::Construct);
