// The GBBM v2.2 six-block layout (schemes 112 and 95): features, the six
// metadata blocks, the replacements, the translation, the enables, the PCB
// page contents and the map limit.
#include <map>

#include "bbm/xsr/SixBlockPages.h"
#include "bbm/xsr/XsrCases.h"

namespace {

using schemetest::PageData;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;
using namespace xsrtest;

// All eight values differ, so an exchanged field or entry changes the expected partition page.
// SixCase takes the count from this list.
const std::vector<Partition> kParts = {{1, 2, 3, 4}, {5, 6, 7, 8}};

// D blocks, the RBA at the end, the EPIA words and texts, two partitions.
SchemeCase SixCase(u32 id, schemetest::Geometry g, u32 rbaSize, u32 unlocked, u32 uba = 0) {
    SchemeCase sc;
    sc.schemeId = id;
    sc.geometry = g;
    sc.imageBlocks = g.devBlocks;
    sc.features = AreaFeatures(uba, unlocked, g.devBlocks - rbaSize, rbaSize, false);
    // The bytes of the ID and the size all differ, which lets the EPIA test see their byte order.
    sc.features["EPIAID"] = 0x11223344;
    sc.features["EPIASize"] = 0x55667788;
    sc.features["NumOfPartEntry"] = static_cast<u32>(kParts.size());
    for (size_t n = 0; n < kParts.size(); ++n) {
        // Feature names count from 1, so entry 0 is read from "Partition 1 ID" and its siblings.
        std::string p = "Partition " + std::to_string(n + 1) + " ";
        sc.features[p + "ID"] = kParts[n].id;
        sc.features[p + "Attribute"] = kParts[n].attribute;
        sc.features[p + "Start"] = kParts[n].start;
        sc.features[p + "Length"] = kParts[n].length;
    }
    sc.textFeatures["EPIAInf1"] = "first text";
    sc.textFeatures["EPIAInf2"] = "second";
    return sc;
}

// What one socket should look like: meta holds the physical block of metadata block k, and
// replacement maps a bad user block to its spare. Bad blocks inside the RBA have no replacement
// entry, since the layout steps around them.
struct SocketLayout {
    std::vector<u32> bad;
    u32 meta[6];
    std::map<u32, u32> replacement;
};

class SixBlock : public schemetest::SchemeHarness {
protected:
    // Lists the replaced blocks of the half-open range from..to in the order of l.bad. The at()
    // call throws for a bad block without a replacement, so the range must end at or before the
    // RBA start.
    std::vector<std::pair<u32, u32>> Entries(const SocketLayout& l, u32 from, u32 to) {
        std::vector<std::pair<u32, u32>> e;
        for (u32 b : l.bad)
            if (b >= from && b < to) e.push_back({b, l.replacement.at(b)});
        return e;
    }
    void ExpectLayout(u32 user, const SocketLayout* layout) {
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            for (u32 l = 0; l < user; ++l) {
                // A user block without a replacement has to translate to itself, which also
                // catches a good block that was moved by mistake.
                auto it = layout[s].replacement.find(l);
                EXPECT_EQ(Physical(m_outcome, s, l), it == layout[s].replacement.end() ? l : it->second) << l;
            }
            // Metadata follows the user blocks in logical order, so with 36 user blocks k = 4 is
            // logical block 40.
            for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Physical(m_outcome, s, user + k), layout[s].meta[k]) << "k " << k;
        }
    }
};

TEST_F(SixBlock, MetadataBlocksReplacementsAndPages) {
    // D = 48, RBA 36-47, unlocked part from 18; 1024-word pages.
    const SocketLayout layout[4] = {
        {{}, {36, 37, 38, 39, 47, 46}, {}},
        // A bad R+1 moves metadata blocks 1-3 up; it maps to itself.
        {{37}, {36, 38, 39, 40, 47, 46}, {}},
        // Locked blocks from D-3 down, unlocked ones from R+4 up.
        {{3, 4, 20, 21}, {36, 37, 38, 39, 47, 46}, {{3, 45}, {4, 44}, {20, 40}, {21, 41}}},
        {{5, 22, 46, 47}, {36, 37, 38, 39, 45, 44}, {{5, 43}, {22, 40}}},
    };
    for (u32 id : {95u, 112u}) {
        SCOPED_TRACE(id);
        SchemeCase sc = SixCase(id, Large16(48, 4), 12, 18);
        // Socket 3 shows how the rules combine: 47 and 46 are bad, so the locked metadata drops to
        // 45 and 44, and the replacement for block 5 comes next at 43 instead of the usual 45.
        for (int s = 0; s < 4; ++s) sc.badBlocks[s] = layout[s].bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        // Programming covers the 36 user blocks and the six metadata blocks, while reading stops
        // at the user blocks.
        EXPECT_EQ(out.progBlocks, 42u);
        EXPECT_EQ(out.readBlocks, 36u);
        ExpectLayout(36, layout);
        const PageShape shape = Shape(sc.geometry);
        auto large = [&](Bytes p) {
            PutSpareLarge(p, shape);
            return Swap16(p);
        };
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const u32* m = layout[s].meta;
            // The first control block names the second by its physical number, so a moved block
            // changes the page: socket 1 expects 40 here, the others 39.
            Bytes t0 = large(ControlPage(shape, "ULOCKPCH", m[3]));
            Bytes t1 = large(PartitionPage(shape, 0x00011000, kParts));
            Bytes t2 = large(ControlPage(shape, "LOCKPCHD", m[5]));
            // The split is at the unlocked start of 18. For socket 2 this page lists 20 and 21,
            // and the next one lists 3 and 4.
            Bytes t3 = large(MapSectors(shape, 4, Entries(layout[s], 18, 36), 36));
            Bytes t4 = large(MapSectors(shape, 4, Entries(layout[s], 0, 18), 36));
            const Bytes none;
            EXPECT_EQ(Got(out, s, 38, 0), CodedComposite({{t0, 0}, {t0, 0}, {none, 0}, {none, 0}}));
            EXPECT_EQ(Got(out, s, 38, 1), CodedComposite({{t3, 0}, {t3, 0}, {t3, 1}, {t3, 1}}));
            EXPECT_EQ(Got(out, s, 40, 0), CodedComposite({{t2, 0}, {t2, 0}, {t1, 0}, {t1, 0}}));
            EXPECT_EQ(Got(out, s, 40, 1), CodedComposite({{t4, 0}, {t4, 0}, {t4, 1}, {t4, 1}}));
            for (u32 p = 0; p < 4; ++p) {
                // With 1024-word pages just k = 2 and k = 4 carry data; the second control blocks
                // are named but stay blank.
                for (u32 k : {0u, 1u, 3u, 5u}) EXPECT_EQ(Got(out, s, 36 + k, p), shape.Blank()) << k << " " << p;
                if (p >= 2) {
                    EXPECT_EQ(Got(out, s, 38, p), shape.Blank()) << p;
                    EXPECT_EQ(Got(out, s, 40, p), shape.Blank()) << p;
                }
            }
        }
        // The literal entry of socket 2's block 3: 03 00, D-3 - R = 9.
        EXPECT_EQ(Slice(Swap16(Got(out, 2, 40, 1)), 0, 8), (Bytes{0xFE, 0xFC, 0x01, 0x00, 3, 0, 9, 0}));
        Destroy();
    }
}

TEST_F(SixBlock, InitializeReadsEnablesAndLogs) {
    SchemeCase sc = SixCase(95, Large16(48, 4), 12, 18);
    // Building and initializing by hand, without Run(), lets the log and the host calls be checked
    // before PowerUp adds to them.
    Build(sc);
    Initialize();
    ExpectEventLog({"Bad blocking scheme = GBBM v2.2 for SMD Image Format", "m_usRBAStartNo=36, m_usRBABlkAmount=12",
                    "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=18"});
    std::vector<std::vector<u64>> enables;
    for (const auto& c : host().calls)
        if (c.name == "BlockEnableSet" || c.name == "BlockEnableCommit") enables.push_back(c.args);
    // Two BlockEnableSet calls per metadata block, with first argument 1 and then 0, for logical
    // blocks 36 to 41, then a single commit without arguments. The comparison also pins their
    // order.
    std::vector<std::vector<u64>> want;
    for (u64 b = 36; b < 42; ++b) {
        want.push_back({1, b, 1});
        want.push_back({0, b, 1});
    }
    want.push_back({});
    EXPECT_EQ(enables, want);
    // The texts go back to the host once copied.
    EXPECT_EQ(host().MemBufLive(), 0u);
    // No "OS:" feature is read.
    for (const auto& c : host().calls) EXPECT_EQ(c.name.find("SFValueGet:OS:"), std::string::npos);
    ASSERT_EQ(PowerUp(), 0);
    u32 physical[4];
    m_scheme->BlockNumTranslate(41, physical);
    // Logical block 41 is k = 5, the second locked control block, at D-2 = 46 on a socket without
    // bad blocks.
    EXPECT_EQ(physical[0], 46u);
    EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(42, physical), 40);
    EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(43, physical), 40);
    EXPECT_NE(trace().Text().find(" m_first_UPCB_blk[3] = 38 m_first_LPCB_blk[3] = 47\n"), std::string::npos);
    Destroy();
    // The trace is read after Destroy() because the destructor lines, derived class before base,
    // are written there.
    EXPECT_NE(trace().Text().find("BBMgr_GBBM22_SMDImageFormat::ctor\n"), std::string::npos);
    EXPECT_NE(trace().Text().find("BBMgr_GBBM22_SMDImageFormat: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

TEST_F(SixBlock, EpiaPageFromTheJobsTexts) {
    // 2048-word pages carry the EPIA page in the UPCB blocks' page 0.
    const std::string full(300, 'x'), shortText = "abc";
    // A null pointer means that the job does not supply that text at all, which differs from
    // supplying an empty one.
    struct Case {
        const char* name;
        const std::string* first;
        const std::string* second;
    } cases[] = {{"full and short", &full, &shortText}, {"missing", nullptr, &full}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc = SixCase(112, Device(48, 2048, 64, 8, 4), 12, 18);
        // SixCase has already filled in both texts, so they are dropped first or the missing case
        // would still find one.
        sc.textFeatures.clear();
        if (c.first) sc.textFeatures["EPIAInf1"] = *c.first;
        if (c.second) sc.textFeatures["EPIAInf2"] = *c.second;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        // The expected page gets the same pointers as the job, null included. No Swap16 follows
        // because this device is 8 bits wide.
        Bytes t6 = EpiaPage(shape, 0x11223344, 0x55667788, EpiaField(c.first), EpiaField(c.second));
        PutSpareLarge(t6, shape);
        Bytes t0 = ControlPage(shape, "ULOCKPCH", 39);
        PutSpareLarge(t0, shape);
        Bytes t5 = ControlPage(shape, "ULOCKPCH", 38);
        PutSpareLarge(t5, shape);
        EXPECT_EQ(Got(out, 1, 38, 0), CodedComposite({{t0, 0}, {t0, 0}, {t6, 0}, {t6, 0}}));
        EXPECT_EQ(Got(out, 1, 39, 0), CodedComposite({{t5, 0}, {t5, 0}, {t6, 0}, {t6, 0}}));
        // The upper half of page 0 starts at byte 1024 with the ID and then the size, both low
        // byte first.
        EXPECT_EQ(Slice(Got(out, 1, 38, 0), 1024, 8), (Bytes{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
        EXPECT_EQ(host().MemBufLive(), 0u);
        Destroy();
    }
}

TEST_F(SixBlock, MapLimitPerPageSize) {
    // Large pages hold 254 entries (two sectors reach the device), 512-word
    // pages 127; the RBA is big enough for the lists either way.
    struct Case {
        const char* name;
        schemetest::Geometry g;
        u32 limit;
    } cases[] = {{"1024 words", Large16(300, 2), 254}, {"512 words", Small8(300, 8), 127}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The RBA starts at 300 - 261 = 39, so the bad blocks from 40 up all lie inside it. In the
        // longest list 255 of its 261 blocks are bad, which leaves exactly the six that the
        // metadata needs.
        SchemeCase sc = SixCase(95, c.g, 261, 30);
        for (u32 b = 40; b < 40 + c.limit; ++b) sc.badBlocks[0].push_back(b);
        // Socket 1 gets one block more than socket 0, so a single run tests both sides of the
        // limit: 254 passes and 255 fails.
        for (u32 b = 40; b < 41 + c.limit; ++b) sc.badBlocks[1].push_back(b);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        // Mask 0x2 is socket index 1, which the message calls DUT2. The run itself goes on without
        // an error, as the other sockets can still be used.
        ExpectFailures({{6, 0x2, 0, 1}});
        EXPECT_EQ(EventLog().back(),
                  "Map table is too small for " + std::to_string(c.limit + 1) + " blocks on DUT2 \n");
        Destroy();
    }
}

TEST_F(SixBlock, UnlockedStartEdges) {
    // At the UBA start the locked map lists only the blocks below the UBA;
    // at RBA start - 1 the unlocked part is one block.
    {
        // With the UBA and the unlocked part both starting at 2 there are 36 - 2 = 34 user blocks,
        // so the metadata begins at logical block 34.
        SchemeCase sc = SixCase(95, Small8(48), 12, 2, 2);
        // Block 1 lies below the UBA and is no user block, yet it is replaced by 45 and listed in
        // the locked map. Blocks 2 and 30 go to 40 and 41 in the unlocked map.
        sc.badBlocks[0] = {1, 2, 30};
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        Bytes t4 = MapSectors(shape, 4, {{1, 45}}, 36);
        PutSpare512(t4, shape, 4, 36, 48, 8);
        EXPECT_EQ(Got(out, 0, 34 + 4, 4), t4);
        Bytes t3 = MapSectors(shape, 4, {{2, 40}, {30, 41}}, 36);
        PutSpare512(t3, shape, 3, 36, 48, 8);
        EXPECT_EQ(Got(out, 0, 34 + 2, 4), t3);
        Destroy();
    }
    {
        const auto& out = Run(SixCase(95, Small8(48), 12, 35));
        EXPECT_EQ(out.errorStep, Step::None) << out.errorMessage;
        Destroy();
    }
    // The RBA starts at 36, so this start leaves the unlocked part no block and is refused.
    const auto& out = Run(SixCase(95, Small8(48), 12, 36));
    EXPECT_EQ(out.errorMessage, "Start of second partition overlaps with RBA area");
}

TEST_F(SixBlock, PartitionEntries) {
    // None: a page with count 0, and no partition feature asked for.
    {
        SchemeCase sc = SixCase(95, Small8(48), 12, 18);
        // SixCase still supplies both partitions, so the check below proves that a count of 0
        // keeps the scheme from asking for them.
        sc.features["NumOfPartEntry"] = 0;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        const PageShape shape = Shape(sc.geometry);
        EXPECT_EQ(Got(out, 0, 40, 2), PartitionPage(shape, 0x00011000, {}));
        for (const auto& c : host().calls) EXPECT_EQ(c.name.find("SFValueGet:Partition"), std::string::npos);
        Destroy();
    }
    struct Case {
        const char* name;
        u32 count;
        const char* missing;
        const char* message;
    } cases[] = {
        {"32 entries", 32, nullptr, "NumOfPartEntry exceeds 31 partition entries"},
        {"a missing Length", 2, "Partition 2 Length", "Missing parameter: Partition 2 Length"},
        {"no count", 2, "NumOfPartEntry", "Missing parameter: NumOfPartEntry"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = SixCase(95, Small8(48), 12, 18);
        sc.features["NumOfPartEntry"] = c.count;
        // The erase must follow the assignment above, or the "no count" case would put its missing
        // feature back.
        if (c.missing) sc.features.erase(c.missing);
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, 553u) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        // Too high a count is refused before any entry is read; otherwise the job's two partitions
        // would end in a message about a missing third.
        if (c.count > 31) {
            for (const auto& call : host().calls) EXPECT_EQ(call.name.find("SFValueGet:Partition"), std::string::npos);
        }
        Destroy();
    }
}

TEST_F(SixBlock, InitializeRefusals) {
    struct Case {
        const char* name;
        u32 rbaSize;
        u32 image;
        u32 workspace;
        u32 code;
        const char* message;
    } cases[] = {
        {"RBA of 0 blocks", 0, 48, 0, 553, "RBA area needs at least 6 blocks."},
        {"RBA of 5 blocks", 5, 48, 0, 553, "RBA area needs at least 6 blocks."},
        {"image short of the RBA", 12, 11, 0, 553, "Image blks smaller than UBA start + RBA size"},
        {"27 pages of work space", 12, 48, 27 * 528, 545, "Work Space not large enough, check Database !!!"},
    };
    for (const auto& c : cases) {
        SchemeCase sc = SixCase(112, Small8(48), c.rbaSize, 18);
        sc.imageBlocks = c.image;
        sc.workspaceBytes = c.workspace;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, c.code) << c.name;
        EXPECT_EQ(out.errorMessage, c.message) << c.name;
        // The case uses scheme 112, and the errors are raised under the AMAX source's name.
        EXPECT_EQ(host().errors.back().file, "bbm/gbbm22/BBMgr_GBBM22_AMAX.cpp") << c.name;
        Destroy();
    }
    // 28 pages are enough.
    SchemeCase sc = SixCase(112, Small8(48), 12, 18);
    // Four sockets with seven pages of 528 bytes need 28 pages, so this is the smallest size
    // accepted and 27 pages the largest refused.
    sc.workspaceBytes = 28 * 528;
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::None) << out.errorMessage;
}

}  // namespace
