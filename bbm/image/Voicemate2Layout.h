// What the two Voicemate2 schemes share: fixed regions by logical block,
// runs of good blocks found per socket, language groups of 398 blocks near
// the device end, a per-socket management page of block addresses, and the
// image's address tables rewritten per socket, each word with its code.
#pragma once
#include <vector>

#include "BBMgr_Skip.h"

class Voicemate2Layout : public BBMgr_Skip {
public:
    static constexpr u32 kGroupBlocks = 398;
    static constexpr u32 kListSlots = 200;

    void Initialize() override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    void BlockNumTranslate(u32 logical, u32* physical) override;
    using BBMgr_Skip::BlockNumTranslate;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) override;
    ~Voicemate2Layout() noexcept(false) override;

    // The physical block of a logical block on one socket.
    u32 TranslateOne(int socket, u32 logical);
    u32 GroupStart(u32 g) const;
    u32 Groups() const { return m_dwGroups; }
    const u8* ManagementPage(int socket) const { return m_pMgmtPage[socket]; }

protected:
    Voicemate2Layout(BB_SCHEME_CTOR_PARAMS, const char* className);

    // An image block kept in the work space: its template slot and the slot
    // of socket s's copy, copyBase + copyStride * s.
    struct KeptBlock {
        u32 block;
        u32 slot;
        u32 copyBase;
        u32 copyStride;
    };
    // An address table rewritten per socket: its words point into the
    // socket's own translation, or all to one fixed run block.
    struct Table {
        u32 block;
        u32 codeBlock;
        int fixedRun;  // index into the socket's runs, or -1: translated
        u32 fixedOffset;
    };

    // The variant: the number of language groups (read in Initialize), the
    // first language group's start, the lowest it may be, the work-space
    // layout and tables, the fixed slots, the runs and the translation
    // below the language groups.
    virtual void ReadGroupCount() = 0;
    virtual s64 FirstGroupStart() const = 0;
    virtual u32 LowestFirstGroup() const = 0;
    virtual void Layout(std::vector<KeptBlock>& kept, std::vector<Table>& tables, u32& slots) const = 0;
    virtual void FixedSlots(int socket) = 0;
    virtual void RunSlots(int socket) = 0;
    virtual u32 TranslateLow(int socket, u32 logical) = 0;

    // The block's byte address (block x main bytes x pages), in slot r.
    void Store_Address_Into_Managment_Block(int socket, u32 slot, u32 block);
    void Store_ECC_Into_Managment_Block(int socket, u32 half, u32 code);
    // The first good run of `length` blocks at or after `from` that ends by
    // `last`; a search that passes `last` marks the socket failed and
    // answers the last place inside.
    u32 FindRun(int socket, u32 from, u32 length, u32 last);
    u32 FirstGood(int socket, u32 from, u32 last) { return FindRun(socket, from, 1, last); }
    // The skip rule from start, at most `most`.
    u32 SkipAtMost(int socket, u32 logical, u32 start, u32 most);
    // The skip rule from start, error 40 at the device end.
    u32 SkipChecked(int socket, u32 logical, u32 start);
    bool Listed(int socket, u32 block) const;
    u8* CopyOf(int socket, u32 block) const;

    const char* m_className;
    u8* m_pMgmtPage[MAX_SOCKET_NUM];
    u32 m_dwRuns[MAX_SOCKET_NUM][10];
    u32 m_dwGroupA[MAX_SOCKET_NUM][5];
    u32 m_dwGroupB[MAX_SOCKET_NUM][5];
    u32 m_dwGroups;
    u8* m_pWorkSpace;
    u32 m_dwMainBytes;
    u32 m_dwSpareBytes;
    u32 m_dwPageBytes;
    u32 m_dwBlockBytes;
    std::vector<KeptBlock> m_Kept;
    std::vector<Table> m_Tables;
    bool m_bRunFailed[MAX_SOCKET_NUM];
    u32 m_dwFailFrom[MAX_SOCKET_NUM];
    u32 m_dwFailLast[MAX_SOCKET_NUM];

private:
    void RewriteTables();
};
