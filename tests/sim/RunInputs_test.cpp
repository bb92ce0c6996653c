// What a job may give the stand-in besides its settings: device contents to
// start from, features answered the first time the module reads them, and
// bounds that stop a run which does not end.
#include <vector>

#include "Bus.h"
#include "Ose.h"
#include "SimFixture.h"
#include "bus.h"

namespace {

class RunInputs : public SimFixture {
protected:
    void TearDown() override {
        sim::ClearRunBounds();
        SimFixture::TearDown();
    }
};

TEST_F(RunInputs, DeviceStartsFromItsContentsWithTheFactoryMarksOverThem) {
    sim::JobConfig job;
    const u32 pageBytes = 2048 + 64;
    // Two pages and a half, the half page padded with ones.
    std::vector<u8> contents(pageBytes * 5 / 2);
    for (size_t k = 0; k < contents.size(); ++k) contents[k] = static_cast<u8>(k * 7 + 3);
    job.devices[2 - 1].contents = contents;
    job.devices[2 - 1].badBlocks = {0};
    MakeProgrammer(job);
    sim::NandDevice& d = prog->DeviceOfSocket(2);
    std::vector<u8> page(pageBytes);
    d.ReadPage(0, 1, page.data());
    std::vector<u8> want(contents.begin() + pageBytes, contents.begin() + 2 * pageBytes);
    want[2048] = want[2049] = 0;  // the factory mark programmed over the data
    EXPECT_EQ(page, want);
    d.ReadPage(0, 2, page.data());
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + pageBytes / 2, contents.begin() + 2 * pageBytes));
    EXPECT_TRUE(std::all_of(page.begin() + pageBytes / 2, page.end(), [](u8 b) { return b == 0xFF; }));
    EXPECT_TRUE(d.PageErased(0, 3));
    EXPECT_TRUE(prog->DeviceOfSocket(1).BlockErased(0));
}

TEST_F(RunInputs, ContentsPastTheDeviceAreLeftOut) {
    sim::NandGeometry g;
    g.blocks = 2;
    g.pagesPerBlock = 2;
    g.mainBytes = 4;
    g.spareBytes = 2;
    sim::NandDevice d(g);
    std::vector<u8> contents(6 * 5, 0x11);  // five pages on a device of four
    EXPECT_EQ(d.LoadContents(contents.data(), contents.size()), 4u);
    EXPECT_EQ(d.PagesStored(), 4u);
}

TEST_F(RunInputs, FeatureSourceAnswersOnceForEachName) {
    sim::JobConfig job;
    job.features["given"] = sim::FeatureValue::Number(5);
    std::vector<std::string> asked;
    job.featureSource = [&asked](const std::string& name, sim::FeatureValue* v) {
        asked.push_back(name);
        if (name == "absent") return false;
        *v = name == "text" ? sim::FeatureValue::Text("abc") : sim::FeatureValue::Number(static_cast<u32>(asked.size()));
        return true;
    };
    MakeProgrammer(job);
    asked.clear();  // what registering the host read
    u32 value = 0;
    EXPECT_TRUE(host().SFValueGet("given", &value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(host().SFValueGet("absent", &value));
    EXPECT_FALSE(host().SFValueGet("absent", &value));
    EXPECT_TRUE(host().SFValueGet("number", &value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(host().SFValueGet("number", &value));
    EXPECT_EQ(value, 2u);
    char* text = nullptr;
    EXPECT_TRUE(host().SFStringGet("text", &text));
    EXPECT_STREQ(text, "abc");
    EXPECT_FALSE(host().SFValueGet("text", &value));  // a text has no number
    EXPECT_EQ(asked, (std::vector<std::string>{"absent", "number", "text"}));
}

TEST_F(RunInputs, EachBoundStopsTheRunAndSaysWhich) {
    MakeProgrammer();
    const u32 version = sim::Fpga::RegisterAddress(12);
    sim::SetRunBounds(10, 0);
    for (int k = 0; k < 10; ++k) platform::BusRead32(version);
    try {
        platform::BusRead32(version);
        ADD_FAILURE() << "no bound";
    } catch (const sim::RunBoundExceeded& e) {
        EXPECT_NE(std::string(e.what()).find("bus-access budget"), std::string::npos) << e.what();
    }
    sim::SetRunBounds(0, 1000);
    host().WaitUs(999);
    EXPECT_THROW(host().WaitMs(1), sim::RunBoundExceeded);
    sim::ClearRunBounds();
    host().WaitMs(10);  // no bound any more
    platform::BusRead32(version);

    sim::JobConfig job;
    job.hostCallBound = 20;
    MakeProgrammer(job);
    int calls = 0;
    try {
        for (; calls < 100; ++calls) host().EvtLogPost("line");
    } catch (const sim::RunBoundExceeded& e) {
        EXPECT_NE(std::string(e.what()).find("host-call bound of 20"), std::string::npos) << e.what();
    }
    EXPECT_GT(calls, 0);
    EXPECT_LE(calls, 20);
}

}  // namespace
