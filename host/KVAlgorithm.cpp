/*
 * Holds the part of a programming algorithm that is common to its variants: the device
 * descriptions, the host interface, the supply switching and the destruction by type.
 * ProgApiPtrSet must come first, since Initialize copies host addresses only when a host object is
 * set and the power methods use it unchecked. For the flash interface the same call also hands the
 * host to LM_Phapi, which makes the module-wide helpers usable.
 */
#include "KVAlgorithm.h"

#include "FlashAlg64"
#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "dbgprintf.h"

// Raises code 33 through the caller's own host object when there is one, otherwise through the
// host registered with LM_Phapi.
int AlgNotSupported(FlashProgAPI* api, u16 line, const char* file) {
    if (api) return api->ExceptionThrow(33, line, file, nullptr);
    return LM_Phapi::ExceptionThrow(33, line, file, nullptr);
}

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins) : KVAlgorithm(parms, pins, ALGO_TYPE_KV, PROG_API_DEFAULT) {}

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : m_pProgAPI(nullptr),
      m_pDevParms(parms),
      m_pDevPins(pins),
      m_AlgoType(static_cast<u32>(type)),
      m_APIType(apiType),
      m_HostAddr{} {
    dbgprintf("KVAlgorithm Constructed\n");
}

// Destructors are noexcept by default, so without noexcept(false) an exception leaving this one
// would end the program through std::terminate.
KVAlgorithm::~KVAlgorithm() noexcept(false) {}

void KVAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_pProgAPI = api;
    // The downcast is valid only for a flash-type host, hence the test. A null pointer passes
    // through the cast as null, and LMRegisterAPI ignores it.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void KVAlgorithm::Initialize() {
    if (!m_pProgAPI) return;
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_pProgAPI);
    u32 alt = api->AltBaseAddrGet();
    u32 gang = api->GangSktBaseAddrGet();
    // Slots 0, 2 and 4 receive the alternate base and slots 1, 3 and 5 the gang base; the two
    // compare registers follow in 6 and 7.
    for (int i = 0; i < 3; ++i) {
        m_HostAddr[2 * i] = alt;
        m_HostAddr[2 * i + 1] = gang;
    }
    m_HostAddr[6] = api->CompDataRegAddrGet();
    m_HostAddr[7] = api->CompMaskRegAddrGet();
    dbgprintf("KVAlgorithm Initialized\n");
}

DEVPARMS* KVAlgorithm::GetDevParms() { return m_pDevParms; }
DEVPINS* KVAlgorithm::GetDevPins() { return m_pDevPins; }
u32 KVAlgorithm::AlgoTypeGet() { return m_AlgoType; }
PROG_API_TYPE_E KVAlgorithm::APITypeGet() { return m_APIType; }

int KVAlgorithm::PowerUp() {
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_pProgAPI);
    api->Supply1Set(m_pDevParms->supply1, 1);
    api->Supply2Set(m_pDevParms->supply2, 1);
    return api->Supply3Set(m_pDevParms->supply3, 1);
}

int KVAlgorithm::PowerDown() {
    FlashProgAPI* api = static_cast<FlashProgAPI*>(m_pProgAPI);
    api->Supply1Set(0, 1);
    api->Supply2Set(0, 1);
    return api->Supply3Set(0, 1);
}

// The type word set at construction decides which class the object is destroyed as, so it must
// match the real object.
void KVAlgorithm::AlgorithmDestruct(KVAlgorithm* a) {
    if (!a) return;
    switch (a->AlgoTypeGet()) {
        case ALGO_TYPE_3:
        case ALGO_TYPE_4:
            delete static_cast<FlashAlg*>(a);
            break;
        case ALGO_TYPE_NAND:
        case ALGO_TYPE_8:
        case ALGO_TYPE_9: {
            FlashAlg64* whole = FlashAlg64::FromKV(a);
            if (a->m_AlgoType & ALGO_IN_ALIGNED_BUF) {
                dbgprintf("KVAlg Destruct: manual delete from LM_Phapi buffer\n");
                // This object's storage came from AlignedBufGet and not from new, so the
                // destructor runs by hand and the buffer entry is released afterwards; a plain
                // delete would pass foreign memory to the heap.
                whole->~FlashAlg64();
                LM_Phapi::AlignedBufFree(whole);
            } else {
                delete whole;
            }
            break;
        }
        case ALGO_TYPE_6:
            delete FlashAlg64::FromKV(a);
            break;
        default:
            break;
    }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, ALGO_TYPE_FLASH, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : KVAlgorithm(parms, pins, type, apiType), m_pFlashAPI(nullptr), m_pDevSectors(sectors) {}

FlashAlg::~FlashAlg() noexcept(false) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    KVAlgorithm::ProgApiPtrSet(api);
    m_pFlashAPI = static_cast<FlashProgAPI*>(api);
}

int AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    // The output is cleared for every query, so a caller that ignores the result still finds a
    // null pointer.
    if (out) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_BASIC ? 1 : 0;
}
