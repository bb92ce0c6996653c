// Registry entries of the XSR-family schemes: display name and source file
// by id, and the name posted when a job selects one.
#include "XsrCases.h"

namespace {

class XsrRegistration : public schemetest::SchemeHarness {};

TEST_F(XsrRegistration, EachIdNamesItsSchemeAndFile) {
    struct Case {
        u32 id;
        const char* name;
        const char* file;
    } cases[] = {
        {33, "Samsung GBBM2", "bbm/xsr/BBMgr_GBBM2.cpp"},
        {28, "Samsung GBBM2_UPCB", "bbm/xsr/BBMgr_GBBM2_UPCB.cpp"},
        {262, "Samsung GBBM2 XSR", "bbm/xsr/BBMgr_Samsung_GBBM2_XSR.cpp"},
        {172, "XSR with ADI solution", "bbm/xsr/BBMgr_ADI_XSR.cpp"},
        {77, "Samsung GBBM2.2 For PIA File", "bbm/xsr/BBMgr_GBBM2_PIA_RFS121.cpp"},
        {112, "AMAX GBBM v2.2", "bbm/gbbm22/BBMgr_GBBM22_AMAX.cpp"},
        {95, "GBBM v2.2 for SMD Image Format", "bbm/gbbm22/BBMgr_GBBM22_SMDImageFormat.cpp"},
    };
    for (const auto& c : cases) {
        schemetest::ExpectRegistryEntry(static_cast<int>(c.id), c.name, c.file);
        schemetest::SchemeCase sc;
        sc.schemeId = c.id;
        Build(sc);
        EXPECT_EQ(EventLog().front(), std::string("Bad blocking scheme = ") + c.name) << c.id;
        Destroy();
    }
}

}  // namespace
