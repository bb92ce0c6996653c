#include <vector>

#include "HwFixture.h"

using sim::Fpga;

class StreamEngine : public HwFixture {
protected:
    void Make(bool stream = true) {
        sim::JobConfig job;
        job.stream = stream;
        job.image.resize(64 * 1024);
        for (size_t i = 0; i < job.image.size(); ++i) job.image[i] = static_cast<u8>(i * 13 + (i >> 8));
        MakeHw(sim::FpgaKind::Streaming, job);
        SetUpLikeEngine();
    }
    int Ctl(u32 command, u64 position, u32 streamId = 1) {
        stream[0] = 0;
        stream[1] = streamId;
        pos[0] = static_cast<u32>(position >> 32);
        pos[1] = static_cast<u32>(position);
        return host().MassStorageCtl(command, stream, pos, extra);
    }
    u64 Pos() const { return static_cast<u64>(pos[0]) << 32 | pos[1]; }
    std::vector<u8> Ring(u32 offset, u32 bytes) {
        std::vector<u8> out(bytes);
        api->VC_CopyBRAMBuffer(out.data(), bytes, offset, false);
        return out;
    }
    std::vector<u8> Image(u64 at, u32 bytes) {
        const auto& img = host().Config().image;
        return std::vector<u8>(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + bytes));
    }
    u32 stream[2], pos[2], extra[2];
};

TEST_F(StreamEngine, HostStreamPreloadsAHalfAndSectorsFollowRoundTheRing) {
    Make();
    ASSERT_EQ(Ctl(1, 0), 1);
    EXPECT_EQ(stream[1], 1u);
    EXPECT_EQ(Pos(), ~0ull);  // nothing positioned yet

    const u64 p = 4096;
    ASSERT_EQ(Ctl(3, p), 1);
    EXPECT_EQ(api->VC_MassStorageGetCurrentBRAMBuffer(), 0u);
    EXPECT_EQ(Ring(0, 8192), Image(p, 8192));

    api->SD_MassStorageWaitDone();
    api->VC_MassStorageSetAddrWrapMode(true);
    api->VC_MassStorageSetBRAMAddr(8192);
    api->SD_MassStorageLoad(20);  // up to the end of the 0x4800-byte buffer
    api->SD_MassStorageWaitDone();
    api->SD_MassStorageLoad(4);  // and on from its start
    api->SD_MassStorageWaitDone();
    EXPECT_EQ(fpga().counters.vcSectorsLoaded, 24u);
    EXPECT_EQ(Ring(8192, 10240), Image(p + 8192, 10240));
    EXPECT_EQ(Ring(0, 2048), Image(p + 8192 + 10240, 2048));
    EXPECT_EQ(fpga().vcLoadAddr, 2048u * 2);

    // A page that runs across the end of the buffer, programmed from it.
    const u32 a = NANDHardwareAPI::VC_PAGE_RAM_SIZE - 1000;
    u32 words[5];
    const u32 blocks[4] = {7, 7, 7, 7};
    SmAddress(blocks, 0, words);
    api->SM_Clear();
    api->SM_SetSwitchMask(2, 0);
    api->SM_SetNandAddr(words, false);
    api->VC_StartOp(AlgorithmTypes::PROGRAM, 1056, a, true, true, false);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0);
    EXPECT_EQ(fpga().vcCounterA, 2112u);
    EXPECT_EQ(fpga().smBufReadAddr, a / 2);
    std::vector<u8> page(2112), want = Ring(a, 1000), rest = Ring(0, 1112);
    want.insert(want.end(), rest.begin(), rest.end());
    Dev(2).ReadPage(7, 0, page.data());
    EXPECT_EQ(page, want);
    // The same page compared from the buffer.
    api->VC_StartOp(AlgorithmTypes::VERIFY, 1056, a, true, false, false);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0);

    // The run is over: the host gets the position, the next half is preloaded.
    ASSERT_EQ(Ctl(2, p + 512 * 24), 1);
    EXPECT_EQ(api->VC_MassStorageGetCurrentBRAMBuffer(), 1u);
    ASSERT_EQ(Ctl(1, 0), 1);
    EXPECT_EQ(Pos(), p + 8192 + 512 * 24);
    EXPECT_EQ(Ring(8192, 8192), Image(Pos(), 8192));

    EXPECT_EQ(Ctl(3, 64 * 1024 + 1), 0);  // beyond the image
    EXPECT_EQ(Ctl(3, 0, 2), 0);           // another stream
    Make(false);
    EXPECT_EQ(Ctl(1, 0), 0);  // the job streams nothing
}

TEST_F(StreamEngine, ChecksOfTheEngineRegisters) {
    Make();
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_SetBRAM_Mux(1), 32).message, "assert failed: false");
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_DataInputSel(2), 32).message, "assert failed: false");
    api->VC_SetBRAM_Mux(2);
    EXPECT_EQ(fpga().vcControl >> 30, 2u);
    api->VC_DataInputSel(1);
    EXPECT_EQ(fpga().smControl & 0x20000, 0x20000u);
    api->VC_Reset();
    EXPECT_EQ(fpga().vcControl, 15u << 24);  // 16 pages, wrap off, multiplexer 0
    EXPECT_EQ(fpga().smControl, 0u);

    std::vector<u8> buf(8);
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_CopyBRAMBuffer(buf.data(), 6, 0, false), 32).message,
              "assert failed: (nBytes%4)==0");
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_CopyBRAMBuffer(buf.data(), 8, 2, false), 32).message,
              "assert failed: (byte_addr%4)==0");
    fpga().MemWrite32(Fpga::kVcRam + 0x4800 - 4, 0x11223344);
    fpga().MemWrite32(Fpga::kVcRam, 0x55667788);
    api->VC_CopyBRAMBuffer(buf.data(), 8, 0x4800 - 4, true);
    EXPECT_EQ(buf, (std::vector<u8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(fpga().vcCounterB, 8u);

    // The state machine still busy with the last page.
    u32 words[5] = {};
    api->SM_SetSwitchMask(2, 0);
    api->SM_SetNandAddr(words, false);
    api->VC_StartOp(AlgorithmTypes::VERIFY, 16, 0, true, false, false);
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_StartOp(AlgorithmTypes::VERIFY, 16, 0, true, false, false), 32).message,
              "VC_StartOp: SM is busy!");

    // Loads that stay busy or report an error.
    fpga().vcBusyReads = 1000000;
    api->SD_MassStorageLoad(1);
    EXPECT_HOST_ERROR(api->SD_MassStorageLoad(1), 553);
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_MassStorageSetBRAMAddr(0), 553).message, "SM_BUSY\n");
    EXPECT_HOST_ERROR(api->SD_MassStorageWaitDone(), 553);
    fpga().vcBusyReads = 2;
    for (u32 bit = 11; bit <= 13; ++bit) {
        fpga().vcErrorBits = 1u << bit;
        EXPECT_HOST_ERROR(api->SD_MassStorageWaitDone(), 553);
    }
    fpga().vcErrorBits = 0;
    api->SD_MassStorageWaitDone();

    fpga().StickBits(Fpga::kVcLoadAddr, 0x10, 0x10);
    EXPECT_EQ(EXPECT_HOST_ERROR(api->VC_MassStorageSetBRAMAddr(8192), 553).message, "i=000\n");
    fpga().ClearStuckBits();
    fpga().StickBits(Fpga::kVcLoadAddr, 0x7, 0x5);  // the low three bits are not compared
    api->VC_MassStorageSetBRAMAddr(8192);
}
