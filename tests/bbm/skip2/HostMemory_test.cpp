// What the schemes with buffers of their own do when the host has no memory
// to give.
#include <gtest/gtest.h>

#include "Skip2Cases.h"

namespace {

using schemetest::SchemeCase;

// A host that grants only so many buffers.
class HostWithBuffers : public sim::SimHost {
public:
    HostWithBuffers(sim::Fpga& fpga, sim::JobConfig job, int grants)
        : SimHost(fpga, std::move(job)), m_grants(grants) {}
    // Each request uses up one grant, refused ones too. With grants at 3, the first three requests
    // reach SimHost and the fourth gets nullptr.
    void* MemBufGet(u32 bytes) override { return m_grants-- > 0 ? SimHost::MemBufGet(bytes) : nullptr; }

private:
    // Buffers still to be granted. Refused requests take it below zero, where the test for more
    // than zero keeps refusing.
    int m_grants;
};

class HostMemory : public schemetest::SchemeHarness {
protected:
    // Built on a host that grants `grants` buffers, then initialised; the
    // error's message, or "" when Initialize passes.
    std::string InitializeWith(u32 id, int grants) {
        SchemeCase sc;
        sc.schemeId = id;
        sc.geometry.pagesPerBlock = 8;
        sc.geometry.spareWords = 32;
        Build(sc);
        // Build is run for its Fpga, job configuration and parameters. Its scheme goes at once, so
        // that the one under test can be constructed on the limited host.
        Destroy();
        // This frees the host of an earlier call, so a caller in a loop must Destroy its scheme
        // first.
        m_host = std::make_unique<HostWithBuffers>(fpga(), host().Config(), grants);
        BadBlockMgr::BB_SCHEME_PARAMS params = Params();
        params.flashapi_p = m_host.get();
        m_scheme = BadBlockMgr::Construct(&params, nullptr);
        try {
            m_scheme->Initialize();
        } catch (const sim::HostError& e) {
            EXPECT_EQ(e.code, 553u) << id;
            return e.message;
        }
        return "";
    }
    void TearDown() override {
        // The scheme was given a raw pointer to m_host, so it has to go before the host does.
        if (m_scheme) Destroy();
        m_host.reset();
        SchemeHarness::TearDown();
    }
    std::unique_ptr<HostWithBuffers> m_host;
};

TEST_F(HostMemory, SchemesThatCannotGoOnWithoutTheirBuffersStop) {
    struct Case {
        u32 id;
        int grants;
        const char* message;
    } cases[] = {
        {238, 0, "Allocation of re-mark pages Failed."}, {238, 3, "Allocation of re-mark pages Failed."},
        {247, 0, "Allocation of BBT pages Failed."},     {247, 7, "Allocation of BBT pages Failed."},
        {9, 0, "Allocation of EFS block maps Failed."},  {56, 2, "Allocation of EFS block maps Failed."},
        {43, 3, "Allocation of EFS block maps Failed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InitializeWith(c.id, c.grants), c.message) << c.id << " with " << c.grants;
        // A failed Initialize leaves the scheme object in place, and destroying it must hand back
        // the buffers it did get. For 247 with 7 grants, the eighth request is the refused one and
        // seven buffers have to be returned.
        Destroy();
        EXPECT_EQ(m_host->MemBufLive(), 0u) << c.id << " with " << c.grants;
    }
}

TEST_F(HostMemory, EmpSchemeGoesOnWithoutItsMarkTable) {
    // Without a single buffer Initialize still passes, and the missing table shows as a null
    // pointer that callers have to expect.
    EXPECT_EQ(InitializeWith(146, 0), "");
    EXPECT_EQ(m_scheme->GetSpecialBBmark(), nullptr);
}

}  // namespace
