// The registry holds the schemes in the order the module's link gives them;
// every registered scheme must stand in its place in that order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BadBlockMgr.h"

namespace {

// Checks the scheme registry against a fixed list of ids and display names. A single cursor moves
// forward through the list while the test walks the registered query functions, asking each for
// its id and then its name. Only relative order is fixed: listed schemes that are not registered
// are stepped over, so the registry may be a subset of the list. A registered scheme that is
// unlisted, repeated or ahead of its place leaves the cursor at the end of the list, which stops
// the test.
struct Entry {
    int id;
    // Names do not identify a scheme: ids 51 and 65 share one, as do 213 and 214. The search
    // therefore goes by id and the name is compared afterwards.
    const char* name;
};

// Every scheme of the module, in registry order.
const Entry kRegistryOrder[] = {
    {0, "None"},
    {1, "Skip Bad Blocks"},
    {53, "Techsonic Mode4 style"},
    {72, "Techsonic Mode5 style"},
    {11, "File System style"},
    {33, "Samsung GBBM2"},
    {28, "Samsung GBBM2_UPCB"},
    {39, "Skip PalmOne"},
    {51, "Voicemate2"},
    {60, "Skip with Specail Bad Block Mark"},
    {16, "Samsung Windows CE style"},
    {21, "1000 Logical Block Skip"},
    {54, "1000 Logical Block Skip 2.0"},
    {65, "Voicemate2"},
    {66, "Skip with Partition style"},
    {6, "Qualcomm MSM6100 style"},
    {26, "Qualcomm Multiple Partition style"},
    {9, "Qualcomm MSM6100 EFS style"},
    {88, "Skip_Inventec"},
    {84, "Skip with DPS"},
    {93, "Palm MultiPartition"},
    {94, "Skip with Required Good Blocks"},
    {116, "Generic Multiple Partition"},
    {114, "X-Loader Skip"},
    {115, "Qualcomm Multiple Partition v2.1"},
    {98, "Skip Bad Blocks for MLC"},
    {95, "GBBM v2.2 for SMD Image Format"},
    {107, "Skip Bad Blocks within PrivateArea"},
    {108, "Monahans BBM"},
    {112, "AMAX GBBM v2.2"},
    {120, "Skip with Partition style"},
    {111, "Samsung PocketMory Filesystem"},
    {76, "Datalight FlashFX Pro 3.0"},
    {105, "Marvell File System"},
    {99, "MTK File Trans format"},
    {127, "PAN No Map style"},
    {129, "NFC MPF"},
    {134, "Skip_MX31"},
    {23, "Thales Navigation Skip"},
    {56, "Qualcomm MSM6280 EFS style"},
    {138, "Skip bad blocks MLC2"},
    {176, "Skip bad blocks MLC4"},
    {186, "Skip bad blocks MLC5"},
    {140, "BBM_ReadBack"},
    {141, "TI X-Loader and FFX3.0"},
    {142, "FlashFX Pro 3.0 with MarvelECC"},
    {149, "Skip with Partition style"},
    {150, "Magellan Navigation large blocks"},
    {43, "Qualcomm MSM EFS Skip"},
    {152, "BBM ICERA"},
    {136, "Infinion Multiple Partitions style"},
    {153, "Multiple Parition Skip for MLC"},
    {139, "Skip bad blocks MLC3"},
    {156, "Mixed style Multiple Partition"},
    {157, "MTK NAND FDM 4.5"},
    {160, "Multi-Partition w NFC an BBT"},
    {77, "Samsung GBBM2.2 For PIA File"},
    {166, "Skip HCC EFFS"},
    {173, "Generic MPF NFC_IMX_ECC & BBT"},
    {174, "Motorola NAND"},
    {146, "EMP File System for SDKR2A"},
    {181, "Skip with Atmel BBM Largepage"},
    {86, "BroadCom XOR Remapping"},
    {177, "Skip_MX51"},
    {197, "Skip_iMX51_2Kpage"},
    {184, "Multiple Partition Uboot"},
    {183, "Skip in Partitions with Table"},
    {190, "Harman Multiple Partition style"},
    {192, "Skip With Monahans ECC"},
    {201, "Monahans with AtmelECC"},
    {206, "Datalight FlashFX Pro 3.3"},
    {203, "Mixed style Multiple Partition"},
    {208, "FlashFX Pro 3.3 with BCM5892"},
    {209, "Block 0 Only"},
    {172, "XSR with ADI solution"},
    {178, "MTK WCT/SE2/CS5 Style"},
    {148, "WSP NAND Training"},
    {210, "Datalight FlashFX Pro 4.1"},
    {212, "FlashFX Pro 4.1 with OMAP"},
    {213, "MTK_MTD_MP"},
    {214, "MTK_MTD_MP"},
    {215, "Skip with Partition V21 style"},
    {217, "Qualcomm Multiple Partition style"},
    {169, "PAN No Map Config style"},
    {220, "Generic MPF NFC BBT ECC"},
    {219, "QMP with Special BB Mark"},
    {182, "NComputing L300 0.4"},
    {222, "Lexmark RBA style"},
    {221, "Harman Multiple Partition V2 style"},
    {225, "Boot Rom"},
    {227, "Skip_SG_BBT"},
    {230, "Monahans with InternalECC"},
    {233, "Monahans with InternalECC V2"},
    {185, "MTK WCT/SE2/CS5 Style V306"},
    {232, "MTK WCT/SE2/CS5 Style V310"},
    {236, "Monahans_FX41_MIX"},
    {237, "Skip MPF BTSS"},
    {231, "QMP with BRCM ECC"},
    {238, "MTK Android Nand Writer 6516"},
    {240, "BBM ICERA 4bit ECC"},
    {242, "Skip With ReedSolomonECC"},
    {243, "Multi bad block scheme multi partition style"},
    {118, "Pantech Bad Block Management"},
    {244, "Skip_SG_BBT_MPF"},
    {218, "HYUNDAI"},
    {247, "Skip BBT"},
    {248, "Monahans with BCH ECC"},
    {251, "Skip BCH24-EC"},
    {249, "Multi bad block scheme multi partition style"},
    {234, "MPF MECC"},
    {254, "Skip with Check image ECC"},
    {257, "MPF IECC"},
    {252, "Generic MPF NFC IMX25 BBT"},
    {250, "HUMAX UBI Style"},
    {259, "Skip with mixed ECC"},
    {261, "Skip ECC BL"},
    {262, "Samsung GBBM2 XSR"},
    {263, "Datalight FlashFX Tera"},
    {266, "QMP v2.1 Enhance"},
    {267, "Skip Avaya"},
    {270, "Generic MPF IMX27 BBT"},
    {275, "RBALGE25"},
    {163, "ADI With HiFFS System"},
    {278, "Skip With 3 ByteECC"},
    {277, "RBALGE14"},
    {279, "Qualcomm V2.1 FlashFXPro 4"},
    {280, "RBALGE22"},
    {281, "Generic MPF NFC IMX28 BBT"},
    {284, "MPF - Davinci"},
    {283, "Marvell Multiple Partition style"},
    {228, "SKIP OMAP4FX7500"},
    {256, "Harman Multiple Partition V3 Qoros"},
    {75, "BBM ZIMG"},
    {154, "Humax Multiple Partition style"},
    {282, "UBIFS Multiple Partition Style"},
    {265, "BBM_Visteon"},
};

TEST(RegistryOrder, RegisteredSchemesFollowTheModuleOrderWithTheirNames) {
    // Index of the first list entry not yet passed. It is kept across registry entries and not set
    // back, which is what turns a plain lookup into a check of order.
    size_t next = 0;
    // Kept for the failure message, which names the scheme before the misplaced one, and for the
    // count at the end.
    std::vector<int> seen;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        void* idAnswer = nullptr;
        void* nameAnswer = nullptr;
        // Both queries must succeed before their answers are used: a failed name query could leave
        // the null pointer, from which no std::string may be built.
        ASSERT_TRUE(BBQ_Ptrs[i](BadBlockMgr::BB_QUERY_ID, &idAnswer));
        ASSERT_TRUE(BBQ_Ptrs[i](BadBlockMgr::BB_QUERY_NAME, &nameAnswer));
        // The id is carried in the pointer value itself, not in memory it points to, so it is
        // converted through uintptr_t and must not be dereferenced.
        int id = static_cast<int>(reinterpret_cast<uintptr_t>(idAnswer));
        while (next < sizeof kRegistryOrder / sizeof kRegistryOrder[0] && kRegistryOrder[next].id != id) ++next;
        // Running off the list means the id does not stand at or after the cursor. With a registry
        // of 0, 6, 1 the cursor goes to 1 after id 0 and to 16 after id 6; id 1 stands at index 1,
        // already passed, so the test stops with "out of order after 6". Stopping here also keeps
        // the next line from reading past the list.
        ASSERT_LT(next, sizeof kRegistryOrder / sizeof kRegistryOrder[0])
            << "scheme " << id << " out of order after " << (seen.empty() ? -1 : seen.back());
        // A wrong name does not upset the order check, so it is reported and the walk goes on.
        EXPECT_EQ(std::string(static_cast<const char*>(nameAnswer)), kRegistryOrder[next].name) << id;
        seen.push_back(id);
        // Steps past the matched entry, so that a second registration of the same id finds no
        // match.
        ++next;
    }
    // An empty registry would pass the loop without one comparison; this makes the test fail when
    // fewer than three schemes were registered.
    EXPECT_GE(seen.size(), 3u);
}

}  // namespace
