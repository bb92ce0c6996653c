#include "JobFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

class Mapper {
public:
    Mapper(const std::string& file, Job& job) : m_file(file), m_job(job) {}

    void Map(const TomlDocument& doc) {
        for (const TomlTable& t : doc.tables) {
            if (t.path.empty()) {
                MapTop(t);
            } else if (t.path.size() == 1 && t.path[0] == "features") {
                for (const TomlEntry& e : t.entries) MapFeature(e);
            } else if (t.path.size() == 1 && t.path[0] == "parameters") {
                for (const TomlEntry& e : t.entries) MapParameter(t, e);
            } else if (t.path[0] == "sockets" && t.path.size() <= 2) {
                MapSocket(t);
            } else {
                Fail(t.line, "unknown table " + TableDisplayName(t.path) +
                                 " (known: [features], [parameters], [sockets.1] to [sockets.4])");
            }
        }
        if (!m_haveImage) throw JobFileError(m_file + ": missing key \"image\" (the image file's path)");
        if (!m_haveOperations) throw JobFileError(m_file + ": missing key \"operations\" (" + KnownOperations() + ")");
    }

private:
    [[noreturn]] void Fail(int line, const std::string& problem) const {
        throw JobFileError(m_file + ":" + std::to_string(line) + ": " + problem);
    }
    [[noreturn]] void UnknownKey(const TomlTable& t, const TomlEntry& e) const {
        Fail(e.line, "unknown key \"" + e.key + "\" in " + TableDisplayName(t.path));
    }

    bool Bool(const TomlEntry& e) const {
        if (e.value.kind != TomlValue::Kind::Boolean) Fail(e.line, "\"" + e.key + "\" must be true or false");
        return e.value.boolean;
    }

    u64 Unsigned(const TomlEntry& e, u64 min, u64 max) const {
        const TomlValue& v = e.value;
        if (v.kind != TomlValue::Kind::Integer || v.integer < 0 || static_cast<u64>(v.integer) < min ||
            static_cast<u64>(v.integer) > max)
            Fail(e.line, "\"" + e.key + "\" must be an integer from " + std::to_string(min) + " to " +
                             std::to_string(max));
        return static_cast<u64>(v.integer);
    }

    std::string Choice(const TomlEntry& e, const std::vector<std::string>& choices) const {
        if (e.value.kind == TomlValue::Kind::String)
            for (const std::string& c : choices)
                if (e.value.string == c) return c;
        std::string list;
        for (size_t i = 0; i < choices.size(); ++i)
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + ("\"" + choices[i] + "\"");
        Fail(e.line, "\"" + e.key + "\" must be " + list);
    }

    // One number of a list, range-checked and named for the message.
    u32 Element(const TomlEntry& e, const TomlValue& v, const char* what, u32 max) const {
        if (v.kind != TomlValue::Kind::Integer || v.integer < 0 || static_cast<u64>(v.integer) > max)
            Fail(v.line, std::string(what) + " " + Show(v) + " in \"" + e.key + "\" is outside 0 to " +
                             std::to_string(max));
        return static_cast<u32>(v.integer);
    }
    static std::string Show(const TomlValue& v) {
        switch (v.kind) {
            case TomlValue::Kind::Integer: return std::to_string(v.integer);
            case TomlValue::Kind::Boolean: return v.boolean ? "true" : "false";
            case TomlValue::Kind::String: return "\"" + v.string + "\"";
            case TomlValue::Kind::Array: return "[...]";
        }
        return "";
    }

    // An array of numbers (names.size() == 1) or of fixed-size arrays.
    std::vector<std::vector<u32>> Tuples(const TomlEntry& e, const std::vector<const char*>& names,
                                         const std::vector<u32>& max) const {
        std::string shape;
        for (size_t i = 0; i < names.size(); ++i) shape += std::string(i ? ", " : "") + names[i];
        std::string expected = names.size() == 1 ? "an array of " + shape + " numbers" : "an array of [" + shape + "]";
        if (e.value.kind != TomlValue::Kind::Array) Fail(e.line, "\"" + e.key + "\" must be " + expected);
        std::vector<std::vector<u32>> out;
        for (const TomlValue& item : e.value.array) {
            std::vector<u32> tuple;
            if (names.size() == 1) {
                if (item.kind == TomlValue::Kind::Array) Fail(item.line, "\"" + e.key + "\" must be " + expected);
                tuple.push_back(Element(e, item, names[0], max[0]));
            } else {
                if (item.kind != TomlValue::Kind::Array || item.array.size() != names.size())
                    Fail(item.line, "\"" + e.key + "\" must be " + expected);
                for (size_t i = 0; i < names.size(); ++i) tuple.push_back(Element(e, item.array[i], names[i], max[i]));
            }
            out.push_back(tuple);
        }
        return out;
    }

    void MapTop(const TomlTable& t) {
        for (const TomlEntry& e : t.entries) {
            if (e.key == "image") {
                if (e.value.kind != TomlValue::Kind::String || e.value.string.empty())
                    Fail(e.line, "\"image\" must be a text: the image file's path");
                m_job.imagePath = e.value.string;
                m_haveImage = true;
            } else if (e.key == "operations") {
                MapOperations(e);
            } else {
                UnknownKey(t, e);
            }
        }
    }

    void MapOperations(const TomlEntry& e) {
        if (e.value.kind != TomlValue::Kind::Array) Fail(e.line, "\"operations\" must be an array of operation names");
        for (const TomlValue& v : e.value.array) {
            if (v.kind != TomlValue::Kind::String) Fail(v.line, "\"operations\" must be an array of operation names");
            bool found = false;
            for (const auto& known : kOperations) {
                if (v.string == known.name) {
                    m_job.operations.push_back(known.op);
                    found = true;
                }
            }
            if (!found) Fail(v.line, "unknown operation \"" + v.string + "\" (known: " + KnownOperations() + ")");
        }
        m_haveOperations = true;
    }

    void MapFeature(const TomlEntry& e) {
        const TomlValue& v = e.value;
        if (v.kind == TomlValue::Kind::String) {
            m_job.config.features[e.key] = sim::FeatureValue::Text(v.string);
        } else if (v.kind == TomlValue::Kind::Integer && v.integer >= 0 && static_cast<u64>(v.integer) <= kU32Max) {
            m_job.config.features[e.key] = sim::FeatureValue::Number(static_cast<u32>(v.integer));
        } else {
            Fail(e.line, "feature \"" + e.key + "\" must be a number from 0 to 4294967295 or a text");
        }
    }

    void MapParameter(const TomlTable& t, const TomlEntry& e) {
        sim::JobConfig& c = m_job.config;
        if (e.key == "user_data_image_size") {
            c.userDataImageSize = Unsigned(e, 0, static_cast<u64>(INT64_MAX));
            c.userDataImageSizeSet = true;
        } else if (e.key == "byte_swapped") {
            c.byteSwapped = Bool(e);
        } else if (e.key == "on_failure") {
            c.onFailure = Choice(e, {"drop", "refuse"}) == "drop" ? sim::JobConfig::OnFailure::Drop
                                                                   : sim::JobConfig::OnFailure::Refuse;
        } else if (e.key == "fpga") {
            std::string kind = Choice(e, {"standard", "state-machine", "streaming"});
            c.fpga = kind == "standard"        ? sim::FpgaKind::Standard
                     : kind == "state-machine" ? sim::FpgaKind::StateMachine
                                               : sim::FpgaKind::Streaming;
        } else if (e.key == "stream") {
            c.stream = Bool(e);
        } else if (e.key == "job_step") {
            c.jobStep = static_cast<u32>(Unsigned(e, 0, kU32Max));
        } else if (e.key == "job_type") {
            c.jobType = static_cast<u32>(Unsigned(e, 0, kU32Max));
        } else if (e.key == "sys_evt_at_call") {
            c.sysEvtAtCall = static_cast<int>(Unsigned(e, 1, INT32_MAX));
        } else {
            UnknownKey(t, e);
        }
    }

    void MapSocket(const TomlTable& t) {
        if (t.path.size() == 1) {
            if (!t.entries.empty()) UnknownKey(t, t.entries.front());
            return;
        }
        const std::string& number = t.path[1];
        if (number.size() != 1 || number[0] < '1' || number[0] > '4')
            Fail(t.line, "socket number \"" + number + "\" in " + TableDisplayName(t.path) + " is outside 1 to 4");
        u32 index = static_cast<u32>(number[0] - '1');
        sim::SocketDeviceConfig& d = m_job.config.devices[index];
        const u32 lastBlock = DeviceBlocks() - 1, lastPage = PagesPerBlock() - 1, lastByte = PageBytes() - 1;
        for (const TomlEntry& e : t.entries) {
            if (e.key == "enabled") {
                m_job.config.socketEnabled[index] = Bool(e);
            } else if (e.key == "absent") {
                d.absent = Bool(e);
            } else if (e.key == "bad_blocks" || e.key == "erase_fail") {
                std::vector<u32>& list = e.key == "bad_blocks" ? d.badBlocks : d.eraseFail;
                for (const auto& b : Tuples(e, {"block"}, {lastBlock})) list.push_back(b[0]);
            } else if (e.key == "program_fail" || e.key == "stuck_busy") {
                auto& list = e.key == "program_fail" ? d.programFail : d.stuckBusy;
                for (const auto& p : Tuples(e, {"block", "page"}, {lastBlock, lastPage})) list.push_back({p[0], p[1]});
            } else if (e.key == "bit_flips") {
                for (const auto& f : Tuples(e, {"block", "page", "byte", "bit"}, {lastBlock, lastPage, lastByte, 7}))
                    d.bitFlips.push_back({f[0], f[1], f[2], f[3]});
            } else if (e.key == "id") {
                if (e.value.kind != TomlValue::Kind::Array || e.value.array.size() != 2)
                    Fail(e.line, "\"id\" must be [mfr, dev]");
                d.idSet = true;
                d.mfrId = static_cast<u16>(Element(e, e.value.array[0], "mfr", 0xFFFF));
                d.devId = static_cast<u16>(Element(e, e.value.array[1], "dev", 0xFFFF));
            } else {
                UnknownKey(t, e);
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
    TomlDocument doc = ParseToml(text, fileName);
    Job job;
    job.fileName = fileName;
    Mapper(fileName, job).Map(doc);
    std::filesystem::path image(job.imagePath);
    if (image.is_relative() && !baseDir.empty()) job.imagePath = (std::filesystem::path(baseDir) / image).string();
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
    return job;
}

}  // namespace nandjob
