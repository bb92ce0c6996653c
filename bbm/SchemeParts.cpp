#include "SchemeParts.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace SchemeParts {

const u8 kFlashFxMapTag[kMapTagBytes] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

namespace {

void Raise(FlashProgAPI* api, u16 line, const char* file, const char* msg) {
    if (api)
        api->ExceptionThrow(553, line, file, msg);
    else
        LM_Phapi::ExceptionThrow(553, line, file, msg);
}

}  // namespace

BadBlockMgr* ConstructById(BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file) {
    FlashProgAPI* api = params->flashapi_p;
    BadBlockMgr::BB_QUERY_FN query = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(id, &query)) {
        char msg[48];
        std::snprintf(msg, sizeof msg, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
        Raise(api, __LINE__, file, msg);
        return nullptr;
    }
    const char* name = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(query, &name)) {
        Raise(api, __LINE__, file, "Error, BBM not contructed");
        return nullptr;
    }
    if (api) api->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
    BadBlockMgr* part = nullptr;
    if (!BadBlockMgr::BBSchemeContruct(query, params, &part) || !part) {
        Raise(api, __LINE__, file, "Error, BBM not contructed");
        return nullptr;
    }
    return part;
}

void InitializePart(BadBlockMgr* part, FlashProgAPI* api, const char* file, const char* missingText) {
    if (!part) {
        Raise(api, __LINE__, file, missingText);
        return;
    }
    part->Initialize();
    part->NewImageDataNotify();
}

void DeleteParts(BadBlockMgr*& first, BadBlockMgr*& second) {
    for (BadBlockMgr** slot : {&first, &second}) {
        BadBlockMgr* part = *slot;
        *slot = nullptr;
        if (part) part->DeleteObj();
    }
}

void StoreFlashFxMapTag(u8** data, u32 mainBytes) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (data[s]) std::memcpy(data[s] + mainBytes, kFlashFxMapTag, kMapTagBytes);
}

}  // namespace SchemeParts
