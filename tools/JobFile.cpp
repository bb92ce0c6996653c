#include "JobFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

#include <toml++/toml.h>

#include "SAM_KA300U013A_FBGA137.h"

namespace nandjob {

u32 DeviceBlocks() { return alg_params.dev_blocks; }
u32 PagesPerBlock() { return alg_params.pages_per_blk; }
// The tables count 16-bit bus words.
u32 MainBytes() { return alg_params.mainarea_sz * 2; }
u32 PageBytes() { return (alg_params.mainarea_sz + alg_params.spare_sz) * 2; }
u32 BlockBytes() { return PagesPerBlock() * PageBytes(); }

namespace {

struct OperationEntry {
    Operation op;
    const char* name;
};
const OperationEntry kOperations[] = {
    {Operation::PowerUp, "power_up"}, {Operation::IdCheck, "id_check"}, {Operation::BlankCheck, "blank_check"},
    {Operation::Erase, "erase"},      {Operation::Program, "program"},  {Operation::Verify, "verify"},
    {Operation::Read, "read"},        {Operation::PowerDown, "power_down"},
};

std::string KnownOperations() {
    std::string list;
    for (const auto& e : kOperations) list += std::string(list.empty() ? "" : ", ") + e.name;
    return list;
}

const u32 kU32Max = 0xFFFFFFFFu;
const char kKnownTables[] = "(known: [features], [parameters], [sockets.1] to [sockets.4])";

using Entry = std::pair<const toml::key*, const toml::node*>;

// A table's entries in file order, so that the first problem in the file is
// the one reported.
std::vector<Entry> InFileOrder(const toml::table& t) {
    std::vector<Entry> entries;
    for (auto&& [key, node] : t) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const toml::source_position &pa = a.first->source().begin, &pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return entries;
}

std::string Name(const toml::key& key) { return std::string(key.str()); }

// "job.toml:3:9", as compilers name a place in a file.
std::string At(const std::string& file, const toml::source_region& where) {
    return file + ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column);
}

// A value as the job file writes it, for messages.
std::string Show(const toml::node& n) {
    std::ostringstream text;
    n.visit([&](const auto& v) { text << v; });
    return text.str();
}

class Mapper {
public:
    Mapper(const std::string& file, Job& job) : m_file(file), m_job(job) {}

    void Map(const toml::table& root) {
        for (const auto& [key, node] : InFileOrder(root)) {
            const std::string k = Name(*key);
            if (k == "image") {
                const toml::value<std::string>* image = node->as_string();
                if (!image || image->get().empty()) Fail(*node, "\"image\" must be a text: the image file's path");
                m_job.imagePath = image->get();
                m_haveImage = true;
            } else if (k == "operations") {
                MapOperations(*node);
            } else if (k == "features" && node->is_table()) {
                for (const auto& [name, value] : InFileOrder(*node->as_table())) MapFeature(*name, *value);
            } else if (k == "parameters" && node->is_table()) {
                for (const auto& [name, value] : InFileOrder(*node->as_table())) MapParameter(*name, *value);
            } else if (k == "sockets" && node->is_table()) {
                MapSockets(*node->as_table());
            } else {
                Unknown(*key, *node, {});
            }
        }
        if (!m_haveImage) throw JobFileError(m_file + ": missing key \"image\" (the image file's path)");
        if (!m_haveOperations) throw JobFileError(m_file + ": missing key \"operations\" (" + KnownOperations() + ")");
    }

private:
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& problem) const {
        throw JobFileError(At(m_file, where) + ": " + problem);
    }
    [[noreturn]] void Fail(const toml::node& n, const std::string& problem) const { Fail(n.source(), problem); }

    // A key the job file does not have, in the table at `path`.
    [[noreturn]] void Unknown(const toml::key& key, const toml::node& n, std::vector<std::string> path) const {
        std::string in = path.empty() ? "the top level" : TableName(path);
        path.push_back(Name(key));
        if (n.is_table()) Fail(key.source(), "unknown table " + TableName(path) + " " + kKnownTables);
        Fail(key.source(), "unknown key \"" + Name(key) + "\" in " + in);
    }
    static std::string TableName(const std::vector<std::string>& path) {
        std::string name;
        for (const std::string& p : path) name += (name.empty() ? "[" : ".") + p;
        return name + "]";
    }

    bool Bool(const toml::key& key, const toml::node& n) const {
        if (!n.is_boolean()) Fail(n, "\"" + Name(key) + "\" must be true or false");
        return n.as_boolean()->get();
    }

    u64 Unsigned(const toml::key& key, const toml::node& n, u64 min, u64 max) const {
        const toml::value<std::int64_t>* v = n.as_integer();
        if (!v || v->get() < 0 || static_cast<u64>(v->get()) < min || static_cast<u64>(v->get()) > max)
            Fail(n, "\"" + Name(key) + "\" must be an integer from " + std::to_string(min) + " to " +
                        std::to_string(max));
        return static_cast<u64>(v->get());
    }

    std::string Choice(const toml::key& key, const toml::node& n, const std::vector<std::string>& choices) const {
        if (const toml::value<std::string>* v = n.as_string())
            for (const std::string& c : choices)
                if (v->get() == c) return c;
        std::string list;
        for (size_t i = 0; i < choices.size(); ++i)
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + ("\"" + choices[i] + "\"");
        Fail(n, "\"" + Name(key) + "\" must be " + list);
    }

    // One number of a list, range-checked and named for the message.
    u32 Element(const toml::key& key, const toml::node& n, const char* what, u32 max) const {
        const toml::value<std::int64_t>* v = n.as_integer();
        if (!v || v->get() < 0 || static_cast<u64>(v->get()) > max)
            Fail(n, std::string(what) + " " + Show(n) + " in \"" + Name(key) + "\" is outside 0 to " +
                        std::to_string(max));
        return static_cast<u32>(v->get());
    }

    // An array of numbers (names.size() == 1) or of fixed-size arrays.
    std::vector<std::vector<u32>> Tuples(const toml::key& key, const toml::node& n,
                                         const std::vector<const char*>& names, const std::vector<u32>& max) const {
        std::string shape;
        for (size_t i = 0; i < names.size(); ++i) shape += std::string(i ? ", " : "") + names[i];
        std::string expected = names.size() == 1 ? "an array of " + shape + " numbers" : "an array of [" + shape + "]";
        const toml::array* items = n.as_array();
        if (!items) Fail(n, "\"" + Name(key) + "\" must be " + expected);
        std::vector<std::vector<u32>> out;
        for (const toml::node& item : *items) {
            std::vector<u32> tuple;
            if (names.size() == 1) {
                if (item.is_array()) Fail(item, "\"" + Name(key) + "\" must be " + expected);
                tuple.push_back(Element(key, item, names[0], max[0]));
            } else {
                const toml::array* fields = item.as_array();
                if (!fields || fields->size() != names.size()) Fail(item, "\"" + Name(key) + "\" must be " + expected);
                for (size_t i = 0; i < names.size(); ++i) tuple.push_back(Element(key, (*fields)[i], names[i], max[i]));
            }
            out.push_back(tuple);
        }
        return out;
    }

    void MapOperations(const toml::node& n) {
        const toml::array* list = n.as_array();
        if (!list) Fail(n, "\"operations\" must be an array of operation names");
        for (const toml::node& item : *list) {
            const toml::value<std::string>* name = item.as_string();
            if (!name) Fail(item, "\"operations\" must be an array of operation names");
            bool found = false;
            for (const auto& known : kOperations) {
                if (name->get() == known.name) {
                    m_job.operations.push_back(known.op);
                    found = true;
                }
            }
            if (!found) Fail(item, "unknown operation \"" + name->get() + "\" (known: " + KnownOperations() + ")");
        }
        m_haveOperations = true;
    }

    void MapFeature(const toml::key& key, const toml::node& n) {
        if (n.is_table()) Unknown(key, n, {"features"});
        if (const toml::value<std::string>* text = n.as_string()) {
            m_job.config.features[Name(key)] = sim::FeatureValue::Text(text->get());
            return;
        }
        const toml::value<std::int64_t>* number = n.as_integer();
        if (!number || number->get() < 0 || static_cast<u64>(number->get()) > kU32Max)
            Fail(n, "feature \"" + Name(key) + "\" must be a number from 0 to 4294967295 or a text");
        m_job.config.features[Name(key)] = sim::FeatureValue::Number(static_cast<u32>(number->get()));
    }

    void MapParameter(const toml::key& key, const toml::node& n) {
        sim::JobConfig& c = m_job.config;
        const std::string k = Name(key);
        if (k == "user_data_image_size") {
            c.userDataImageSize = Unsigned(key, n, 0, static_cast<u64>(INT64_MAX));
            c.userDataImageSizeSet = true;
        } else if (k == "byte_swapped") {
            c.byteSwapped = Bool(key, n);
        } else if (k == "on_failure") {
            c.onFailure = Choice(key, n, {"drop", "refuse"}) == "drop" ? sim::JobConfig::OnFailure::Drop
                                                                        : sim::JobConfig::OnFailure::Refuse;
        } else if (k == "fpga") {
            std::string kind = Choice(key, n, {"standard", "state-machine", "streaming"});
            c.fpga = kind == "standard"        ? sim::FpgaKind::Standard
                     : kind == "state-machine" ? sim::FpgaKind::StateMachine
                                               : sim::FpgaKind::Streaming;
        } else if (k == "stream") {
            c.stream = Bool(key, n);
        } else if (k == "job_step") {
            c.jobStep = static_cast<u32>(Unsigned(key, n, 0, kU32Max));
        } else if (k == "job_type") {
            c.jobType = static_cast<u32>(Unsigned(key, n, 0, kU32Max));
        } else if (k == "sys_evt_at_call") {
            c.sysEvtAtCall = static_cast<int>(Unsigned(key, n, 1, INT32_MAX));
        } else {
            Unknown(key, n, {"parameters"});
        }
    }

    // [sockets.1] to [sockets.4], by user socket number.
    void MapSockets(const toml::table& sockets) {
        for (const auto& [number, node] : InFileOrder(sockets)) {
            const std::string k = Name(*number);
            if (!node->is_table()) Unknown(*number, *node, {"sockets"});
            if (k.size() != 1 || k[0] < '1' || k[0] > '4')
                Fail(number->source(), "socket number \"" + k + "\" in " + TableName({"sockets", k}) +
                                           " is outside 1 to 4");
            MapSocket(static_cast<u32>(k[0] - '1'), *node->as_table());
        }
    }

    // Every key of a socket's table.
    void MapSocket(u32 index, const toml::table& socket) {
        sim::SocketDeviceConfig& d = m_job.config.devices[index];
        const u32 lastBlock = DeviceBlocks() - 1, lastPage = PagesPerBlock() - 1, lastByte = PageBytes() - 1;
        for (const auto& [key, node] : InFileOrder(socket)) {
            const std::string k = Name(*key);
            if (k == "enabled") {
                m_job.config.socketEnabled[index] = Bool(*key, *node);
            } else if (k == "absent") {
                d.absent = Bool(*key, *node);
            } else if (k == "contents") {
                const toml::value<std::string>* path = node->as_string();
                if (!path || path->get().empty())
                    Fail(*node, "\"contents\" must be a text: the path of a dump the device starts from");
                m_job.contentsPaths[index] = path->get();
            } else if (k == "bad_blocks" || k == "erase_fail") {
                std::vector<u32>& list = k == "bad_blocks" ? d.badBlocks : d.eraseFail;
                for (const auto& b : Tuples(*key, *node, {"block"}, {lastBlock})) list.push_back(b[0]);
            } else if (k == "program_fail" || k == "stuck_busy") {
                auto& list = k == "program_fail" ? d.programFail : d.stuckBusy;
                for (const auto& p : Tuples(*key, *node, {"block", "page"}, {lastBlock, lastPage}))
                    list.push_back({p[0], p[1]});
            } else if (k == "bit_flips") {
                for (const auto& f :
                     Tuples(*key, *node, {"block", "page", "byte", "bit"}, {lastBlock, lastPage, lastByte, 7}))
                    d.bitFlips.push_back({f[0], f[1], f[2], f[3]});
            } else if (k == "id") {
                const toml::array* id = node->as_array();
                if (!id || id->size() != 2) Fail(*node, "\"id\" must be [mfr, dev]");
                d.idSet = true;
                d.mfrId = static_cast<u16>(Element(*key, (*id)[0], "mfr", 0xFFFF));
                d.devId = static_cast<u16>(Element(*key, (*id)[1], "dev", 0xFFFF));
            } else {
                Unknown(*key, *node, {"sockets", std::to_string(index + 1)});
            }
        }
    }

    const std::string& m_file;
    Job& m_job;
    bool m_haveImage = false;
    bool m_haveOperations = false;
};

// The whole file, or false with errno's text in `problem`.
bool ReadFile(const std::string& path, std::vector<u8>& out, std::string& problem) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        problem = std::strerror(errno);
        return false;
    }
    // A whole-device image is large: no room to spare while it grows.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) out.reserve(static_cast<size_t>(size));
    u8 chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (failed) problem = std::strerror(error);
    return !failed;
}

}  // namespace

const char* OperationName(Operation op) {
    for (const auto& e : kOperations)
        if (e.op == op) return e.name;
    return "?";
}

Job ParseJob(const std::string& text, const std::string& fileName, const std::string& baseDir) {
    toml::table doc;
    try {
        doc = toml::parse(std::string_view(text), std::string_view(fileName));
    } catch (const toml::parse_error& e) {
        throw JobFileError(At(fileName, e.source()) + ": " + std::string(e.description()));
    }
    Job job;
    job.fileName = fileName;
    Mapper(fileName, job).Map(doc);
    auto resolve = [&baseDir](std::string& path) {
        if (!path.empty() && std::filesystem::path(path).is_relative() && !baseDir.empty())
            path = (std::filesystem::path(baseDir) / path).string();
    };
    resolve(job.imagePath);
    for (std::string& contents : job.contentsPaths) resolve(contents);
    return job;
}

Job LoadJobFile(const std::string& path) {
    std::vector<u8> bytes;
    std::string problem;
    if (!ReadFile(path, bytes, problem)) throw JobFileError(path + ": cannot read the job file: " + problem);
    Job job = ParseJob(std::string(bytes.begin(), bytes.end()), path,
                       std::filesystem::path(path).parent_path().string());
    if (!ReadFile(job.imagePath, job.config.image, problem))
        throw JobFileError(path + ": cannot read the image \"" + job.imagePath + "\": " + problem);
    if (job.config.image.empty()) throw JobFileError(path + ": the image \"" + job.imagePath + "\" is empty");
    for (u32 s = 0; s < 4; ++s)
        if (!job.contentsPaths[s].empty() && !ReadFile(job.contentsPaths[s], job.config.devices[s].contents, problem))
            throw JobFileError(path + ": cannot read socket " + std::to_string(s + 1) + "'s contents \"" +
                               job.contentsPaths[s] + "\": " + problem);
    return job;
}

}  // namespace nandjob
