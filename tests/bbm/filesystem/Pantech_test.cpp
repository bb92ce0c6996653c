// 118 "Pantech Bad Block Management" through the scheme harness: the
// Pantech RS code, the chunked page images, the partitions' skip placement
// and the OKNFS system block of each socket.
#include <gtest/gtest.h>

#include <algorithm>

#include "PantechCases.h"
#include "SchemeHarness.h"

namespace {

using pantechtest::Bytes;
using schemetest::Pass;
using schemetest::SchemeCase;
using schemetest::Step;

TEST(PantechCodes, ReedSolomonVectors) {
    struct Case {
        const char* name;
        u8 fill;
        u8 first;
        Bytes want;
    } cases[] = {
        {"all 0xFF", 0xFF, 0xFF, {0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}},
        {"all zero", 0x00, 0x00, Bytes(8, 0)},
        {"0x01 first", 0x00, 0x01, {0x04, 0x8E, 0x3F, 0x87, 0x6C, 0x6B, 0xED, 0x3D}},
    };
    for (const auto& c : cases) {
        Bytes chunk(528, c.fill);
        chunk[0] = c.first;
        Bytes out(8, 0x55);
        BBMgr_PantechH9_Skip::shm_gen_ecc520(chunk.data(), out.data());
        EXPECT_EQ(out, c.want) << c.name;
    }
}

TEST(PantechCodes, ChunkedPages) {
    Bytes data(2048 * 3);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7 + 3);
    for (u32 page : {0u, 1u, 2u}) {
        SCOPED_TRACE(page);
        const u8* in = &data[2048 * page];
        Bytes out(2112);
        BBMgr_PantechH9_Skip::ChunkPage(in, page, out.data());
        for (u32 c = 0; c < 4; ++c) {
            const u8* chunk = &out[528 * c];
            for (u32 i = 0; i < 512; ++i) {
                const u32 from = 512 * c + (i ^ 3);
                if (page < 2 && from >= 2000 && from < 2004) {
                    EXPECT_EQ(chunk[i], 0xFF) << c << " " << i;
                } else {
                    EXPECT_EQ(chunk[i], in[from]) << c << " " << i;
                }
            }
            // Bytes 512 .. 519: the moved word on pages 0 and 1, reversed.
            Bytes tail(chunk + 512, chunk + 520);
            Bytes want(8, 0xFF);
            if (c == 0 && page < 2) want = {in[2003], in[2002], in[2001], in[2000], 0xFF, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(tail, want) << c;
            u8 code[8];
            BBMgr_PantechH9_Skip::shm_gen_ecc520(chunk, code);
            EXPECT_EQ(Bytes(chunk + 520, chunk + 528), Bytes(code, code + 8)) << c;
        }
    }
}

schemetest::Geometry PantechDevice(u32 blocks = 2048, u32 mainBytes = 2048, u32 spareBytes = 64) {
    schemetest::Geometry g;
    g.devBlocks = blocks;
    g.pagesPerBlock = 8;
    g.maxBad = 16;
    g.dataWidth = 8;
    g.mainWords = mainBytes;
    g.spareWords = spareBytes;
    return g;
}

class Pantech : public schemetest::SchemeHarness {
protected:
    // Every block below the read count is translated on the read pass, the
    // disabled ones too.
    u32 PhysicalOf(int socket, u32 logical, Pass pass = Pass::Read) {
        const auto* p = m_outcome.Find(pass, socket, logical, 0);
        return p ? p->physical : ~0u;
    }
    Bytes PageOf(int socket, u32 page) {
        const auto* p = m_outcome.Find(Pass::Program, socket, 0, page);
        return p ? p->data.bytes : Bytes{};
    }
    void Done() {
        if (m_scheme) m_scheme->DeleteObj();
        m_scheme = nullptr;
    }
};

TEST_F(Pantech, RegistryEntry) {
    schemetest::ExpectRegistryEntry(118, "Pantech Bad Block Management", "bbm/filesystem/BBMgr_PantechH9_Skip.cpp");
}

// Boot 100, data 1 10 and data 2 5 blocks.
TEST_F(Pantech, PartitionsAndSystemBlock) {
    struct Case {
        const char* name;
        u32 imageBlocks;
        std::vector<u32> bad;
        std::vector<std::pair<u32, u32>> placed;  // logical, physical
        std::vector<u32> drives[3];
    } cases[] = {
        {"no bad blocks", 1032, {}, {{0, 0}, {99, 99}, {384, 384}, {393, 393}, {1024, 1024}, {1031, 1031}}, {}},
        {"5 in boot", 400, {5}, {{4, 4}, {5, 6}, {99, 100}, {384, 384}}, {{5}, {}, {}}},
        // 200 lies in the boot partition's unused end: never passed, never listed.
        {"384 and the unused 200", 400, {200, 384}, {{99, 99}, {384, 385}, {393, 394}}, {{}, {384}, {}}},
        {"two in data 2 follow into the file system", 1032, {1024, 1030}, {{1024, 1025}, {1028, 1029}, {1029, 1031}},
         {{}, {}, {1024, 1030}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 118;
        sc.geometry = PantechDevice();
        sc.imageBlocks = c.imageBlocks;
        sc.features = {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 100},
                       {"Pantech_Skip: Data 1 Size (in blocks)", 10},
                       {"Pantech_Skip: Data 2 Size (in blocks)", 5}};
        sc.badBlocks[1] = c.bad;
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(out.progBlocks, c.imageBlocks);
        EXPECT_TRUE(host().failures.empty());
        for (const auto& p : c.placed) EXPECT_EQ(PhysicalOf(1, p.first), p.second) << p.first;
        const Bytes data = pantechtest::SystemData(c.drives);
        for (u32 p = 0; p < 8; ++p) EXPECT_EQ(PageOf(1, p), pantechtest::PageImage(data, p)) << p;
        // The unused ends are not programmed; a read reaches them as themselves.
        EXPECT_EQ(m_outcome.Find(Pass::Program, 1, 100, 0), nullptr);
        EXPECT_EQ(m_outcome.Find(Pass::Program, 1, 394, 0), nullptr);
        EXPECT_EQ(PhysicalOf(1, 200, Pass::Read), 200u);
        EXPECT_EQ(PhysicalOf(0, 5), 5u);
        Done();
    }
}

TEST_F(Pantech, EnablesAndCounts) {
    SchemeCase sc;
    sc.schemeId = 118;
    sc.geometry = PantechDevice();
    sc.imageBlocks = 8;
    sc.features = {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 384},
                   {"Pantech_Skip: Data 2 Size (in blocks)", 1023}};
    const auto& out = Run(sc);
    ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
    EXPECT_EQ(out.progBlocks, 8u);
    std::vector<u64> off;
    u32 on = 0, commits = 0;
    for (const auto& call : host().calls) {
        if (call.name == "BlockEnableSet" && call.args[2] == 0) off.push_back(call.args[1]);
        if (call.name == "BlockEnableSet" && call.args[2] == 1) ++on;
        if (call.name == "BlockEnableCommit") ++commits;
    }
    // Data 1 size missing: 0, its whole partition off; data 2 fills up to 2047.
    ASSERT_EQ(off.size(), 640u);
    EXPECT_EQ(off.front(), 384u);
    EXPECT_EQ(off.back(), 1023u);
    EXPECT_EQ(on, 1u);
    EXPECT_EQ(commits, 1u);
    Done();

    // D - R bounds the count.
    sc.geometry.maxBad = 1990;
    sc.imageBlocks = 100;
    EXPECT_EQ(Run(sc).progBlocks, 2048u - 1990);
    Done();
}

TEST_F(Pantech, SocketFailuresAndErrors) {
    // 507 listed in drive 1 fit; 508 fail the socket.
    for (u32 count : {507u, 508u}) {
        SCOPED_TRACE(count);
        SchemeCase sc;
        sc.schemeId = 118;
        sc.geometry = PantechDevice();
        sc.geometry.maxBad = 600;
        sc.imageBlocks = 386;
        sc.features = {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 2},
                       {"Pantech_Skip: Data 1 Size (in blocks)", 2}};
        for (u32 b = 0; b < count; ++b) sc.badBlocks[2].push_back(384 + b);
        const auto& out = Run(sc);
        ASSERT_EQ(out.errorStep, Step::None) << out.errorMessage;
        EXPECT_EQ(PhysicalOf(2, 384), 384 + count);
        if (count == 507) {
            EXPECT_TRUE(host().failures.empty());
        } else {
            ExpectFailures({{6, 0x4, 0, 1}});
            const auto log = EventLog();
            EXPECT_NE(std::find(log.begin(), log.end(), "Too many bad blocks for an OKNFS drive record on DUT3"),
                      log.end());
        }
        Done();
    }

    struct Case {
        const char* name;
        schemetest::Geometry geometry;
        std::map<std::string, u32> features;
        std::vector<u32> bad;
        Step step;
        u32 code;
        const char* message;
    } cases[] = {
        {"boot 385", PantechDevice(), {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 385}}, {}, Step::Initialize,
         553, "Too many bytes in Boot and DMSS Code"},
        {"data 1 641", PantechDevice(),
         {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 1}, {"Pantech_Skip: Data 1 Size (in blocks)", 641}}, {},
         Step::Initialize, 553, "Data 1 Size too large"},
        {"data 2 1024", PantechDevice(),
         {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 1}, {"Pantech_Skip: Data 2 Size (in blocks)", 1024}}, {},
         Step::Initialize, 553, "Data 2 Size too large"},
        {"no boot size", PantechDevice(), {}, {}, Step::Initialize, 553, nullptr},
        {"4096-byte pages", PantechDevice(2048, 4096, 128), {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 1}}, {},
         Step::Initialize, 552, nullptr},
        {"1024 blocks", PantechDevice(1024), {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 1}}, {},
         Step::Initialize, 553, nullptr},
        {"full boot partition with a bad block", PantechDevice(),
         {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 384}}, {7}, Step::PowerUp, 553,
         "Device Block in block map exceeds device FS start."},
        {"full data 1 with a bad block", PantechDevice(),
         {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 1}, {"Pantech_Skip: Data 1 Size (in blocks)", 640}},
         {400}, Step::PowerUp, 553, "Device Block in block map exceeds device FS start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeCase sc;
        sc.schemeId = 118;
        sc.geometry = c.geometry;
        sc.imageBlocks = 8;
        sc.features = c.features;
        sc.badBlocks[0] = c.bad;
        const auto& out = Run(sc);
        EXPECT_EQ(out.errorStep, c.step);
        EXPECT_EQ(out.errorCode, c.code);
        if (c.message) {
            EXPECT_EQ(out.errorMessage, c.message);
        }
        Done();
    }
}

}  // namespace
