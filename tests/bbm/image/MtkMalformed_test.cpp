// What the MTK schemes do with set-ups they cannot serve and with malformed
// image data: every row ends in its error, or in the failure of the sockets
// concerned, never in a crash, an overrun or a hang.
#include <gtest/gtest.h>

#include "MtkCases.h"

namespace {

using namespace mtktest;

// Mode 3 on a small device: three code partitions.
SchemeCase Mode3(const char* name, std::map<std::string, u32> more = {}) {
    // The start and size pairs cover blocks 1-3, 4-5 and 6-8, without gap or overlap, so a row
    // built on this fails for the one thing it changes. Extra features go in through more.
    return WctCase(name, 178, SmallPage(8), WctFeatures(3, {{1, 3, 0, 0}, {4, 2, 0, 0}, {6, 3, 0, 0}}, more));
}
// Mode 3 with an FMD4 area of one region at 10 and the map table at image
// block 290, page 1 (the pattern page before it).
SchemeCase Fmd4(const char* name, std::vector<u32> table, std::map<std::string, u32> more = {}) {
    // Two pages per block, which is why the default table offset below multiplies the page size by
    // 2 for each block and then adds one page.
    schemetest::Geometry g = SmallPage(8, 300, 2);
    std::map<std::string, u32> f = {{"FielSystem Start Block", 10},
                                    {"FielSystem Start Physical Block", 10},
                                    {"FileSystem Physical number of Blocks", 256},
                                    {"Map Table Offset", 290 * g.PageBytes() * 2 + g.PageBytes()}};
    // Assigning by key lets a row replace any default above as well as add new features.
    for (auto& m : more) f[m.first] = m.second;
    // Read after the overrides, so the table is written at the same offset that the scheme is told
    // to read.
    const u32 offset = f["Map Table Offset"];
    // Code fills blocks 1-4 and 5-7, which keeps it clear of the file system at 10.
    SchemeCase c = WctCase(name, 178, g, WctFeatures(3, {{1, 4, 0, 0}, {5, 3, 0, 0}}, f));
    // The lambda runs after this function has returned, so table and offset are captured by copy.
    // Changing Map Table Offset later through With would therefore not move the written table;
    // pass it in more instead.
    c.editImage = [=](std::vector<u8>& image) {
        const auto bytes = BE32s(table);
        // Some rows give an offset past the image, such as 0x7FFFFFF0. Without this test the
        // unsigned subtraction below would wrap and the copy would run out of bounds in the test
        // itself. A table that starts inside the image but is too long is cut at the image end.
        if (offset < image.size())
            std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), image.size() - offset),
                      image.begin() + offset);
    };
    return c;
}
// A map table of l entries 0 to l - 1.
std::vector<u32> FullTable(u32 l) {
    // The first word is the entry count, so the result has l + 1 words: FullTable(240) gives 240,
    // 0, 1, up to 239. In one region with room for 244 logical blocks that leaves 4 spare, the
    // limit named in the expected message of the row with five bad blocks.
    std::vector<u32> t = {l};
    for (u32 j = 0; j < l; ++j) t.push_back(j);
    return t;
}
// Puts the image first and defaults the partitions and scheme id, since most rows vary just the
// image. The V306 rows pass 185 as the id.
SchemeCase Fmd5(const char* name, const Fmd5Image& img, std::vector<Part> parts = Fmd5Parts(), u32 id = 178) {
    return Fmd5Case(name, id, parts, img);
}
// Applies one edit to a default Fmd5Image and returns it by value, so rows share no state and each
// differs from the default image just in what its lambda touches.
template <class Edit>
Fmd5Image Fmd5With(Edit edit) {
    Fmd5Image img;
    edit(img);
    return img;
}
// The id also picks the feature layout: 157 passes true to OlderFeatures, 99 passes false. With
// the default 64 blocks, a partition of 5 blocks at 60 ends at 65 and is refused; rows with a
// 256-block file system at 10 need 300 blocks.
SchemeCase Older(const char* name, u32 id, const std::vector<OldPart>& parts, std::map<std::string, u32> more = {},
                 u32 blocks = 64) {
    return WctCase(name, id, SmallPage(8, blocks), OlderFeatures(id == 157, parts, more));
}
// Takes the case by value and edits that copy after the builder has finished. This is how rows
// change what the builders have no argument for, such as the geometry, the bad blocks or the image
// length, or remove a feature.
template <class Edit>
SchemeCase With(SchemeCase c, Edit edit) {
    edit(c);
    return c;
}

// A case that has to stop in Initialize, with the exact code and text it must report.
struct Refusal {
    SchemeCase c;
    // 553 goes with refused parameters and with a map table running past the image; 552 goes with
    // bad region headers, a map table count above the regions' capacity, and an image too short
    // for the layout.
    u32 code;
    std::string message;
};

class MtkMalformed : public MtkHarness {};

// Each row breaks one rule and is run as a job of its own. The text is compared exactly, so a row
// also proves which check fires first when its data breaks several rules.
TEST_F(MtkMalformed, SetUpsAndImagesRefusedAtInitialize) {
    // Mode 1 is refused with two code partitions plus a file system, and also with four partitions
    // of which none has the 0x04 flag; mode 2 is refused with a single partition.
    const char* kTooFew = "Too few code partitions for the FOTA pages of this format mode.";
    // The header sits at block 16, where the file-system partition starts in the partition lists
    // written out below.
    const char* kRegion = "FMD5 region header at block 16: ";
    // The FMD5 rows rely on the order of the header checks. An all-ones header also has an
    // impossible group count, yet must report the region passing its partition, so that bound is
    // tested before the group count. An all-zero header also has a table size under 16, yet must
    // report the group count, so that comes before the table size. Reordering these checks in the
    // scheme changes the expected texts.
    const std::vector<Refusal> rows = {
        {With(Mode3("no partitions"), [](SchemeCase& c) { c.features["Max Partitions"] = 0; }), 553,
         "Image Error: Number of Partitions set to 0."},
        {With(Mode3("17 partitions"), [](SchemeCase& c) { c.features["Max Partitions"] = 17; }), 553,
         "Max Partitions exceeds 16."},
        {With(Mode3("mode 0"), [](SchemeCase& c) { c.features["Feature set"] = 4; }), 553,
         "Format mode 0 is not supported: it maps no block."},
        {Mode3("FMD5 in mode 3", {{"FMD Version", 0x500}}), 553, "FMD5 is supported in format mode 1 only."},
        {WctCase("mode 1, FMD4 and a file system", 178, SmallPage(8),
                 WctFeatures(1, {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, 0x04, 0}})),
         553, "Format 3 does not use FMD4x \n"},
        {Fmd5("mode 1 with two code partitions", Fmd5Image(), {{1, 2, 0, 0}, {3, 2, 0, 0}, {16, 20, 0x04, 0}}), 553,
         kTooFew},
        {Fmd5("mode 1 without a file-system partition", Fmd5Image(), {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0},
                                                                      {7, 3, 0, 0}}),
         553, kTooFew},
        {WctCase("mode 2 with one code partition", 178, SmallPage(8), WctFeatures(2, {{1, 3, 0, 0}})), 553, kTooFew},
        {With(Mode3("main under 512 bytes"), [](SchemeCase& c) { c.geometry.mainWords = 256; }), 553,
         "Page size not supported by the MTK spare layout."},
        {With(Mode3("spare under the layout"),
              [](SchemeCase& c) {
                  // The whole geometry is replaced first; set the other way round, the reduced
                  // spare size would be overwritten.
                  c.geometry = LargePage(8);
                  c.geometry.spareWords = 60;
              }),
         553, "Page size not supported by the MTK spare layout."},
        {WctCase("partition past the device", 178, SmallPage(8), WctFeatures(3, {{1, 3, 0, 0}, {60, 5, 0, 0}})), 553,
         "Partition Address exceeds device size."},
        {WctCase("start past the device", 178, SmallPage(8), WctFeatures(3, {{1, 3, 0, 0}, {65, 0, 0, 0}})), 553,
         "Partition Address exceeds device size."},
        {Fmd5("U-Image not last", Fmd5Image(),
              {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x10, 0}, {10, 3, 0, 0}, {16, 20, 0x04, 0}}),
         553, "U-Image is not the last code image"},
        {Fmd5("V306: B-Image not last", Fmd5Image(),
              {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x80, 0}, {10, 3, 0x80, 0}, {16, 20, 0x04, 0}}, 185),
         553, "B-Image is not the last code image"},
        {Fmd5("V306: U-Image without a B-Image last", Fmd5Image(),
              {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x10, 0}, {10, 3, 0, 0}, {16, 20, 0x04, 0}}, 185),
         553, "U-Image is not the last code image"},
        {Fmd4("table offset before a whole page", {5, 0, 1, 2, 3, 4}, {{"Map Table Offset", 100}}), 553,
         "Map Table Offset lies outside the image."},
        {Fmd4("table offset past the image", {5, 0, 1, 2, 3, 4}, {{"Map Table Offset", 0x7FFFFFF0}}), 553,
         "Map Table Offset lies outside the image."},
        {Fmd4("table past the image", {240, 0}, {{"Map Table Offset", 291 * 1056 + 100}}), 553,
         "Map table exceeds the image."},
        {Fmd4("more logical blocks than 244 a region", {245}), 552,
         "FS logical blocks of the map table exceed the regions' capacity."},
        {Fmd4("all-ones map table", std::vector<u32>(8, 0xFFFFFFFF)), 552,
         "FS logical blocks of the map table exceed the regions' capacity."},
        {Fmd4("FS area past the device", {5, 0, 1, 2, 3, 4}, {{"FielSystem Start Physical Block", 100}}), 553,
         "FS area exceeds device size."},
        {With(Fmd5("ex-header past its block", Fmd5Image()),
              [](SchemeCase& c) { c.features["Ex-Header Addr"] = 4 * 512 - 100; }),
         553, "Ex-Header Addr exceeds the main data of its block."},
        {With(Fmd5("ex-header block past the image", Fmd5Image()),
              [](SchemeCase& c) { c.features["Ex-Header Block"] = 3 | (200u << 16); }),
         553, "Ex-Header Block lies past the image."},
        {Fmd5("no group", Fmd5With([](Fmd5Image& i) { i.header0[1] = 0; })), 552,
         std::string(kRegion) + "group count out of range."},
        {Fmd5("257 groups", Fmd5With([](Fmd5Image& i) { i.header0[1] = 257; })), 552,
         std::string(kRegion) + "group count out of range."},
        {Fmd5("more data blocks than entries", Fmd5With([](Fmd5Image& i) { i.header0[3] = 12; })), 552,
         std::string(kRegion) + "list counts out of range."},
        {Fmd5("reserve start past the list", Fmd5With([](Fmd5Image& i) { i.header0[5] = 11; })), 552,
         std::string(kRegion) + "list counts out of range."},
        {Fmd5("data entry of a group past the count", Fmd5With([](Fmd5Image& i) { i.list0[2] = 42 << 8 | 2; })), 552,
         std::string(kRegion) + "group out of range."},
        {Fmd5("data group past the table's slots", Fmd5With([](Fmd5Image& i) {
                  // With nine groups, group 8 is within the count, so the entry passes that test
                  // and reaches the limit on the table's slots. Without this line the row would
                  // repeat the previous one.
                  i.header0[1] = 9;
                  // A list entry holds the block in its upper bits and the group in its low byte:
                  // 42 << 8 | 8 is 10760, block 42 in group 8.
                  i.list0[2] = 42 << 8 | 8;
              })),
         552, std::string(kRegion) + "group out of range."},
        {Fmd5("list past its block", Fmd5With([](Fmd5Image& i) { i.header0[2] = 600; })), 552,
         std::string(kRegion) + "list passes its block."},
        {Fmd5("list naming a block past the device", Fmd5With([](Fmd5Image& i) { i.list0[8] = 200 << 8; })), 552,
         std::string(kRegion) + "list names a block past the device."},
        {Fmd5("table under 16 bytes", Fmd5With([](Fmd5Image& i) { i.header0[7] = 15; })), 552,
         std::string(kRegion) + "mapping table size out of range."},
        {Fmd5("table past its block", Fmd5With([](Fmd5Image& i) { i.header0[7] = 4 * 512 + 1; })), 552,
         std::string(kRegion) + "mapping table size out of range."},
        {Fmd5("region past its partition", Fmd5With([](Fmd5Image& i) { i.header0[0] = 30; })), 552,
         std::string(kRegion) + "region passes its partition."},
        {Fmd5("all-zero region header", Fmd5With([](Fmd5Image& i) { i.header0.assign(12, 0); })), 552,
         std::string(kRegion) + "group count out of range."},
        {Fmd5("all-ones region header", Fmd5With([](Fmd5Image& i) { i.header0.assign(12, 0xFFFFFFFF); })), 552,
         std::string(kRegion) + "region passes its partition."},
        {With(Fmd5("image ending in the file system", Fmd5Image()), [](SchemeCase& c) { c.imageBlocks = 20; }), 552,
         "Image too short: the MTK layout reads past its end."},
        {Older("99: a missing feature", 99, {{0, 3, 1, 0, 0}}, {}), 553, "Missing parameter: MTK Partition 7 MFlag"},
        {Older("99: no code partition", 99, {{0, 3, 0, 0, 0}}), 553,
         "No code partition: partition 1 has CodeFlag 0."},
        {Older("99: more logical blocks than 244 a region", 99, {{0, 3, 1, 0, 0}, {10, 256, 0, 245, 0}}, {}, 300), 553,
         "FS logical blocks exceed the capacity of the FS regions."},
        {Older("99: a partition past the device", 99, {{0, 3, 1, 0, 0}, {60, 5, 1, 0, 0}}), 553,
         "Partition Address exceeds device size."},
        {With(Older("99: region table past the image", 99, {{0, 3, 1, 0, 0}, {10, 256, 0, 5, 0}}, {}, 300),
              [](SchemeCase& c) { c.imageBlocks = 15; }),
         552, "Image too short: the MTK layout reads past its end."},
        {Older("157: a code partition after the slots", 157,
               {{0, 1, 1, 0, 0}, {1, 1, 1, 0, 0}, {2, 2, 1, 0, 4}, {6, 2, 2, 0, 0}, {8, 2, 1, 0, 0}},
               {{"Feature set", 0}}),
         553, "Partition slots need CodeFlag 1 on every code partition."},
        {Older("157: one code partition in the full form", 157, {{0, 3, 1, 0, 0}}, {{"Feature set", 0}}), 553,
         "Too few code partitions for the FOTA pages of the full form."},
        {With(Older("157: no Version", 157, {{0, 3, 1, 0, 0}, {3, 2, 1, 0, 0}}),
              [](SchemeCase& c) { c.features.erase("Version"); }),
         553, "Missing parameter: Version"},
    };
    for (const auto& row : rows) {
        SchemeCase c = row.c;
        // The builder delivers this feature, so it has to be removed here. The row is recognised
        // by its expected message; if that text is changed in the table, this condition must
        // change too, or nothing is erased.
        if (row.message == "Missing parameter: MTK Partition 7 MFlag") c.features.erase("MTK Partition 7 MFlag");
        const auto& out = Run(c);
        EXPECT_EQ(out.errorStep, Step::Initialize) << c.name;
        EXPECT_EQ(out.errorCode, row.code) << c.name;
        EXPECT_EQ(out.errorMessage, row.message) << c.name;
        // A refusal concerns the whole job and must not also be booked as a failure of single
        // sockets.
        EXPECT_TRUE(host().failures.empty()) << c.name;
        // Buffers are counted after the teardown, so that what remains is a leak from the aborted
        // Initialize. It also clears the way for the next row.
        Destroy();
        EXPECT_EQ(host().MemBufLive(), 0u) << c.name << ": host memory left";
    }
}

// More than 256 regions do not fit the remap records' region byte.
TEST_F(MtkMalformed, MoreThan256RegionsAreRefused) {
    // One page per block, so block b starts at b * PageBytes() and its header can be written there
    // directly.
    schemetest::Geometry g = SmallPage(8, 300, 1);
    // The file system has 260 blocks from 10 to 269, a few more than needed to pass the limit.
    SchemeCase c = WctCase("257 regions", 178, g,
                           WctFeatures(1, {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, 0, 0}, {10, 260, 0x04, 0}},
                                       {{"FMD Version", 0x500}}));
    c.editImage = [=](std::vector<u8>& image) {
        PutSeen(image, 4, BE32s({0, 1, 2, 3}), false);
        // Every block becomes a region of its own: one group, two list entries, the smallest
        // accepted table size of 16, then two entries naming block b itself in group 0. Each
        // header is valid alone, so the count is what fails. Regions 1 to 256 take blocks 10 to
        // 265, and the 257th is met at 266, the block in the message.
        for (u32 b = 10; b < 270; ++b)
            PutSeen(image, b * g.PageBytes(), BE32s({0, 1, 2, 0, 0, 0, 0, 16, 0, 0, 0, 0, b << 8, b << 8}), false);
    };
    const auto& out = Run(c);
    EXPECT_EQ(out.errorCode, 552u);
    EXPECT_EQ(out.errorMessage, "FMD5 region header at block 266: more than 256 regions.");
}

// Layouts the schemes serve although they look odd.
TEST_F(MtkMalformed, AbsentPartitionsAndEqualSlotFormsAreServed) {
    // A start of 0xFFFFFFFF marks a partition as absent, so its size of 1000 must not be held
    // against the device. The second case has a code partition with flag 2, which is refused when
    // a partition uses a slot; here the slot fields are all 0 and it must pass.
    for (const SchemeCase& c :
         {WctCase("an absent partition with a size", 178, SmallPage(8),
                  WctFeatures(3, {{1, 3, 0, 0}, {4, 2, 0, 0}, {0xFFFFFFFF, 1000, 0, 0}})),
          Older("157 full form without slots", 157, {{0, 1, 1, 0, 0}, {1, 2, 1, 0, 0}, {3, 2, 2, 0, 0}, {5, 2, 1, 0, 0}},
                {{"Feature set", 0}})}) {
        const auto& out = Run(c);
        EXPECT_EQ(out.errorStep, Step::None) << c.name << ": " << out.errorMessage;
        EXPECT_TRUE(host().failures.empty()) << c.name;
        Destroy();
    }
}

// A case in which the job completes while some sockets fail, with the expected failures and log
// lines.
struct SocketFailure {
    SchemeCase c;
    std::vector<FailureExpect> failures;
    std::vector<std::string> lines;
};

// Placements that do not fit: the sockets concerned fail, nothing is
// written past a map, and the job goes on with the others.
TEST_F(MtkMalformed, PlacementsThatDoNotFitFailTheirSockets) {
    // The second number of a failure is a socket bit, and the DUT names run the other way:
    // badBlocks[0] is bit 1 and DUT4, badBlocks[3] is bit 8 and DUT1. In the all-ones row socket 3
    // has block 1 bad, so its partition 0 ends at block 2 and DUT1's line differs from the others.
    // In the last row the code ends exactly at block 64, the device end, so the bad blocks of
    // socket 0 push it over.
    const std::vector<SocketFailure> rows = {
        {With(Fmd4("region index past the regions", {2, 0, 5000}), [](SchemeCase& c) {}),
         {{6, 1, 0, 1}, {6, 2, 0, 1}, {6, 4, 0, 1}, {6, 8, 0, 1}},
         {"Not enough good blocks for the FS regions on DUT4 \n", "Not enough good blocks for the FS regions on DUT3 \n",
          "Not enough good blocks for the FS regions on DUT2 \n",
          "Not enough good blocks for the FS regions on DUT1 \n"}},
        {With(Fmd4("too many bad blocks in the FS area", FullTable(240)),
              [](SchemeCase& c) { c.badBlocks[1] = {20, 21, 22, 23, 24}; }),
         {{6, 2, 0, 1}},
         {"Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"}},
        {With(Fmd5("all-ones code table", Fmd5With([](Fmd5Image& i) { i.entries.assign(40, 0xFFFFFFFF); })),
              [](SchemeCase& c) { c.badBlocks[3] = {1}; }),
         {{6, 1, 0, 1}, {6, 2, 0, 1}, {6, 4, 0, 1}, {6, 8, 0, 1}},
         {"Partition 0 end block 1 not found in the map table on DUT4 \n",
          "Partition 0 end block 1 not found in the map table on DUT3 \n",
          "Partition 0 end block 1 not found in the map table on DUT2 \n",
          "Partition 0 end block 2 not found in the map table on DUT1 \n"}},
        {With(Fmd5("code table running out", Fmd5With([](Fmd5Image& i) { i.entries.resize(16); })),
              [](SchemeCase& c) { c.features["Map Table Offset"] = (88 * 4 - 1) * 512 + 460; }),
         {{6, 1, 0, 1}, {6, 2, 0, 1}, {6, 4, 0, 1}, {6, 8, 0, 1}},
         {"Partition 0 end block 1 not found in the map table on DUT4 \n",
          "Partition 0 end block 1 not found in the map table on DUT3 \n",
          "Partition 0 end block 1 not found in the map table on DUT2 \n",
          "Partition 0 end block 1 not found in the map table on DUT1 \n"}},
        {With(Fmd5("a group without a reserve left", Fmd5With([](Fmd5Image& i) {})),
              [](SchemeCase& c) { c.badBlocks[2] = {41, 45, 47}; }),
         {{6, 4, 0, 1}},
         {"Found too many bad blocks on DUT2, Can not allocate FS remap block \n"}},
        // Data entries naming one block thrice: a record per entry.
        {With(Fmd5("more remap records than bad blocks allowed",
                   Fmd5With([](Fmd5Image& i) { i.list0[1] = i.list0[2] = 40 << 8; })),
              [](SchemeCase& c) {
                  // Three entries naming block 40 need three records once that block is bad, one
                  // more than this limit of 2.
                  c.geometry.maxBad = 2;
                  c.imageBlocks = 94;
                  // The contrast to socket 1: a bad block too, but not the one named three times,
                  // so this socket must not fail.
                  c.badBlocks[0] = {41};
                  c.badBlocks[1] = {40};
              }),
         {{6, 2, 0, 1}},
         {"Found too many bad blocks on DUT3, Can not allocate FS remap block \n"}},
        {With(WctCase("code past the device end", 178, SmallPage(8), WctFeatures(3, {{1, 3, 0, 0}, {4, 60, 0, 0}})),
              [](SchemeCase& c) { c.badBlocks[0] = {10, 11, 12, 13, 14, 15, 16, 17}; }),
         {{6, 1, 0, 1}},
         {"Not enough good blocks for partition 1 on DUT4 \n"}},
    };
    for (const auto& row : rows) {
        const auto& out = Run(row.c);
        // The step stays None even when all four sockets fail, since a placement that does not fit
        // is no error of the job.
        EXPECT_EQ(out.errorStep, Step::None) << row.c.name << ": " << out.errorMessage;
        ExpectFailures(row.failures);
        // Compared as a whole list, so a missing, extra or reordered line fails the row.
        EXPECT_EQ(SchemeLines(), row.lines) << row.c.name;
        Destroy();
    }
}

// A map-table entry naming a block past the device is image data that
// fails its check.
TEST_F(MtkMalformed, ACodeTableEntryPastTheDevice) {
    Fmd5Image img;
    // 5000 is an ordinary block number beyond the device and stops the whole job. All-ones
    // entries, as in the table above, are handled differently: they count as not found and fail
    // the sockets.
    img.entries[3] = 5000;
    const auto& out = Run(Fmd5("entry past the device", img));
    // Unlike the region headers, which are refused in Initialize, a code table entry is rejected
    // in PowerUp.
    EXPECT_EQ(out.errorStep, Step::PowerUp);
    EXPECT_EQ(out.errorCode, 552u);
    EXPECT_EQ(out.errorMessage, "Map table entry names a block past the device.");
}

}  // namespace
