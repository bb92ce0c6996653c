// The GBBM2 three-block schemes on the stand-in programmer (1024-word
// pages): factory bad blocks on several sockets, erase, program and verify
// through the engine, then each socket's user blocks and metadata blocks.
#include <algorithm>
#include <map>

#include "bbm/xsr/XsrPages.h"
#include "engine/OperationFixture.h"
#include "xsr/BBMgr_Samsung_GBBM2_XSR.h"

namespace enginetest {
namespace {

using namespace xsrtest;
using Strings = std::vector<std::string>;

// D = 24, RBA 16-23, unlocked part from 8: 16 user blocks, metadata at
// logical 16, 17, 18. Bad blocks in the locked part, the unlocked part, at
// R and at D-1.
const u32 kD = 24, kR = 16, kN = 8, kU = 16;
// What a socket is given and what the scheme must make of it: meta holds the physical blocks of
// logical 16, 17 and 18, and replacement covers bad user blocks only. Bad blocks inside the RBA
// have no entry there, as they are just passed over.
struct SocketLayout {
    std::vector<u32> bad;
    u32 meta[3];
    std::map<u32, u32> replacement;
};
// Locked replacements go down from below meta[2], unlocked ones up from above meta[1]. On the last
// socket block 23 is bad, so the LPCB block moves to 22 and bad block 3 to 21, while bad block 10
// takes 18, next after 17. On the third socket a bad 16 pushes both UPCB blocks up by one.
const SocketLayout kLayouts[4] = {
    {{3}, {16, 17, 23}, {{3, 22}}},
    {{10}, {16, 17, 23}, {{10, 18}}},
    {{16}, {17, 18, 23}, {}},
    {{3, 10, 23}, {16, 17, 22}, {{3, 21}, {10, 18}}},
};

// Turns the layouts into jobs for the engine and rebuilds the expected flash content from them.
// The tests program through the engine, then compare raw pages of each socket with composites made
// by the helpers here.
class XsrEndToEnd : public OperationFixture {
protected:
    sim::JobConfig XsrJob(u32 id) {
        UseBlocks(kD);
        sim::JobConfig job = Job(id);
        auto set = [&](const char* name, u32 v) { job.features[name] = sim::FeatureValue::Number(v); };
        set("UBA area: Start block", 0);
        set("Unlocked area: Start block", 8);
        set("RBA area: Start block", kR);
        set("RBA area: Number of blocks", kN);
        set("OS: Start block", 0);
        set("OS: Number of blocks", 1);
        // The bad blocks go into the simulated devices, and the scheme has to find them there.
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = kLayouts[s].bad;
        return job;
    }
    // The image must exist before programming and the devices must be erased first. A failed
    // ASSERT leaves only this helper, so the calling test still runs its own checks.
    void ProgramAndVerify(const sim::JobConfig& job, u32 imageBlocks) {
        MakeImage(imageBlocks);
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
    }
    bool PageErased(int s, u32 block, u32 page) {
        Bytes p = ReadPage(s, block, page);
        return std::all_of(p.begin(), p.end(), [](u8 b) { return b == 0xFF; });
    }
    Bytes Image(u32 block, u32 page) { return Bytes(ImagePage(block, page), ImagePage(block, page) + PageBytes()); }
    // Every user block on its block or replacement.
    void ExpectUserBlocks(int s) {
        // A replaced block must hold the image of its logical number: on socket 3, logical 10 is
        // looked for in block 18.
        for (u32 l = 0; l < kU; ++l) {
            auto it = kLayouts[s].replacement.find(l);
            u32 at = it == kLayouts[s].replacement.end() ? l : it->second;
            EXPECT_TRUE(HoldsImageBlock(s, at, l)) << "socket " << s << " logical " << l;
        }
    }
    // The pages of a metadata block from `from` on are erased.
    void ExpectErasedFrom(int s, u32 block, u32 from) {
        for (u32 p = from; p < Pages(); ++p) EXPECT_TRUE(PageErased(s, block, p)) << s << " " << block << " " << p;
    }
    // The large pages of the formats: built little-endian, pair-swapped.
    const PageShape shape{2048, 2112};
    // The block argument is the number written into the page, which for the first UPCB block is
    // its partner and not itself.
    Bytes Pcb(const char* signature, u32 block) {
        Bytes p = ControlPage(shape, signature, block);
        PutSpareLarge(p, shape);
        return Swap16(p);
    }
    Bytes Map(const Bytes& header, const std::vector<std::pair<u32, u32>>& entries) {
        Bytes p = MapPage(shape, header, entries, kR);
        PutSpareLarge(p, shape);
        return Swap16(p);
    }
    // Selects the bad blocks in from <= b < to. The lookup throws for a block without a
    // replacement, so the range must stay below the RBA. Socket 3 gives {10, 18} for 8 to 16 and
    // {3, 21} for 0 to 8.
    std::vector<std::pair<u32, u32>> Entries(int s, u32 from, u32 to) {
        std::vector<std::pair<u32, u32>> e;
        for (u32 b : kLayouts[s].bad)
            if (b >= from && b < to) e.push_back({b, kLayouts[s].replacement.at(b)});
        return e;
    }
    static std::pair<Bytes, Bytes> First(const Bytes& t) { return {Sector(t, 0), Group(t, 0)}; }
    // The header sector is paired with the spare group of the full map page.
    static std::pair<Bytes, Bytes> Header(const Bytes& t) { return {HeaderSector(t), Group(t, 0)}; }
    static std::pair<Bytes, Bytes> Of(const Bytes& t, u32 n) { return {Sector(t, n), Group(t, n)}; }
    // Sectors 0 and 1 repeat the full map, and sectors 2 and 3 repeat its header sector. All four
    // use the same spare group.
    Bytes MapComposite(const Bytes& t) { return Composite(2112, {First(t), First(t), Header(t), Header(t)}); }
};

TEST_F(XsrEndToEnd, Gbbm2OnFourSockets) {
    ProgramAndVerify(XsrJob(33), kD);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const u32* m = kLayouts[s].meta;
        ExpectUserBlocks(s);
        // The UPCB page names the second UPCB block, while the LPCB page names the very block it
        // is stored in.
        Bytes t0 = Pcb("ULOCKPCH", m[1]), t2 = Pcb("LOCKPCHD", m[2]);
        // The unlocked map takes bad blocks 8 to 15 and the locked map 0 to 7. A socket without a
        // bad block in a range gets a map with no entries.
        Bytes t3 = Map(kHeader, Entries(s, 8, kR)), t4 = Map(kHeader, Entries(s, 0, 8));
        // The LPCB block is logical 18, so sectors 2 and 3 of its first page come from image block
        // 18.
        Bytes image = Image(kU + 2, 0);
        EXPECT_EQ(ReadPage(s, m[0], 0), Composite(2112, {First(t0), First(t0), {}, {}}));
        EXPECT_EQ(ReadPage(s, m[0], 1), MapComposite(t3));
        ExpectErasedFrom(s, m[0], 2);
        // This scheme leaves the second UPCB block erased, although the first one names it.
        ExpectErasedFrom(s, m[1], 0);
        EXPECT_EQ(ReadPage(s, m[2], 0), Composite(2112, {First(t2), First(t2), Of(image, 2), Of(image, 3)}));
        EXPECT_EQ(ReadPage(s, m[2], 1), MapComposite(t4));
        ExpectErasedFrom(s, m[2], 2);
    }
    // The bad block at R holds only its factory mark.
    EXPECT_TRUE(HasFactoryMark(2, 16));
}

TEST_F(XsrEndToEnd, Gbbm2UpcbReadsTheLpcbBlockBackToTheImagesLastBlock) {
    sim::JobConfig job = XsrJob(28);
    // Location 1 takes the image part of the LPCB block from the image's last block, 23, instead
    // of block 18.
    job.features["LPCB location in image file"] = sim::FeatureValue::Number(1);
    ProgramAndVerify(job, kD);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const u32* m = kLayouts[s].meta;
        ExpectUserBlocks(s);
        Bytes t3 = Map(kHeader, Entries(s, 8, kR)), t4 = Map(kHeader, Entries(s, 0, 8));
        for (u32 k : {0u, 1u}) {
            // With k = 0 the page names m[1] and with k = 1 it names m[0], so either block leads
            // to the other.
            Bytes t0 = Pcb("ULOCKPCH", m[1 - k]);
            Bytes image = Image(kU + k, 0);
            EXPECT_EQ(ReadPage(s, m[k], 0), Composite(2112, {First(t0), First(t0), Of(image, 2), Of(image, 3)}));
            // Both UPCB blocks carry the same unlocked map.
            EXPECT_EQ(ReadPage(s, m[k], 1), MapComposite(t3));
            ExpectErasedFrom(s, m[k], 2);
        }
        Bytes t2 = Pcb("LOCKPCHD", m[2]);
        Bytes last = Image(kD - 1, 0);
        EXPECT_EQ(ReadPage(s, m[2], 0), Composite(2112, {First(t2), First(t2), Of(last, 2), Of(last, 3)}));
        EXPECT_EQ(ReadPage(s, m[2], 1), MapComposite(t4));
    }

    // Read socket 3 back: the metadata blocks come along, the LPCB block
    // into the image's last block.
    fpga().SetReg(6, (fpga().Reg32(6) & ~0x300u) | 3u << 8);
    // Keep a copy before the fill. The 0x5A pattern then shows which image pages the read has
    // written.
    const Bytes programmed = image;
    std::fill(image.begin(), image.end(), 0x5A);
    ImagePageInfo r = WholeRequest();
    ASSERT_EQ(nand()->Read(r), 0);
    const u32* m = kLayouts[3].meta;
    for (u32 p = 0; p < Pages(); ++p) {
        // On this socket the LPCB block is physical 22, yet it is read into image block 23.
        EXPECT_EQ(Image(kD - 1, p), ReadPage(3, m[2], p)) << p;
        EXPECT_EQ(Image(kU + 1, p), ReadPage(3, m[1], p)) << p;
        // Image block 18 is the LPCB block's own logical place and must keep the fill pattern,
        // since the read went to block 23 instead.
        EXPECT_EQ(Image(kU + 2, p), Bytes(PageBytes(), 0x5A)) << p;
    }
    // Block 3 is bad on this socket and its data sits in block 21. It must come back at image
    // block 3, which shows that reads follow the replacement.
    EXPECT_EQ(Image(3, 0), Bytes(programmed.begin() + 3 * BlockBytes(), programmed.begin() + 3 * BlockBytes() + PageBytes()));
}

TEST_F(XsrEndToEnd, Gbbm2XsrWithPartitionsAndSectorCodes) {
    sim::JobConfig job = XsrJob(262);
    auto set = [&](const std::string& name, u32 v) { job.features[name] = sim::FeatureValue::Number(v); };
    // Start and Length in bytes: a block is 64 x 2048 = 0x20000 bytes.
    set("Partition Table Format start size", 1);
    set("Partition 1 ID", 0x10);
    set("Partition 1 Attribute", 1);
    set("Partition 1 Start", 0);
    set("Partition 1 Length", 8 * 0x20000);
    set("Partition 2 ID", 0x20);
    set("Partition 2 Attribute", 2);
    set("Partition 2 Start", 8 * 0x20000);
    set("Partition 2 Length", 8 * 0x20000 + 5);
    ProgramAndVerify(job, kD);
    // The second length is 5 bytes over 8 blocks, and the table below still expects 8: the
    // remainder is dropped.
    EXPECT_TRUE(Posted("Partition info number is 2 \n"));
    Bytes parti(2112, 0xFF);
    // The data area is zero-filled around the table while the spare area stays FF.
    std::fill(parti.begin(), parti.begin() + 2048, 0x00);
    // The signature is padded to 8 bytes, followed by the version word 0x00011000 and the
    // partition count, both little-endian.
    Put(parti, 0, {'P', 'A', 'R', 'T', 'I', 0, 0, 0, 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0});
    // An entry is 16 bytes: ID, attribute, start and length as little-endian words. The byte
    // lengths have become blocks, 8 * 0x20000 / 0x20000 = 8.
    Put(parti, 16, {0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0});
    Put(parti, 32, {0x20, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0});
    PutSpareLarge(parti, shape);
    parti = Swap16(parti);
    // Expected in sectors 2 and 3 of the UPCB page. These bytes are already in flash order and are
    // not passed through Swap16.
    Bytes marked(512, 0xFF), markedGroup(16, 0xFF);
    Put(marked, 4, {0x01, 0xF8, 0x00, 0x00});
    markedGroup[4] = 0xFE;
    // The page is taken by value and changed in the copy. The codes go on last, over the finished
    // composite, because they belong to the bytes as stored.
    auto coded = [](Bytes p) {
        GBBM2_XSR_GroupEcc(p.data());
        return p;
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const u32* m = kLayouts[s].meta;
        ExpectUserBlocks(s);
        Bytes t0 = Pcb("ULOCKPCH", m[1]), t2 = Pcb("LOCKPCHD", m[2]);
        // The locked map has a different header from the unlocked one in this scheme.
        Bytes t3 = Map(kHeader, Entries(s, 8, kR)), t4 = Map(kHeaderLocked0, Entries(s, 0, 8));
        EXPECT_EQ(ReadPage(s, m[0], 0),
                  coded(Composite(2112, {First(t0), First(t0), {marked, markedGroup}, {marked, markedGroup}})));
        EXPECT_EQ(ReadPage(s, m[0], 1), coded(MapComposite(t3)));
        // The partition table takes the place of the image data that scheme 33 keeps in sectors 2
        // and 3.
        EXPECT_EQ(ReadPage(s, m[2], 0), coded(Composite(2112, {First(t2), First(t2), First(parti), First(parti)})));
        EXPECT_EQ(ReadPage(s, m[2], 1), coded(MapComposite(t4)));
        ExpectErasedFrom(s, m[0], 2);
        ExpectErasedFrom(s, m[1], 0);
        ExpectErasedFrom(s, m[2], 2);
    }
}

TEST_F(XsrEndToEnd, SocketOverTheMapLimitIsDropped) {
    // D = 140, RBA 9-139 (131 blocks), an image of 133 blocks: 2 user
    // blocks. Socket index 1 has 128 bad blocks, all in the RBA.
    UseBlocks(140);
    // The image counts the RBA as well: 133 - 131 = 2 blocks are left for user data.
    alg_params.img_blocks = 133;
    sim::JobConfig job = Job(33);
    auto set = [&](const char* name, u32 v) { job.features[name] = sim::FeatureValue::Number(v); };
    set("UBA area: Start block", 0);
    set("Unlocked area: Start block", 5);
    set("RBA area: Start block", 9);
    set("RBA area: Number of blocks", 131);
    set("OS: Start block", 0);
    set("OS: Number of blocks", 1);
    // Blocks 10 to 137 make exactly 128 bad blocks, which is already over the limit.
    for (u32 b = 10; b < 138; ++b) Device(job, 1).badBlocks.push_back(b);
    Device(job, 2).badBlocks = {1};
    MakeImage(133);
    // The limit is hit while starting, before anything is programmed.
    StartErased(job);
    EXPECT_TRUE(Posted("Map table is too small for 128 blocks on DUT2 \n"));
    // The mask 0x2 is socket index 1, which the message above calls DUT2.
    EXPECT_EQ(Failures(), Strings{Failure(6, 0x2, 0, 1)});
    // The remaining sockets go on, so both operations still succeed.
    ASSERT_EQ(Program(), 0);
    ASSERT_EQ(Verify(), 0);
    for (int s : {0, 2, 3}) {
        SCOPED_TRACE(s);
        u32 second = 10;
        EXPECT_TRUE(HoldsImageBlock(s, 0, 0));
        // Block 1 is below the unlocked start 5, so socket 2 replaces it from the top of the RBA.
        // The LPCB block holds 139, which leaves 138.
        EXPECT_TRUE(HoldsImageBlock(s, s == 2 ? 138 : 1, 1));
        EXPECT_EQ(ReadPage(s, 9, 0), Composite(2112, {First(Pcb("ULOCKPCH", second)), First(Pcb("ULOCKPCH", second)), {}, {}}));
        EXPECT_FALSE(PageErased(s, 139, 0));
    }
    // Two stored pages for each of the 128 bad blocks and nothing else, so the dropped socket was
    // not programmed.
    EXPECT_EQ(Dev(1).PagesStored(), 2 * 128u);  // only its factory marks
}

}  // namespace
}  // namespace enginetest
