// The root of the algorithm class chain that the host drives by slot.
#pragma once
#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "types.h"

class ProgAPI;
class FlashProgAPI;

// Raises error 33 (operation not supported) through the host.
int AlgNotSupported(FlashProgAPI* api, u16 line, const char* file);

class KVAlgorithm : public AlgorithmTypes {
public:
    static const u32 ALGO_IN_ALIGNED_BUF = 0x80000000u;

    KVAlgorithm(DEVPARMS* parms, DEVPINS* pins);
    KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType);

    virtual void ProgApiPtrSet(ProgAPI* api);
    virtual void Initialize();
    virtual DEVPARMS* GetDevParms();
    virtual DEVPINS* GetDevPins();
    virtual u32 AlgoTypeGet();
    virtual PROG_API_TYPE_E APITypeGet();
    virtual int PowerUp();
    virtual int PowerDown();

    static void AlgorithmDestruct(KVAlgorithm* a);

    u32 HostAddrGet(int i) const { return m_HostAddr[i]; }

protected:
    ~KVAlgorithm() noexcept(false);

    ProgAPI* m_pProgAPI;
    DEVPARMS* m_pDevParms;
    DEVPINS* m_pDevPins;
    u32 m_AlgoType;  // ALGO_TYPE_E in bits 0-15, ALGO_IN_ALIGNED_BUF
    PROG_API_TYPE_E m_APIType;
    u32 m_HostAddr[8];
};
