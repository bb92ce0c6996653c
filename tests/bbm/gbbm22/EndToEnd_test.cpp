// The GBBM v2.2 schemes 112 and 95 on the stand-in programmer: the six
// metadata blocks of every socket after program and verify, and a socket
// over the map limit dropped.
#include "bbm/xsr/SixBlockEndToEnd.h"

namespace enginetest {
namespace {

using namespace xsrtest;
using Strings = std::vector<std::string>;

const std::vector<Partition> kParts = {{1, 0x10, 0, 10}, {2, 0x20, 10, 8}};

class Gbbm22EndToEnd : public SixBlockEndToEnd {
protected:
    sim::JobConfig Gbbm22Job(u32 id) {
        sim::JobConfig job = SixJob(id);
        Set(job, "UBA area: Start block", 0);
        Set(job, "EPIAID", 0xCAFE);
        Set(job, "EPIASize", 0x100);
        job.features["EPIAInf1"] = sim::FeatureValue::Text("information one");
        job.features["EPIAInf2"] = sim::FeatureValue::Text("information two");
        Set(job, "NumOfPartEntry", 2);
        SetPartitions(job, kParts);
        return job;
    }
    Bytes Large(Bytes p) {
        PutSpareLarge(p, shape);
        return Swap16(p);
    }
};

TEST_F(Gbbm22EndToEnd, SixMetadataBlocksOnFourSockets) {
    for (u32 id : {112u, 95u}) {
        SCOPED_TRACE(id);
        ProgramAndVerify(Gbbm22Job(id), kSixD);
        EXPECT_TRUE(Failures().empty());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const u32* m = kSixSockets[s].meta;
            ExpectUserBlocks(s, 0, kSixR);
            Bytes t0 = Large(ControlPage(shape, "ULOCKPCH", m[3]));
            Bytes t1 = Large(PartitionPage(shape, 0x00011000, kParts));
            Bytes t2 = Large(ControlPage(shape, "LOCKPCHD", m[5]));
            Bytes t3 = Large(MapSectors(shape, 4, Entries(s, kSixUnlocked, kSixR), kSixR));
            Bytes t4 = Large(MapSectors(shape, 4, Entries(s, 0, kSixUnlocked), kSixR));
            const Bytes none;
            EXPECT_EQ(ReadPage(s, m[2], 0), CodedComposite({{t0, 0}, {t0, 0}, {none, 0}, {none, 0}}));
            EXPECT_EQ(ReadPage(s, m[2], 1), CodedComposite({{t3, 0}, {t3, 0}, {t3, 1}, {t3, 1}}));
            EXPECT_EQ(ReadPage(s, m[4], 0), CodedComposite({{t2, 0}, {t2, 0}, {t1, 0}, {t1, 0}}));
            EXPECT_EQ(ReadPage(s, m[4], 1), CodedComposite({{t4, 0}, {t4, 0}, {t4, 1}, {t4, 1}}));
            ExpectBlankMetadata(s);
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(Gbbm22EndToEnd, SocketOverTheMapLimitIsDropped) {
    // RBA of 261 blocks at 9-269, an image of 263 blocks: 2 user blocks.
    // Socket index 2 has 255 bad blocks, all in the RBA.
    sim::JobConfig job = Gbbm22Job(95);
    UseBlocks(270);
    alg_params.img_blocks = 263;
    for (auto& d : job.devices) d.badBlocks.clear();
    Set(job, "Unlocked area: Start block", 5);
    Set(job, "RBA area: Start block", 9);
    Set(job, "RBA area: Number of blocks", 261);
    for (u32 b = 10; b < 265; ++b) Device(job, 2).badBlocks.push_back(b);
    MakeImage(263);
    StartErased(job);
    EXPECT_TRUE(Posted("Map table is too small for 255 blocks on DUT3 \n"));
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x4, 0, 1)});
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s : {0, 1, 3}) {
        EXPECT_TRUE(HoldsImageBlock(s, 0, 0)) << s;
        EXPECT_TRUE(HoldsImageBlock(s, 1, 1)) << s;
        // Metadata block 2 is block 11: its unlocked PCB page names 12.
        EXPECT_EQ(Slice(Swap16(ReadPage(s, 11, 0)), 0, 12),
                  (Bytes{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 1, 0, 12, 0}))
            << s;
    }
    EXPECT_EQ(Dev(2).PagesStored(), 2 * 255u);  // only its factory marks
}

}  // namespace
}  // namespace enginetest
