#include "PartitionHarness.h"

#include <algorithm>
#include <cstdio>

namespace partitiontest {

FeaturePattern Pattern(const std::string& prefix, u32 first, u32 count) {
    FeaturePattern p;
    p.start = prefix + " %u Start";
    p.end = prefix + " %u End";
    p.length = prefix + " %u Length";
    p.first = first;
    p.count = count;
    return p;
}

namespace {

std::string Format(const std::string& pattern, u32 number) {
    char b[128];
    snprintf(b, sizeof b, pattern.c_str(), number);
    return b;
}

}  // namespace

std::map<std::string, u32> LayoutFeatures(const std::vector<Part>& parts, const FeaturePattern& pattern) {
    std::map<std::string, u32> f;
    for (u32 j = 0; j < pattern.count; ++j) {
        Part p = j < parts.size() ? parts[j] : Unused();
        f[Format(pattern.start, pattern.first + j)] = p.start;
        f[Format(pattern.end, pattern.first + j)] = p.end;
        f[Format(pattern.length, pattern.first + j)] = p.length;
    }
    return f;
}

schemetest::Geometry TargetGeometry(u32 pages) {
    schemetest::Geometry g;
    g.devBlocks = 4096;
    g.pagesPerBlock = pages;
    g.maxBad = 80;
    g.mainWords = 1024;
    g.spareWords = 32;
    g.dataWidth = 16;
    return g;
}

schemetest::Geometry ByteGeometry(u32 mainBytes, u32 spareBytes, u32 pages) {
    schemetest::Geometry g = TargetGeometry(pages);
    g.mainWords = mainBytes;
    g.spareWords = spareBytes;
    g.dataWidth = 8;
    return g;
}

schemetest::SchemeCase TargetCase(u32 id, const std::vector<Part>& parts, u32 imageBlocks) {
    schemetest::SchemeCase sc;
    sc.name = "id " + std::to_string(id);
    sc.schemeId = id;
    sc.geometry = TargetGeometry();
    sc.imageBlocks = imageBlocks;
    sc.features = LayoutFeatures(parts);
    return sc;
}

std::vector<u32> OracleMap(const std::vector<Part>& parts, const std::vector<u32>& bad, u32 devBlocks,
                           OraclePastEnd pastEnd) {
    std::vector<u32> map(devBlocks, kAllOnes);
    for (const Part& p : parts) {
        if (p.start == kAllOnes || p.start > p.end) continue;
        for (u32 k = p.start; k <= p.end && k < devBlocks; ++k) {
            u32 physical = schemetest::NthGoodBlock(bad, k, p.start);
            map[k] = pastEnd == OraclePastEnd::Unmapped && physical > p.end ? kAllOnes : physical;
        }
    }
    return map;
}

std::vector<u16> MarkTableOf(u32 n, const std::map<u32, u16>& kinds) {
    std::vector<u16> t(n, 0);
    for (const auto& k : kinds) t.at(k.first) = k.second;
    t.at(n - 1) = 15;
    return t;
}

void PartitionHarness::TearDown() {
    if (m_scheme) Destroy();
    m_stingy.reset();
    SchemeHarness::TearDown();
}

std::string PartitionHarness::InitializeWithBuffers(const schemetest::SchemeCase& c, int buffers) {
    Build(c);
    Destroy();
    m_stingy = std::make_unique<StingyHost>(fpga(), host().Config(), buffers);
    BadBlockMgr::BB_SCHEME_PARAMS params = Params();
    params.flashapi_p = m_stingy.get();
    m_scheme = BadBlockMgr::Construct(&params, nullptr);
    try {
        m_scheme->Initialize();
    } catch (const sim::HostError& e) {
        return e.message;
    }
    return "";
}

const schemetest::Outcome& PartitionHarness::Scan(const schemetest::SchemeCase& c) {
    schemetest::Step step = schemetest::Step::Construct;
    try {
        Build(c);
        if (!m_scheme) return m_outcome;
        step = schemetest::Step::Initialize;
        Initialize();
        step = schemetest::Step::PowerUp;
        PowerUp();
    } catch (const sim::HostError& e) {
        m_outcome.errorStep = step;
        m_outcome.errorCode = e.code;
        m_outcome.errorMessage = e.message;
    }
    return m_outcome;
}

int PartitionHarness::Rescan(const std::array<std::vector<u32>, 4>& bad) {
    m_case.badBlocks = bad;
    return PowerUp();
}

std::vector<u32> PartitionHarness::MapOf(int socket) {
    std::vector<u32> map(m_case.geometry.devBlocks);
    for (u32 k = 0; k < map.size(); ++k) {
        u32 physical[4];
        m_scheme->BlockNumTranslate(k, physical);
        map[k] = physical[socket];
    }
    return map;
}

void PartitionHarness::ExpectOracleMaps(const std::vector<Part>& parts, OraclePastEnd pastEnd) {
    for (int s = 0; s < 4; ++s) {
        auto want = OracleMap(parts, m_case.badBlocks[s], m_case.geometry.devBlocks, pastEnd);
        auto got = MapOf(s);
        for (u32 k = 0; k < want.size(); ++k)
            if (got[k] != want[k]) {
                ADD_FAILURE() << m_case.name << ": socket " << s << " logical " << k << " maps to " << got[k]
                              << ", the walk gives " << want[k];
                break;  // one line per socket is enough to see the fault
            }
    }
}

Strings PartitionHarness::EnableLog() const {
    Strings out;
    struct Run {
        u32 kind, value, first, last;
        int step;
    };
    bool open = false;
    Run run{};
    auto close = [&]() {
        if (!open) return;
        std::string s = run.kind == 1 ? "" : "kind " + std::to_string(run.kind) + " ";
        s += run.value ? "on " : "off ";
        s += std::to_string(run.first);
        if (run.last != run.first) s += ".." + std::to_string(run.last);
        out.push_back(s);
        open = false;
    };
    for (const auto& c : prog->host.calls) {
        if (c.name == "BlockEnableCommit") {
            close();
            out.push_back("commit");
            continue;
        }
        if (c.name != "BlockEnableSet" || c.args.size() < 3) continue;
        u32 kind = static_cast<u32>(c.args[0]), block = static_cast<u32>(c.args[1]);
        u32 value = c.args[2] ? 1 : 0;
        if (open && kind == run.kind && value == run.value) {
            int step = static_cast<int>(block) - static_cast<int>(run.last);
            if ((step == 1 || step == -1) && (run.step == 0 || run.step == step)) {
                run.last = block;
                run.step = step;
                continue;
            }
        }
        close();
        run = Run{kind, value, block, block, 0};
        open = true;
    }
    close();
    return out;
}

Strings PartitionHarness::EnabledRuns() const {
    Strings out;
    const u32 dev = m_case.geometry.devBlocks;
    for (u32 b = 0; b < dev;) {
        if (!prog->host.BlockEnableGet(1, b)) {
            ++b;
            continue;
        }
        u32 e = b;
        while (e + 1 < dev && prog->host.BlockEnableGet(1, e + 1)) ++e;
        out.push_back(e == b ? std::to_string(b) : std::to_string(b) + ".." + std::to_string(e));
        b = e + 1;
    }
    return out;
}

std::array<u8*, 4> PartitionHarness::ProgramPages(u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode) {
    ImagePageInfo info = Request();
    std::array<u8*, 4> data{};
    mode = BadBlockMgr::DATA_MODE_COMMON;
    m_scheme->PageDataGet(block, page, mode, data.data(), info);
    return data;
}

u8 PartitionHarness::SocketsWithData(u32 block, u32 page, BadBlockMgr::DATA_MODE_E* mode) {
    BadBlockMgr::DATA_MODE_E m;
    const std::array<u8*, 4> data = ProgramPages(block, page, m);
    if (mode) *mode = m;
    u8 bits = 0;
    for (int s = 0; s < 4; ++s)
        if (data[s]) bits = static_cast<u8>(bits | (1u << s));
    return bits;
}

std::vector<u16> PartitionHarness::MarkTable(u32 n) const {
    u16* t = m_scheme->GetSpecialBBmark();
    if (!t) return {};
    return std::vector<u16>(t, t + n);
}

std::string PartitionHarness::ShortMessage(const char* format, u32 partition, int socket) {
    char b[128];
    snprintf(b, sizeof b, format, static_cast<int>(partition),
             static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<u32>(socket) + 1)));
    return b;
}

bool PartitionHarness::Posted(const std::string& line) const {
    auto log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace partitiontest
