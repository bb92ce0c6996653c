// The registry entries of these skip schemes: id, display name, source file.
#include <gtest/gtest.h>

#include <string>

#include "SkipCases.h"

namespace {

TEST(SkipRegistration, EachIdNamesItsSchemeAndFile) {
    struct Case {
        int id;
        const char* name;
        const char* file;
    } cases[] = {
        {60, "Skip with Specail Bad Block Mark", "bbm/BBMgr_Skip_BBMark.cpp"},
        {88, "Skip_Inventec", "bbm/BBMgr_Skip_Inventec.cpp"},
        {94, "Skip with Required Good Blocks", "bbm/BBMgr_Skip_RGB.cpp"},
        {150, "Magellan Navigation large blocks", "bbm/BBMgr_Magellan_Nav_Skip.cpp"},
        {98, "Skip Bad Blocks for MLC", "bbm/BBMgr_Skip_MLC.cpp"},
        {138, "Skip bad blocks MLC2", "bbm/BBMgr_Skip_MLC2.cpp"},
        {176, "Skip bad blocks MLC4", "bbm/BBMgr_Skip_MLC4.cpp"},
        {186, "Skip bad blocks MLC5", "bbm/BBMgr_Skip_MLC5.cpp"},
        {139, "Skip bad blocks MLC3", "bbm/BBMgr_Skip_MLC3.cpp"},
        {84, "Skip with DPS", "bbm/BBMgr_Skip_DPS.cpp"},
        {107, "Skip Bad Blocks within PrivateArea", "bbm/BBMgr_Skip_PRA.cpp"},
        {23, "Thales Navigation Skip", "bbm/BBMgr_Thales_Nav_Skip.cpp"},
        {140, "BBM_ReadBack", "bbm/BBMgr_ReadBack.cpp"},
        {166, "Skip HCC EFFS", "bbm/BBMgr_Skip_HCC_EFFS.cpp"},
    };
    for (const auto& c : cases) {
        schemetest::ExpectRegistryEntry(c.id, c.name, c.file);
    }
}

}  // namespace
