#include "EngineFixture.h"

#include <cstdio>

#include "bytes.h"

namespace enginetest {

namespace {

TestSchemeSetup g_setup;
TestSchemeLog g_log;

std::string Hex(u32 v) {
    char b[16];
    snprintf(b, sizeof b, "0x%X", v);
    return b;
}

class TestScheme : public BBMgr_Skip {
public:
    explicit TestScheme(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<TestScheme>(params); }

    void Record(const std::string& call) { g_log.calls.push_back(call); }

    void BlockNumTranslate(u32 logical, u32* physical) override {
        if (g_setup.recordTranslations) Record("BlockNumTranslate " + std::to_string(logical));
        BBMgr_Skip::BlockNumTranslate(logical, physical);
    }
    int ReportBadBlock(u16 sockets, u32 block) override {
        Record("ReportBadBlock " + Hex(sockets) + " " + std::to_string(block));
        return BBMgr_Skip::ReportBadBlock(sockets, block);
    }
    int ReportBackBadBlock(u8* info) override {
        Record("ReportBackBadBlock");
        return BBMgr_Skip::ReportBackBadBlock(info);
    }
    void NewDevicesNotify() override {
        Record("NewDevicesNotify");
        BBMgr_Skip::NewDevicesNotify();
    }
    int BadBlocksReadNotify() override {
        Record("BadBlocksReadNotify");
        if (g_setup.badBlocksReadAnswer >= 0) return g_setup.badBlocksReadAnswer;
        return BBMgr_Skip::BadBlocksReadNotify();
    }
    void PostBadBlockInfo() override {
        Record("PostBadBlockInfo");
        BBMgr_Skip::PostBadBlockInfo();
    }
    int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) override {
        Record("GetBlocksToMarkBad");
        for (int i = 0; i < 4; ++i) {
            counts[i] = static_cast<int>(m_lists[i].size());
            lists[i] = m_lists[i].empty() ? nullptr : m_lists[i].data();
        }
        return g_setup.markResult;
    }
    void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override {
        ++g_log.cleanUps;
        for (int i = 0; i < 4; ++i) {
            counts[i] = 0;
            lists[i] = nullptr;
        }
    }
    int HasSpecialBBmark() override { return g_setup.table.empty() ? 0 : 1; }
    u16* GetSpecialBBmark() override { return g_setup.table.empty() ? nullptr : g_setup.table.data(); }
    int BB_QueryStyle() override { return g_setup.style; }
    int BB_InitialHandleBBMark() override {
        Record("BB_InitialHandleBBMark");
        return 1;
    }
    int GetNumBlocksPreProg() override { return g_setup.preProgBlocks; }
    u32 GetPreProgBlock(u32 index, u32* aux) override {
        return index < g_setup.preProgList.size() ? g_setup.preProgList[index] : 0xFFFFFFFF;
    }
    int QueryExpOnChipECCState(int) override { return g_setup.onChipEcc; }
    void Initialize() override {
        BBMgr_Skip::Initialize();
        for (int i = 0; i < 4; ++i) m_lists[i] = g_setup.markBlocks[i];
    }

private:
    std::vector<u32> m_lists[4];
};

}  // namespace

TestSchemeSetup& SchemeSetup() { return g_setup; }
TestSchemeLog& SchemeLog() { return g_log; }

}  // namespace enginetest

BB_SCHEME_REGISTRATION(enginetest::kTestSchemeId, "Engine test scheme", enginetest::TestScheme::Construct);

namespace enginetest {

std::string Failure(u32 op, u32 sockets, u32 address, u32 expected) {
    return "(" + std::to_string(op) + ", " + Hex(sockets) + ", " + Hex(address) + ", " + Hex(expected) + ")";
}

void EngineFixture::SetUp() {
    m_savedParms = _parms;
    m_savedParams = alg_params;
    alg_params.dev_blocks = alg_params.img_blocks = kSmallBlocks;
    alg_params.blk_bad_max = kSmallMaxBad;
    g_setup = TestSchemeSetup();
    g_log = TestSchemeLog();
}

void EngineFixture::TearDown() {
    if (kv && prog) prog->Disconnect();
    kv = nullptr;
    SimFixture::TearDown();
    _parms = m_savedParms;
    alg_params = m_savedParams;
}

sim::JobConfig EngineFixture::Job(u32 scheme, sim::FpgaKind fpga) {
    sim::JobConfig job;
    job.features["Bad block handling type"] = sim::FeatureValue::Number(scheme);
    job.fpga = fpga;
    return job;
}

void EngineFixture::Start(const sim::JobConfig& job) {
    MakeProgrammer(job, sim::ProgrammerConfig(), false);
    prog->LoadModule();
    kv = prog->Connect();
    ASSERT_NE(kv, nullptr);
}

void EngineFixture::StartPowered(const sim::JobConfig& job) {
    Start(job);
    kv->Initialize();
    kv->PowerUp();
}

std::vector<std::string> EngineFixture::Calls(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& c : prog->host.calls) {
        bool wanted = false;
        for (const auto& n : names) wanted = wanted || c.name == n;
        if (!wanted) continue;
        std::string s = c.name + "(";
        for (size_t i = 0; i < c.args.size(); ++i) s += (i ? "," : "") + std::to_string(c.args[i]);
        out.push_back(s + ")");
    }
    return out;
}

std::vector<std::string> EngineFixture::PostsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : prog->host.eventLog)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

bool EngineFixture::Posted(const std::string& line) const {
    for (const auto& l : prog->host.eventLog)
        if (l == line) return true;
    return false;
}

std::vector<std::string> EngineFixture::Failures() const {
    std::vector<std::string> out;
    for (const auto& f : prog->host.failures) out.push_back(Failure(f.operation, f.sockets, f.address, f.expected));
    return out;
}

void EngineFixture::WriteSpareWords(int index, u32 block, u32 page, const std::map<u32, u16>& words) {
    const sim::NandGeometry& g = Dev(index).Geometry();
    std::vector<u8> data(g.PageBytes(), 0xFF);
    for (const auto& w : words) StoreBE16(&data[g.mainBytes + 2 * w.first], w.second);
    Dev(index).WritePage(block, page, data.data());
}

std::vector<u8> EngineFixture::ReadPage(int index, u32 block, u32 page) {
    std::vector<u8> data(Dev(index).Geometry().PageBytes());
    Dev(index).ReadPage(block, page, data.data());
    return data;
}

}  // namespace enginetest
