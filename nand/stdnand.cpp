#include "stdnand.h"

#include <new>

#include "LM_Phapi.h"
#include "dbgprintf.h"

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            u32 dieAvailBeg, u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes,
                            bool use8BitBadBlockMarking) {
    void* room = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!room) return nullptr;
    return new (room) StdNand(parms, pins, sectors, params, dieAvailBeg, dieImgBeg, dieAvailEnd, dieImgEnd,
                              wholeAvailBytes, use8BitBadBlockMarking);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params, u32 dieAvailBeg,
                 u32 dieImgBeg, u32 dieAvailEnd, u32 dieImgEnd, u32 wholeAvailBytes, bool use8BitBadBlockMarking)
    : FlashAlg64(parms, pins, sectors, ALGO_TYPE_NAND),
      m_DevBlocks(params->dev_blocks),
      m_ImgBlocks(params->img_blocks),
      m_PagesPerBlk(params->pages_per_blk),
      m_MainWords(params->mainarea_sz),
      m_SpareWords(params->spare_sz),
      m_DieAvailBeg(dieAvailBeg),
      m_DieImgBeg(dieImgBeg),
      m_WholeAvailBytes(wholeAvailBytes),
      m_DieAvailEnd(dieAvailEnd),
      m_DieImgEnd(dieImgEnd),
      m_bUse8BitBadBlockMarking(use8BitBadBlockMarking) {
    CtorInit();
}

void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    m_AlgoType |= ALGO_IN_ALIGNED_BUF;
}

StdNand::~StdNand() noexcept(false) { dbgprintf("StdNand dtor\n"); }
