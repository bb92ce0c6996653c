#include "BadBlockMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbgprintf.h"

BadBlockMgr::BB_QUERY_FN BBQ_Ptrs[BadBlockMgr::kMaxSchemes];
int iNumBBQEntries;

const char* BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

namespace {

const int kEvtLogLine = 85;
const size_t kFeatureNameSize = 100;
const char kDefaultFeatureName[kFeatureNameSize] = "Bad block handling type";

bool QueryId(BadBlockMgr::BB_QUERY_FN query, u32* id) {
    void* answer = nullptr;
    if (!query(BadBlockMgr::BB_QUERY_ID, &answer)) return false;
    *id = static_cast<u32>(reinterpret_cast<uintptr_t>(answer));
    return true;
}

bool QueryText(BadBlockMgr::BB_QUERY_FN query, BadBlockMgr::BB_SUPPORT_QUERY_E what, const char** text) {
    void* answer = nullptr;
    if (!query(what, &answer)) return false;
    *text = static_cast<const char*>(answer);
    return true;
}

bool QueryCtor(BadBlockMgr::BB_QUERY_FN query, BadBlockMgr::BB_CTOR_FN* ctor) {
    void* answer = nullptr;
    if (!query(BadBlockMgr::BB_QUERY_CTOR, &answer)) return false;
    *ctor = reinterpret_cast<BadBlockMgr::BB_CTOR_FN>(answer);
    return true;
}

}  // namespace

BadBlockMgr::BadBlockMgr(BB_SCHEME_CTOR_PARAMS)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_avail_beg(die_avail_beg),
      m_die_img_beg(die_img_beg),
      m_whole_avail_bytes(whole_avail_bytes),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_mainarea_sz(mainarea_sz),
      m_mainarea_sz2(mainarea_sz),
      m_spare_sz(spare_sz),
      m_page_sz(mainarea_sz + spare_sz),
      m_mainarea_sz_bytes(mainarea_sz * data_width / 8),
      m_spare_sz_bytes(spare_sz * data_width / 8),
      m_full_page_sz_bytes((data_width / 8) * (mainarea_sz + spare_sz)),
      m_page_sz_bytes((data_width / 8) * (mainarea_sz + spare_sz)),
      m_dev_word_size(static_cast<u32>(data_width) >> 3),
      m_data_width(data_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_init_done(0),
      m_api_p(flashapi_p),
      m_BadBlkTable_p(),
      m_BadBlkScratch_p(nullptr),
      m_BadBlkListed(),
      m_BadBlkFound(),
      m_bb_mark_offset(bb_mark_offset),
      m_post_info_cnt(0) {}

BadBlockMgr::~BadBlockMgr() noexcept(false) {
    dbgprintf("BadBlockMgr: dtor\n");
    FreeLists();
}

void BadBlockMgr::FreeLists() {
    for (auto& list : m_BadBlkTable_p) {
        delete[] list;
        list = nullptr;
    }
    delete[] m_BadBlkScratch_p;
    m_BadBlkScratch_p = nullptr;
}

void BadBlockMgr::ThrowError(u32 code, u16 line, const char* file, const char* msg) {
    if (m_api_p)
        m_api_p->ExceptionThrow(code, line, file, msg);
    else
        LM_Phapi::ExceptionThrow(code, line, file, msg);
}

BadBlockMgr::BB_SCHEME_PARAMS BadBlockMgr::OwnParams() const {
    BB_SCHEME_PARAMS p{};
    p.dev_blocks = m_dev_blocks;
    p.img_blocks = m_img_blocks;
    p.pages_per_blk = m_pages_per_blk;
    p.blk_bad_max = m_blk_bad_max;
    p.mainarea_sz = m_mainarea_sz;
    p.spare_sz = m_spare_sz;
    p.flashapi_p = m_api_p;
    p.data_width = static_cast<u8>(m_data_width);
    p.die_avail_beg = m_die_avail_beg;
    p.die_img_beg = m_die_img_beg;
    p.die_avail_end = m_die_avail_end;
    p.die_img_end = m_die_img_end;
    p.whole_avail_bytes = m_whole_avail_bytes;
    return p;
}

// ---------------------------------------------------------------- registry

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) { return LM_Phapi::AlignedBufGet(static_cast<u32>(size)); }

void BadBlockMgr::operator delete(void* object, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(object); }

void BadBlockMgr::operator delete(void* object) { LM_Phapi::AlignedBufFree(object); }

void BadBlockMgr::DeleteObj() {
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}

int BadBlockMgr::AddBBScheme(BB_QUERY_FN query) {
    if (iNumBBQEntries >= kMaxSchemes) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    BBQ_Ptrs[iNumBBQEntries++] = query;
    return iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
    const size_t kBufSize = 2048;
    const size_t kFlushAt = 1024;
    char buf[kBufSize];
    size_t len = static_cast<size_t>(snprintf(buf, kBufSize, "Registered Bad Blocking schemes are:\n"));
    for (int i = 0; i < iNumBBQEntries; ++i) {
        BB_QUERY_FN query = BBQ_Ptrs[i];
        if (!query) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: fpQuery!=NULL");
            return iNumBBQEntries;
        }
        const char* name = nullptr;
        const char* file = nullptr;
        u32 id = 0;
        BB_CTOR_FN ctor = nullptr;
        bool ok = QueryText(query, BB_QUERY_NAME, &name);
        ok = QueryId(query, &id) && ok;
        ok = QueryText(query, BB_QUERY_FILE, &file) && ok;
        ok = QueryCtor(query, &ctor) && ok;
        int n;
        if (ok)
            n = snprintf(buf + len, kBufSize - len, "    %-30s\tID=0x%2X  FileName=%-20s\n", name ? name : "(null)", id,
                         file ? file : "(null)");
        else
            n = snprintf(buf + len, kBufSize - len, "Error querying BadBlocking Scheme\n");
        len = std::min(len + static_cast<size_t>(n > 0 ? n : 0), kBufSize - 1);
        if (len >= kFlushAt) {
            dbgprintf("%s", buf);
            len = 0;
            buf[0] = '\0';
        }
    }
    if (len > 0) dbgprintf("%s", buf);
    return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* name) {
    FlashProgAPI* api = params->flashapi_p;
    char feature[kFeatureNameSize];
    std::memcpy(feature, kDefaultFeatureName, kFeatureNameSize);
    if (name) {
        std::strncpy(feature, name, kFeatureNameSize - 1);
        feature[kFeatureNameSize - 1] = '\0';
    }

    char msg[kFeatureNameSize + 64];
    u32 value = 0;
    if (!api->SFValueGet(feature, &value)) {
        snprintf(msg, sizeof msg, "Missing parameter: %s", feature);
        api->ExceptionThrow(553, __LINE__, __FILE__, msg);
        return nullptr;
    }

    BB_QUERY_FN query = nullptr;
    for (int i = 0; i < iNumBBQEntries && !query; ++i) {
        u32 id = 0;
        if (BBQ_Ptrs[i] && QueryId(BBQ_Ptrs[i], &id) && id == value) query = BBQ_Ptrs[i];
    }
    if (!query) {
        char text[kFeatureNameSize + 16];
        snprintf(text, sizeof text, "Unsupported %s", feature);
        snprintf(msg, sizeof msg, "%s ID=0x%2X", text, value);
        api->ExceptionThrow(553, __LINE__, __FILE__, msg);
        return nullptr;
    }

    const char* display = nullptr;
    if (!QueryText(query, BB_QUERY_NAME, &display) || !display) {
        api->ExceptionThrow(553, __LINE__, __FILE__, "Error querying BadBlocking Scheme");
        return nullptr;
    }
    std::string line = std::string("Bad blocking scheme = ") + display;
    api->EvtLogPost(line.c_str());

    BB_CTOR_FN ctor = nullptr;
    if (!QueryCtor(query, &ctor) || !ctor) {
        api->ExceptionThrow(553, __LINE__, __FILE__, "Error constructing BadBlocking Scheme");
        return nullptr;
    }
    return ctor(params);
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BB_QUERY_FN* query) {
    *query = nullptr;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        u32 entryId = 0;
        if (BBQ_Ptrs[i] && QueryId(BBQ_Ptrs[i], &entryId) && entryId == static_cast<u32>(id)) {
            *query = BBQ_Ptrs[i];
            return true;
        }
    }
    return false;
}

bool BadBlockMgr::BBSchemeGetName(BB_QUERY_FN query, const char** name) {
    *name = nullptr;
    return QueryText(query, BB_QUERY_NAME, name) && *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BB_QUERY_FN query, BB_SCHEME_PARAMS* params, BadBlockMgr** object) {
    BB_CTOR_FN ctor = nullptr;
    if (!QueryCtor(query, &ctor) || !ctor) return false;
    *object = ctor(params);
    return true;
}

// ------------------------------------------------------ lists and checks

void BadBlockMgr::Initialize() {
    u32 value = 0;
    m_needed_good_blk_start = m_api_p->SFValueGet(m_spec_func_needed_good_blk_start, &value) ? value : 0;
    value = 0;
    m_needed_good_blk_size = m_api_p->SFValueGet(m_spec_func_needed_good_blk_size, &value) ? value : 0;
    if (static_cast<u64>(m_needed_good_blk_start) + m_needed_good_blk_size > m_dev_blocks)
        ThrowError(553, __LINE__, __FILE__, "NeededGoodBlock area exceeds device size.");

    m_prog_spare = 1;

    value = 0;
    if (m_api_p->SFValueGet(m_spec_func_spare_area_type, &value)) {
        static const char* const kSpareNames[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field",
                                                  "ecc imx31"};
        const char* option = value < 6 ? kSpareNames[value] : "unkonw option";
        std::string line = std::string("Spare Area settings = ") + option;
        m_api_p->EvtLogPost(line.c_str());
        dbgprintf(
            "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    FreeLists();
    for (auto& list : m_BadBlkTable_p) list = new BadBlkTable[m_blk_bad_max + 1]();
    m_BadBlkScratch_p = new u32[m_blk_bad_max + 1]();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_BadBlkListed[i] = m_BadBlkFound[i] = 0;

    m_post_info_cnt = 0;
    m_init_done = 1;

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    LM_Phapi::m_BBMgr_p = this;
}

void BadBlockMgr::NewDevicesNotify() {
    if (!m_init_done) {
        ExcErrorMsg(32, __LINE__, __FILE__, "not intialized");
        return;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        for (u32 k = 0; k <= m_blk_bad_max; ++k) m_BadBlkTable_p[i][k] = BadBlkTable{0, 0};
        m_BadBlkListed[i] = 0;
        m_BadBlkFound[i] = 0;
    }
}

int BadBlockMgr::ReportBadBlock(u16 sockets, u32 block) {
    if (!m_init_done) {
        ExcErrorMsg(32, __LINE__, __FILE__, "not intialized");
        return 0;
    }
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(sockets & (1u << i))) continue;
        if (m_BadBlkListed[i] <= m_blk_bad_max) m_BadBlkTable_p[i][m_BadBlkListed[i]++].blk = block;
        ++m_BadBlkFound[i];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(u8*) { return 0; }

int BadBlockMgr::BadBlocksReadNotify() {
    int result = 0;
    char msg[96];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        u32 n = m_BadBlkListed[i];
        u32 shown = SocketNumChange(i + 1);
        bool failed = false;
        if (n > m_blk_bad_max) {
            snprintf(msg, sizeof msg, "To many bad blocks on Skt%d, need:%d blocks", static_cast<int>(shown),
                     static_cast<int>(n + 1));
            m_BadBlkListed[i] = m_blk_bad_max;
            failed = true;
        } else {
            u32 areaEnd = m_needed_good_blk_start + m_needed_good_blk_size;
            for (u32 k = 0; k < n && !failed; ++k) {
                u32 b = m_BadBlkTable_p[i][k].blk;
                if (b == 0) {
                    snprintf(msg, sizeof msg, "Block 0 is bad on Skt%d", static_cast<int>(shown));
                    failed = true;
                } else if (b >= m_needed_good_blk_start && b < areaEnd) {
                    snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%d",
                             static_cast<int>(shown));
                    failed = true;
                }
            }
        }
        if (!failed) continue;
        m_api_p->EvtLogPost(msg);
        if (m_api_p->MisCompareReport(6, static_cast<u8>(1u << i), 0, 1) == 0) result = 1;
    }
    return result;
}

void BadBlockMgr::PostBadBlockInfo() {
    ++m_post_info_cnt;
    u32 largest = 0;
    for (u32 n : m_BadBlkListed) largest = std::max(largest, n);
    const size_t bufLen = 8 * static_cast<size_t>(largest) + 60;
    std::vector<char> buf(bufLen, '\0');
    char* msg = buf.data();
    u16 active = ActiveDUTMaskGet();

    // Appends to the socket's line while it keeps room for the longest entry.
    auto append = [&](const char* format, auto... args) {
        size_t len = std::strlen(msg);
        if (len + 6 >= bufLen) {
            ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: strlen(msg)+6 < buf_len");
            return false;
        }
        snprintf(msg + len, bufLen - len, format, args...);
        return true;
    };

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        snprintf(msg, bufLen, "Skt%d bad blocks= ", static_cast<int>(SocketNumChange(i + 1)));
        bool ok = true;
        if (active & (1u << i)) {
            ok = append("<%2d>", static_cast<int>(m_BadBlkFound[i]));
            if (ok && m_BadBlkFound[i] > m_BadBlkListed[i])
                ok = append(" found(only %2d listed)", static_cast<int>(m_BadBlkListed[i]));
        } else {
            ok = append("<disabled> ");
        }
        for (u32 k = 0; ok && k < m_BadBlkListed[i]; ++k) ok = append(" %d,", static_cast<int>(m_BadBlkTable_p[i][k].blk));
        if (!ok) return;
        if (bufLen > static_cast<size_t>(kEvtLogLine))
            MgrLogMsg(msg, static_cast<int>(bufLen));
        else
            m_api_p->EvtLogPost(msg);
    }
}

void BadBlockMgr::MgrLogMsg(char* text, int buf_len) {
    size_t len = 0;
    if (buf_len > 0)
        while (len < static_cast<size_t>(buf_len) && text[len] != '\0') ++len;
    if (buf_len <= 0 || len == 0 || len <= static_cast<size_t>(kEvtLogLine)) {
        m_api_p->EvtLogPost(text);
        return;
    }
    std::string rest(text, len);
    while (rest.size() > static_cast<size_t>(kEvtLogLine)) {
        // The last comma among the rest's characters 2 to 85; without one
        // the piece is cut at 85 characters.
        size_t cut = rest.find_last_of(',', kEvtLogLine - 1);
        size_t take = (cut == std::string::npos || cut < 1) ? kEvtLogLine : cut + 1;
        m_api_p->EvtLogPost(rest.substr(0, take).c_str());
        rest.erase(0, take);
    }
    m_api_p->EvtLogPost(rest.c_str());
}

u32 BadBlockMgr::UserDataSizeCheck(u32 limit) {
    const char* text = m_api_p->ParmStrGet(18);
    u32 size = text ? static_cast<u32>(std::strtoul(text, nullptr, 10)) : 0;
    const char* reason = nullptr;
    u32 provided = 0, max = 0;
    if (m_whole_avail_bytes == 0) {
        if (size > limit) {
            reason = "User data image size exceeds maximum available size";
            provided = size;
            max = limit;
        }
    } else {
        u32 dieMax = m_die_avail_end - m_die_avail_beg;
        u32 dieImage = m_die_img_end - m_die_img_beg;
        if (m_whole_avail_bytes < size) {
            reason = "Whole user data image size exceeds whole maximum available size on the devic";
            provided = size;
            max = m_whole_avail_bytes;
        } else if (dieImage > dieMax) {
            reason = "User data image size for the Die exceeds maximum available size on the Die";
            provided = dieImage;
            max = dieMax;
        } else if (dieMax > limit) {
            reason =
                "User data image size exceeds maximum available size on the Die for the requirement of the "
                "BadBlockScheme";
            provided = dieMax;
            max = limit;
        }
    }
    if (reason) {
        char msg[200];
        snprintf(msg, sizeof msg, "%s (%d bytes provided, %d bytes max)", reason, static_cast<int>(provided),
                 static_cast<int>(max));
        ThrowError(41, __LINE__, __FILE__, msg);
    }
    return size;
}

void BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
    if (m_api_p->SFValueGet(name, value)) return;
    char msg[160];
    snprintf(msg, sizeof msg, "Missing parameter: %s", name);
    ThrowError(553, line, file, msg);
}

u32 BadBlockMgr::GetBadBlockTable(u32 socket, u32** out) {
    if (!out) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: pBBTable != NULL");
        return 0;
    }
    if (socket >= static_cast<u32>(MAX_SOCKET_NUM)) {
        ExcErrorMsg(32, __LINE__, __FILE__, "assert failed: nDUT < MAX_SOCKET_NUM");
        return 0;
    }
    for (u32 k = 0; k <= m_blk_bad_max; ++k) m_BadBlkScratch_p[k] = 0;
    for (u32 k = 0; k < m_BadBlkListed[socket]; ++k) m_BadBlkScratch_p[k] = m_BadBlkTable_p[socket][k].blk;
    *out = m_BadBlkScratch_p;
    return m_BadBlkListed[socket];
}

// ------------------------------------------- translation and page supply

u32 BadBlockMgr::SkipTranslateOne(int socket, u32 logical, u32 start) const {
    const BadBlkTable* list = m_BadBlkTable_p[socket];
    u32 n = list ? m_BadBlkListed[socket] : 0;
    u32 p = logical;
    u32 from = start;
    for (;;) {
        u32 count = 0;
        for (u32 k = 0; k < n; ++k)
            if (list[k].blk >= from && list[k].blk <= p) ++count;
        if (count == 0) return p;
        from = p + 1;
        p += count;
    }
}

void BadBlockMgr::BlockNumTranslate_Skip(u32 logical, u32* physical, u32 start) {
    u16 active = ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        physical[i] = SkipTranslateOne(i, logical, start);
        if (physical[i] >= m_dev_blocks && (active & (1u << i))) ThrowError(40, __LINE__, __FILE__, nullptr);
    }
}

u32 BadBlockMgr::NumWordsProgPerPageGet(u32, u32) { return m_mainarea_sz + (m_prog_spare ? m_spare_sz : 0); }

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 block, u32 page) { return NumWordsProgPerPageGet(block, page); }

void BadBlockMgr::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& info) {
    mode = DATA_MODE_COMMON;
    u64 a = (static_cast<u64>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    u64 imageEnd = static_cast<u64>(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
    if (a >= imageEnd) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    if ((block > NumBlocksProgGet() && block > NumBlocksReadGet()) || page > m_pages_per_blk) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    // The page must lie wholly inside the request buffer; an address below
    // the buffer's start wraps to a large offset and fails the same test.
    u32 offset = static_cast<u32>(a) - info.beg_addr_lo;
    u64 available = info.end_data_p >= info.beg_data_p ? static_cast<u64>(info.end_data_p - info.beg_data_p) + 1 : 0;
    if (static_cast<u64>(offset) + m_page_sz_bytes > available) {
        ThrowError(40, __LINE__, __FILE__, nullptr);
        return;
    }
    u8* start = info.beg_data_p + offset;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = start;
}

void BadBlockMgr::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& info) {
    DATA_MODE_E mode;
    u8* slots[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, slots, info);
    data = slots[0];
}

void BadBlockMgr::BBMgr_SwapEndian(u8* src, u32 count, u8* dst, u8 width) {
    if (!dst) dst = src;
    if (!src) {
        ThrowError(553, __LINE__, __FILE__, "wrong parameters 1\n");
        return;
    }
    if (width == 0) width = static_cast<u8>(8 * m_dev_word_size);
    if (count == 0) count = m_page_sz_bytes;
    switch (width) {
        case 8:
            if (dst != src) std::memmove(dst, src, count);
            return;
        case 16:
            if (count % 2) {
                ThrowError(553, __LINE__, __FILE__, "wrong parameters A\n");
                return;
            }
            for (u32 k = 0; k < count; k += 2) {
                u8 a = src[k], b = src[k + 1];
                dst[k] = b;
                dst[k + 1] = a;
            }
            return;
        case 32:
            if (count % 4) {
                ThrowError(553, __LINE__, __FILE__, "wrong parameters A\n");
                return;
            }
            for (u32 k = 0; k < count; k += 4) {
                u8 a = src[k], b = src[k + 1], c = src[k + 2], d = src[k + 3];
                dst[k] = d;
                dst[k + 1] = c;
                dst[k + 2] = b;
                dst[k + 3] = a;
            }
            return;
        default:
            ThrowError(553, __LINE__, __FILE__, "wrong parameters 2\n");
    }
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* dst, u8* src, u32 count, u8 width) {
    if (width == 0) width = static_cast<u8>(8 * m_dev_word_size);
    if (count == 0) count = m_mainarea_sz + m_spare_sz;
    if (width == 16) {
        std::memmove(dst, src, 2 * static_cast<size_t>(count));
    } else if (width == 8) {
        // The low byte of each big-endian table word.
        for (u32 k = 0; k < count; ++k) dst[k] = src[2 * k + 1];
    } else {
        ThrowError(553, __LINE__, __FILE__, "BBTable_Flexmemcpy Error\n");
    }
}

// ---------------------------------------------------------- the defaults

void BadBlockMgr::NewImageDataNotify() {}
u32 BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, u32**, u8*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, u32**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
int BadBlockMgr::HasSpecialBBmark() { return 0; }
u16* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
u32 BadBlockMgr::GetPreProgBlock(u32, u32*) { return 0xFFFFFFFFu; }
int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }
int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, u16*, u16*) { return 0; }
int BadBlockMgr::BB_MarkAnalyzePageResult(int, int, u16*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, u16**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
int BadBlockMgr::BB_GetBadBlockInfo(u8*) { return 0; }
int BadBlockMgr::GetPIValue(u32*, u32) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
int BadBlockMgr::NeedBBMStyleErase() { return 0; }
int BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }
