#include "ReedSolomon.h"

ReedSolomon::ReedSolomon(int m, u32 primitive, int firstRoot, int roots)
    : m_order((1u << m) - 1), m_roots(roots), m_words((roots + 3) / 4) {
    m_exp.assign(m_order, 0);
    m_log.assign(m_order + 1, 0);
    u32 v = 1;
    for (u32 e = 0; e < m_order; ++e) {
        m_exp[e] = static_cast<u16>(v);
        m_log[v] = static_cast<u16>(e);
        v <<= 1;
        if (v & (1u << m)) v ^= primitive;
    }

    // g(x) = product of (x + a^r), low coefficients first, leading 1 implied
    // at index roots.
    std::vector<u16> g(1, 1);
    for (int i = 0; i < roots; ++i) {
        const u16 root = Exp(static_cast<u32>(firstRoot + i) % m_order);
        std::vector<u16> next(g.size() + 1, 0);
        for (size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= Multiply(g[k], root);
        }
        g.swap(next);
    }
    m_generator.assign(g.begin(), g.end() - 1);

    // Lane i of an entry is f times the coefficient of x^(roots-1-i); lane
    // 4w + j sits in bits 48 - 16j of word w, so the register shifts as one.
    m_table.assign(static_cast<size_t>(m_order + 1) * m_words, 0);
    for (u32 f = 0; f <= m_order; ++f) {
        u64* entry = &m_table[static_cast<size_t>(f) * m_words];
        for (int i = 0; i < roots; ++i)
            entry[i / 4] |= static_cast<u64>(Multiply(static_cast<u16>(f), m_generator[roots - 1 - i]))
                            << (48 - 16 * (i % 4));
    }
}

u16 ReedSolomon::Multiply(u16 a, u16 b) const {
    if (a == 0 || b == 0) return 0;
    return m_exp[(static_cast<u32>(m_log[a]) + m_log[b]) % m_order];
}

namespace {

// One symbol a step: the top lane XOR the symbol selects f g(x), which is
// added to the register shifted up by one lane.
template <int W>
void Divide(const u16* symbols, u32 count, const u64* table, u16 mask, u64* r) {
    u64 reg[W];
    for (int w = 0; w < W; ++w) reg[w] = r[w];
    for (u32 i = 0; i < count; ++i) {
        const u64* entry = table + static_cast<size_t>((static_cast<u16>(reg[0] >> 48) ^ symbols[i]) & mask) * W;
        for (int w = 0; w + 1 < W; ++w) reg[w] = ((reg[w] << 16) | (reg[w + 1] >> 48)) ^ entry[w];
        reg[W - 1] = (reg[W - 1] << 16) ^ entry[W - 1];
    }
    for (int w = 0; w < W; ++w) r[w] = reg[w];
}

void DivideAnyWidth(const u16* symbols, u32 count, const u64* table, u16 mask, u64* r, int words) {
    for (u32 i = 0; i < count; ++i) {
        const u64* entry = table + static_cast<size_t>((static_cast<u16>(r[0] >> 48) ^ symbols[i]) & mask) * words;
        for (int w = 0; w + 1 < words; ++w) r[w] = ((r[w] << 16) | (r[w + 1] >> 48)) ^ entry[w];
        r[words - 1] = (r[words - 1] << 16) ^ entry[words - 1];
    }
}

}  // namespace

void ReedSolomon::Encode(const u16* symbols, u32 count, u16* parity) const {
    u64 local[16] = {};
    std::vector<u64> wide;
    u64* reg = local;
    if (m_words > 16) {
        wide.assign(m_words, 0);
        reg = wide.data();
    }
    const u16 mask = static_cast<u16>(m_order);
    const u64* table = m_table.data();
    switch (m_words) {
        case 1: Divide<1>(symbols, count, table, mask, reg); break;
        case 2: Divide<2>(symbols, count, table, mask, reg); break;
        case 3: Divide<3>(symbols, count, table, mask, reg); break;
        case 4: Divide<4>(symbols, count, table, mask, reg); break;
        default: DivideAnyWidth(symbols, count, table, mask, reg, m_words);
    }
    for (int i = 0; i < m_roots; ++i) parity[i] = static_cast<u16>(reg[i / 4] >> (48 - 16 * (i % 4)));
}
