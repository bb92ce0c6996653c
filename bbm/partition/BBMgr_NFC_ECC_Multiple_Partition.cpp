// Scheme 129: the generic multiple-partition scheme 116 with its own mark
// table, always handed to the engine, and bad blocks filled with zeros at
// the first program.
#include "BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    explicit BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }

    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }
    u16* GetSpecialBBmark() override { return m_pNfcBBmark; }
    ~BBMgr_NFC_ECC_Multiple_Parition() noexcept(false) override;

private:
    u16* m_pNfcBBmark;
};

BB_SCHEME_REGISTRATION(129, "NFC MPF", BBMgr_NFC_ECC_Multiple_Parition::Construct);

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS), m_pNfcBBmark(nullptr) {
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        ThrowError(553, __LINE__, __FILE__, "device data width specified niether 16 nor 8!?");
        return;
    }
    m_pNfcBBmark = new u16[64];
    FillFixedMarkTable(m_pNfcBBmark, 64, m_dev_word_size, FixedMarks{{0, 53, 0}, 2, 54}, FixedMarks{{0, 5, 0}, 2, 6});
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() noexcept(false) {
    delete[] m_pNfcBBmark;
    m_pNfcBBmark = nullptr;
}
