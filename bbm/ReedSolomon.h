// Reed-Solomon parity over GF(2^m), m from 2 to 16. A code is given by its
// field polynomial (bit m set), the log of its first consecutive root and
// the number of roots: g(x) = (x - a^(first)) ... (x - a^(first+roots-1)),
// a = x. Encode divides a message of symbols (the first the highest power)
// by g and gives the remainder, highest power first. Everything around the
// symbols stays with the caller: how bytes are cut into symbols, any
// complement, and how the parity symbols are packed into bytes. Example,
// the NFC page code: ReedSolomon rs(9, 0x211, 1, 8); rs.Encode(sym, 462, par).
#pragma once
#include <vector>

#include "types.h"

class ReedSolomon {
public:
    ReedSolomon(int m, u32 primitive, int firstRoot, int roots);

    int Roots() const { return m_roots; }
    // g(x) without its leading 1; entry k the coefficient of x^k.
    const std::vector<u16>& Generator() const { return m_generator; }
    // The field as the encoder sees it, for callers that need it too.
    u16 Exp(u32 e) const { return m_exp[e % m_order]; }
    u16 Multiply(u16 a, u16 b) const;

    // parity[0] is the coefficient of x^(roots-1) of M(x) x^roots mod g(x).
    // Only the low m bits of a symbol count.
    void Encode(const u16* symbols, u32 count, u16* parity) const;

private:
    u32 m_order;  // 2^m - 1
    int m_roots;
    int m_words;  // 64-bit words of the register, four 16-bit lanes each
    std::vector<u16> m_exp, m_log;
    std::vector<u16> m_generator;
    std::vector<u64> m_table;  // per feedback value f: f g(x), m_words words
};
