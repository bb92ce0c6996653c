#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "DevParms.h"
#include "NandDevice.h"
#include "Ose.h"
#include "SAM_KA300U013A_FBGA137.h"

namespace sim {
void PrintTo(const NandCycle& c, std::ostream* os) {
    static const char* kKinds[] = {"cmd", "addr", "in", "out"};
    *os << kKinds[c.kind] << " 0x" << std::hex << c.value;
}
}  // namespace sim

using sim::NandCycle;
using sim::NandDevice;
using sim::NandGeometry;

namespace {

// Drives one device the way the FPGA does, for this device's address form:
// two column cycles (bus words) and three row cycles.
struct Driver {
    NandDevice& dev;
    void Cmd(u8 c) { dev.Command(c); }
    void Address(u32 column, u32 row) {
        const NandGeometry& g = dev.Geometry();
        for (u32 i = 0; i < g.columnCycles; ++i) dev.Address(static_cast<u8>(column >> (8 * i)));
        for (u32 i = 0; i < g.rowCycles; ++i) dev.Address(static_cast<u8>(row >> (8 * i)));
    }
    void RowOnly(u32 row) {
        for (u32 i = 0; i < dev.Geometry().rowCycles; ++i) dev.Address(static_cast<u8>(row >> (8 * i)));
    }
    // Status reads until ready; the number of reads, or 0 when it stays busy.
    u32 WaitReady(u32 limit = 100) {
        Cmd(0x70);
        for (u32 n = 1; n <= limit; ++n)
            if (dev.DataOut() & 0x40) return n;
        return 0;
    }
    void Program(u32 block, u32 page, const std::vector<u16>& words, u32 column = 0) {
        Cmd(0x80);
        Address(column, block * dev.Geometry().pagesPerBlock + page);
        for (u16 w : words) dev.DataIn(w);
        Cmd(0x10);
        WaitReady();
    }
    std::vector<u16> Read(u32 block, u32 page, u32 column, u32 words) {
        Cmd(0x00);
        Address(column, block * dev.Geometry().pagesPerBlock + page);
        Cmd(0x30);
        WaitReady();
        Cmd(0x00);
        std::vector<u16> out;
        for (u32 i = 0; i < words; ++i) out.push_back(dev.DataOut());
        return out;
    }
    void Erase(u32 block) {
        Cmd(0x60);
        RowOnly(block * dev.Geometry().pagesPerBlock);
        Cmd(0xD0);
        WaitReady();
    }
    u16 Status() {
        Cmd(0x70);
        return dev.DataOut();
    }
};

NandGeometry Small() {
    NandGeometry g;
    g.blocks = 16;
    return g;
}

}  // namespace

TEST(NandDevice, GeometryComesFromTheDeviceTables) {
    NandGeometry g = NandGeometry::FromDeviceTables(_parms, alg_params);
    EXPECT_EQ(g.blocks, 4096u);
    EXPECT_EQ(g.pagesPerBlock, 64u);
    EXPECT_EQ(g.mainBytes, 2048u);
    EXPECT_EQ(g.spareBytes, 64u);
    EXPECT_EQ(g.busWidth, 16u);
    EXPECT_EQ(g.columnCycles, 2u);
    EXPECT_EQ(g.rowCycles, 3u);
    EXPECT_TRUE(g.twoCommandRead);
    EXPECT_EQ(g.readyBit, 0x40);
    EXPECT_EQ(g.mfrId, 0xEC);
    EXPECT_EQ(g.devId, 0xBC);
    EXPECT_EQ(g.PageWords(), 1056u);
}

TEST(NandDevice, IdWordsDriveTheUpperByteLow) {
    struct Case {
        const char* what;
        bool absent;
        bool idSet;
        std::vector<u16> expected;
    } cases[] = {
        {"this device", false, false, {0x00EC, 0x00BC, 0x0010, 0x0095, 0x0054}},
        {"wrong device", false, true, {0x0098, 0x00DC, 0x0010}},
        {"empty socket holds the address byte", true, false, {0x0000, 0x0000}},
    };
    for (const auto& c : cases) {
        NandDevice dev(Small());
        dev.faults.absent = c.absent;
        dev.faults.idSet = c.idSet;
        dev.faults.mfrId = 0x98;
        dev.faults.devId = 0xDC;
        for (int pass = 0; pass < 2; ++pass) {  // a new 0x90 starts the ID again
            dev.Command(0x90);
            dev.Address(0x00);
            for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(dev.DataOut(), c.expected[i]) << c.what << " " << i;
        }
    }
}

TEST(NandDevice, ProgramOnlyClearsBitsAndEraseSetsAllOnes) {
    NandDevice dev(Small());
    Driver d{dev};
    EXPECT_TRUE(dev.PageErased(3, 5));
    d.Program(3, 5, {0xF0F0, 0x1234, 0xFFFF});
    d.Program(3, 5, {0x0FFF, 0xFFFF, 0x00FF});
    EXPECT_EQ(d.Read(3, 5, 0, 4), (std::vector<u16>{0x00F0, 0x1234, 0x00FF, 0xFFFF}));
    // Data at a column: a spare-area write leaves the main area erased.
    d.Program(3, 6, {0xA5A5}, 1024);
    EXPECT_EQ(d.Read(3, 6, 1023, 3), (std::vector<u16>{0xFFFF, 0xA5A5, 0xFFFF}));
    u8 page[2112];
    dev.ReadPage(3, 5, page);
    EXPECT_EQ(page[0], 0x00);  // image byte order: high byte first
    EXPECT_EQ(page[1], 0xF0);
    EXPECT_FALSE(dev.BlockErased(3));
    d.Erase(3);
    EXPECT_TRUE(dev.BlockErased(3));
    EXPECT_EQ(d.Read(3, 5, 0, 2), (std::vector<u16>{0xFFFF, 0xFFFF}));
    EXPECT_EQ(dev.counters.pagesProgrammed, 3u);
    EXPECT_EQ(dev.counters.blocksErased, 1u);
    EXPECT_EQ(dev.PagesStored(), 0u);
}

TEST(NandDevice, BusyLastsItsPollsOrItsTime) {
    struct Case {
        const char* what;
        void (*start)(Driver&);
        u32 sim::NandTiming::*polls;
    } cases[] = {
        {"reset", [](Driver& d) { d.Cmd(0xFF); }, &sim::NandTiming::resetPolls},
        {"read", [](Driver& d) { d.Cmd(0x00); d.Address(0, 7); d.Cmd(0x30); }, &sim::NandTiming::readPolls},
        {"program", [](Driver& d) { d.Cmd(0x80); d.Address(0, 7); d.dev.DataIn(0); d.Cmd(0x10); },
         &sim::NandTiming::programPolls},
        {"erase", [](Driver& d) { d.Cmd(0x60); d.RowOnly(64); d.Cmd(0xD0); }, &sim::NandTiming::erasePolls},
    };
    for (const auto& c : cases) {
        for (u32 polls : {1u, 5u}) {
            NandDevice dev(Small());
            dev.timing.*c.polls = polls;
            Driver d{dev};
            c.start(d);
            EXPECT_EQ(d.WaitReady(), polls) << c.what;
            EXPECT_EQ(d.Status(), 0x00E0) << c.what;  // ready, array ready, not protected, passed
        }
    }
    // Virtual time ends it as well.
    NandDevice dev(Small());
    dev.timing.erasePolls = 1000000;
    Driver d{dev};
    d.Cmd(0x60);
    d.RowOnly(64);
    d.Cmd(0xD0);
    EXPECT_EQ(d.Status() & 0x40, 0);
    sim::Ose::Instance().AdvanceUs(dev.timing.eraseUs);
    EXPECT_EQ(d.Status() & 0x40, 0x40);
}

TEST(NandDevice, ReadSequencesTheEngineUses) {
    NandDevice dev(Small());
    Driver d{dev};
    d.Program(1, 2, {0x1111, 0x2222});
    d.Program(0, 0, {0xAAAA});
    // The scan: spare word 0 read after the status polls, back to data with 0x00.
    d.Program(1, 3, {0x0000}, 1024);
    EXPECT_EQ(d.Read(1, 3, 1024, 1), std::vector<u16>{0x0000});
    // Unconfirmed 0x00 and address, status, 0x00: no page is read, the
    // register still holds the last page.
    u64 reads = dev.counters.pagesRead;
    d.Read(1, 2, 0, 1);
    ++reads;
    d.Cmd(0x00);
    d.Address(0, 0);
    EXPECT_EQ(d.WaitReady(), 1u);
    d.Cmd(0x00);
    EXPECT_EQ(dev.DataOut(), 0x1111);
    EXPECT_EQ(dev.counters.pagesRead, reads);
    // A second 0x30 after the return to data output keeps the loaded page.
    d.Read(0, 0, 0, 0);
    d.Cmd(0x30);
    EXPECT_EQ(dev.DataOut(), 0xAAAA);
    EXPECT_EQ(dev.counters.pagesRead, reads + 1);
    // Past the page end the bus reads erased.
    EXPECT_EQ(d.Read(0, 0, 1055, 2), (std::vector<u16>{0xFFFF, 0xFFFF}));
}

TEST(NandDevice, PageLoadsAfterTheAddressWithoutTheConfirmCommand) {
    NandGeometry g = Small();
    g.twoCommandRead = false;
    NandDevice dev(g);
    Driver d{dev};
    d.Program(2, 0, {0x1234}, 1025);
    d.Cmd(0x50);  // the spare area: column 1 is spare word 1
    d.Address(1, 2 * 64);
    EXPECT_EQ(dev.counters.pagesRead, 1u);
    EXPECT_EQ(d.Status() & 0x40, 0);  // busy after the address
    d.WaitReady();
    d.Cmd(0x50);
    EXPECT_EQ(dev.DataOut(), 0x1234);
}

TEST(NandDevice, EightBitDeviceCountsColumnsInBytes) {
    NandGeometry g = Small();
    g.busWidth = 8;
    NandDevice dev(g);
    Driver d{dev};
    d.Program(1, 1, {0x12, 0x34}, 2048);
    EXPECT_EQ(d.Read(1, 1, 2048, 3), (std::vector<u16>{0x0012, 0x0034, 0x00FF}));
    d.Cmd(0x70);
    EXPECT_EQ(dev.DataOut(), 0x00E0);  // the upper lanes hold the last value driven
}

TEST(NandDevice, InjectedFaults) {
    struct Case {
        const char* what;
        void (*inject)(sim::NandFaults&);
        void (*check)(NandDevice&, Driver&);
    } cases[] = {
        {"program fail",
         [](sim::NandFaults& f) { f.programFail.insert(2 * 64 + 1); },
         [](NandDevice& dev, Driver& d) {
             d.Program(2, 1, {0x0000});
             EXPECT_EQ(d.Status(), 0x00E1);
             EXPECT_TRUE(dev.PageErased(2, 1));
             d.Program(2, 2, {0x0000});  // the next page passes
             EXPECT_EQ(d.Status(), 0x00E0);
         }},
        {"erase fail",
         [](sim::NandFaults& f) { f.eraseFail.insert(2); },
         [](NandDevice& dev, Driver& d) {
             d.Program(2, 0, {0x0000});
             d.Erase(2);
             EXPECT_EQ(d.Status(), 0x00E1);
             EXPECT_FALSE(dev.BlockErased(2));
             d.Cmd(0xFF);  // a reset clears the fail bit
             d.WaitReady();
             EXPECT_EQ(d.Status(), 0x00E0);
         }},
        {"bit flip on read",
         [](sim::NandFaults& f) { f.bitFlips[2 * 64 + 3] = {{1, 0}, {2048, 7}}; },
         [](NandDevice& dev, Driver& d) {
             EXPECT_EQ(d.Read(2, 3, 0, 1), std::vector<u16>{0xFFFE});
             EXPECT_EQ(d.Read(2, 3, 1024, 1), std::vector<u16>{0x7FFF});
             EXPECT_EQ(d.Read(2, 3, 0, 1), std::vector<u16>{0xFFFE});  // every read
             EXPECT_TRUE(dev.PageErased(2, 3));
             EXPECT_EQ(d.Read(2, 4, 0, 1), std::vector<u16>{0xFFFF});
         }},
        {"stuck busy",
         [](sim::NandFaults& f) { f.stuckBusy.insert(2 * 64 + 5); },
         [](NandDevice& dev, Driver& d) {
             d.Program(2, 4, {0});
             EXPECT_NE(d.WaitReady(), 0u);
             d.Program(2, 5, {0});
             EXPECT_EQ(d.WaitReady(1000), 0u);
             d.Cmd(0xFF);
             EXPECT_EQ(d.WaitReady(1000), 0u);  // the device hangs until power goes off
             dev.PowerCycle();
             EXPECT_EQ(d.WaitReady(), 1u);
         }},
        {"stuck busy at an erase of its block",
         [](sim::NandFaults& f) { f.stuckBusy.insert(3 * 64 + 9); },
         [](NandDevice&, Driver& d) {
             d.Erase(3);
             EXPECT_EQ(d.WaitReady(1000), 0u);
         }},
        {"absent",
         [](sim::NandFaults& f) { f.absent = true; },
         [](NandDevice& dev, Driver& d) {
             d.Cmd(0x70);
             EXPECT_EQ(dev.DataOut(), 0x0070);  // what the lane held last
             d.Program(1, 0, {0x1234});
             EXPECT_TRUE(dev.PageErased(1, 0));
             EXPECT_EQ(dev.counters.pagesProgrammed, 0u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NandDevice dev(Small());
        c.inject(dev.faults);
        Driver d{dev};
        c.check(dev, d);
    }
}

TEST(NandDevice, FactoryMarkIsSpareWordZeroOfTheFirstTwoPages) {
    NandDevice dev(Small());
    Driver d{dev};
    dev.MarkFactoryBad(5);
    for (u32 page : {0u, 1u}) EXPECT_EQ(d.Read(5, page, 1024, 2), (std::vector<u16>{0x0000, 0xFFFF}));
    EXPECT_EQ(d.Read(5, 2, 1024, 1), std::vector<u16>{0xFFFF});
    EXPECT_EQ(d.Read(5, 0, 0, 1), std::vector<u16>{0xFFFF});
}

TEST(NandDevice, CountsAndLogsEveryCycle) {
    NandDevice dev(Small());
    std::vector<NandCycle> log;
    dev.SetLog(&log);
    Driver d{dev};
    d.Program(0, 1, {0xBEEF});
    EXPECT_EQ(log, (std::vector<NandCycle>{{NandCycle::Command, 0x80},
                                           {NandCycle::Address, 0x00},
                                           {NandCycle::Address, 0x00},
                                           {NandCycle::Address, 0x01},
                                           {NandCycle::Address, 0x00},
                                           {NandCycle::Address, 0x00},
                                           {NandCycle::DataIn, 0xBEEF},
                                           {NandCycle::Command, 0x10},
                                           {NandCycle::Command, 0x70},
                                           {NandCycle::DataOut, 0x0080},
                                           {NandCycle::DataOut, 0x0080},
                                           {NandCycle::DataOut, 0x00E0}}));
    EXPECT_EQ(dev.counters.commandCycles, 3u);
    EXPECT_EQ(dev.counters.addressCycles, 5u);
    EXPECT_EQ(dev.counters.dataInCycles, 1u);
    EXPECT_EQ(dev.counters.dataOutCycles, 3u);
    EXPECT_EQ(dev.counters.statusReads, 3u);
    dev.Command(0x85);
    EXPECT_EQ(dev.counters.unknownCommands, 1u);
}

TEST(NandDevice, StorageIsSparseAndSharedBetweenSockets) {
    sim::PageStore store;
    NandGeometry g;  // the whole device
    NandDevice a(g, &store), b(g, &store);
    EXPECT_EQ(a.PagesStored(), 0u);
    std::vector<u8> page(g.PageBytes(), 0x5A);
    a.WritePage(4095, 63, page.data());
    b.WritePage(4095, 63, page.data());
    std::vector<u8> erased(g.PageBytes(), 0xFF);
    a.WritePage(100, 0, erased.data());  // all ones programs nothing
    EXPECT_EQ(a.PagesStored(), 1u);
    EXPECT_EQ(store.pagesAllocated, 1u);
    page[7] = 0x00;
    b.WritePage(4095, 63, page.data());  // b's copy changes, a's stays
    std::vector<u8> out(g.PageBytes());
    a.ReadPage(4095, 63, out.data());
    EXPECT_EQ(out[7], 0x5A);
    b.ReadPage(4095, 63, out.data());
    EXPECT_EQ(out[7], 0x00);
}
