// Registry entries of the re-mark, table, zone, fixed-block and EFS
// schemes: display name and source file by id, and the name posted when a
// job selects one.
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

// Compares a table of scheme ids with the registry, then builds each scheme once to read what its
// construction posts. The fixture adds nothing to the harness; for each row the test checks the
// registry entry, builds on a 2048-block device, reads the event log and destroys the scheme
// before the next id is built.
class Registration : public schemetest::SchemeHarness {};

TEST_F(Registration, EachIdNamesItsSchemeAndFile) {
    struct Case {
        u32 id;
        const char* name;
        const char* file;
    } cases[] = {
        {238, "MTK Android Nand Writer 6516", "bbm/BBMgr_MTK6516.cpp"},
        {242, "Skip With ReedSolomonECC", "bbm/BBMgr_Skip_With_ReedSolomonECC.cpp"},
        {247, "Skip BBT", "bbm/BBMgr_Skip_BBT.cpp"},
        {21, "1000 Logical Block Skip", "bbm/BBMgr_1000_Logical_Block_Skip.cpp"},
        {54, "1000 Logical Block Skip 2.0", "bbm/BBMgr_2_1000_LogBlock_Skip.cpp"},
        {209, "Block 0 Only", "bbm/BBMgr_Block0OnlyType.cpp"},
        {254, "Skip with Check image ECC", "bbm/BBMgr_Skip_with_Check_image_ECC.cpp"},
        {228, "SKIP OMAP4FX7500", "bbm/BBMgr_SKIP_OMAP4FX7500.cpp"},
        {146, "EMP File System for SDKR2A", "bbm/BBMgr_EMP_SDKR2A.cpp"},
        {192, "Skip With Monahans ECC", "bbm/BBMgr_Skip_Monahans_ECC.cpp"},
        {251, "Skip BCH24-EC", "bbm/BBMgr_Skip_BCH24EC.cpp"},
        {43, "Qualcomm MSM EFS Skip", "bbm/BBMgr_QualcommSkipEFS.cpp"},
        {9, "Qualcomm MSM6100 EFS style", "bbm/partition/BBMgr_QualcommEFS.cpp"},
        {56, "Qualcomm MSM6280 EFS style", "bbm/partition/BBMgr_Qualcomm6280EFS.cpp"},
    };
    for (const auto& c : cases) {
        schemetest::ExpectRegistryEntry(static_cast<int>(c.id), c.name, c.file);

        schemetest::SchemeCase sc;
        sc.schemeId = c.id;
        sc.geometry.devBlocks = 2048;
        Build(sc);
        // Taking the first log entry means the selection line must come before anything else the
        // build posts. It ends in the same display name the registry gave, so id 247 has to post
        // "Bad blocking scheme = Skip BBT".
        EXPECT_EQ(EventLog().front(), std::string("Bad blocking scheme = ") + c.name) << c.id;
        Destroy();
    }
}

}  // namespace
