// The plain skip placement for schemes that stand directly on the base
// class: the block counts and the translation of the skip scheme, without
// its destructor trace, plus the small pieces those schemes share.
#pragma once
#include "BadBlockMgr.h"

class PlainSkipCopy : public BadBlockMgr {
public:
    explicit PlainSkipCopy(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}

    void BlockNumTranslate(u32 logical, u32* physical) override;
    // The reserve of blk_bad_max blocks at the device's end absorbs bad ones.
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    // Skipping from start; a result past the device fails on any socket,
    // active or not.
    virtual void BlockNumTranslate(u32 logical, u32* physical, u32 start);

protected:
    // A mark table of the given number of entries in host memory, all 0;
    // null when the host has no memory to give.
    u16* MarkTableGet(u32 entries);
    void MarkTableFree(u16*& table);
    // Error 553 for a bus that is neither 8 nor 16 bits wide.
    void BusWidthError(u16 line, const char* file);
};

// Skipping with a range of blocks that must be good on large-page devices;
// the engine scans with its own mark position, so the mark table these
// schemes keep is not offered to it.
class RequiredGoodSkip : public PlainSkipCopy {
public:
    // reportTrace takes the bad block, the range's first and last block.
    RequiredGoodSkip(BB_SCHEME_CTOR_PARAMS, const char* reportTrace);

    // A bad block inside the range fails its socket instead of being listed.
    int ReportBadBlock(u16 sockets, u32 block) override;
    int HasSpecialBBmark() override { return 0; }
    u16* GetSpecialBBmark() override { return m_pSpecialBBmark; }
    ~RequiredGoodSkip() noexcept(false) override;

protected:
    // The base's Initialize, then the spare area of 64 words these schemes need.
    void LargePageInitialize();
    // Unless there is one: kind8 at the given spare bytes of an 8-bit bus,
    // a sufficient check of the first word of a 16-bit one.
    void MarkTableBuild(u16 kind8, const u32* words8, u32 count8);

    u32 m_RequiredGoodStart;
    u32 m_RequiredGoodSize;
    u16* m_pSpecialBBmark;

private:
    const char* m_reportTrace;
};

// Hands out no data for the listed pages of logical block 0: the engine
// then neither programs nor verifies them on any socket.
void LeaveOutPagesOfBlock0(u32 block, u32 page, const u32* pages, u32 count, u8** data);
