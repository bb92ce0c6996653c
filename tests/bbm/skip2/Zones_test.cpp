// The 1000-logical-block zone schemes (21, 54).
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

using schemetest::SchemeCase;
using schemetest::Step;
using skip2test::Range;
using skip2test::TraceHas;

// Checks how ids 21 and 54 map logical blocks through zones of 1024 physical blocks, when they
// fail a socket for bad blocks crowded into one zone, and which devices and settings they refuse.
// Scan runs Build, Initialize and PowerUp in that order, after which the translation and the block
// counts can be asked; a test that builds again destroys the old scheme first. The device made
// here has one-page blocks and a maxBad of 100, above the 53 bad blocks of the fullest socket.
schemetest::Geometry ZoneDevice(u32 devBlocks) {
    schemetest::Geometry g;
    g.devBlocks = devBlocks;
    g.pagesPerBlock = 1;
    g.maxBad = 100;
    return g;
}

class Zones : public schemetest::SchemeHarness {
protected:
    // Built and scanned, ready for the translation questions.
    void Scan(u32 id, u32 devBlocks, std::array<std::vector<u32>, 4> bad, u32 imageBlocks = 5000) {
        SchemeCase sc;
        sc.name = "id " + std::to_string(id);
        sc.schemeId = id;
        sc.geometry = ZoneDevice(devBlocks);
        // The default of 5000 is more than the devices passed to Scan have, so the counts tested
        // come from the device and not from the image.
        sc.imageBlocks = imageBlocks;
        sc.badBlocks = bad;
        Build(sc);
        Initialize();
        PowerUp();
    }
    u32 Physical(u32 logical, int socket = 0) {
        u32 p[4];
        m_scheme->BlockNumTranslate(logical, p);
        return p[socket];
    }
};

TEST_F(Zones, TranslationAndCounts) {
    struct Case {
        u32 id;
        u32 devBlocks;
        // Id 21 places 1001 logical blocks in zone 0 and 1000 in each later zone, id 54 places
        // 1000 in each. On 4096 blocks that is 1001 + 3 * 1000 = 4001 against 4000. On 1500 blocks
        // the 476 past block 1024 are added to zone 0, giving 1477 and 1476.
        u32 progBlocks;
        std::vector<std::pair<u32, u32>> map;  // logical -> physical, socket 0 (bad 1030), socket 1 (none)
    } cases[] = {
        {21, 4096, 4001, {{0, 0}, {999, 999}, {1000, 1000}, {1001, 1024}, {1006, 1029}, {2001, 2048}, {4000, 4071}}},
        {54, 4096, 4000, {{0, 0}, {999, 999}, {1000, 1024}, {1005, 1029}, {2000, 2048}, {3999, 4071}}},
        // One whole zone: the blocks past it still translate as zone 1.
        {21, 1500, 1477, {{1001, 1024}, {1476, 1499}}},
        {54, 1500, 1476, {{1000, 1024}, {1475, 1499}}},
    };
    for (const auto& c : cases) {
        // The bad block at 1030 would run the small device's last block off.
        Scan(c.id, c.devBlocks, {{c.devBlocks > 2048 ? std::vector<u32>{1030} : std::vector<u32>{}, {}, {}, {}}});
        EXPECT_EQ(m_scheme->NumBlocksProgGet(), c.progBlocks) << c.id;
        EXPECT_EQ(m_scheme->NumBlocksReadGet(), c.progBlocks) << c.id;
        // Socket 1 has no bad blocks, so its numbers stay unshifted even while socket 0 lists
        // 1030.
        for (const auto& m : c.map) EXPECT_EQ(Physical(m.first, 1), m.second) << c.id << " logical " << m.first;
        Destroy();
    }
    // The bad block at 1030 shifts zone 1 from its position on; zones 0 and
    // 2 do not move.
    Scan(21, 4096, {{{1030}, {}, {}, {}}});
    EXPECT_EQ(Physical(1000), 1000u);
    EXPECT_EQ(Physical(1006), 1029u);
    // Logical 1001 sits at 1024, so 1007 would be 1030; that block is bad and 1031 takes its
    // place. The shift lasts to the zone's last logical block, 2000 at 2024.
    EXPECT_EQ(Physical(1007), 1031u);
    EXPECT_EQ(Physical(2000), 2024u);
    EXPECT_EQ(Physical(2001), 2048u);
    Destroy();
    Scan(54, 4096, {{{1030}, {}, {}, {}}});
    EXPECT_EQ(Physical(1005), 1029u);
    EXPECT_EQ(Physical(1006), 1031u);
    EXPECT_EQ(Physical(1999), 2024u);
    EXPECT_EQ(Physical(2000), 2048u);
    // Bad blocks of a lower zone never reach into the next.
    Destroy();
    // Blocks 1000 to 1023 are the 24 spares of zone 0 under id 54, so losing all of them moves
    // nothing.
    Scan(54, 4096, {{Range(1000, 24), {}, {}, {}}});
    EXPECT_EQ(Physical(999), 999u);
    EXPECT_EQ(Physical(1000), 1024u);
}

TEST_F(Zones, ZoneLimitsFailTheSocket) {
    struct Case {
        const char* name;
        u32 id;
        // Id 21 accepts 22 bad blocks in a zone and fails at 23. Id 54 accepts 24, all that 1024 -
        // 1000 leaves spare, and fails at 25.
        std::vector<u32> bad;  // on socket index 2
        const char* message;   // null: passes
    } cases[] = {
        {"21 22 in zone 1", 21, Range(1100, 22), nullptr},
        {"21 23 in zone 1", 21, Range(1100, 23), "Too many bad blocks in DUT3 (Zone 1: 23 blks)"},
        {"21 23 in zone 3", 21, Range(3072, 23), "Too many bad blocks in DUT3 (Zone 3: 23 blks)"},
        // Zone 0 and zone 1 over the limit: only the first is posted.
        {"21 two zones", 21,
         [] {
             // Starts at 1 because a bad block 0 is caught by an earlier check with its own
             // message.
             auto r = Range(1, 23);
             auto s = Range(1024, 30);
             r.insert(r.end(), s.begin(), s.end());
             return r;
         }(),
         "Too many bad blocks in DUT3 (Zone 0: 23 blks)"},
        {"54 24 in zone 2", 54, Range(2048, 24), nullptr},
        {"54 25 in zone 2", 54, Range(2048, 25), "Too many bad blocks in DUT3 (Zone 2: 25 blks)"},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.schemeId = c.id;
        sc.geometry = ZoneDevice(4096);
        sc.badBlocks[2] = c.bad;
        Build(sc);
        Initialize();
        EXPECT_EQ(PowerUp(), 0) << c.name;
        auto log = EventLog();
        if (c.message) {
            EXPECT_EQ(log.back(), c.message) << c.name;
            // The mask has bit 2 set for socket index 2, while the message counts from 1 and says
            // DUT3. PowerUp still returned 0, as the other sockets go on.
            ExpectFailures({{6, 0x4, 0, 1}});
        } else {
            EXPECT_TRUE(host().failures.empty()) << c.name;
        }
        Destroy();
    }
    // A host that keeps the socket stops the job.
    SchemeCase sc;
    sc.schemeId = 21;
    sc.geometry = ZoneDevice(4096);
    sc.badBlocks[0] = Range(2100, 23);
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 1);
    EXPECT_EQ(EventLog().back(), "Too many bad blocks in DUT1 (Zone 2: 23 blks)");
}

TEST_F(Zones, BaseChecksComeFirst) {
    SchemeCase sc;
    sc.schemeId = 21;
    sc.geometry = ZoneDevice(4096);
    sc.badBlocks[1] = Range(0, 30);  // block 0 bad and zone 0 over its limit
    sc.refuseFailures = true;
    Build(sc);
    Initialize();
    EXPECT_EQ(PowerUp(), 1);
    // This message numbers sockets as 4 minus the index, so index 1 is Skt3. Being the last entry,
    // it also shows that no zone message followed.
    EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt3");
    ExpectFailures({{6, 0x2, 0, 1}});
}

TEST_F(Zones, PastTheDeviceIsError40OnEverySocket) {
    for (u32 id : {21u, 54u}) {
        // Socket 3 does not take part; its bad block still counts.
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = ZoneDevice(1500);
        sc.imageBlocks = 5000;
        sc.badBlocks[3] = {1100};
        sc.disabledSockets = 0x8;
        Build(sc);
        Initialize();
        PowerUp();
        u32 p[4];
        // With no bad block the last logical block sits at 1499, the device's last: 1476 for id
        // 21, 1475 for id 54. Block 1100 on socket 3 pushes it to 1500, one past the end.
        EXPECT_HOST_ERROR(m_scheme->BlockNumTranslate(m_scheme->NumBlocksProgGet() - 1, p), 40);
        Destroy();
    }
}

TEST_F(Zones, DevicesAndSettingsTheSchemesRefuse) {
    for (u32 id : {21u, 54u}) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry = ZoneDevice(1000);
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, Step::Initialize) << id;
        EXPECT_EQ(out.errorCode, 553u) << id;
        EXPECT_EQ(out.errorMessage, "Device does not contain the correct number of blocks for this method") << id;
        Destroy();
    }
    // Id 21's mark offset: 53 on 2048-word pages, refused on any other.
    SchemeCase sc;
    sc.schemeId = 21;
    sc.geometry = ZoneDevice(2048);
    sc.geometry.mainWords = 2048;
    sc.geometry.dataWidth = 8;
    sc.features["Bad Block Marker Offset"] = 1;
    Build(sc);
    EXPECT_EQ(m_markOffset, 53u);
    Destroy();
    // The geometry is kept from the build above; setting 2 leaves the mark offset at 0.
    sc.features["Bad Block Marker Offset"] = 2;
    Build(sc);
    EXPECT_EQ(m_markOffset, 0u);
    Destroy();
    sc.geometry.mainWords = 1024;
    sc.features["Bad Block Marker Offset"] = 1;
    const auto& out = Run(sc);
    EXPECT_EQ(out.errorStep, Step::Construct);
    EXPECT_EQ(out.errorCode, 553u);
    EXPECT_EQ(out.errorMessage, "Invalid setting for \"BB Marker Offset\"");
}

TEST_F(Zones, DestructorsTrace) {
    Scan(21, 2048, {});
    Destroy();
    // Read after Destroy, since the destructors write these lines. Searching both as one string
    // also fixes their order: derived class first, the base directly after it.
    EXPECT_TRUE(TraceHas("BBMgr_1000_Logical_Block_Skip: dtor\nBadBlockMgr: dtor\n"));
    Scan(54, 2048, {});
    Destroy();
    EXPECT_TRUE(TraceHas("BBMgr_2_1000_LogBlock_Skip: dtor\nBadBlockMgr: dtor\n"));
}

}  // namespace
