/*
 * Runs the engine against a simulated programmer and lets a test script and watch its bad block
 * scheme. SetUp saves the global tables, shrinks the device and clears the shared setup and log; a
 * test then fills in the setup, calls Start or StartPowered and drives the engine. The scheme
 * under kTestSchemeId takes its answers from the setup and writes the engine's calls to the log,
 * while the fixture turns the host's records into strings to compare. TearDown disconnects before
 * it puts the tables back.
 */
#include "EngineFixture.h"

#include <cstdio>

#include "bytes.h"

namespace enginetest {

namespace {

// The engine creates the scheme itself through Construct, so a test has no pointer to it; these
// two globals are the link between them.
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
        // An answer of 0 or more replaces the skip scheme's checks, which then do not run; a
        // negative one leaves the decision to them.
        if (g_setup.badBlocksReadAnswer >= 0) return g_setup.badBlocksReadAnswer;
        return BBMgr_Skip::BadBlocksReadNotify();
    }
    void PostBadBlockInfo() override {
        Record("PostBadBlockInfo");
        BBMgr_Skip::PostBadBlockInfo();
    }
    // The caller gets pointers into m_lists, not copies, so they hold while those vectors stay
    // unchanged, and CleanUpGetBlocksToMarkBad has nothing to free. The result comes from
    // markResult whatever the lists contain.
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
    // The count and the list are set separately: an index past the list gives 0xFFFFFFFF, so a
    // count of 2 with one entry yields that for index 1.
    u32 GetPreProgBlock(u32 index, u32* aux) override {
        return index < g_setup.preProgList.size() ? g_setup.preProgList[index] : 0xFFFFFFFF;
    }
    int QueryExpOnChipECCState(int) override { return g_setup.onChipEcc; }

    int BB_TableGetNumPages() override { return static_cast<int>(g_setup.tablePages.size()); }
    int BB_TableQueryPage(int index, int& block, int& page) override {
        block = g_setup.tablePages[index].first;
        page = g_setup.tablePages[index].second;
        return 1;
    }
    int BB_TableAnalyzeResult(int index, u16** data) override {
        std::string r = "TableAnalyze " + std::to_string(index);
        for (int i = 0; i < 4; ++i) r += " " + Hex(data[i][0]);
        Record(r);
        return 1;
    }
    int BB_MarkGetNumPages(int) override { return g_setup.markPagesPerBlock; }
    int BB_MarkQueryPage(int, int, int& page, u16* data, u16* mask) override {
        page = 0;
        for (u32 w = 0; w < m_page_sz; ++w) {
            data[w] = 0xFFFF;
            // A mask of 0x0000 marks the word to compare and 0xFFFF the words to leave out, so of
            // the whole page the first spare word alone counts.
            mask[w] = w == m_mainarea_sz ? 0x0000 : 0xFFFF;
        }
        return 1;
    }
    // The low four bits of the first spare word's result stand for one socket each. If socket
    // index 2 fails in block 5, the log gets "MarkAnalyze 5 0x4"; with stopAfterBlock at 5 the
    // answer is 0xF04, where 0xF00 ends the pass.
    int BB_MarkAnalyzePageResult(int, int block, u16* result) override {
        u8 bits = static_cast<u8>(result[m_mainarea_sz] & 0xF);
        if (bits) {
            Record("MarkAnalyze " + std::to_string(block) + " " + Hex(bits));
            m_marks[static_cast<u32>(block)] |= bits;
        }
        return bits | (block == g_setup.stopAfterBlock ? 0xF00 : 0);
    }
    int BB_GetBadBlockInfo(u8* info) override {
        Record("BB_GetBadBlockInfo");
        if (!g_setup.badBlockInfo) return 0;
        // Marks are added to the bits the caller's map already has: 0x4 found here and 0x1 from
        // infoFill make 0x5 for one block.
        for (const auto& m : m_marks) info[m.first] = static_cast<u8>(info[m.first] | m.second);
        for (const auto& f : g_setup.infoFill) info[f.first] = static_cast<u8>(info[f.first] | f.second);
        return g_setup.badBlockInfo;
    }
    // The lists are copied here, so markBlocks must be set before the engine initializes the
    // scheme; the other set-up answers are read from g_setup at the time of each call.
    void Initialize() override {
        BBMgr_Skip::Initialize();
        for (int i = 0; i < 4; ++i) m_lists[i] = g_setup.markBlocks[i];
    }

private:
    std::vector<u32> m_lists[4];
    std::map<u32, u8> m_marks;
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
    // A null kv means the test has disconnected by itself or never connected, so there is nothing
    // to disconnect.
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
    // ASSERT_NE works only in a void function, so the algorithm is handed over through kv rather
    // than returned.
    ASSERT_NE(kv, nullptr);
}

void EngineFixture::StartPowered(const sim::JobConfig& job) {
    Start(job);
    kv->Initialize();
    kv->PowerUp();
}

std::vector<std::string> EngineFixture::Calls(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    // Results keep the order in which the host was called, not the order of names, so tests can
    // check sequences.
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

void EngineFixture::WritePageWords(int index, u32 block, u32 page, const std::map<u32, u16>& words) {
    std::vector<u8> data(Dev(index).Geometry().PageBytes(), 0xFF);
    // Words are numbered in 16-bit units and stored high byte first: word 3 fills bytes 6 and 7.
    for (const auto& w : words) StoreBE16(&data[2 * w.first], w.second);
    Dev(index).WritePage(block, page, data.data());
}

void EngineFixture::WriteSpareWords(int index, u32 block, u32 page, const std::map<u32, u16>& words) {
    std::map<u32, u16> inPage;
    for (const auto& w : words) inPage[Dev(index).Geometry().MainWords() + w.first] = w.second;
    WritePageWords(index, block, page, inPage);
}

std::vector<u8> EngineFixture::ReadPage(int index, u32 block, u32 page) {
    std::vector<u8> data(Dev(index).Geometry().PageBytes());
    Dev(index).ReadPage(block, page, data.data());
    return data;
}

}  // namespace enginetest
