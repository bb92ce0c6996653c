// Scheme 149: the page-addressed partitions of scheme 66 in up to sixteen
// partitions, without a mark table; the first partition's tail and the
// blocks outside the partitions keep the host's enables.
#include "BBMgr_Skip_Partition.h"

class BBMgr_SkipMPF_No_OMAP : public SkipPartitions<16> {
public:
    explicit BBMgr_SkipMPF_No_OMAP(BB_SCHEME_CTOR_PARAMS)
        : SkipPartitions(BB_SCHEME_CTOR_ARGS, "BBMgr_SkipMPF_No_OMAP: dtor\n") {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_SkipMPF_No_OMAP>(params); }

    void Initialize() override {
        BadBlockMgr::Initialize();
        ReadLayout(PART_CHECK_END_BELOW_START | PART_CHECK_LENGTH_ABOVE_SIZE);
        DisableTails(1);
        m_api_p->BlockEnableCommit();
        AllocPartitionMaps(m_api_p, m_pdwBlockMap, m_dev_blocks, "Allocation of partition block maps Failed.");
    }
};

BB_SCHEME_REGISTRATION(149, "Skip with Partition style", BBMgr_SkipMPF_No_OMAP::Construct);
