// The base of every bad-block handling scheme: the device geometry, the
// per-socket bad-block lists of the power-up scan, the registry of schemes,
// and the questions the NAND engine asks block by block and page by page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "FlashProgAPI.h"
#include "ImagePageInfo.h"
#include "LM_Phapi.h"
#include "types.h"

// The constructor arguments every scheme takes: the thirteen record fields
// in their order, then the mark offset.
#define BB_SCHEME_CTOR_PARAMS                                                                                    \
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,           \
        FlashProgAPI *flashapi_p, u8 data_width, u32 die_avail_beg, u32 die_img_beg, u32 die_avail_end,          \
        u32 die_img_end, u32 whole_avail_bytes, u32 bb_mark_offset
#define BB_SCHEME_CTOR_ARGS                                                                                      \
    dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz, flashapi_p, data_width,           \
        die_avail_beg, die_img_beg, die_avail_end, die_img_end, whole_avail_bytes, bb_mark_offset

class BadBlockMgr {
public:
    struct BB_SCHEME_PARAMS {
        u32 dev_blocks;
        u32 img_blocks;
        u32 pages_per_blk;
        u32 blk_bad_max;  // capacity of a socket's list minus one
        u32 mainarea_sz;  // bus words
        u32 spare_sz;     // bus words
        FlashProgAPI* flashapi_p;
        u8 data_width;  // bits, 8 or 16
        u32 die_avail_beg;
        u32 die_img_beg;
        u32 die_avail_end;
        u32 die_img_end;
        u32 whole_avail_bytes;  // 0 on a single-die device
    };

    struct BadBlkTable {
        u32 blk;
        u32 aux;  // the scheme's own word, e.g. a replacement block
    };

    enum DATA_MODE_E { DATA_MODE_COMMON = 0, DATA_MODE_PER_SOCKET = 1 };
    enum BB_SUPPORT_QUERY_E { BB_QUERY_NAME = 0, BB_QUERY_ID = 1, BB_QUERY_FILE = 2, BB_QUERY_CTOR = 3 };
    enum ALIGNED_BUF_E { ALIGNED_BUF_LM = 1 };
    enum BBMARK_STYLE_E { BBMARK_DEFAULT = 0, BBMARK_PAGECHECK = 1, BBMARK_TABLE = 2 };

    typedef bool (*BB_QUERY_FN)(BB_SUPPORT_QUERY_E, void**);
    typedef BadBlockMgr* (*BB_CTOR_FN)(BB_SCHEME_PARAMS*);

    static const int kMaxSchemes = 256;

    static const char* m_spec_func_RBA_start;
    static const char* m_spec_func_RBA_size;
    static const char* m_spec_func_UBA_start;
    static const char* m_spec_func_BB_type;
    static const char* m_spec_func_spare_area_type;
    static const char* m_spec_func_needed_good_blk_start;
    static const char* m_spec_func_needed_good_blk_size;

    explicit BadBlockMgr(BB_SCHEME_CTOR_PARAMS);

    // Registry and construction.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* name);
    static int GetAllBBSchemes();
    static int AddBBScheme(BB_QUERY_FN query);
    static bool GetBBSchemeCallBack(int id, BB_QUERY_FN* query);
    static bool BBSchemeGetName(BB_QUERY_FN query, const char** name);
    static bool BBSchemeContruct(BB_QUERY_FN query, BB_SCHEME_PARAMS* params, BadBlockMgr** object);
    void DeleteObj();

    // Scheme objects live in the module's aligned object buffer.
    static void* operator new(size_t size, ALIGNED_BUF_E);
    static void operator delete(void* object, ALIGNED_BUF_E);
    static void operator delete(void* object);

    // A scheme's construct function: the class placed in the aligned buffer
    // and built from the record with mark offset 0.
    template <class Scheme>
    static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p);

    // Lists, checks and reports.
    u32 UserDataSizeCheck(u32 limit);
    void MgrLogMsg(char* text, int buf_len);
    void SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
    u32 GetBadBlockTable(u32 socket, u32** out);
    static u32 SocketNumChange(u32 n) { return 5 - n; }

    // The engine's questions, in slot order.
    virtual void Initialize();
    virtual void BlockNumTranslate(u32 logical, u32* physical) = 0;
    virtual u32 NumBlocksProgGet() = 0;
    virtual u32 NumBlocksReadGet() = 0;
    virtual u32 NumWordsProgPerPageGet(u32 block, u32 page);
    virtual u32 NumWordsReadPerPageGet(u32 block, u32 page);
    virtual void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info);
    virtual void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info);
    virtual int ReportBadBlock(u16 sockets, u32 block);
    virtual int ReportBackBadBlock(u8* info);
    virtual void NewDevicesNotify();
    virtual int BadBlocksReadNotify();
    virtual void NewImageDataNotify();
    virtual u32 GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    virtual int GetBlocksToMarkBad(int* counts, u32** lists, u8* page_data, int* pages);
    virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** lists);
    virtual int FillBadBlocksWithZeros();
    virtual int EraseBadBlockBeforeFillWithZeros();
    virtual int HasSpecialBBmark();
    virtual u16* GetSpecialBBmark();
    virtual int GetNumBlocksPreProg();
    virtual u32 GetPreProgBlock(u32 index, u32* aux);
    virtual void BlockNumTranslate_Skip(u32 logical, u32* physical, u32 start);
    virtual void BBMgr_SwapEndian(u8* src, u32 count, u8* dst, u8 width);
    virtual int BBMDisturbBlankCheck();
    virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 count, u8 width);
    virtual int BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int index, int block, int& page, u16* data, u16* mask);
    virtual int BB_MarkAnalyzePageResult(int index, int block, u16* result);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    virtual int BB_TableAnalyzeResult(int index, u16** data);
    virtual int BB_TableGetNumPages();
    virtual int BB_GetBadBlockInfo(u8* info);
    virtual int GetPIValue(u32* value, u32 index);
    virtual int QueryExpOnChipECCState(int block);
    virtual int NeedBBMStyleErase();
    virtual int ErrorBitsAllowedPerSector(int sector);
    virtual int TotallyErrorBitsAllowedInBlock(int block);
    virtual ~BadBlockMgr() noexcept(false);

protected:
    // Raises a job error through the scheme's host; does not return there.
    void ThrowError(u32 code, u16 line, const char* file, const char* msg);
    // The record this scheme was built from, for the parts a composite
    // scheme builds over all or some of its blocks.
    BB_SCHEME_PARAMS OwnParams() const;
    // The skip rule for one socket: logical plus every listed bad block at
    // or above start that the result passes over.
    u32 SkipTranslateOne(int socket, u32 logical, u32 start) const;

    u32 m_dev_blocks;
    u32 m_img_blocks;
    u32 m_die_avail_beg;
    u32 m_die_img_beg;
    u32 m_whole_avail_bytes;
    u32 m_die_avail_end;
    u32 m_die_img_end;
    u32 m_pages_per_blk;
    u32 m_mainarea_sz;
    u32 m_mainarea_sz2;
    u32 m_spare_sz;
    u32 m_page_sz;
    u32 m_mainarea_sz_bytes;
    u32 m_spare_sz_bytes;
    u32 m_full_page_sz_bytes;
    u32 m_page_sz_bytes;
    u32 m_dev_word_size;
    u32 m_data_width;
    u32 m_prog_spare;
    u32 m_blk_bad_max;
    u32 m_needed_good_blk_start;
    u32 m_needed_good_blk_size;
    u8 m_init_done;
    FlashProgAPI* m_api_p;
    BadBlkTable* m_BadBlkTable_p[MAX_SOCKET_NUM];
    u32* m_BadBlkScratch_p;
    u32 m_BadBlkListed[MAX_SOCKET_NUM];
    u32 m_BadBlkFound[MAX_SOCKET_NUM];
    u32 m_bb_mark_offset;
    u32 m_post_info_cnt;

private:
    void FreeLists();
};

// The registry: zero-initialised storage, so a scheme file's static
// initialiser may register whatever the order of initialisation across
// files.
extern BadBlockMgr::BB_QUERY_FN BBQ_Ptrs[BadBlockMgr::kMaxSchemes];
extern int iNumBBQEntries;

template <class Scheme>
BadBlockMgr* BadBlockMgr::ConstructScheme(BB_SCHEME_PARAMS* p) {
    // The buffer itself, not the placement operator: a compiler may take an
    // allocation operator's result as never null, and a full buffer answers
    // null when the host's error returns.
    void* room = LM_Phapi::AlignedBufGet(static_cast<u32>(sizeof(Scheme)));
    if (!room) return nullptr;
    try {
        return ::new (room) Scheme(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->mainarea_sz,
                                   p->spare_sz, p->flashapi_p, p->data_width, p->die_avail_beg, p->die_img_beg,
                                   p->die_avail_end, p->die_img_end, p->whole_avail_bytes, 0);
    } catch (...) {
        LM_Phapi::AlignedBufFree(room);
        throw;
    }
}

// One scheme file's registry entry: its query function and the statics it
// answers from, registered by the file's static initialiser.
#define BB_SCHEME_REGISTRATION(id, displayName, ctor)                                          \
    namespace {                                                                                 \
    const char* const _BBSchemeName = displayName;                                              \
    const char* const _BBFileName = __FILE__;                                                   \
    const u32 _BBUniqueID = id;                                                                 \
    BadBlockMgr::BB_CTOR_FN const _fpBBSchemeCtr = ctor;                                        \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** answer) {                  \
        switch (query) {                                                                        \
            case BadBlockMgr::BB_QUERY_NAME:                                                    \
                *answer = const_cast<char*>(_BBSchemeName);                                     \
                return true;                                                                    \
            case BadBlockMgr::BB_QUERY_ID:                                                      \
                *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(_BBUniqueID));         \
                return true;                                                                    \
            case BadBlockMgr::BB_QUERY_FILE:                                                    \
                *answer = const_cast<char*>(_BBFileName);                                       \
                return true;                                                                    \
            case BadBlockMgr::BB_QUERY_CTOR:                                                    \
                *answer = reinterpret_cast<void*>(_fpBBSchemeCtr);                              \
                return true;                                                                    \
        }                                                                                       \
        return false;                                                                           \
    }                                                                                           \
    [[maybe_unused]] int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                                     \
    }                                                                                           \
    static_assert(true, "")
