// The NAND algorithm object the host drives.
#pragma once
#include <cstddef>

#include "FlashAlg64"

class StdNand : public FlashAlg64 {
public:
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                              u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes,
                              bool use8BitBadBlockMarking);

    u32 AlgoTypeGet() override { return m_AlgoType & 0xFFFF; }
    ~StdNand() noexcept(false) override;

    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    static void operator delete(void* p) { ::operator delete(p); }

protected:
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 dieAvailBeg,
            u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes, bool use8BitBadBlockMarking);
    void CtorInit();

    u32 m_DevBlocks;
    u32 m_ImgBlocks;
    u32 m_PagesPerBlk;
    u32 m_MainWords;
    u32 m_SpareWords;
    u64 m_DieAvailBeg, m_DieImgBeg, m_WholeAvailBytes, m_DieAvailEnd, m_DieImgEnd;
    bool m_bUse8BitBadBlockMarking;
};
