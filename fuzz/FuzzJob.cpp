#include "FuzzJob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "BadBlockMgr.h"
#include "Bus.h"
#include "DebugTrace.h"
#include "FlashAlg64"
#include "Ose.h"
#include "Programmer.h"
#include "RunBound.h"
#include "SAM_KA300U013A_FBGA137.h"
#include "bytes.h"

namespace fuzzjob {

// Small devices keep a run short; each shape is one the engine and the
// stand-in serve: the device's own page on few blocks, fewer and more pages
// per block, a small-page 16-bit device (the engine's default mark table), 8-bit
// large- and small-page devices, a 4-KB page, and another address form.
const Geometry kGeometries[] = {
    {16, 4, 1024, 32, 16, 3, 4},  {8, 2, 1024, 32, 16, 3, 2},   {32, 8, 1024, 32, 16, 3, 8},
    {16, 4, 256, 8, 16, 3, 4},    {16, 4, 2048, 64, 8, 3, 4},   {16, 4, 512, 16, 8, 2, 4},
    {16, 4, 2048, 64, 16, 3, 4},  {64, 2, 1024, 32, 16, 3, 16}, {8, 64, 1024, 32, 16, 3, 2},
    {4, 2, 1024, 32, 16, 2, 1},   {24, 4, 4096, 128, 8, 3, 6},  {16, 16, 256, 8, 16, 1, 4},
};
const size_t kGeometryCount = sizeof kGeometries / sizeof kGeometries[0];

// Shapes some schemes require before they do anything (block counts their
// reserves or regions need, fixed page forms, a boot-area table's rows);
// a blank check of one reads megabytes a socket, so they sit behind their
// own flag.
const Geometry kLargeGeometries[] = {
    {1024, 32, 512, 16, 16, 3, 24}, {1024, 2, 1024, 32, 16, 3, 24}, {2048, 2, 1024, 32, 16, 3, 48},
    {4096, 2, 1024, 32, 16, 3, 96}, {16, 4, 2048, 112, 16, 3, 4},   {72, 128, 2048, 64, 16, 3, 4},
};
const size_t kLargeGeometryCount = sizeof kLargeGeometries / sizeof kLargeGeometries[0];

namespace {

const u32 kWorkspaces[] = {1u << 20, 64, 2048, 16384, 131072, 4096, 1u << 20, 1u << 22};
// The error codes the module raises by design.
const u32 kDefinedCodes[] = {31, 32, 33, 37, 39, 40, 41, 545, 552, 553, 689};

class Reader {
public:
    Reader() = default;
    Reader(const u8* data, size_t size) : m_data(data), m_size(size) {}
    u8 U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    u16 U16() {
        u16 hi = U8();
        return static_cast<u16>((hi << 8) | U8());
    }
    u32 U32() {
        u32 hi = U16();
        return (hi << 16) | U16();
    }
    bool Done() const { return m_at >= m_size; }
    // A length-prefixed part of the input.
    Reader Section() {
        size_t n = U16();
        n = std::min(n, m_size - std::min(m_at, m_size));
        Reader r(m_data + m_at, n);
        m_at += n;
        return r;
    }
    std::string Text(size_t n) {
        std::string t;
        while (n-- && !Done()) t += static_cast<char>(U8());
        return t;
    }

private:
    const u8* m_data = nullptr;
    size_t m_size = 0;
    size_t m_at = 0;
};

struct Patch {
    u32 row, offset;
    std::vector<u8> bytes;
};

std::vector<Patch> ReadPatches(Reader& r) {
    std::vector<Patch> out;
    while (!r.Done()) {
        Patch p;
        p.row = r.U16();
        p.offset = r.U16();
        u32 n = r.U8();
        while (n-- && !r.Done()) p.bytes.push_back(r.U8());
        out.push_back(std::move(p));
    }
    return out;
}

void ApplyPatches(std::vector<u8>& bytes, u32 pageBytes, const std::vector<Patch>& patches) {
    if (bytes.empty() || pageBytes == 0) return;
    const u32 pages = static_cast<u32>((bytes.size() + pageBytes - 1) / pageBytes);
    for (const Patch& p : patches) {
        size_t at = static_cast<size_t>(p.row % pages) * pageBytes + p.offset % pageBytes;
        for (size_t k = 0; k < p.bytes.size() && at + k < bytes.size(); ++k) bytes[at + k] = p.bytes[k];
    }
}

u32 BlockCode(u8 code, u32 blocks) {
    if (code == 0xFF) return blocks - 1;
    if (code == 0xFE) return blocks >= 2 ? blocks - 2 : 0;
    return code % blocks;
}

// The value of one feature slot; false: the feature is absent.
bool FeatureSlot(Reader& r, const Geometry& g, u32 imageBlocks, sim::FeatureValue* v) {
    if (r.Done()) return false;
    u32 n = 0;
    switch (r.U8() % 16) {
        case 0: return false;
        case 1: n = 0; break;
        case 2: n = 1; break;
        case 3: n = g.blocks; break;
        case 4: n = g.blocks - 1; break;
        case 5: n = g.blocks + 1; break;
        case 6: n = 0xFFFF; break;
        case 7: n = 0xFFFFFFFFu; break;
        case 8: n = r.U8(); break;
        case 9: n = r.U16(); break;
        case 10: n = r.U32(); break;
        case 11: n = imageBlocks; break;
        case 12: n = g.pagesPerBlock; break;
        case 13: {
            u32 len = r.U8() % 33;
            *v = sim::FeatureValue::Text(r.Text(len));
            return true;
        }
        case 14: n = 2; break;
        case 15: n = g.blocks / 2; break;
    }
    *v = sim::FeatureValue::Number(n);
    return true;
}

// The device tables as built, restored before each run.
struct SavedTables {
    DEVPARMS parms = _parms;
    StdNandParamsPins params = alg_params;
};
SavedTables& Saved() {
    static SavedTables saved;
    return saved;
}

void UseGeometry(const Geometry& g) {
    _parms = Saved().parms;
    alg_params = Saved().params;
    _parms.data_width = g.dataWidth;
    alg_params.dev_blocks = alg_params.img_blocks = g.blocks;
    alg_params.pages_per_blk = g.pagesPerBlock;
    alg_params.blk_bad_max = g.maxBad;
    alg_params.mainarea_sz = g.mainWords;
    alg_params.spare_sz = g.spareWords;
    alg_params.ale_style = g.aleStyle;
}

const char* const kOpNames[] = {"id_check", "blank_check", "erase", "program", "verify", "read"};

struct Case {
    u32 schemeId = 0;
    std::string schemeName;
    Geometry geo{};
    u8 flags = 0, ops = 0, sockets = 0;
    sim::JobConfig job;
    // Each feature the module asked for and the value it got, as the run goes.
    std::shared_ptr<std::vector<std::pair<std::string, std::string>>> featuresAsked =
        std::make_shared<std::vector<std::pair<std::string, std::string>>>();
};

bool Registered(u32 id, std::string* name) {
    for (const auto& s : RegisteredSchemes())
        if (s.first == id) {
            if (name) *name = s.second;
            return true;
        }
    return false;
}

u32 SelectScheme(u16 selector, std::string* name) {
    if (Registered(selector, name)) return selector;
    auto all = RegisteredSchemes();
    if (all.empty()) return selector;
    const auto& s = all[selector % all.size()];
    if (name) *name = s.second;
    return s.first;
}

std::string Quote(const sim::FeatureValue& v) {
    if (!v.isText) return std::to_string(v.number);
    std::string out = "\"";
    for (char c : v.text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", u);
            out += b;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Describe(const Case& c) {
    std::ostringstream os;
    const Geometry& g = c.geo;
    os << "scheme " << c.schemeId << " \"" << c.schemeName << "\"\n"
       << "device " << g.blocks << " blocks of " << g.pagesPerBlock << " pages, " << g.mainWords << "+" << g.spareWords
       << " words of " << g.dataWidth << " bits, address form " << g.aleStyle << ", at most " << g.maxBad
       << " bad\n";
    const char* fpga[] = {"standard", "state-machine", "streaming", "standard"};
    os << "fpga " << fpga[c.flags & 3] << (c.flags & 4 ? ", refuse" : ", drop") << (c.flags & 8 ? ", streamed" : "")
       << (c.flags & 16 ? ", byte-swapped" : "") << (c.flags & 32 ? ", a request per block" : "")
       << (c.flags & 64 ? ", two device cycles" : "") << ", work space " << c.job.workspaceBytes << "\n";
    os << "operations: power_up";
    for (int k = 0; k < 6; ++k)
        if (c.ops & (1u << k)) os << " " << kOpNames[k];
    if (!(c.ops & 64)) os << " power_down";
    os << "\nimage " << c.job.image.size() << " bytes\n";
    for (u32 s = 1; s <= 4; ++s) {
        const auto& d = c.job.devices[s - 1];
        os << "socket " << s << (c.job.socketEnabled[s - 1] ? "" : " (left out)") << ": bad";
        for (u32 b : d.badBlocks) os << " " << b;
        if (!d.contents.empty()) os << "; holds " << d.contents.size() << " bytes";
        for (const auto& f : d.programFail) os << "; program fails " << f.first << "/" << f.second;
        for (u32 b : d.eraseFail) os << "; erase fails " << b;
        for (const auto& f : d.bitFlips) os << "; bit flip " << f[0] << "/" << f[1] << " byte " << f[2];
        for (const auto& f : d.stuckBusy) os << "; stuck busy " << f.first << "/" << f.second;
        if (d.absent) os << "; absent";
        if (d.idSet) os << "; id " << d.mfrId << "," << d.devId;
        os << "\n";
    }
    for (int k = 0; k < 2; ++k)
        for (u32 b : c.job.disabledBlocks[k]) os << (k ? "program" : "erase") << " leaves out block " << b << "\n";
    for (const auto& f : *c.featuresAsked) os << "feature \"" << f.first << "\" = " << f.second << "\n";
    return os.str();
}

// The bounds of a sound run, well above what any job needs: each of the
// two device cycles' operations passes over every page of every socket a
// few times, a page costing its words plus command, address and status
// cycles; the resets and the accelerated FPGAs' memory self-tests (about
// ten million accesses) are in the fixed part.
void ArmBounds(const Geometry& g, sim::FpgaKind fpga) {
    const u64 rows = static_cast<u64>(g.blocks) * g.pagesPerBlock;
    const u64 perPass = rows * (g.mainWords + g.spareWords + 64) * 4 + g.blocks * 512u;
    const u64 fixed = fpga == sim::FpgaKind::Standard ? 2000000 : 30000000;
    sim::SetRunBounds(perPass * 32 + fixed, rows * 200000 + 60000000);
}

Case Decode(const u8* data, size_t size) {
    Case c;
    Reader r(data, size);
    u16 selector = r.U16();
    c.schemeId = SelectScheme(selector, &c.schemeName);
    const u8 shape = r.U8();
    c.flags = r.U8();
    c.geo = c.flags & 0x80 ? kLargeGeometries[shape % kLargeGeometryCount] : kGeometries[shape % kGeometryCount];
    c.ops = r.U8();
    c.sockets = r.U8();
    u16 length = r.U16();
    const Geometry& g = c.geo;
    sim::JobConfig& job = c.job;

    job.features[BadBlockMgr::m_spec_func_BB_type] = sim::FeatureValue::Number(c.schemeId);
    static const sim::FpgaKind kinds[] = {sim::FpgaKind::Standard, sim::FpgaKind::StateMachine,
                                          sim::FpgaKind::Streaming, sim::FpgaKind::Standard};
    job.fpga = kinds[c.flags & 3];
    job.onFailure = c.flags & 4 ? sim::JobConfig::OnFailure::Refuse : sim::JobConfig::OnFailure::Drop;
    job.stream = (c.flags & 8) != 0;
    job.byteSwapped = (c.flags & 16) != 0;
    for (u32 s = 0; s < 4; ++s) job.socketEnabled[s] = !(c.sockets & (1u << s));
    job.workspaceBytes = kWorkspaces[(c.sockets >> 4) % (sizeof kWorkspaces / sizeof kWorkspaces[0])];

    // The image.
    const u32 pageBytes = g.PageBytes();
    const u32 blockBytes = g.BlockBytes();
    u32 imageBlocks = (length >> 8) % (g.blocks + 3);
    u32 part = length & 0xFF;
    size_t imageBytes = static_cast<size_t>(imageBlocks) * blockBytes +
                        (static_cast<size_t>(part) * (pageBytes / 4) + (part & 1)) % blockBytes;
    Reader features = r.Section();
    Reader image = r.Section();
    u8 fill = image.U8() % 4;
    job.image.assign(imageBytes, fill == 2 ? 0x00 : 0xFF);
    if (fill == 0 || fill == 3) {
        const size_t mainBytes = g.mainWords * g.dataWidth / 8;
        for (size_t k = 0; k < imageBytes; ++k)
            if (fill == 0 || k % pageBytes < mainBytes)
                job.image[k] = static_cast<u8>((k * 131u + (k >> 8) * 7u + 1u) & 0xFF);
    }
    ApplyPatches(job.image, pageBytes, ReadPatches(image));
    const u32 requestBlocks = static_cast<u32>((imageBytes + blockBytes - 1) / blockBytes);

    // The sockets.
    for (u32 s = 1; s <= 4; ++s) {
        Reader sr = r.Section();
        sim::SocketDeviceConfig& d = job.devices[s - 1];
        if (sr.U8() % 2 == 1) {
            d.contents = job.image;
            d.contents.resize(std::min<size_t>(d.contents.size(), static_cast<size_t>(g.blocks) * blockBytes));
        }
        u32 bad = sr.U8() % 12;
        for (u32 k = 0; k < bad; ++k) d.badBlocks.push_back(BlockCode(sr.U8(), g.blocks));
        std::sort(d.badBlocks.begin(), d.badBlocks.end());
        d.badBlocks.erase(std::unique(d.badBlocks.begin(), d.badBlocks.end()), d.badBlocks.end());
        u32 faults = sr.U8() % 5;
        for (u32 k = 0; k < faults; ++k) {
            u8 kind = sr.U8();
            u32 block = BlockCode(sr.U8(), g.blocks);
            u32 page = sr.U8() % g.pagesPerBlock;
            switch (kind % 6) {
                case 0: d.programFail.push_back({block, page}); break;
                case 1: d.eraseFail.push_back(block); break;
                case 2: d.bitFlips.push_back({block, page, (kind >> 3) * 37u % pageBytes, (kind >> 3) & 7u}); break;
                case 3: d.stuckBusy.push_back({block, page}); break;
                case 4: d.absent = true; break;
                case 5:
                    d.idSet = true;
                    d.mfrId = 0xEC;
                    d.devId = static_cast<u16>(block);
                    break;
            }
        }
        std::vector<Patch> patches = ReadPatches(sr);
        if (!patches.empty()) {
            if (d.contents.empty()) d.contents.assign(static_cast<size_t>(g.blocks) * blockBytes, 0xFF);
            ApplyPatches(d.contents, pageBytes, patches);
        }
    }
    Reader enables = r.Section();
    while (!enables.Done()) {
        u8 kind = enables.U8();
        job.disabledBlocks[kind & 1].insert(BlockCode(enables.U8(), std::max<u32>(g.blocks, requestBlocks)));
    }

    // Feature values go to names in the order the module first asks for
    // them; the slots live as long as the job.
    auto slots = std::make_shared<Reader>(features);
    auto asked = c.featuresAsked;
    const Geometry geo = g;
    job.featureSource = [slots, asked, geo, imageBlocks](const std::string& name, sim::FeatureValue* v) {
        bool present = FeatureSlot(*slots, geo, imageBlocks, v);
        asked->push_back({name, present ? Quote(*v) : "absent"});
        return present;
    };
    job.hostCallBound = static_cast<u64>(g.blocks) * g.pagesPerBlock * 256 + 2000000;
    return c;
}

bool Defined(u32 code) {
    for (u32 d : kDefinedCodes)
        if (d == code) return true;
    return false;
}

ImagePageInfo Request(u8* data, size_t bytes, u32 first, u32 count, const Geometry& g, bool stream) {
    ImagePageInfo info{};
    const size_t offset = static_cast<size_t>(first) * g.BlockBytes();
    info.beg_data_p = data + offset;
    info.end_data_p = data + bytes - 1;
    info.beg_addr_lo = static_cast<u32>(offset);
    info.beg_addr_hi = 0;
    info.start_sector = first;
    info.num_sectors = count;
    info.host21 = 1;
    info.host22 = 1;
    info.host24 = 1;
    info.data_source = stream ? ImagePageInfo::DATA_SOURCE_STREAM : ImagePageInfo::DATA_SOURCE_BUFFER;
    info.stream_pos_hi = info.stream_pos_lo = 0xFFFFFFFFu;
    return info;
}

// The host's side of one job, as nandjob runs it; answers how it ended.
std::string RunOperations(const Case& c, KVAlgorithm* kv, sim::SimHost& host) {
    FlashAlg* alg = static_cast<FlashAlg*>(kv);
    FlashAlg64* alg64 = FlashAlg64::FromKV(kv);
    std::vector<u8>& image = host.Config().image;
    const Geometry& g = c.geo;
    const u32 blocks = static_cast<u32>((image.size() + g.BlockBytes() - 1) / g.BlockBytes());
    const bool stream = host.Config().stream;
    const bool perBlock = (c.flags & 32) && !stream;
    std::vector<u8> readBack;

    // A request over the image (or the read buffer), whole or block by block.
    auto requests = [&](u8* data, size_t bytes, bool streamed, const std::function<int(ImagePageInfo&)>& op) {
        if (!perBlock) {
            ImagePageInfo info = Request(data, bytes, 0, blocks, g, streamed);
            return op(info);
        }
        for (u32 b = 0; b < blocks; ++b) {
            ImagePageInfo info = Request(data, bytes, b, 1, g, streamed);
            int result = op(info);
            if (result) return result;
        }
        return 0;
    };

    kv->Initialize();
    const int cycles = c.flags & 64 ? 2 : 1;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        int result = kv->PowerUp();
        if (result) return "failed power_up (" + std::to_string(result) + ")";
        for (int k = 0; k < 6; ++k) {
            if (!(c.ops & (1u << k))) continue;
            if (k >= 3 && image.empty()) continue;  // the host sends no empty request
            switch (k) {
                case 0: result = alg->IDCheck() == 1 ? 0 : 1; break;
                case 1: result = alg->BlankCheck(); break;
                case 2: result = alg->Erase(); break;
                case 3: result = requests(image.data(), image.size(), stream, [&](ImagePageInfo& i) { return alg64->Program(i); }); break;
                case 4: result = requests(image.data(), image.size(), stream, [&](ImagePageInfo& i) { return alg64->Verify(i); }); break;
                case 5:
                    readBack.assign(static_cast<size_t>(blocks) * g.BlockBytes(), 0xFF);
                    result = requests(readBack.data(), readBack.size(), false, [&](ImagePageInfo& i) { return alg64->Read(i); });
                    break;
            }
            if (result) return std::string("failed ") + kOpNames[k] + " (" + std::to_string(result) + ")";
        }
        if (!(c.ops & 64)) {
            result = kv->PowerDown();
            if (result) return "failed power_down (" + std::to_string(result) + ")";
        }
    }
    return "pass";
}

std::string ErrorText(const sim::HostError& e) {
    return "error " + std::to_string(e.code) + " at " + e.file + " line " + std::to_string(e.line) +
           (e.hasMessage ? ": " + e.message : "");
}

}  // namespace

std::vector<std::pair<u32, std::string>> RegisteredSchemes() {
    std::vector<std::pair<u32, std::string>> out;
    for (int i = 0; i < iNumBBQEntries && i < BadBlockMgr::kMaxSchemes; ++i) {
        BadBlockMgr::BB_QUERY_FN query = BBQ_Ptrs[i];
        void* id = nullptr;
        const char* name = nullptr;
        if (!query || !query(BadBlockMgr::BB_QUERY_ID, &id)) continue;
        BadBlockMgr::BBSchemeGetName(query, &name);
        out.push_back({static_cast<u32>(reinterpret_cast<uintptr_t>(id)), name ? name : ""});
    }
    return out;
}

bool UsesAcceleratedFpga(const u8* data, size_t size) {
    u8 kind = size > 3 ? data[3] & 3 : 0;
    return kind == 1 || kind == 2;
}

bool UsesLargeDevice(const u8* data, size_t size) { return size > 3 && (data[3] & 0x80) != 0; }

void UseSmallDevice(u8* data, size_t size) {
    if (UsesLargeDevice(data, size)) data[3] = static_cast<u8>(data[3] & 0x7F);
}

void UseStandardFpga(u8* data, size_t size) {
    if (UsesAcceleratedFpga(data, size)) data[3] = static_cast<u8>(data[3] & ~3u);
}

u32 SchemeOfInput(const u8* data, size_t size) {
    Reader r(data, size);
    return SelectScheme(r.U16(), nullptr);
}

void SetSchemeOfInput(u8* data, size_t size, u32 schemeId) {
    if (size >= 2) StoreBE16(data, static_cast<u16>(schemeId));
}

Verdict RunInput(const u8* data, size_t size) {
    Saved();  // the tables as built, before any run changes them
    Case c = Decode(data, size);
    Verdict v;
    v.schemeId = c.schemeId;
    v.schemeName = c.schemeName;
    UseGeometry(c.geo);
    sim::DebugTrace::Instance().Clear();
    {
        sim::Programmer prog(c.job);
        sim::SimHost& host = prog.host;
        prog.LoadModule();
        KVAlgorithm* kv = prog.Connect();
        if (!kv) {
            v.finding = "the module did not answer signal 3";
        } else {
            ArmBounds(c.geo, c.job.fpga);
            try {
                v.outcome = RunOperations(c, kv, host);
            } catch (const sim::HostError& e) {
                v.outcome = ErrorText(e);
                if (!Defined(e.code)) v.finding = "undefined error code: " + v.outcome;
            } catch (const sim::RunBoundExceeded& e) {
                v.finding = e.what();
            } catch (const std::exception& e) {
                v.finding = std::string("exception from the module: ") + e.what();
            } catch (...) {
                v.finding = "unknown exception from the module";
            }
            sim::ClearRunBounds();
            // Signal 4 destroys the object, which may raise an error of its own.
            const size_t errorsBefore = host.errors.size();
            const bool answered = prog.Disconnect();
            const std::vector<std::string> processErrors = sim::Ose::Instance().ProcessErrors();
            if (!v.Found()) {
                if (host.errors.size() > errorsBefore) {
                    const sim::HostError& e = host.errors[errorsBefore];
                    v.outcome += "; at signal 4: " + ErrorText(e);
                    if (!Defined(e.code)) v.finding = "undefined error code at signal 4: " + ErrorText(e);
                } else if (!answered) {
                    v.finding = "the module did not answer signal 4";
                    for (const std::string& e : processErrors) v.finding += "; " + e;
                } else if (!processErrors.empty()) {
                    v.finding = "module process: " + processErrors.front();
                }
            }
        }
        prog.Shutdown();
    }
    _parms = Saved().parms;
    alg_params = Saved().params;
    v.description = Describe(c);
    for (const auto& f : *c.featuresAsked) v.featuresAsked.push_back(f.first);
    return v;
}

namespace {

std::vector<u8> PlainInput(u32 schemeId, const std::vector<u8>& features) {
    std::vector<u8> in;
    auto u8_ = [&](u32 b) { in.push_back(static_cast<u8>(b)); };
    auto u16_ = [&](u32 w) {
        u8_(w >> 8);
        u8_(w);
    };
    u16_(schemeId);
    u8_(0);        // the first geometry
    u8_(0);        // standard FPGA, drop failing sockets
    u8_(0x3D);     // ID check, erase, program, verify, read, power-down
    u8_(0);        // every socket, the default work space
    u16_(4 << 8);  // four blocks
    u16_(static_cast<u32>(features.size()));
    in.insert(in.end(), features.begin(), features.end());
    u16_(1);  // the patterned image, its spare areas erased
    u8_(3);
    const u8 bad[4][2] = {{2, 0}, {5, 9}, {0, 0}, {0xFF, 0}};
    const u8 counts[4] = {1, 2, 0, 1};
    for (int s = 0; s < 4; ++s) {
        u16_(2u + counts[s] + 1u);
        u8_(0);
        u8_(counts[s]);
        for (int k = 0; k < counts[s]; ++k) u8_(bad[s][k]);
        u8_(0);
    }
    u16_(0);  // every block enabled
    return in;
}

}  // namespace

std::vector<u8> DefaultInput(u32 schemeId) {
    // The engine's own features (and the base class's): those that jobs of
    // both None and Skip Bad Blocks read.
    std::set<std::string> none, engine;
    std::vector<u8> probe = PlainInput(0, {});
    for (const std::string& f : RunInput(probe.data(), probe.size()).featuresAsked) none.insert(f);
    probe = PlainInput(1, {});
    for (const std::string& f : RunInput(probe.data(), probe.size()).featuresAsked)
        if (none.count(f)) engine.insert(f);
    // Each run may read features the last one did not reach.
    std::vector<u8> features, in = PlainInput(schemeId, features);
    for (int round = 0; round < 16; ++round) {
        std::vector<u8> next;
        for (const std::string& f : RunInput(in.data(), in.size()).featuresAsked)
            next.push_back(engine.count(f) ? 0 : 2);  // slot kinds: absent, 1
        if (next == features) break;
        features = next;
        in = PlainInput(schemeId, features);
    }
    return in;
}

}  // namespace fuzzjob
