// The members and slots every multiple-partition scheme of the partition
// model has alike: the partition arrays, the bad counts, the tails, the
// per-socket maps and the mark table, translation by map lookup, the whole
// device as the program range, and the host memory returned at the end.
//
// Usage: class BBMgr_X : public PartitionScheme<BBMgr_Qualcomm, 16> { ... };
// the class keeps its own Initialize, BadBlocksReadNotify, mark-table
// answer, names, texts and destructor trace, and builds its maps with
// MapAll(rules) or Model().MapSocket per socket.
#pragma once
#include "PartitionModel.h"

template <class Base, u32 kParts>
class PartitionScheme : public Base {
public:
    explicit PartitionScheme(BB_SCHEME_CTOR_PARAMS)
        : Base(BB_SCHEME_CTOR_ARGS),
          m_dwPartStart(),
          m_dwPartEnd(),
          m_dwPartLength(),
          m_dwPartSize(),
          m_dwPartBadCnt(),
          m_pSpecialBBmark(nullptr),
          m_dwPartTail(),
          m_pdwBlockMap() {}

    using Base::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* physical) override {
        TranslateByMaps(m_pdwBlockMap, this->m_dev_blocks, logical, physical);
    }
    u32 NumBlocksProgGet() override { return this->m_dev_blocks; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~PartitionScheme() noexcept(false) override {
        FreePartitionMaps(this->m_api_p, m_pdwBlockMap);
        if (m_pSpecialBBmark) this->m_api_p->MemBufFree(m_pSpecialBBmark);
        m_pSpecialBBmark = nullptr;
    }

    bool IsPartitionUsed(u32 j) const { return m_dwPartStart[j] != PART_UNUSED; }

protected:
    PartitionModel Model() {
        return PartitionModel(this, this->m_api_p, this->m_dev_blocks,
                              {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartSize, kParts});
    }
    // Every socket's map, active or not; answers 1 when the host refused a
    // socket's failure report.
    int MapAll(const PartitionRules& rules, bool identity = false) {
        PartitionModel model = Model();
        int refused = 0;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            refused |= model.MapSocket(s, BadBlockList{this->m_BadBlkTable_p[s], this->m_BadBlkListed[s]},
                                       m_pdwBlockMap[s], m_dwPartBadCnt[s], rules, identity);
        return refused;
    }
    void AllocMaps() {
        AllocPartitionMaps(this->m_api_p, m_pdwBlockMap, this->m_dev_blocks, "Allocation of partition block maps Failed.");
    }
    // The gap form's first steps of Initialize: the base's, the partitions
    // read and checked, the image blocks without data switched off, the maps.
    void GapFormLayout(const PartitionNames& names, const GapOptions& options = GapOptions()) {
        this->BadBlockMgr::Initialize();
        PartitionModel model = Model();
        model.Read(names, PART_CHECKS_GAP_FORM);
        model.DisableGaps(m_dwPartTail, options);
        AllocMaps();
    }
    // The family's mark table of n entries, marks by bus, page and the mark
    // features (none when n is 0 or the host has no memory).
    void BuildFamilyMarkTable(u32 entries, const char* widthError = "device data width specified niether 16 nor 8!?") {
        MarkTableSpec spec;
        spec.entries = entries;
        spec.wordSize = this->m_dev_word_size;
        spec.mainWords = this->m_mainarea_sz;
        spec.spareWords = this->m_spare_sz;
        spec.widthError = widthError;
        BuildMarkTable(this->m_api_p, m_pSpecialBBmark, spec);
    }
    // BadBlocksReadNotify of the family: the base checks, then, when they
    // pass, the maps; 1 also when the host refused a socket's report.
    int ChecksThenMaps(const PartitionRules& rules) {
        int result = this->BadBlockMgr::BadBlocksReadNotify();
        if (result == 0) result = MapAll(rules);
        return result;
    }
    // The main area in bytes.
    u32 MainBytes() const { return this->m_mainarea_sz * this->m_dev_word_size; }

    u32 m_dwPartStart[kParts];
    u32 m_dwPartEnd[kParts];
    u32 m_dwPartLength[kParts];
    u32 m_dwPartSize[kParts];
    u32 m_dwPartBadCnt[MAX_SOCKET_NUM][kParts];
    u16* m_pSpecialBBmark;
    u32 m_dwPartTail[kParts];
    u32* m_pdwBlockMap[MAX_SOCKET_NUM];
};
