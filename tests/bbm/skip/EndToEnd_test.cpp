// The skip schemes on the stand-in programmer: factory bad blocks on
// several sockets, program and verify (or read), then each socket's device.
#include <gtest/gtest.h>

#include <set>

#include "DebugTrace.h"
#include "HccInfoPage.h"
#include "engine/OperationFixture.h"

namespace {

using Strings = std::vector<std::string>;

class SkipEndToEnd : public enginetest::OperationFixture {
protected:
    static const u32 kBlocks = 4;
    void SetUp() override {
        OperationFixture::SetUp();
        MakeImage(kBlocks);
    }

    bool Erased(const std::vector<u8>& page) const {
        for (u8 b : page)
            if (b != 0xFF) return false;
        return true;
    }
    std::vector<u8> ImagePageBytes(u32 block, u32 page) {
        return std::vector<u8>(ImagePage(block, page), ImagePage(block, page) + PageBytes());
    }
    // A request of `blocks` blocks over the given buffer.
    ImagePageInfo RequestInto(std::vector<u8>& buffer) {
        ImagePageInfo r = Request(0, static_cast<u32>(buffer.size() / BlockBytes()));
        r.beg_data_p = buffer.data();
        r.end_data_p = buffer.data() + buffer.size() - 1;
        return r;
    }
    // The socket index that a read takes.
    int ReadSocket() {
        u16 dut = 0;
        theLM_Phapi.ActiveReadDUTGet(&dut);
        return dut - 1;
    }
};

TEST_F(SkipEndToEnd, MlcPagesOfTheFirstBlockStayErased) {
    sim::JobConfig job = Job(98);
    Device(job, 1).badBlocks = {1};
    Device(job, 2).badBlocks = {2, 5};
    Device(job, 3).badBlocks = {3};
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    for (int s = 0; s < 4; ++s)
        for (u32 k = 0; k < kBlocks; ++k)
            for (u32 p = 0; p < Pages(); ++p) {
                auto page = ReadPage(s, KthGoodBlock(s, k), p);
                if (k == 0 && p >= 2 && p <= 5)
                    EXPECT_TRUE(Erased(page)) << "socket " << s << " page " << p;
                else
                    EXPECT_EQ(page, ImagePageBytes(k, p)) << "socket " << s << " block " << k << " page " << p;
            }
}

TEST_F(SkipEndToEnd, BlankImagePagesAreLeftErasedAndStillVerify) {
    sim::JobConfig job = Job(139);
    Device(job, 0).badBlocks = {2};
    Device(job, 2).badBlocks = {1, 3};
    std::fill(ImagePage(1, 7), ImagePage(1, 7) + PageBytes(), 0xFF);
    std::fill(ImagePage(3, 0), ImagePage(3, 0) + PageBytes(), 0xFF);
    std::fill(ImagePage(2, 9), ImagePage(2, 9) + PageBytes() / 2, 0xFF);  // data behind the blank half
    StartErased(job);
    trace().Clear();
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    EXPECT_TRUE(trace().Contains("Page Skip on Blk = 1, Page = 7\n"));
    EXPECT_TRUE(trace().Contains("Page Skip on Blk = 3, Page = 0\n"));
    EXPECT_FALSE(trace().Contains("Page Skip on Blk = 2, Page = 9\n"));
    for (int s = 0; s < 4; ++s) {
        const auto& bad = Device(prog->host.Config(), s).badBlocks;
        // Two pages never written; the bad blocks hold only their marks.
        EXPECT_EQ(Dev(s).PagesStored(), kBlocks * Pages() - 2 + 2 * bad.size()) << s;
        EXPECT_EQ(ReadPage(s, KthGoodBlock(s, 2), 9), ImagePageBytes(2, 9)) << s;
    }
}

TEST_F(SkipEndToEnd, EachSocketCarriesItsOwnInformationPage) {
    sim::JobConfig job = Job(166);
    Device(job, 1).badBlocks = {3};
    Device(job, 2).badBlocks = {1, 7};
    Device(job, 3).badBlocks = {30};
    StartErased(job);
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    const u32 last = Pages() - 1;
    for (int s = 0; s < 4; ++s) {
        const auto& bad = Device(prog->host.Config(), s).badBlocks;
        for (u32 k = 0; k < kBlocks; ++k)
            for (u32 p = 0; p < Pages(); ++p) {
                auto want = k == 0 && p == last ? skiptest::HccInfoPage(bad, PageBytes()) : ImagePageBytes(k, p);
                EXPECT_EQ(ReadPage(s, KthGoodBlock(s, k), p), want) << "socket " << s << " block " << k << " page " << p;
            }
    }
    // A read gives the read socket's device back, its information page
    // included.
    std::vector<u8> back(image.size(), 0x5A);
    ImagePageInfo r = RequestInto(back);
    EXPECT_EQ(nand()->Read(r), 0);
    const int s = ReadSocket();
    std::vector<u8> want = image;
    auto info = skiptest::HccInfoPage(Device(prog->host.Config(), s).badBlocks, PageBytes());
    std::copy(info.begin(), info.end(), want.begin() + last * PageBytes());
    EXPECT_TRUE(back == want) << "read socket " << s;
}

TEST_F(SkipEndToEnd, ReadBackReturnsTheMastersBlocksInPlaceOrMoved) {
    struct Case {
        const char* name;
        std::map<std::string, u32> features;
        // Image block -> device block read; absent: left as it was.
        std::map<u32, u32> read;
    } cases[] = {
        // Blocks 2 to 5 are bad on one socket each: left out everywhere.
        {"in place", {}, {{0, 0}, {1, 1}, {6, 6}, {7, 7}}},
        // Device blocks 4 to 6 into image blocks 0 to 2; the bad blocks are
        // those of the device blocks read.
        {"moved", {{"BBM RB: Move Read Blocks", 1}, {"BBM RB: Read Chip Blocks From", 4}, {"BBM RB: Total Read Blocks", 3}},
         {{2, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::JobConfig job = Job(140);
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        for (int s = 0; s < 4; ++s) Device(job, s).badBlocks = {2u + static_cast<u32>(s)};
        StartPowered(job);
        // The master's contents, in every good block of the read socket.
        const int r = ReadSocket();
        auto masterPage = [&](u32 block, u32 page) {
            std::vector<u8> data(PageBytes());
            for (u32 i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(block * 17 + page * 5 + i * 3);
            return data;
        };
        for (u32 b = 0; b < 8; ++b)
            if (b != 2u + static_cast<u32>(r))
                for (u32 p = 0; p < Pages(); ++p) Dev(r).WritePage(b, p, masterPage(b, p).data());

        std::vector<u8> back(8 * BlockBytes(), 0x5A);
        ImagePageInfo req = RequestInto(back);
        EXPECT_EQ(nand()->Read(req), 0);
        EXPECT_TRUE(Failures().empty());
        for (u32 b = 0; b < 8; ++b)
            for (u32 p = 0; p < Pages(); ++p) {
                std::vector<u8> got(back.begin() + (b * Pages() + p) * PageBytes(),
                                    back.begin() + (b * Pages() + p + 1) * PageBytes());
                auto it = c.read.find(b);
                std::vector<u8> want = it == c.read.end() ? std::vector<u8>(PageBytes(), 0x5A) : masterPage(it->second, p);
                EXPECT_TRUE(got == want) << "image block " << b << " page " << p;
            }
        prog->Disconnect();
        kv = nullptr;
    }
}

TEST_F(SkipEndToEnd, TheSchemesMarkTableDecidesTheScan) {
    sim::JobConfig job = Job(60);
    job.features["Bad Block Marker Offset"] = sim::FeatureValue::Number(7);
    job.image = image;
    Start(job);
    // Bad only where words 0, 5 and 7 all show the mark.
    WriteSpareWords(1, 2, 0, {{0, 0}, {5, 0}, {7, 0}});
    WriteSpareWords(2, 1, 0, {{0, 0}, {5, 0}});
    kv->Initialize();
    kv->PowerUp();
    EXPECT_EQ(PostsStartingWith("Skt3 bad blocks="), Strings{"Skt3 bad blocks= < 1> 2,"});
    EXPECT_EQ(PostsStartingWith("Skt2 bad blocks="), Strings{"Skt2 bad blocks= < 0>"});
    ASSERT_EQ(alg()->Erase(), 0);
    EXPECT_EQ(Program(), 0);
    EXPECT_EQ(Verify(), 0);
    EXPECT_TRUE(Failures().empty());
    const u32 socket1[] = {0, 1, 3, 4};
    for (u32 k = 0; k < kBlocks; ++k) {
        EXPECT_TRUE(HoldsImageBlock(1, socket1[k], k)) << k;
        EXPECT_TRUE(HoldsImageBlock(2, k, k)) << k;
    }
}

TEST_F(SkipEndToEnd, SchemesForOtherDevicesStopAtInitialize) {
    struct Case {
        u32 id;
        std::map<std::string, u32> features;
        const char* message;
    } cases[] = {
        {88, {}, "Only Large page devices supportted by this BBM now"},
        {94, {{"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 2}},
         "Only Large page devices supportted by this BBM now"},
        {107, {{"Blocks of Private Area", 10}}, "Only Large page devices supportted by this BBM now"},
        {150, {}, "device data width specified niether 16 nor 8!?"},
        {84, {}, "device data width specified niether 16 nor 8!?"},
    };
    for (const auto& c : cases) {
        sim::JobConfig job = Job(c.id);
        for (const auto& f : c.features) job.features[f.first] = sim::FeatureValue::Number(f.second);
        Start(job);
        auto e = EXPECT_HOST_ERROR(kv->Initialize(), 553);
        EXPECT_EQ(e.message, c.message) << c.id;
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
