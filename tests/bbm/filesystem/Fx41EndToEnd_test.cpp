// Schemes 210 and 212 end to end on the stand-in programmer (8-bit,
// 2048-byte pages): bad user and reserve blocks on three sockets, erase,
// program and verify, then each device's map pages against scheme 76's
// page with what each scheme changes in the spare.
#include <algorithm>

#include "FlashFxModel.h"
#include "Fx41Model.h"
#include "engine/OperationFixture.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;

// 256 blocks keep a reserve of 6; an image of 32 blocks: U = 26.
constexpr u32 kD = 256, kImage = 32, kR = 6, kU = kImage - kR;

class Fx41EndToEnd : public OperationFixture {
protected:
    void SetUp() override {
        OperationFixture::SetUp();
        UseBlocks(kD);
        alg_params.img_blocks = kImage;
        _parms.data_width = 8;  // the 16-bit form would scan by 76's mark table
        alg_params.mainarea_sz = 2048;
        alg_params.spare_sz = 64;
        MakeImage(kImage);
    }
    std::vector<u32> Bad(int s) { return Device(prog->host.Config(), s).badBlocks; }
};

TEST_F(Fx41EndToEnd, MapPagesOfBothSchemes) {
    for (u32 id : {210u, 212u}) {
        SCOPED_TRACE(id);
        sim::JobConfig job = Job(id);
        Device(job, 0).badBlocks = {};
        Device(job, 1).badBlocks = {7, 255};
        Device(job, 2).badBlocks = {3, 252};
        Device(job, 3).badBlocks = {20};
        StartErased(job);
        ASSERT_EQ(Program(), 0);
        ASSERT_EQ(Verify(), 0);
        EXPECT_TRUE(Failures().empty());
        const ffxmodel::Header h{kD - kR, 17, kR};
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const auto model = ffxmodel::Scheme76(kD, kR, Bad(s));
            for (u32 b = 0; b < kU; ++b) {
                auto it = model.replacement.find(b);
                EXPECT_TRUE(HoldsImageBlock(s, it == model.replacement.end() ? b : it->second, b)) << b;
            }
            for (int copy = 0; copy < 2; ++copy) {
                Bytes want = ffxmodel::Page(2048, 64, h, copy, model.entries, 1);
                if (id == 210)
                    want = fx41model::WithSpare(want, 2048, 1, {});
                else
                    want[2048 + 3] = 0x00;
                EXPECT_EQ(ReadPage(s, model.copy0 + copy, 0), want) << copy;
            }
        }
        prog->Disconnect();
        kv = nullptr;
    }
}

}  // namespace
}  // namespace enginetest
